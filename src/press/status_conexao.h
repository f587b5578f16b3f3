#pragma once
// The press connection status every top bar shows: press name, serial and ONLINE/OFFLINE.
#include <QString>
#include <optional>
#include <tuple>
#include <utility>

#include "base/paleta.h"
#include "press/tipos_n1500.h"

namespace korva {

class StatusConexao {
 public:
  // Press name and serial: the equipment profile's model and serial when it is configured,
  // otherwise "PRENSA {capacidade}t" and "-".
  void definir_prensa(const QString& nome, const QString& serie);

  // One pass of the periodic refresh at `agora` (monotonic seconds). Online only while readings
  // arrive: a service that says online with a reading older than LIMITE_AMOSTRA_HARDWARE_S (it
  // is stopped, or a request hangs) counts as offline. Returns true when the (online, port,
  // error) triple changed and the labels must be redrawn.
  bool sincronizar(const std::optional<SnapshotN1500>& snap, double agora);
  // A run found the link's last reading unfit (too old, missing) before the service noticed:
  // OFFLINE now, and until a reading newer than `snap`'s arrives. Returns true when the labels
  // must be redrawn.
  bool marcar_leitura_perdida(const std::optional<SnapshotN1500>& snap);

  // Sets the state; empty texts keep the current device, name and serial.
  void definir_status_conexao(bool conectado, const QString& dispositivo = {},
                              const QString& prensa = {}, const QString& serie = {});

  bool online() const { return online_; }
  QString dispositivo() const { return dispositivo_; }
  QString nome() const { return nome_; }
  QString serie() const { return serie_; }

  // "●  {nome} · Série {serie} · ONLINE" in green, or OFFLINE in red.
  TextoCor texto_compacto() const;

 private:
  bool online_ = false;
  QString dispositivo_ = QStringLiteral("N1500LC");
  QString nome_ = QStringLiteral("PRENSA 100t");
  QString serie_ = QStringLiteral("-");
  std::optional<std::tuple<bool, QString, QString>> anterior_;
  std::optional<long long> seq_perdida_;  // the reading found unfit, while it is still the last
};

}  // namespace korva
