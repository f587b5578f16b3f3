// What a type typed on the web portal becomes here: a type of ours, or nothing (a wrong type is a
// wrong area, and a wrong strength).
#include <gtest/gtest.h>

#include "rules/tipo_amostra_cloud.h"

namespace korva {
namespace {

struct Caso {
  const char* tipo;
  const char* subtipo;
  const char* esperado;  // nullptr: no type of ours
};

TEST(TipoAmostraCloud, TiposDoPortalViramOTipoCertoOuNenhum) {
  const Caso casos[] = {
      // Our own names, in any case and with stray blanks.
      {"Bloco 14", "", "Bloco 14"},
      {"  bloco 9 ", "", "Bloco 9"},
      {"BLOCO 19", "", "Bloco 19"},
      {"Piso intertravado", "", "Piso intertravado"},
      {"cp 15x30", "", "CP 15x30"},
      {"CP 5x10", "", "CP 5x10"},
      // A block by its width, the first number: "19" appears in every block size.
      {"bloco", "9 x 19 x 39", "Bloco 9"},
      {"bloco", "14 x 19 x 39", "Bloco 14"},
      {"bloco", "19 x 19 x 39", "Bloco 19"},
      {"blocos", "140x190x390", "Bloco 14"},
      {"block", "90 mm", "Bloco 9"},
      {"Bloco", "14", "Bloco 14"},
      {"bloco", "", nullptr},
      {"bloco", "12 x 19 x 39", nullptr},
      // Paving blocks by their names.
      {"piso", "", "Piso intertravado"},
      {"pavers", "", "Piso intertravado"},
      {"piso_intertravado", "", "Piso intertravado"},
      // Cylinders by their size, in cm or mm.
      {"cp", "15x30", "CP 15x30"},
      {"cp", "5 x 10", "CP 5x10"},
      {"corpo de prova", "100 x 200", "CP 10x20"},
      {"cp", "", nullptr},
      {"cp", "12x24", nullptr},
      // Anything else is not made a cylinder.
      {"prisma", "", nullptr},
      {"", "", nullptr},
      {"argamassa", "5x10", nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.tipo) + " | " + c.subtipo);
    const auto tipo = tipo_amostra_cloud(QString::fromUtf8(c.tipo), QString::fromUtf8(c.subtipo));
    if (c.esperado)
      EXPECT_EQ(tipo.value_or(QStringLiteral("(nenhum)")), QString::fromUtf8(c.esperado));
    else
      EXPECT_FALSE(tipo.has_value()) << tipo->toStdString();
  }
}

}  // namespace
}  // namespace korva
