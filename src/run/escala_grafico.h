#pragma once
// Geometry of the stress-time chart, apart from any widget: plot area, scales, tick labels, the
// peak and the smoothed path through the points. The chart widget paints what this computes, so
// every number it shows can be checked without a window.
#include <QPointF>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>
#include <vector>

namespace korva {

inline constexpr int MARGEM_GRAFICO_ESQUERDA = 60;
inline constexpr int MARGEM_GRAFICO_DIREITA = 25;
inline constexpr int MARGEM_GRAFICO_TOPO = 30;
inline constexpr int MARGEM_GRAFICO_BASE = 45;
// A canvas smaller than this in a dimension (not laid out yet) is drawn at the default size.
inline constexpr int TAMANHO_MINIMO_GRAFICO = 100;
inline constexpr int LARGURA_PADRAO_GRAFICO = 600;
inline constexpr int ALTURA_PADRAO_GRAFICO = 350;
inline constexpr int DIVISOES_GRAFICO = 5;
inline constexpr double ESCALA_MINIMA_MPA = 10.0;
inline constexpr double ESCALA_MINIMA_S = 10.0;
inline constexpr double FOLGA_ESCALA_MPA = 1.2;  // 20 % headroom above the peak

struct EscalaGrafico {
  int largura = 0, altura = 0;  // the size drawn on (the default for a canvas not laid out)
  double x0 = 0, x1 = 0;        // plot area, left and right
  double y0 = 0, y1 = 0;        // plot area, bottom and top
  double max_mpa = ESCALA_MINIMA_MPA;
  double max_tempo = ESCALA_MINIMA_S;
  QStringList rotulos_mpa;                 // DIVISOES_GRAFICO + 1 labels, from 0 upwards
  QStringList rotulos_tempo;               // DIVISOES_GRAFICO + 1 labels, from 0 rightwards
  std::size_t pontos = 0;                  // points drawn (the shorter of the two lists)
  std::optional<std::size_t> indice_pico;  // first point at the highest stress, when above 0
  double pico_mpa = 0.0;
  QString rotulo_pico;  // "30.00 MPa"

  double x(double tempo) const { return x0 + tempo / max_tempo * (x1 - x0); }
  double y(double mpa) const { return y0 - mpa / max_mpa * (y0 - y1); }
  // Positions of the i-th horizontal and vertical grid lines, i = 0..DIVISOES_GRAFICO.
  double y_grade(int i) const { return y0 - double(i) / DIVISOES_GRAFICO * (y0 - y1); }
  double x_grade(int i) const { return x0 + double(i) / DIVISOES_GRAFICO * (x1 - x0); }
};

// The chart's geometry for a canvas of `largura` x `altura` px. A point whose time or stress is
// not a finite number is left out of the scales and the peak.
EscalaGrafico calcular_escala_grafico(int largura, int altura, std::span<const double> tempos,
                                      std::span<const double> resistencias);

// The curve in canvas coordinates, as a line to stroke. Through sparse points it is a monotone
// cubic (it passes through every point and never overshoots between two of them, so it neither
// rises above the marked peak nor dips below the time axis), sampled every few pixels. Points
// denser than the pixel columns are thinned to the first, lowest, highest and last of each
// column, since smoothing would not show there. Then the points that lie within `tolerancia_px`
// of the line through their kept neighbours are dropped (0: none), so the pen's cost follows
// the drawing's detail, not the number of samples.
struct CaminhoCurva {
  std::vector<QPointF> pontos;  // empty with fewer than two points
};
CaminhoCurva calcular_caminho_curva(const EscalaGrafico& escala, std::span<const double> tempos,
                                    std::span<const double> resistencias,
                                    double tolerancia_px = 0.3);

}  // namespace korva
