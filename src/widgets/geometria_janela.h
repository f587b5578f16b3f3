#pragma once
// Every window of the program opens at a size that fits the monitor it is on.
class QWidget;

namespace korva {

// Sizes and centres `janela` inside the work area of the monitor holding `referencia`, and sets
// its minimum size. Every window of the program uses it.
void aplicar_geometria_segura(QWidget* janela, QWidget* referencia, int largura_ideal = 1360,
                              int altura_ideal = 860, int largura_minima = 640,
                              int altura_minima = 440);

}  // namespace korva
