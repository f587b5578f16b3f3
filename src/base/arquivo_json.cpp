#include "base/arquivo_json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/sistema.h"

namespace korva {

std::optional<Json> ler_objeto_json(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bruto = f.readAll();
  Json j = Json::parse(bruto.constBegin(), bruto.constEnd(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

bool gravar_json_atomico(const QString& caminho, const Json& dados) {
  const QFileInfo info(caminho);
  if (!QDir().mkpath(info.absolutePath())) return false;
  const QString tmp = caminho + ".tmp";
  std::string texto;
  try {
    texto = dados.dump(2, ' ', false, Json::error_handler_t::replace);
  } catch (...) {
    return false;
  }
  {
    QFile f(tmp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    if (f.write(texto.data(), qint64(texto.size())) != qint64(texto.size()) || !f.flush()) {
      f.close();
      QFile::remove(tmp);
      return false;
    }
    f.close();
  }
  const auto de = std::filesystem::path(tmp.toStdU16String());
  const auto para = std::filesystem::path(caminho.toStdU16String());
  if (!plataforma::sincronizar_arquivo(de) || !plataforma::substituir_arquivo(de, para)) {
    QFile::remove(tmp);
    return false;
  }
  return true;
}

}  // namespace korva
