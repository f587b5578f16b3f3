#include "base/arquivo_json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "base/causas_erro.h"
#include "base/sistema.h"

namespace korva {

namespace {

// The deepest nesting of arrays and objects in `texto` (brackets inside strings do not count),
// found without building anything.
int profundidade_json(const QByteArray& texto) {
  int nivel = 0, maximo = 0;
  bool em_texto = false, escape = false;
  for (const char c : texto) {
    if (em_texto) {
      if (escape)
        escape = false;
      else if (c == '\\')
        escape = true;
      else if (c == '"')
        em_texto = false;
    } else if (c == '"') {
      em_texto = true;
    } else if (c == '{' || c == '[') {
      maximo = std::max(maximo, ++nivel);
    } else if (c == '}' || c == ']') {
      --nivel;
    }
  }
  return maximo;
}

}  // namespace

QString ArquivoIlegivel::nome() const { return QFileInfo(caminho).fileName(); }

QString ArquivoIlegivel::mensagem() const {
  return QStringLiteral("O arquivo %1 não pôde ser lido: %2.").arg(nome(), causa);
}

std::optional<ArquivoIlegivel> LeituraJson::como_ilegivel() const {
  if (!ilegivel()) return std::nullopt;
  return ArquivoIlegivel{caminho, erro};
}

std::optional<ArquivoIlegivel> arquivo_json_ilegivel(const QString& caminho) {
  return ler_arquivo_json(caminho).como_ilegivel();
}

std::optional<QString> preservar_arquivo_corrompido(const QString& caminho,
                                                    const QDateTime& agora) {
  const QString copia = QStringLiteral("%1.%2.corrompido")
                            .arg(caminho, agora.toString(QStringLiteral("yyyyMMdd-HHmmss")));
  if (!QFileInfo(caminho).isFile() || QFileInfo::exists(copia) || !QFile::copy(caminho, copia))
    return std::nullopt;
  return copia;
}

LeituraJson ler_arquivo_json(const QString& caminho) {
  LeituraJson r;
  r.caminho = caminho;
  QFile f(caminho);
  r.existe = f.exists();
  if (!r.existe) return r;
  if (!f.open(QIODevice::ReadOnly)) {
    // No console line: some files are read on every pass of a loop.
    r.erro = causa_arquivo(f);
    return r;
  }
  // Read one byte past the limit: a file that grows while being read is caught too.
  const QByteArray bruto = f.read(TAMANHO_MAXIMO_JSON + 1);
  if (bruto.size() > TAMANHO_MAXIMO_JSON) {
    r.erro = QStringLiteral("o arquivo passa de %1 KiB").arg(TAMANHO_MAXIMO_JSON / 1024);
    return r;
  }
  if (profundidade_json(bruto) > PROFUNDIDADE_MAXIMA_JSON) {
    r.erro = QStringLiteral("o arquivo tem mais de %1 níveis de aninhamento")
                 .arg(PROFUNDIDADE_MAXIMA_JSON);
    return r;
  }
  Json j = Json::parse(bruto.constBegin(), bruto.constEnd(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) {
    r.erro = QStringLiteral("o conteúdo não é JSON válido");
    return r;
  }
  if (!j.is_object()) {
    r.erro = QStringLiteral("o conteúdo não é um objeto JSON");
    return r;
  }
  r.objeto = std::move(j);
  return r;
}

std::optional<Json> ler_objeto_json(const QString& caminho) {
  return ler_arquivo_json(caminho).objeto;
}

bool gravar_json_atomico(const QString& caminho, const Json& dados, int recuo) {
  const QFileInfo info(caminho);
  if (!QDir().mkpath(info.absolutePath())) return false;
  std::string texto;
  try {
    texto = dados.dump(recuo, ' ', false, Json::error_handler_t::replace);
  } catch (...) {
    return false;
  }
  // A temporary file of its own (two writers never share one), synced and renamed on commit.
  QSaveFile f(caminho);
  if (!f.open(QIODevice::WriteOnly)) return false;
  // The file keeps the permissions it had (a rename would give it the new file's).
  if (info.exists()) f.setPermissions(QFile::permissions(caminho));
  // The data is buffered: a full disk or a size limit shows only when it is flushed, and
  // commit() would still rename the truncated file over the good one.
  if (f.write(texto.data(), qint64(texto.size())) != qint64(texto.size()) || !f.flush()) {
    f.cancelWriting();
    return false;
  }
  if (!f.commit()) return false;
  // The rename is only durable once the folder's entry is on the disk.
  plataforma::sincronizar_pasta(std::filesystem::path(info.absolutePath().toStdU16String()));
  return true;
}

}  // namespace korva
