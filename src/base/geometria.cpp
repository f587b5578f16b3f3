/*
 * Shrinks the ideal size to what the work area can hold, then centres it: a 1920x1040 area with a
 * 1360x860 ideal keeps that size, at offsets 280 and 90.
 */
#include "base/geometria.h"

#include <algorithm>

namespace korva {

GeometriaJanela calcular_geometria_segura(const plataforma::Retangulo& area, int largura_ideal,
                                          int altura_ideal, int largura_minima, int altura_minima) {
  // These floors keep a tiny or inverted area from giving a zero or negative size: a width of 100
  // counts as 320, and the window gets 300.
  const int util_w = std::max(320, area.direita - area.esquerda);
  const int util_h = std::max(240, area.base - area.topo);
  const int disp_w = std::max(300, util_w - 34);
  const int disp_h = std::max(220, util_h - 82);
  GeometriaJanela g;
  g.largura = std::min(largura_ideal, disp_w);
  g.altura = std::min(altura_ideal, disp_h);
  const int min_w = std::min(largura_minima, g.largura);
  const int min_h = std::min(altura_minima, g.altura);
  // Floor division; the difference can be negative only by the clamps above.
  auto metade = [](int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
  g.x = area.esquerda + std::max(8, metade(util_w - g.largura));
  g.y = area.topo + std::max(8, metade(util_h - g.altura));
  g.largura_minima = std::max(300, min_w);
  g.altura_minima = std::max(220, min_h);
  return g;
}

}  // namespace korva
