#pragma once
// Records shared by the N1500 link and its consumers.
#include <QString>
#include <optional>

namespace korva {

// One serial port as the system's enumerator reports it.
struct PortaSerialInfo {
  QString device;
  QString description;
  QString hwid;
  std::optional<int> vid;
  std::optional<int> pid;
  QString manufacturer;
  QString product;
  QString serial_number;
};

// The parameters of one link.
struct ConfigN1500 {
  QString porta;
  int baudrate = 9600;
  int endereco = 1;
  QString paridade = "N";
  int stopbits = 1;
  int bytesize = 8;
  double timeout_s = 1.0;
  int tentativas = 1;  // retries after a failed request: 1 gives at most two transmissions
  int casas_decimais = 2;

  bool operator==(const ConfigN1500&) const = default;
};

// One successful reading of the process value.
struct LeituraPV {
  int bruto_uint16 = 0;
  int bruto_int16 = 0;
  double valor_tf = 0.0;
};

// The oldest reading that still counts as the press's present load (seconds): older, a run
// refuses it and no status calls the press online.
inline constexpr double LIMITE_AMOSTRA_HARDWARE_S = 1.5;

// What the acquisition service publishes; a plain copy taken under the service's lock.
struct SnapshotN1500 {
  bool online = false;
  QString porta;
  QString erro = QStringLiteral("Comunicação ainda não iniciada.");
  std::optional<double> valor_tf;
  std::optional<int> bruto_int16;
  std::optional<int> bruto_uint16;
  long long seq = 0;
  std::optional<double> sample_time;  // monotonic clock, seconds (relogio_monotonico)
  std::optional<ConfigN1500> config;
  bool autodetectando = false;
};

}  // namespace korva
