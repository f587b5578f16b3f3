#pragma once
// Unit conversions and the number formats of the test screen, and the check that an acquisition
// snapshot is fit to feed a run.
#include <QString>
#include <optional>

#include "app/arquivo_json.h"
#include "press/tipos_n1500.h"
#include "run/dados_ensaio.h"

namespace korva {

inline constexpr double KN_POR_TF = 9.80665;
inline constexpr double N_POR_TF = 9806.65;         // for areas in mm²
inline constexpr double MPA_DM2_POR_TF = 0.980665;  // for areas in dm²
inline constexpr double LIMITE_AMOSTRA_HARDWARE_S = 1.5;

double calcular_kn(double carga_tf);
// Stress without the specimen's correction factor (the one the loading rate is judged on).
double calcular_mpa_base(double carga_tf, const QString& tipo, const DadosEnsaio& dados);
// Stress with the specimen's correction factor (shown and saved).
double calcular_mpa(double carga_tf, const QString& tipo, const DadosEnsaio& dados);

// A finite number from user text ("12,5" or "12.5"), zero and negatives included; nothing for
// empty, blank, unreadable or infinite text. The one parser of typed numbers.
std::optional<double> ler_numero(const QString& valor);
// A number from user text ("12,5" or "12.5"); nothing for empty, zero or unreadable text.
std::optional<double> converter_float(const QString& valor);
std::optional<double> converter_float(std::optional<double> valor);
// The same for a value of a JSON record (number or text).
std::optional<double> converter_float_json(const Json& valor);

// "-" for nothing, otherwise the value with `casas` decimals, decimal comma, then the unit.
QString valor_tela(std::optional<double> valor, int casas = 2, const QString& unidade = {});
QString valor_tela(const QString& valor, int casas = 2, const QString& unidade = {});

// "casas_decimais" of the equipment configuration, 0..3, 2 when missing or not a number.
int casas_decimais_equipamento(const Json& config_equipamento);
// "12,35 tf" with `casas` decimals (clamped to 0..3).
QString formatar_carga_tf(double valor, int casas);

// "-" for missing or blank text, otherwise the trimmed text.
QString texto_seguro(const QString& valor);

struct ValidacaoSnapshot {
  bool ok = false;
  QString motivo;
};
// Whether a snapshot may feed a run: online, with a load, with a time, at most 1.5 s old at
// `agora` (monotonic seconds). The first failing check gives the reason.
ValidacaoSnapshot validar_snapshot_hardware_para_ensaio(const SnapshotN1500& snap, double agora);

}  // namespace korva
