#pragma once
// Sizing a window safely inside a monitor's work area.
#include "base/sistema.h"

namespace korva {

struct GeometriaJanela {
  int x = 0, y = 0, largura = 0, altura = 0;
  int largura_minima = 0, altura_minima = 0;
};

// Whole-pixel rule: leaves room for the frame (34 px) and title bar (82 px), centres the window
// with at least 8 px of margin and never lets the minimum exceed the size itself.
GeometriaJanela calcular_geometria_segura(const plataforma::Retangulo& area,
                                          int largura_ideal = 1360, int altura_ideal = 860,
                                          int largura_minima = 640, int altura_minima = 440);

}  // namespace korva
