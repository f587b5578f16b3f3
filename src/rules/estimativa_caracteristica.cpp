/*
 * Averages the smallest values of an ascending sample and returns the larger of two
 * characteristic-strength estimates, together with every intermediate term.
 */
#include "rules/estimativa_caracteristica.h"

#include <algorithm>

namespace korva {

std::optional<EstimativaCaracteristica> estimar_caracteristica(std::span<const double> ordenados,
                                                               double psi) {
  const int n = static_cast<int>(ordenados.size());
  if (n < 4) return std::nullopt;
  EstimativaCaracteristica e;
  e.i = n / 2;
  double soma = 0.0;
  // With n = 7, i is 3: the loop adds the two smallest values and fi is the third.
  for (int k = 0; k < e.i - 1; ++k) soma += ordenados[static_cast<std::size_t>(k)];
  e.media_parcial = soma / static_cast<double>(e.i - 1);
  e.fi = ordenados[static_cast<std::size_t>(e.i - 1)];
  e.f1 = ordenados.front();
  e.expressao = 2.0 * e.media_parcial - e.fi;
  e.limite_psi = psi * e.f1;
  e.adotado = std::max(e.expressao, e.limite_psi);
  return e;
}

}  // namespace korva
