/*
 * Turns loads in tf into force and stress, reads and formats numbers for the screen, and decides
 * whether an acquisition snapshot may feed a run. The corrected stress is the base stress times
 * the specimen's factor, so both share one choice of area. A value that cannot be used travels as
 * an empty optional and ends as a fallback, a neutral factor or "-" on the screen. The functions
 * keep no state between calls.
 */
#include "run/conversoes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/formato.h"
#include "run/tipos_ensaio.h"

namespace korva {

namespace {

// A factor or measurement that is missing, zero, negative or not a number counts as absent.
std::optional<double> positivo(std::optional<double> v) {
  if (v && std::isfinite(*v) && *v > 0) return v;
  return std::nullopt;
}

}  // namespace

double calcular_kn(double carga_tf) { return carga_tf * KN_POR_TF; }

// The test type picks the area: the plate's circle for paving, the measured area for "Bloco" and
// "CP", otherwise the type table's. A "CP" with 7854 mm² under 10 tf gives 98066.5 / 7854, about
// 12.49 MPa.
double calcular_mpa_base(double carga_tf, const QString& tipo, const DadosEnsaio& dados) {
  if (tipo.isEmpty()) return 0.0;
  if (tipo == QLatin1String("Piso intertravado")) {
    const double d = positivo(dados.paver_diametro_placa_mm).value_or(DIAMETRO_PLACA_PAVER_MM);
    const double area = std::numbers::pi * d * d / 4.0;
    const double mpa = carga_tf * N_POR_TF / area;
    // A tiny diameter can underflow to a zero area when squared; the division is then not finite
    // and the stress is reported as 0.
    return std::isfinite(mpa) ? mpa : 0.0;
  }
  if (tipo.startsWith(QLatin1String("Bloco")) && dados.bloco) {
    if (const auto area = positivo(dados.bloco->area_bruta_mm2)) return carga_tf * N_POR_TF / *area;
  }
  if (tipo.startsWith(QLatin1String("CP")) && dados.cp) {
    if (const auto area = positivo(dados.cp->area_mm2)) return carga_tf * N_POR_TF / *area;
  }
  // Blocks and cylinders without a usable measured area also end here. With 1 dm² in the table, 10
  // tf gives 9.80665 MPa.
  const TipoEnsaio* t = tipo_ensaio(tipo.toStdString());
  if (!t || t->area_dm2 <= 0) return 0.0;
  return carga_tf * MPA_DM2_POR_TF / t->area_dm2;
}

double calcular_mpa(double carga_tf, const QString& tipo, const DadosEnsaio& dados) {
  const double base = calcular_mpa_base(carga_tf, tipo, dados);
  std::optional<double> fator;
  if (tipo.startsWith(QLatin1String("CP")) && dados.cp)
    fator = dados.cp->fator_correcao_hd;
  else if (tipo == QLatin1String("Piso intertravado"))
    fator = dados.paver_fator_p;
  // A missing or unusable factor counts as 1, leaving the base stress unchanged.
  return base * positivo(fator).value_or(1.0);
}

std::optional<double> ler_numero(const QString& valor) {
  const QString t = valor.trimmed();
  if (t.isEmpty()) return std::nullopt;
  bool ok = false;
  // Only the comma is translated, so "12,5" reads as 12.5, while "1.234,5" becomes "1.234.5" and
  // is refused.
  const double v = QString(t).replace(',', '.').toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Zero counts as not filled in, but a negative number passes; callers that need zero use
// `ler_numero`.
std::optional<double> converter_float(const QString& valor) {
  const auto v = ler_numero(valor);
  if (!v || *v == 0.0) return std::nullopt;
  return v;
}

std::optional<double> converter_float(std::optional<double> valor) {
  if (!valor || !std::isfinite(*valor) || *valor == 0.0) return std::nullopt;
  return valor;
}

std::optional<double> converter_float_json(const Json& valor) {
  if (valor.is_number()) return converter_float(std::optional<double>(valor.get<double>()));
  if (valor.is_string()) return converter_float(QString::fromStdString(valor.get<std::string>()));
  return std::nullopt;
}

QString valor_tela(std::optional<double> valor, int casas, const QString& unidade) {
  if (!valor || !std::isfinite(*valor)) return QStringLiteral("-");
  return (formatar_virgula(*valor, casas) + ' ' + unidade).trimmed();
}

QString valor_tela(const QString& valor, int casas, const QString& unidade) {
  bool ok = false;
  const double v = valor.trimmed().replace(',', '.').toDouble(&ok);
  // Zero is kept here and shown as a number; only unreadable text becomes "-".
  return valor_tela(ok ? std::optional<double>(v) : std::nullopt, casas, unidade);
}

int casas_decimais_equipamento(const Json& config_equipamento) {
  int casas = 2;
  if (config_equipamento.is_object() && config_equipamento.contains("casas_decimais")) {
    const Json& v = config_equipamento["casas_decimais"];
    if (v.is_number_integer()) {
      // Clamped while still a long long, so a huge value cannot wrap when narrowed to int. 9
      // becomes 4 here and 3 at the final clamp.
      casas = int(std::clamp<long long>(v.get<long long>(), -1, 4));
    } else if (v.is_number()) {
      const double d = v.get<double>();
      if (std::isfinite(d)) casas = int(std::clamp(std::trunc(d), -1.0, 4.0));
    } else if (v.is_string()) {
      bool ok = false;
      // Text must be a whole number: "3" is taken, "2.5" leaves the default of 2.
      const int n = QString::fromStdString(v.get<std::string>()).trimmed().toInt(&ok);
      if (ok) casas = n;
    }
  }
  return std::clamp(casas, 0, 3);
}

QString formatar_carga_tf(double valor, int casas) {
  return formatar_virgula(valor, std::clamp(casas, 0, 3)) + QStringLiteral(" tf");
}

QString texto_seguro(const QString& valor) {
  const QString t = valor.trimmed();
  return t.isEmpty() ? QStringLiteral("-") : t;
}

ValidacaoSnapshot validar_snapshot_hardware_para_ensaio(const SnapshotN1500& snap, double agora) {
  if (!snap.online) {
    const QString erro = snap.erro.trimmed();
    return {false, erro.isEmpty() ? QStringLiteral("N1500 offline.") : erro};
  }
  if (!snap.valor_tf || !std::isfinite(*snap.valor_tf))
    return {false, QStringLiteral("N1500 online, mas ainda sem leitura válida de carga.")};
  if (!snap.sample_time)
    return {false,
            QStringLiteral("N1500 online, mas a leitura ainda não possui referência de tempo.")};
  const double idade = agora - *snap.sample_time;
  // Checked before the limit because a NaN age compares false with it and would pass as fresh.
  if (!std::isfinite(idade))
    return {false, QStringLiteral("Não foi possível validar a idade da leitura do N1500.")};
  // The limit itself passes: at 100.0 s a sample from 98.5 s is accepted, one from 98.0 s is
  // refused.
  if (idade > LIMITE_AMOSTRA_HARDWARE_S)
    return {false, QStringLiteral("A última leitura do N1500 está desatualizada (%1 s).")
                       .arg(formatar_ponto(idade, 1))};
  return {true, {}};
}

}  // namespace korva
