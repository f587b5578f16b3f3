/*
 * Checks how a load in tonne-force becomes kilonewtons and megapascals. The stress is the load in
 * newtons over an area in mm², which comes from the measurement in the test record when it is
 * usable and otherwise from the nominal area of the specimen type. The base stress stops there,
 * while the corrected stress also applies the factor that belongs to that type. One table runs
 * both calculations on the same record, so a factor applied too early or to the wrong type shows
 * up as a difference.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "rules/conversoes.h"
#include "support/impressao_qt.h"

namespace korva {
namespace {

// Either value may be absent, which differs from zero in the record although the rules treat both
// as not informed.
DadosEnsaio com_cp(std::optional<double> area, std::optional<double> fator) {
  DadosEnsaio d;
  d.cp = DadosCp{area, fator};
  return d;
}

TEST(Conversoes, TensaoPorTipoAreaEFator) {
  DadosEnsaio vazio;
  DadosEnsaio bloco;
  bloco.bloco.emplace().area_bruta_mm2 = 39000.0;
  DadosEnsaio bloco_sem_area;
  bloco_sem_area.bloco.emplace().area_bruta_mm2 = 0.0;
  DadosEnsaio paver;
  paver.paver_diametro_placa_mm = 100.0;
  paver.paver_fator_p = 0.95;
  DadosEnsaio paver_zero;
  // A zero plate and a zero factor must behave as if absent: the 85 mm plate and a factor of 1.
  paver_zero.paver_diametro_placa_mm = 0.0;
  paver_zero.paver_fator_p = 0.0;

  const double area_85 = M_PI * 85.0 * 85.0 / 4.0;
  // Rows with a measured area use 9806.65 N per tonne-force over mm². Rows with a nominal area use
  // 0.980665 over dm², which is the same number divided by 10000. For a 15 cm cylinder the nominal
  // area is π × 1.5² / 4 = π × 0.5625 dm².
  struct Caso {
    const char* nome;
    QString tipo;
    DadosEnsaio dados;
    double base;
    double corrigida;
  } casos[] = {
      // The lab's nominal 0.785 dm², not pi/4.
      {"CP 10x20 nominal", "CP 10x20", vazio, 12.492547770700637, 12.492547770700637},
      {"CP medido com fator", "CP 10x20", com_cp(7854.0, 0.96), 10 * 9806.65 / 7854.0,
       10 * 9806.65 / 7854.0 * 0.96},
      {"CP fator zero vale 1", "CP 15x30", com_cp(std::nullopt, 0.0),
       10 * 0.980665 / (M_PI * 0.5625), 10 * 0.980665 / (M_PI * 0.5625)},
      {"CP area zero usa nominal", "CP 5x10", com_cp(0.0, std::nullopt),
       10 * 0.980665 / (M_PI * 0.0625), 10 * 0.980665 / (M_PI * 0.0625)},
      {"bloco medido", "Bloco 14", bloco, 10 * 9806.65 / 39000.0, 10 * 9806.65 / 39000.0},
      {"bloco sem area usa nominal", "Bloco 19", bloco_sem_area, 10 * 0.980665 / 7.41,
       10 * 0.980665 / 7.41},
      // A cylinder factor left in the record does not apply to a block.
      {"bloco ignora fator de CP", "Bloco 9", com_cp(1000.0, 0.5), 10 * 0.980665 / 3.41,
       10 * 0.980665 / 3.41},
      {"piso placa padrao", "Piso intertravado", vazio, 10 * 9806.65 / area_85,
       10 * 9806.65 / area_85},
      {"piso placa zero e fator zero", "Piso intertravado", paver_zero, 10 * 9806.65 / area_85,
       10 * 9806.65 / area_85},
      {"piso placa 100 com fator p", "Piso intertravado", paver, 10 * 9806.65 / (M_PI * 2500.0),
       10 * 9806.65 / (M_PI * 2500.0) * 0.95},
      {"sem tipo", "", com_cp(7854.0, 0.9), 0.0, 0.0},
      {"tipo desconhecido", "Prisma", vazio, 0.0, 0.0},
  };
  for (const auto& c : casos) {
    // A missing or unknown type gives zero in both calculations, even when the record holds a
    // usable area and factor.
    EXPECT_NEAR(calcular_mpa_base(10.0, c.tipo, c.dados), c.base, 1e-9) << c.nome;
    EXPECT_NEAR(calcular_mpa(10.0, c.tipo, c.dados), c.corrigida, 1e-9) << c.nome;
  }
  EXPECT_DOUBLE_EQ(calcular_kn(12.35), 12.35 * 9.80665);
}

}  // namespace
}  // namespace korva
