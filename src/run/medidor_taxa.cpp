/*
 * Works out where the track, the band and the rate tick fall on the gauge, paints them, and wraps
 * that in a widget. The widget keeps only the last rate and limits; each paint derives the
 * positions again from them and the current size.
 */
#include "run/medidor_taxa.h"

#include <QPainter>
#include <QPen>
#include <algorithm>

namespace korva {

namespace {

constexpr int MARGEM_X = 15;
constexpr double ESPESSURA_TRILHO = 7.0;
constexpr double ALTURA_MARCA = 22.0;
constexpr double ESPESSURA_MARCA = 3.0;

}  // namespace

GeometriaMedidorTaxa geometria_medidor_taxa(int largura, int altura, double taxa,
                                            std::optional<double> min, std::optional<double> max) {
  GeometriaMedidorTaxa g;
  // A canvas not yet laid out reports a tiny size; draw as if it had a usable one.
  g.largura = largura < 100 ? 300 : largura;
  g.altura = altura < 20 ? 35 : altura;
  g.y = g.altura / 2.0;
  g.x_inicio = MARGEM_X;
  g.x_fim = g.largura - MARGEM_X;
  g.com_faixa = min && max;
  // The band and tick positions stay 0 here, so com_faixa must be tested before they are used.
  if (!g.com_faixa) return g;
  const double taxa_exibida = std::max(0.0, taxa);
  // The right end grows with the band and the rate, so both stay on the bar. For 0.3 to 0.6 and a
  // rate of 0.45 it is max(1.0, 0.96, 0.54) = 1.0; a rate of 2.0 makes it 2.4.
  g.escala_max = std::max({1.0, 1.6 * *max, 1.2 * taxa_exibida});
  const double comprimento = g.x_fim - g.x_inicio;
  auto posicao = [&](double v) {
    return g.x_inicio + std::clamp(v / g.escala_max, 0.0, 1.0) * comprimento;
  };
  g.x_min = posicao(*min);
  g.x_max = posicao(*max);
  g.x_taxa = posicao(taxa_exibida);
  return g;
}

void desenhar_barra_taxa(QPainter& p, const QRect& area, double taxa, std::optional<double> min,
                         std::optional<double> max, const QColor& fundo) {
  p.save();
  p.fillRect(area, fundo);
  p.translate(area.topLeft());
  p.setRenderHint(QPainter::Antialiasing, true);
  const auto g = geometria_medidor_taxa(area.width(), area.height(), taxa, min, max);
  // Flat caps end a line exactly at its coordinates; square or round ones would stretch the green
  // band past its limits.
  auto linha = [&](const QColor& cor, double espessura, QPointF a, QPointF b) {
    p.setPen(QPen(cor, espessura, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(a, b);
  };
  linha(QColor(COR_BORDA), ESPESSURA_TRILHO, {g.x_inicio, g.y}, {g.x_fim, g.y});
  if (g.com_faixa) {
    linha(QColor(COR_VERDE), ESPESSURA_TRILHO, {g.x_min, g.y}, {g.x_max, g.y});
    linha(QColor(COR_AMARELO), ESPESSURA_MARCA, {g.x_taxa, g.y - ALTURA_MARCA / 2},
          {g.x_taxa, g.y + ALTURA_MARCA / 2});
  }
  p.restore();
}

// ---- canvas -------------------------------------------------------------------------------

CanvasMedidorTaxa::CanvasMedidorTaxa(QWidget* parent) : QWidget(parent) {
  setFixedHeight(28);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CanvasMedidorTaxa::definir(double taxa, std::optional<double> min, std::optional<double> max) {
  if (taxa == taxa_ && min == min_ && max == max_) return;
  taxa_ = taxa;
  min_ = min;
  max_ = max;
  update();
}

void CanvasMedidorTaxa::paintEvent(QPaintEvent*) {
  QPainter p(this);
  desenhar_barra_taxa(p, rect(), taxa_, min_, max_);
}

}  // namespace korva
