#pragma once
// Every window of the program opens at a size that fits the monitor it is on.
#include "base/sistema.h"

class QWidget;

namespace korva {

// The work area (without the task bar) of the monitor holding `janela`: the system's own query
// where there is one, else the toolkit's screen, else 1280 x 720 from the origin. For the windows
// that size themselves by their own rule.
plataforma::Retangulo area_util_da_janela(QWidget* janela);

// Sizes and centres `janela` inside the work area of the monitor holding `referencia`, and sets
// its minimum size. Every window of the program uses it.
void aplicar_geometria_segura(QWidget* janela, QWidget* referencia, int largura_ideal = 1360,
                              int altura_ideal = 860, int largura_minima = 640,
                              int altura_minima = 440);

}  // namespace korva
