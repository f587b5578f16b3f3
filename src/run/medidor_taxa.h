#pragma once
// The loading-rate gauge: a track, the standard's band in green and the current rate as a yellow
// tick. The geometry is a plain function so its scale can be checked without painting.
#include <QColor>
#include <QRect>
#include <QWidget>
#include <optional>

#include "base/paleta.h"

class QPainter;

namespace korva {

struct GeometriaMedidorTaxa {
  int largura = 0, altura = 0;  // of the canvas, after the fallbacks for an unlaid-out widget
  double y = 0.0;               // the bar's mid-height
  double x_inicio = 0.0, x_fim = 0.0;
  bool com_faixa = false;
  double escala_max = 1.0;  // MPa/s at the bar's right end
  double x_min = 0.0, x_max = 0.0, x_taxa = 0.0;
};

// Where things sit on a canvas of `largura` x `altura` (relative to its top-left corner).
GeometriaMedidorTaxa geometria_medidor_taxa(int largura, int altura, double taxa,
                                            std::optional<double> min, std::optional<double> max);

// Clears `area` to `fundo` and draws the gauge in it; without a band only the track.
void desenhar_barra_taxa(QPainter& p, const QRect& area, double taxa, std::optional<double> min,
                         std::optional<double> max, const QColor& fundo = QColor(COR_CARD));

// The loading-rate gauge canvas, redrawn on resize with the current rate.
class CanvasMedidorTaxa : public QWidget {
  Q_OBJECT
 public:
  explicit CanvasMedidorTaxa(QWidget* parent);
  void definir(double taxa, std::optional<double> min, std::optional<double> max);
  double taxa() const { return taxa_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  double taxa_ = 0.0;
  std::optional<double> min_, max_;
};

}  // namespace korva
