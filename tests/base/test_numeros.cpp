#include <gtest/gtest.h>

#include <cmath>

#include "base/formato.h"
#include "base/numeros.h"
#include "run/impressao_teste.h"

namespace korva {
namespace {

TEST(Numeros, TextoDigitadoETela) {
  struct Caso {
    QString texto;
    std::optional<double> esperado;
  } casos[] = {{"12,5", 12.5},        {" 7.25 ", 7.25},        {"", std::nullopt},
               {"   ", std::nullopt}, {"0", std::nullopt},     {"0,0", std::nullopt},
               {"abc", std::nullopt}, {"1,2,3", std::nullopt}, {"nan", std::nullopt},
               {"inf", std::nullopt}, {"-3,5", -3.5}};
  for (const auto& c : casos)
    EXPECT_EQ(converter_float(c.texto), c.esperado) << c.texto.toStdString();
  EXPECT_EQ(converter_float(std::optional<double>(0.0)), std::nullopt);
  EXPECT_EQ(converter_float(std::optional<double>(2.5)), 2.5);
  EXPECT_EQ(converter_float_json(Json("3,5")), 3.5);
  EXPECT_EQ(converter_float_json(Json(4)), 4.0);
  EXPECT_EQ(converter_float_json(Json(nullptr)), std::nullopt);

  EXPECT_EQ(valor_tela(std::nullopt), "-");
  EXPECT_EQ(valor_tela(std::optional<double>(NAN)), "-");
  EXPECT_EQ(valor_tela(12.345, 2, "MPa"), "12,35 MPa");
  EXPECT_EQ(valor_tela(0.125, 2, "tf"), "0,12 tf");  // a tie rounds to even, as the reports do
  EXPECT_EQ(valor_tela(3.0, 1), "3,0");
  EXPECT_EQ(valor_tela(QStringLiteral("7,5"), 1, "kN"), "7,5 kN");
  EXPECT_EQ(valor_tela(QStringLiteral("x")), "-");

  EXPECT_EQ(texto_seguro("  Obra A "), "Obra A");
  EXPECT_EQ(texto_seguro("   "), "-");
  EXPECT_EQ(texto_seguro(QString()), "-");

  EXPECT_EQ(formatar_carga_tf(12.35, 2), "12,35 tf");
  EXPECT_EQ(formatar_carga_tf(0.0, 2), "0,00 tf");
  EXPECT_EQ(formatar_carga_tf(12.35, 0), "12 tf");
  EXPECT_EQ(formatar_carga_tf(12.35, 9), "12,350 tf");
}

}  // namespace
}  // namespace korva
