/*
 * Pins how a specimen type's text is mapped to its family, in an exact and a tolerant reading, and
 * checks the plate area used for pavers. Hand-picked texts fix the differences between the
 * readings, then a walk over TIPOS_ENSAIO makes sure both agree on the keys of the table.
 */
#include <gtest/gtest.h>

#include "base/familia_tipo.h"
#include "base/tipos_ensaio.h"

namespace korva {
namespace {

// The tolerant reading forgives case and outer blanks but not a lost inner space. A number may
// follow Bloco, while Piso intertravado must stand alone.
TEST(FamiliaTipo, ChaveETextoTolerante) {
  using enum FamiliaTipo;
  struct Caso {
    const char* tipo;
    FamiliaTipo chave;
    FamiliaTipo tolerante;
  } casos[] = {
      {"CP 10x20", Cilindro, Cilindro},
      {"CP10x20", Cilindro, Nenhuma},  // the statistical control wants the space
      {" cp 10x20", Nenhuma, Cilindro},
      {"cp 10x20", Nenhuma, Cilindro},
      {"Piso intertravado", Paver, Paver},
      {" piso intertravado ", Nenhuma, Paver},
      {"Piso intertravado 8", Nenhuma, Nenhuma},
      {"Bloco 9", Bloco, Bloco},
      {"Bloco", Bloco, Bloco},
      {"bloco 14", Nenhuma, Bloco},
      {"", Nenhuma, Nenhuma},
      {"Prisma", Nenhuma, Nenhuma},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.tipo);
    EXPECT_EQ(familia_do_tipo(c.tipo), c.chave);
    EXPECT_EQ(familia_do_tipo(c.tipo, LeituraTipo::tolerante), c.tolerante);
  }
}

TEST(FamiliaTipo, CadaTipoDaTabelaTemSuaFamilia) {
  for (const auto& t : TIPOS_ENSAIO) {
    // Built from pointer and length, so the text needs no terminator.
    const QString chave = QString::fromUtf8(t.chave.data(), qsizetype(t.chave.size()));
    const QString categoria = QString::fromUtf8(t.categoria.data(), qsizetype(t.categoria.size()));
    const FamiliaTipo esperada = categoria == "Corpo de prova"      ? FamiliaTipo::Cilindro
                                 : categoria == "Piso intertravado" ? FamiliaTipo::Paver
                                                                    : FamiliaTipo::Bloco;
    EXPECT_EQ(familia_do_tipo(chave), esperada) << t.chave;
    EXPECT_EQ(familia_do_tipo(chave, LeituraTipo::tolerante), esperada) << t.chave;
  }
}

TEST(TiposEnsaio, AreaDaPlacaDoPiso) {
  // A 100 mm circle has pi * 100 * 100 / 4 = 7853.98 mm2; dividing by 10000 turns mm2 into dm2.
  EXPECT_DOUBLE_EQ(area_placa_paver_mm2(100.0), 7853.981633974483);
  EXPECT_EQ(tipo_ensaio("Piso intertravado")->area_dm2,
            area_placa_paver_mm2(DIAMETRO_PLACA_PAVER_MM) / 10000.0);
}

}  // namespace
}  // namespace korva
