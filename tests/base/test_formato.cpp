// Title case of document titles, letter by letter.
#include <gtest/gtest.h>

#include "base/formato.h"

namespace korva {
namespace {

TEST(TituloCapitalizado, Casos) {
  const struct {
    const char* entrada;
    const char* esperado;
  } casos[] = {
      {"RELATÓRIO DE ENSAIO", "Relatório De Ensaio"},
      {"LAUDO TÉCNICO DE ENSAIO — CONFORME ABNT NBR 5739:2018",
       "Laudo Técnico De Ensaio — Conforme Abnt Nbr 5739:2018"},
      {"relatório de ensaio conjunto", "Relatório De Ensaio Conjunto"},
      // A digit or punctuation starts a word; the letter after it is upper case.
      {"a1b c-d", "A1B C-D"},
      // Lower-casing the whole string turns "İ" into "i" and a combining dot, a non-letter that
      // capitalises the next letter; lower-casing one QChar leaves "İ" upper case.
      {"İSTANBUL ÇİMENTO", "İstanbul Çimento"},
      {"", ""},
  };
  for (const auto& c : casos)
    EXPECT_EQ(titulo_capitalizado(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.esperado))
        << c.entrada;
}

}  // namespace
}  // namespace korva
