#pragma once
// Contrast between two colours as the accessibility guidelines measure it: the relative luminance
// of each (sRGB, linearised) and the ratio (L1 + 0.05) / (L2 + 0.05), from 1 (same) to 21 (black
// on white). Text wants 4.5, borders, rings and other shapes that must be seen want 3.
#include <QColor>

namespace korva {

inline constexpr double CONTRASTE_MINIMO_TEXTO = 4.5;
inline constexpr double CONTRASTE_MINIMO_GRAFICO = 3.0;

// 0 (black) to 1 (white); the alpha channel is ignored.
double luminancia_relativa(const QColor& cor);
// The same value whichever colour comes first.
double razao_contraste(const QColor& a, const QColor& b);
// `frente` painted over the opaque `fundo`: what the eye gets from a translucent colour.
QColor compor_sobre(const QColor& frente, const QColor& fundo);

}  // namespace korva
