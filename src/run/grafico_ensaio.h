#pragma once
// The stress-time chart: grid, axes and labels, the filled curve and the peak marker, painted in
// layers from one set of paint parameters. It takes plain lists (times in s, stresses in MPa), so
// the test screen and the saved-test detail window draw with the same code.
#include <QString>
#include <QWidget>
#include <functional>
#include <span>
#include <vector>

#include "run/escala_grafico.h"

class QPainter;

namespace korva {

inline const QString TITULO_GRAFICO_ENSAIO = QStringLiteral("RESISTÊNCIA À COMPRESSÃO × TEMPO");
inline const QString TITULO_GRAFICO_HISTORICO = QStringLiteral("CURVA MPa × TEMPO");

// Draws a complete chart on `p` over a canvas of `tamanho` (the default size for a dimension
// under 100 px), replacing whatever it held.
void desenhar_grafico_ensaio(QPainter& p, QSize tamanho, std::span<const double> tempos,
                             std::span<const double> resistencias, const QString& titulo);

class GraficoEnsaio : public QWidget {
  Q_OBJECT
 public:
  // Hands the lists to draw at paint time. They are read, not copied, so they must stay valid
  // until the next repaint (the run's histories do).
  using FonteCurva =
      std::function<void(std::span<const double>& tempos, std::span<const double>& resistencias)>;

  explicit GraficoEnsaio(QWidget* parent = nullptr, const QString& titulo = TITULO_GRAFICO_ENSAIO);

  void definir_titulo(const QString& titulo);
  const QString& titulo() const { return titulo_; }
  // A saved curve: the lists are copied and drawn from then on.
  void definir_curva(std::vector<double> tempos, std::vector<double> resistencias);
  // A live curve: read through `fonte` at every repaint.
  void definir_fonte(FonteCurva fonte);
  // Schedules a repaint of this canvas alone; nothing around it is laid out again.
  void redesenhar() { update(); }

  // What the chart shows now, at the widget's current size.
  EscalaGrafico escala() const;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void dados(std::span<const double>& tempos, std::span<const double>& resistencias) const;

  QString titulo_;
  std::vector<double> tempos_, resistencias_;
  FonteCurva fonte_;
};

// Gives the canvas a saved curve and title and schedules its repaint.
void desenhar_curva_no_canvas(GraficoEnsaio* canvas, std::vector<double> tempos,
                              std::vector<double> resistencias, const QString& titulo);

}  // namespace korva
