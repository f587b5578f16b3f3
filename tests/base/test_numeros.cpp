/*
 * Fixes how numbers are read from typed text, optional values and JSON, and how they are written
 * on screen. Reading gives either a finite number or nothing, and SEM_ZERO also turns zero into
 * nothing. The display helpers build on the same idea, showing a dash where there is no number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/formato.h"
#include "base/numeros.h"
#include "run/impressao_teste.h"

namespace korva {
namespace {

// Comma and point both mark decimals, and outer blanks are dropped. The whole text must be one
// number, so a unit or a second comma gives nothing, as does 1e999, which overflows a double.
TEST(Numeros, TextoDigitado) {
  const std::optional<double> nada;
  struct Caso {
    const char* texto;
    std::optional<double> numero;    // plain reading
    std::optional<double> sem_zero;  // SEM_ZERO
  } casos[] = {
      {"12,5", 12.5, 12.5},   {"12.5", 12.5, 12.5},    {" 12,5 ", 12.5, 12.5},
      {" 7.25 ", 7.25, 7.25}, {"100,2", 100.2, 100.2}, {" 99.8 ", 99.8, 99.8},
      {"85,0", 85.0, 85.0},   {" 6,5 ", 6.5, 6.5},     {"0", 0.0, nada},
      {"0,0", 0.0, nada},     {"-3", -3.0, -3.0},      {"-5", -5.0, -5.0},
      {"-3,5", -3.5, -3.5},   {"", nada, nada},        {"   ", nada, nada},
      {"abc", nada, nada},    {"1,2,3", nada, nada},   {"6,5 MPa", nada, nada},
      {"nan", nada, nada},    {"inf", nada, nada},     {"-inf", nada, nada},
      {"1e999", nada, nada},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(ler_numero(QString::fromUtf8(c.texto)), c.numero);
    EXPECT_EQ(ler_numero(QString::fromUtf8(c.texto), SEM_ZERO), c.sem_zero);
    // The same text as a plain C string must read as it does through QString.
    EXPECT_EQ(ler_numero(c.texto), c.numero);
  }
}

// SEM_ZERO refuses zero alone; negative numbers pass in both readings.
TEST(Numeros, ValorJaLidoEValorDeJson) {
  const std::optional<double> nada;
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct CasoValor {
    std::optional<double> valor;
    std::optional<double> numero;
    std::optional<double> sem_zero;
  } valores[] = {
      {2.5, 2.5, 2.5},   {0.0, 0.0, nada},  {-1.0, -1.0, -1.0},
      {inf, nada, nada}, {nan, nada, nada}, {nada, nada, nada},
  };
  for (const auto& c : valores) {
    SCOPED_TRACE(c.valor ? std::to_string(*c.valor) : "nada");
    EXPECT_EQ(ler_numero(c.valor), c.numero);
    EXPECT_EQ(ler_numero(c.valor, SEM_ZERO), c.sem_zero);
  }

  // JSON strings follow the rules of typed text, so "3,5" gives 3.5. Booleans are not taken as 1
  // or 0, and an array is not opened even when it holds a single number.
  struct CasoJson {
    Json valor;
    std::optional<double> numero;
    std::optional<double> sem_zero;
  } jsons[] = {
      {Json(4), 4.0, 4.0},          {Json(0.5), 0.5, 0.5},     {Json(0), 0.0, nada},
      {Json(-2.25), -2.25, -2.25},  {Json(nan), nada, nada},   {Json("3,5"), 3.5, 3.5},
      {Json(" 0,5 "), 0.5, 0.5},    {Json("0"), 0.0, nada},    {Json("abc"), nada, nada},
      {Json("inf"), nada, nada},    {Json(""), nada, nada},    {Json(nullptr), nada, nada},
      {Json(true), nada, nada},     {Json(false), nada, nada}, {Json::array({1}), nada, nada},
      {Json::object(), nada, nada},
  };
  for (const auto& c : jsons) {
    // Names the failing row by its JSON text.
    SCOPED_TRACE(c.valor.dump());
    EXPECT_EQ(ler_numero(c.valor), c.numero);
    EXPECT_EQ(ler_numero(c.valor, SEM_ZERO), c.sem_zero);
  }
}

TEST(Numeros, Tela) {
  EXPECT_EQ(valor_tela(std::nullopt), "-");
  EXPECT_EQ(valor_tela(std::optional<double>(NAN)), "-");
  EXPECT_EQ(valor_tela(12.345, 2, "MPa"), "12,35 MPa");
  EXPECT_EQ(valor_tela(0.125, 2, "tf"), "0,12 tf");  // a tie rounds to even, as the reports do
  EXPECT_EQ(valor_tela(3.0, 1), "3,0");
  // Text is first read as a number and then formatted, so text that is no number ends as a dash.
  EXPECT_EQ(valor_tela(QStringLiteral("7,5"), 1, "kN"), "7,5 kN");
  EXPECT_EQ(valor_tela(QStringLiteral("x")), "-");

  EXPECT_EQ(texto_seguro("  Obra A "), "Obra A");
  EXPECT_EQ(texto_seguro("   "), "-");
  EXPECT_EQ(texto_seguro(QString()), "-");

  EXPECT_EQ(formatar_carga_tf(12.35, 2), "12,35 tf");
  EXPECT_EQ(formatar_carga_tf(0.0, 2), "0,00 tf");
  // The decimals asked for are capped: 9 gives the three of 12,350, while 0 drops the separator as
  // well.
  EXPECT_EQ(formatar_carga_tf(12.35, 0), "12 tf");
  EXPECT_EQ(formatar_carga_tf(12.35, 9), "12,350 tf");
}

}  // namespace
}  // namespace korva
