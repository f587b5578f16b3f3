/*
 * Turns acquisition snapshots and the stored JSON settings into the press status line. Snapshots
 * pass through a change filter into the online flag and device name, while the press name and
 * serial are set separately; the compact text combines the flag with those two. The file readers
 * at the end keep no state and fall back to defaults when data is unusable.
 */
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
  // The error text is part of the comparison, so a new error reports a change even when the port
  // and online flag stay the same. The first call has nothing to compare with and goes through.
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
  // Empty arguments keep the current values, unlike definir_prensa, which overwrites even with
  // empty text.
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
    // Accepts a decimal comma: " 120,5 " becomes 120.5 and is returned as 120.
    cap = QString::fromStdString(v.get<std::string>()).trimmed().replace(',', '.').toDouble(&ok);
    if (!ok) return 100;
  } else {
    return 100;
  }
  // The bounds also keep the conversion to int, which drops the fraction, within range.
  if (!std::isfinite(cap) || cap < 1 || cap > 1e6) return 100;
  return int(cap);
}

std::pair<QString, QString> nome_e_serie_prensa(const QString& caminho_perfil,
                                                const QString& caminho_config) {
  auto texto = [](const Json& j, const char* chave, const char* padrao) {
    // The default covers only an absent key; null or blank text yields an empty string, which
    // rejects the profile below.
    if (!j.contains(chave)) return QString::fromUtf8(padrao);
    const Json& v = j[chave];
    if (v.is_string()) return QString::fromStdString(v.get<std::string>()).trimmed();
    if (v.is_null()) return QString();
    return QString::fromStdString(v.dump()).trimmed();
  };
  if (const auto perfil = ler_objeto_json(caminho_perfil)) {
    // A profile counts once it names both the model and the serial.
    const QString modelo = texto(*perfil, "modelo", "TRL 100t");
    const QString serie = texto(*perfil, "numero_serie", "");
    if (!modelo.isEmpty() && !serie.isEmpty()) return {modelo, serie};
  }
  return {QStringLiteral("PRENSA %1t").arg(capacidade_prensa_tf(caminho_config)), "-"};
}

}  // namespace korva
