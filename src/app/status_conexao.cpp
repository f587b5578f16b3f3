#include "app/status_conexao.h"

#include <cmath>

#include "app/arquivo_json.h"
#include "app/paleta.h"

namespace korva {

void StatusConexao::definir_prensa(const QString& nome, const QString& serie) {
  nome_ = nome;
  serie_ = serie;
}

bool StatusConexao::sincronizar(const std::optional<SnapshotN1500>& snap) {
  const auto trio =
      snap ? std::make_tuple(snap->online, snap->porta, snap->erro)
           : std::make_tuple(false, QString(), QStringLiteral("Falha ao consultar serviço N1500."));
  if (anterior_ && *anterior_ == trio) return false;
  anterior_ = trio;
  const QString porta = std::get<1>(trio);
  definir_status_conexao(std::get<0>(trio),
                         porta.isEmpty() ? QStringLiteral("N1500LC") : "N1500LC · " + porta);
  return true;
}

void StatusConexao::definir_status_conexao(bool conectado, const QString& dispositivo,
                                           const QString& prensa, const QString& serie) {
  online_ = conectado;
  if (!dispositivo.isEmpty()) dispositivo_ = dispositivo;
  if (!prensa.isEmpty()) nome_ = prensa;
  if (!serie.isEmpty()) serie_ = serie;
}

TextoColorido StatusConexao::texto_compacto() const {
  const QString base = QStringLiteral("●  %1 · Série %2 · ").arg(nome_, serie_);
  return online_ ? TextoColorido{base + "ONLINE", COR_VERDE}
                 : TextoColorido{base + "OFFLINE", COR_VERMELHO};
}

int capacidade_prensa_tf(const QString& caminho) {
  const auto dados = ler_objeto_json(caminho);
  if (!dados || !dados->contains("capacidade_tf")) return 100;
  const Json& v = (*dados)["capacidade_tf"];
  double cap = 0;
  if (v.is_number()) {
    cap = v.get<double>();
  } else if (v.is_string()) {
    bool ok = false;
    cap = QString::fromStdString(v.get<std::string>()).trimmed().replace(',', '.').toDouble(&ok);
    if (!ok) return 100;
  } else {
    return 100;
  }
  if (!std::isfinite(cap) || cap <= 0) return 100;
  return int(std::lround(cap));
}

}  // namespace korva
