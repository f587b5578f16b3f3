// Descriptive statistics of strengths, with unreadable values among them.
#include <gtest/gtest.h>

#include <cmath>

#include "rules/estatisticas_ensaio.h"

namespace korva::estatisticas_ensaio {
namespace {

// Readable texts may use a comma or outer spaces; "inf" is dropped like plain words. For 30, 32,
// 34 the squared deviations sum to 8, divided by n - 1 = 2 gives 4, so the deviation is 2 and the
// variation 2 / 32 = 6.25 %. One value has no deviation, and a zero mean has no variation
// coefficient.
TEST(EstatisticasEnsaio, ValoresLidosEIgnorados) {
  const struct {
    const char* caso;
    std::vector<QString> valores;
    int n;
    std::optional<double> media, menor, maior, desvio, cv;
  } casos[] = {
      {"três", {"30", "32", "34"}, 3, 32.0, 30.0, 34.0, 2.0, 6.25},
      {"ilegíveis ignorados",
       {"34", "", "abc", "30,0", " 32 ", "inf"},
       3,
       32.0,
       30.0,
       34.0,
       2.0,
       6.25},
      {"um só", {"31,5"}, 1, 31.5, 31.5, 31.5, {}, {}},
      {"média zero", {"-1", "1"}, 2, 0.0, -1.0, 1.0, std::sqrt(2.0), {}},
      {"nenhum", {"", "x"}, 0, {}, {}, {}, {}, {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const auto r = calcular_estatisticas_resistencias(c.valores);
    EXPECT_EQ(r.n, c.n);
    EXPECT_EQ(r.media, c.media);
    EXPECT_EQ(r.menor, c.menor);
    EXPECT_EQ(r.maior, c.maior);
    // Presence is asserted first because the dereference below needs a value on both sides.
    ASSERT_EQ(r.desvio_padrao_amostral.has_value(), c.desvio.has_value());
    if (c.desvio) {
      EXPECT_DOUBLE_EQ(*r.desvio_padrao_amostral, *c.desvio);
    }
    ASSERT_EQ(r.coeficiente_variacao_percentual.has_value(), c.cv.has_value());
    if (c.cv) {
      EXPECT_DOUBLE_EQ(*r.coeficiente_variacao_percentual, *c.cv);
    }
  }
}

// The overload for numbers skips empty, NaN and infinite entries, leaving 30, 34 and 32.
TEST(EstatisticasEnsaio, NumerosAusentesENaoFinitos) {
  const auto r = calcular_estatisticas_resistencias(
      std::vector<std::optional<double>>{30.0, std::nullopt, NAN, 34.0, -INFINITY, 32.0});
  EXPECT_EQ(r.n, 3);
  EXPECT_EQ(r.media, 32.0);
  EXPECT_DOUBLE_EQ(*r.coeficiente_variacao_percentual, 6.25);
}

}  // namespace
}  // namespace korva::estatisticas_ensaio
