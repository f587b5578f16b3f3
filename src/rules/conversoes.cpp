/*
 * Turns a press load in tf into kN and into stress in MPa, taking the area from the specimen data
 * when it is usable and from the sample type otherwise, with 0 when neither gives one.
 */
#include "rules/conversoes.h"

#include <cmath>

#include "base/familia_tipo.h"
#include "base/tipos_ensaio.h"

namespace korva {

namespace {

std::optional<double> positivo(std::optional<double> v) {
  if (v && std::isfinite(*v) && *v > 0) return v;
  return std::nullopt;
}

}  // namespace

double calcular_kn(double carga_tf) { return carga_tf * KN_POR_TF; }

double calcular_mpa_base(double carga_tf, const QString& tipo, const DadosEnsaio& dados) {
  if (tipo.isEmpty()) return 0.0;
  const FamiliaTipo familia = familia_do_tipo(tipo);
  if (familia == FamiliaTipo::Paver) {
    const double d = positivo(dados.paver_diametro_placa_mm).value_or(DIAMETRO_PLACA_PAVER_MM);
    const double mpa = carga_tf * N_POR_TF / area_placa_paver_mm2(d);
    return std::isfinite(mpa) ? mpa : 0.0;
  }
  if (familia == FamiliaTipo::Bloco && dados.bloco) {
    if (const auto area = positivo(dados.bloco->area_bruta_mm2)) return carga_tf * N_POR_TF / *area;
  }
  if (familia == FamiliaTipo::Cilindro && dados.cp) {
    if (const auto area = positivo(dados.cp->area_mm2)) return carga_tf * N_POR_TF / *area;
  }
  // Reached by blocks and cylinders without a usable area of their own, and by the remaining
  // families; a type not found gives 0.
  const TipoEnsaio* t = tipo_ensaio(tipo.toStdString());
  if (!t || t->area_dm2 <= 0) return 0.0;
  return carga_tf * MPA_DM2_POR_TF / t->area_dm2;
}

double calcular_mpa(double carga_tf, const QString& tipo, const DadosEnsaio& dados) {
  const double base = calcular_mpa_base(carga_tf, tipo, dados);
  std::optional<double> fator;
  const FamiliaTipo familia = familia_do_tipo(tipo);
  if (familia == FamiliaTipo::Cilindro && dados.cp)
    fator = dados.cp->fator_correcao_hd;
  else if (familia == FamiliaTipo::Paver)
    fator = dados.paver_fator_p;
  // A missing, zero, negative or non-finite factor counts as 1, leaving the stress uncorrected;
  // blocks get no factor here.
  return base * positivo(fator).value_or(1.0);
}

}  // namespace korva
