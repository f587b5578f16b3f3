/*
 * Summarises a set of strengths. Both public overloads first drop what cannot be read as a number,
 * then hand the rest to one shared calculation, so n counts the values used and not those
 * received.
 */
#include "rules/estatisticas_ensaio.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/numeros.h"

namespace korva::estatisticas_ensaio {

namespace {

EstatisticasResistencias calcular(const std::vector<double>& v) {
  EstatisticasResistencias r;
  r.n = static_cast<int>(v.size());
  // Leaves before the division by n and before dereferencing the iterators, which would point at
  // the end.
  if (v.empty()) return r;
  const double media = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
  r.media = media;
  const auto [menor, maior] = std::minmax_element(v.begin(), v.end());
  r.menor = *menor;
  r.maior = *maior;
  if (v.size() >= 2) {
    double soma = 0.0;
    for (double x : v) soma += (x - media) * (x - media);
    // Divides by n - 1: for 30, 32 and 34 the squares sum to 8, the deviation is 2 and the
    // coefficient 6.25 %.
    r.desvio_padrao_amostral = std::sqrt(soma / static_cast<double>(v.size() - 1));
    if (media != 0.0)
      r.coeficiente_variacao_percentual = *r.desvio_padrao_amostral / std::fabs(media) * 100.0;
  }
  return r;
}

}  // namespace

EstatisticasResistencias calcular_estatisticas_resistencias(
    const std::vector<std::optional<double>>& valores) {
  std::vector<double> v;
  for (const auto& x : valores)
    if (const auto n = ler_numero(x)) v.push_back(*n);
  return calcular(v);
}

EstatisticasResistencias calcular_estatisticas_resistencias(const std::vector<QString>& valores) {
  std::vector<double> v;
  for (const auto& x : valores)
    if (const auto n = ler_numero(x)) v.push_back(*n);
  return calcular(v);
}

}  // namespace korva::estatisticas_ensaio
