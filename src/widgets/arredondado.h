#pragma once
// The rounded-rectangle outline shared by the rounded button and the rounded scroll bar.
#include <QPainterPath>
#include <QRectF>
#include <algorithm>

namespace korva {

// The corner radius used for a box of w x h: at least 2 px, at most half of either side.
inline int raio_limitado(int raio, double w, double h) {
  const int limite = static_cast<int>(std::min(w, h) / 2);
  return std::max(2, std::min(raio, limite));
}

// Closed path of the box (x1, y1)-(x2, y2) with rounded corners.
inline QPainterPath caminho_arredondado(double x1, double y1, double x2, double y2, int raio) {
  const double w = std::max(0.0, x2 - x1);
  const double h = std::max(0.0, y2 - y1);
  const double r = std::min<double>(raio_limitado(raio, w, h), std::min(w, h) / 2);
  QPainterPath p;
  p.addRoundedRect(QRectF(x1, y1, w, h), r, r);
  return p;
}

}  // namespace korva
