/*
 * Turns service snapshots into an online flag and label texts. sincronizar compares each (online,
 * port, error) triple with the previous one in anterior_, and marcar_leitura_perdida can force
 * OFFLINE in between through seq_perdida_, which the next sincronizar honours.
 */
#include "press/status_conexao.h"

#include <cmath>

#include "base/arquivo_json.h"
#include "base/paleta.h"

namespace korva {

void StatusConexao::definir_prensa(const QString& nome, const QString& serie) {
  nome_ = nome;
  serie_ = serie;
}

bool StatusConexao::sincronizar(const std::optional<SnapshotN1500>& snap, double agora) {
  auto trio =
      snap ? std::make_tuple(snap->online, snap->porta, snap->erro)
           : std::make_tuple(false, QString(), QStringLiteral("Falha ao consultar serviço N1500."));
  // With the limit at 1.5 s, a sample taken at 10.0 counts at 11.4 but not at 11.6; a snapshot
  // without sample time is offline.
  if (std::get<0>(trio) &&
      !(snap->sample_time && agora - *snap->sample_time <= LIMITE_AMOSTRA_HARDWARE_S))
    std::get<0>(trio) = false;
  if (seq_perdida_ && std::get<0>(trio)) {
    if (snap->seq == *seq_perdida_)
      std::get<0>(trio) = false;
    else
      seq_perdida_.reset();  // a new reading: the link is alive again
  }
  if (anterior_ && *anterior_ == trio) return false;
  anterior_ = trio;
  const QString porta = std::get<1>(trio);
  definir_status_conexao(std::get<0>(trio),
                         porta.isEmpty() ? QStringLiteral("N1500LC") : "N1500LC · " + porta);
  return true;
}

bool StatusConexao::marcar_leitura_perdida(const std::optional<SnapshotN1500>& snap) {
  // Without a snapshot -1 is stored, which differs from the initial seq of 0.
  seq_perdida_ = snap ? snap->seq : -1;
  // Keeps the stored triple in step, so the next pass does not report this same change again.
  if (anterior_) std::get<0>(*anterior_) = false;
  const bool mudou = online_;
  online_ = false;
  return mudou;
}

void StatusConexao::definir_status_conexao(bool conectado, const QString& dispositivo,
                                           const QString& prensa, const QString& serie) {
  online_ = conectado;
  if (!dispositivo.isEmpty()) dispositivo_ = dispositivo;
  if (!prensa.isEmpty()) nome_ = prensa;
  if (!serie.isEmpty()) serie_ = serie;
}

TextoCor StatusConexao::texto_compacto() const {
  const QString base = QStringLiteral("●  %1 · Série %2 · ").arg(nome_, serie_);
  return online_ ? TextoCor{base + "ONLINE", COR_VERDE} : TextoCor{base + "OFFLINE", COR_VERMELHO};
}

}  // namespace korva
