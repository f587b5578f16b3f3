#pragma once
// Placement of the technician's windows (equipment configuration, link diagnostics, calibration
// assistant): as large as the work area allows less a margin, within a cap, centred.
#include <algorithm>

#include "base/geometria.h"

namespace korva {

struct RegraJanelaFerramenta {
  int area_minima_w, area_minima_h;  // a smaller work area counts as this
  int maxima_w, maxima_h;            // the window never grows past this
  int margem;                        // kept free of the work area on each axis
  int minima_w, minima_h;            // the least size the user may shrink it to
};

inline constexpr RegraJanelaFerramenta REGRA_CONFIGURACAO{720, 520, 960, 760, 40, 780, 560};
inline constexpr RegraJanelaFerramenta REGRA_DIAGNOSTICO{680, 500, 1040, 760, 40, 680, 500};
inline constexpr RegraJanelaFerramenta REGRA_ASSISTENTE{760, 520, 1120, 760, 36, 820, 560};

// A work area too small for the rule's least window (a 640 x 440 screen) gets, on that axis,
// what the main window gets there: the area less room for the frame (34 px) and the title bar
// (82 px), so the window and its buttons stay on the screen and its content scrolls inside.
inline constexpr int FOLGA_MOLDURA_W = 34, FOLGA_MOLDURA_H = 82;

inline GeometriaJanela geometria_janela_ferramenta(const plataforma::Retangulo& area,
                                                   const RegraJanelaFerramenta& r) {
  const int util_w = area.direita - area.esquerda;
  const int util_h = area.base - area.topo;
  const int area_w = std::max(r.area_minima_w, util_w);
  const int area_h = std::max(r.area_minima_h, util_h);
  GeometriaJanela g;
  g.largura = std::min(r.maxima_w, std::max(r.area_minima_w, area_w - r.margem));
  g.altura = std::min(r.maxima_h, std::max(r.area_minima_h, area_h - r.margem));
  const bool estreita = util_w - r.margem < r.area_minima_w;
  const bool baixa = util_h - r.margem < r.area_minima_h;
  if (estreita) g.largura = std::min(g.largura, std::max(300, util_w - FOLGA_MOLDURA_W));
  if (baixa) g.altura = std::min(g.altura, std::max(220, util_h - FOLGA_MOLDURA_H));
  g.x = area.esquerda + std::max(0, ((estreita ? util_w : area_w) - g.largura) / 2);
  g.y = area.topo + std::max(0, ((baixa ? util_h : area_h) - g.altura) / 2);
  // Never a minimum above the size itself.
  g.largura_minima = std::min(r.minima_w, g.largura);
  g.altura_minima = std::min(r.minima_h, g.altura);
  return g;
}

}  // namespace korva
