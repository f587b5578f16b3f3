// The characteristic-strength estimate every family shares: which values are averaged, which one
// is fi, and which side of the max wins.
#include <gtest/gtest.h>

#include <vector>

#include "rules/estimativa_caracteristica.h"

namespace korva {
namespace {

TEST(EstimativaCaracteristica, Casos) {
  const struct {
    const char* caso;
    std::vector<double> ordenados;
    double psi;
    int i;
    double media_parcial, fi, expressao, limite_psi, adotado;
  } casos[] = {
      {"quatro: um só valor na média", {10, 12, 14, 16}, 0.9, 2, 10, 12, 8, 9, 9},
      {"seis: vence a expressão",
       {5.0, 5.2, 5.4, 5.6, 5.8, 6.0},
       0.89,
       3,
       5.1,
       5.4,
       4.8,
       4.45,
       4.8},
      {"sete: i = 3, o maior não conta",
       {20, 21, 22, 23, 24, 25, 40},
       0.9,
       3,
       20.5,
       22,
       19,
       18,
       19},
      {"vence ψ × f1", {20, 30, 31, 32}, 0.9, 2, 20, 30, 10, 18, 18},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const auto e = estimar_caracteristica(c.ordenados, c.psi);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->i, c.i);
    EXPECT_NEAR(e->media_parcial, c.media_parcial, 1e-12);
    // These two are picked from the list, not computed, so they must match exactly; the computed
    // ones get a tolerance.
    EXPECT_EQ(e->fi, c.fi);
    EXPECT_EQ(e->f1, c.ordenados.front());
    EXPECT_NEAR(e->expressao, c.expressao, 1e-12);
    EXPECT_NEAR(e->limite_psi, c.limite_psi, 1e-12);
    EXPECT_NEAR(e->adotado, c.adotado, 1e-12);
  }
}

// With three values i would be 1, leaving nothing below it to average, so four is the smallest
// usable count.
TEST(EstimativaCaracteristica, PoucosValoresNaoTemEstimativa) {
  for (const std::vector<double>& v : {std::vector<double>{}, {1.0}, {1.0, 2.0, 3.0}})
    EXPECT_FALSE(estimar_caracteristica(v, 0.9)) << v.size();
}

}  // namespace
}  // namespace korva
