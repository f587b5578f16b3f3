/*
 * Measures how bright a colour is, compares two colours by contrast, and flattens a translucent
 * colour onto a backdrop. The contrast figure ignores alpha, so a translucent colour has to be
 * flattened first.
 */
#include "widgets/contraste.h"

#include <algorithm>
#include <cmath>

namespace korva {

namespace {

double linear(double canal) {
  return canal <= 0.04045 ? canal / 12.92 : std::pow((canal + 0.055) / 1.055, 2.4);
}

}  // namespace

double luminancia_relativa(const QColor& cor) {
  const QColor c = cor.toRgb();
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double razao_contraste(const QColor& a, const QColor& b) {
  const double la = luminancia_relativa(a), lb = luminancia_relativa(b);
  // The brighter colour goes on top, and 0.05 keeps the divisor above zero even for black.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor compor_sobre(const QColor& frente, const QColor& fundo) {
  const QColor f = frente.toRgb(), b = fundo.toRgb();
  const double a = f.alphaF();
  // Half-opaque white over black gives 1 * 0.5 + 0 * 0.5 = 0.5 in each channel.
  auto canal = [a](double x, double y) { return x * a + y * (1.0 - a); };
  return QColor::fromRgbF(canal(f.redF(), b.redF()), canal(f.greenF(), b.greenF()),
                          canal(f.blueF(), b.blueF()));
}

}  // namespace korva
