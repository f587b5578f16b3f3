// UTF-8 written into a buffer, with and without lower-casing.
#include <gtest/gtest.h>

#include <QString>

#include "base/texto_utf8.h"

namespace korva {
namespace {

TEST(TextoUtf8, Casos) {
  const struct {
    const char* caso;
    QString texto;
    bool minusculas;
    std::string esperado;
  } casos[] = {
      {"ASCII como está", QStringLiteral("Obra A-1"), false, "Obra A-1"},
      {"ASCII em minúsculas", QStringLiteral("Obra A-1"), true, "obra a-1"},
      {"dois bytes", QStringLiteral("Água"), false, "\xC3\x81gua"},
      {"dois bytes em minúsculas", QStringLiteral("ÁGUA ÜNICA"), true, "\xC3\xA1gua \xC3\xBCnica"},
      {"três bytes", QStringLiteral("€ —"), false, "\xE2\x82\xAC \xE2\x80\x94"},
      // A pair of UTF-16 units is one code point of four bytes, not two of three.
      {"fora do plano básico", QString::fromUcs4(U"\U0001D11E"), false, "\xF0\x9D\x84\x9E"},
      {"letra fora do plano básico em minúsculas", QString::fromUcs4(U"\U00010400"), true,
       "\xF0\x90\x90\xA8"},  // DESERET CAPITAL LONG I -> small
      {"vazio", QString(), true, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    std::string d = "x|";  // what the buffer held stays in front
    anexar_utf8(d, c.texto, c.minusculas);
    EXPECT_EQ(d, "x|" + c.esperado);
    if (c.minusculas) {
      EXPECT_EQ(minusculas_utf8(c.texto), c.esperado);
    }
  }
}

TEST(TextoUtf8, ComoOQtEscreve) {
  // Valid text comes out as Qt's own UTF-8, so the rows read back with QString::fromUtf8.
  for (const QString& t :
       {QStringLiteral("Construções São João · 25,0 MPa ☑"), QString::fromUcs4(U"a\U0001F600b")}) {
    std::string d;
    anexar_utf8(d, t);
    EXPECT_EQ(QString::fromUtf8(d.data(), qsizetype(d.size())), t);
    EXPECT_EQ(d, t.toUtf8().toStdString());
  }
}

}  // namespace
}  // namespace korva
