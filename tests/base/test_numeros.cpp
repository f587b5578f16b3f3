/*
 * Checks how numbers are read from typed text and JSON and how they are written for the screen,
 * first under the locale the process already has and then under a Brazilian one. Tables pair each
 * input with two expected readings, plain and with SEM_ZERO, which differ only where the value is
 * zero. Input that is not one finite number gives an empty optional, and the screen functions turn
 * that into a dash. The locale belongs to the whole process, so the fixture that changes it also
 * puts the old one back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "base/formato.h"
#include "base/numeros.h"
#include "support/impressao_qt.h"

namespace korva {
namespace {

TEST(Numeros, TextoDigitado) {
  const std::optional<double> nada;
  // The whole text must be one number: surrounding spaces are accepted, a unit or a second comma
  // is not. SEM_ZERO drops only zero, so "0,0" gives nothing while "-3" stays. "1e999" is beyond
  // the range of a double and gives nothing instead of infinity.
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
    EXPECT_EQ(ler_numero(c.texto), c.numero);
  }
}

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

  // Strings follow the rules of typed text, so " 0,5 " gives 0.5. A boolean is not taken as 0 or
  // 1, and an array holding one number is not unwrapped.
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
    // NaN is dumped as null, so the trace looks the same for Json(nan) and Json(nullptr).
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
  // Text is read as a number first and then written with the decimals asked for. If it cannot be
  // read, the result is the dash alone.
  EXPECT_EQ(valor_tela(QStringLiteral("7,5"), 1, "kN"), "7,5 kN");
  EXPECT_EQ(valor_tela(QStringLiteral("x")), "-");

  EXPECT_EQ(texto_seguro("  Obra A "), "Obra A");
  EXPECT_EQ(texto_seguro("   "), "-");
  EXPECT_EQ(texto_seguro(QString()), "-");

  EXPECT_EQ(formatar_carga_tf(12.35, 2), "12,35 tf");
  EXPECT_EQ(formatar_carga_tf(0.0, 2), "0,00 tf");
  EXPECT_EQ(formatar_carga_tf(12.35, 0), "12 tf");
  // The decimals are capped at three: nine are asked for and 12.35 comes out as 12,350.
  EXPECT_EQ(formatar_carga_tf(12.35, 9), "12,350 tf");
}

// The numeric locale of a Brazilian desktop, as Qt sets it from LANG=pt_BR.UTF-8 on Unix, for the
// length of a test; the one before comes back after it.
class LocaleBrasileiro : public ::testing::Test {
 protected:
  void SetUp() override {
    // With a null name setlocale only reports the current locale. The name is copied into a string
    // because a later call may overwrite the buffer it points to.
    anterior_ = std::setlocale(LC_ALL, nullptr);
    // Systems spell the name differently. A failed setlocale returns null and changes nothing, so
    // the second spelling can be tried, and the test is skipped if neither exists.
    for (const char* nome : {"pt_BR.UTF-8", "pt_BR.utf8"})
      if (std::setlocale(LC_ALL, nome)) return;
    GTEST_SKIP() << "locale pt_BR.UTF-8 ausente (scripts/install-deps o gera)";
  }
  void TearDown() override { std::setlocale(LC_ALL, anterior_.c_str()); }

 private:
  std::string anterior_;
};

TEST_F(LocaleBrasileiro, NumerosNaoSeguemOLocale) {
  ASSERT_EQ(*std::localeconv()->decimal_point, ',');  // the locale really writes commas
  // 0.125, 0.375 and 2.5 are exact in binary and so are true ties, which go to the even digit:
  // 0.12, 0.38 and 2. A negative number that rounds to zero loses its sign, as -0.001 does.
  struct Caso {
    double valor;
    int casas;
    const char* ponto;
    const char* virgula;
  } casos[] = {
      {390.0, 1, "390.0", "390,0"},
      {0.125, 2, "0.12", "0,12"},
      {0.375, 2, "0.38", "0,38"},
      {2.5, 0, "2", "2"},
      {-0.001, 2, "0.00", "0,00"},
      {-12.345, 1, "-12.3", "-12,3"},
      {1234567.5, 1, "1234567.5", "1234567,5"},  // never a thousands separator
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.valor);
    EXPECT_EQ(formatar_ponto(c.valor, c.casas), c.ponto);
    EXPECT_EQ(formatar_virgula(c.valor, c.casas), c.virgula);
  }
  // A huge value from a damaged record is written whole, never cut to a shorter number.
  const QString enorme = formatar_ponto(1e300, 2);
  // 1e300 has 301 digits before the point; the point and two decimals add 3.
  EXPECT_EQ(enorme.size(), 301 + 3);
  EXPECT_TRUE(enorme.endsWith(".00")) << enorme.toStdString();
  EXPECT_EQ(valor_tela(390.0, 1, "mm"), "390,0 mm");
  EXPECT_EQ(valor_tela(QStringLiteral("7.5"), 1, "kN"), "7,5 kN");

  // Reading, too: the C library would stop "1.5" at its point under this locale.
  EXPECT_EQ(ler_numero("1.5"), 1.5);
  EXPECT_EQ(ler_numero("1,5"), 1.5);
  EXPECT_EQ(ler_numero(Json("2.25")), 2.25);
  // Here the JSON parser has already made the number, while the line above hands over a string
  // that ler_numero must convert itself. Neither path may depend on the locale.
  EXPECT_EQ(ler_numero(Json::parse("2.25")), 2.25);
}

}  // namespace
}  // namespace korva
