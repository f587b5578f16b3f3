#include "run/grafico_ensaio.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "base/paleta.h"

namespace korva {

namespace {

// Everything the layers share: the geometry, the lists and the pens and fonts.
struct ParametrosPintura {
  EscalaGrafico escala;
  std::span<const double> tempos, resistencias;
  QString titulo;
  QColor fundo{COR_GRAFICO};
  QColor eixo{"#52606D"};
  QColor grade_horizontal{"#222B34"};
  QColor grade_vertical{"#1B242D"};
  QColor area{"#302A0B"};
  QColor curva{COR_AMARELO};
  QColor texto{COR_TEXTO};
  QColor texto_secundario{COR_TEXTO_SECUNDARIO};
  QFont fonte_titulo{QStringLiteral("Arial"), 10, QFont::Bold};
  QFont fonte_rotulo{QStringLiteral("Arial"), 8};
  QFont fonte_eixo{QStringLiteral("Arial"), 9, QFont::Bold};
  QFont fonte_pico{QStringLiteral("Arial"), 9, QFont::Bold};
  double espessura_curva = 2.5;
  double raio_pico = 5.0;
};

// Text placed by an anchor point, as the canvas places it: `alinhamento` says which side of the
// text touches the point (centre by default).
void texto(QPainter& p, QPointF ponto, const QString& s,
           Qt::Alignment alinhamento = Qt::AlignCenter) {
  constexpr double L = 2000, A = 200;
  QRectF r(ponto.x() - L / 2, ponto.y() - A / 2, L, A);
  if (alinhamento & Qt::AlignRight) r.moveRight(ponto.x());
  p.drawText(r, int(alinhamento | Qt::AlignVCenter), s);
}

void camada_fundo(QPainter& p, const ParametrosPintura& pp) {
  const EscalaGrafico& e = pp.escala;
  p.fillRect(QRectF(0, 0, e.largura, e.altura), pp.fundo);
  p.setPen(pp.texto);
  // A narrow canvas (a small window) would cut the title at both ends: it steps down to 8 pt,
  // then loses its end to an ellipsis.
  const int livre = std::max(0, int(e.largura) - 8);
  QFont f = pp.fonte_titulo;
  QString titulo = pp.titulo;
  while (f.pointSize() > 8 && QFontMetrics(f).horizontalAdvance(titulo) > livre)
    f.setPointSize(f.pointSize() - 1);
  titulo = QFontMetrics(f).elidedText(titulo, Qt::ElideRight, livre);
  p.setFont(f);
  texto(p, {e.largura / 2.0, 14}, titulo);
}

void camada_grade(QPainter& p, const ParametrosPintura& pp) {
  const EscalaGrafico& e = pp.escala;
  p.setPen(QPen(pp.grade_horizontal, 1));
  for (int i = 0; i <= DIVISOES_GRAFICO; ++i)
    p.drawLine(QLineF(e.x0, e.y_grade(i), e.x1, e.y_grade(i)));
  p.setPen(QPen(pp.grade_vertical, 1));
  for (int i = 0; i <= DIVISOES_GRAFICO; ++i)
    p.drawLine(QLineF(e.x_grade(i), e.y1, e.x_grade(i), e.y0));
}

// The area under the curve, down to the time axis. Its top edge lies under the curve's pen, so
// it is filled without antialiasing.
void camada_area(QPainter& p, const ParametrosPintura& pp, const std::vector<QPointF>& linha) {
  if (linha.size() < 2) return;
  const EscalaGrafico& e = pp.escala;
  QPolygonF area;
  area.reserve(qsizetype(linha.size()) + 2);
  area << QPointF(e.x0, e.y0);
  for (const QPointF& q : linha) area << q;
  area << QPointF(linha.back().x(), e.y0);
  p.setPen(Qt::NoPen);
  p.setBrush(pp.area);
  p.drawPolygon(area);
  p.setBrush(Qt::NoBrush);
}

void camada_eixos(QPainter& p, const ParametrosPintura& pp) {
  const EscalaGrafico& e = pp.escala;
  p.setPen(QPen(pp.eixo, 1));
  p.drawLine(QLineF(e.x0, e.y1, e.x0, e.y0));
  p.drawLine(QLineF(e.x0, e.y0, e.x1, e.y0));
  for (int i = 0; i <= DIVISOES_GRAFICO; ++i)
    p.drawLine(QLineF(e.x_grade(i), e.y0, e.x_grade(i), e.y0 + 5));

  p.setPen(pp.texto_secundario);
  p.setFont(pp.fonte_rotulo);
  for (int i = 0; i <= DIVISOES_GRAFICO; ++i) {
    texto(p, {e.x0 - 8, e.y_grade(i)}, e.rotulos_mpa[i], Qt::AlignRight);
    texto(p, {e.x_grade(i), e.y0 + 17}, e.rotulos_tempo[i]);
  }
  p.setFont(pp.fonte_eixo);
  texto(p, {(e.x0 + e.x1) / 2, e.altura - 12.0}, QStringLiteral("Tempo (s)"));
  p.save();
  p.translate(17, (e.y0 + e.y1) / 2);
  p.rotate(-90);
  texto(p, {0, 0}, QStringLiteral("MPa"));
  p.restore();
}

void camada_curva(QPainter& p, const ParametrosPintura& pp, const std::vector<QPointF>& linha) {
  if (linha.size() < 2) return;
  p.setPen(QPen(pp.curva, pp.espessura_curva, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(linha.data(), int(linha.size()));
}

void camada_pico(QPainter& p, const ParametrosPintura& pp) {
  const EscalaGrafico& e = pp.escala;
  if (!e.indice_pico) return;
  const QPointF c(e.x(pp.tempos[*e.indice_pico]), e.y(pp.resistencias[*e.indice_pico]));
  p.setPen(QPen(pp.fundo, 1));
  p.setBrush(pp.curva);
  p.drawEllipse(c, pp.raio_pico, pp.raio_pico);
  p.setPen(pp.curva);
  p.setFont(pp.fonte_pico);
  // Centred over the marker, but kept inside the plot: while the load rises the peak is the last
  // point, at the plot's right end, and half the label would fall off; a peak at the start would
  // put it over the stress axis's numbers.
  const double meia = p.fontMetrics().horizontalAdvance(e.rotulo_pico) / 2.0 + 2;
  const double esquerda = e.x0 + meia;
  // On a short canvas the label over the marker would run into the title: it moves beside the
  // marker instead, on the side with room.
  const double topo_livre = 22 + p.fontMetrics().height() / 2.0;
  if (c.y() - 15 < topo_livre) {
    const double afastamento = pp.raio_pico + 4 + meia;
    const double x = c.x() - afastamento >= esquerda ? c.x() - afastamento : c.x() + afastamento;
    texto(p, {x, std::max(c.y(), topo_livre)}, e.rotulo_pico);
    return;
  }
  const double x = std::clamp(c.x(), esquerda, std::max(esquerda, e.largura - meia));
  texto(p, {x, c.y() - 15}, e.rotulo_pico);
}

}  // namespace

void desenhar_grafico_ensaio(QPainter& p, QSize tamanho, std::span<const double> tempos,
                             std::span<const double> resistencias, const QString& titulo) {
  ParametrosPintura pp;
  pp.escala = calcular_escala_grafico(tamanho.width(), tamanho.height(), tempos, resistencias);
  pp.tempos = tempos;
  pp.resistencias = resistencias;
  pp.titulo = titulo;

  const std::vector<QPointF> linha = calcular_caminho_curva(pp.escala, tempos, resistencias).pontos;

  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  camada_fundo(p, pp);
  camada_grade(p, pp);
  camada_area(p, pp, linha);
  camada_eixos(p, pp);
  p.setRenderHint(QPainter::Antialiasing, true);
  camada_curva(p, pp, linha);
  camada_pico(p, pp);
  p.restore();
}

GraficoEnsaio::GraficoEnsaio(QWidget* parent, const QString& titulo)
    : QWidget(parent), titulo_(titulo) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void GraficoEnsaio::definir_titulo(const QString& titulo) {
  if (titulo == titulo_) return;
  titulo_ = titulo;
  update();
}

void GraficoEnsaio::definir_curva(std::vector<double> tempos, std::vector<double> resistencias) {
  fonte_ = {};
  tempos_ = std::move(tempos);
  resistencias_ = std::move(resistencias);
  update();
}

void GraficoEnsaio::definir_fonte(FonteCurva fonte) {
  fonte_ = std::move(fonte);
  tempos_.clear();
  resistencias_.clear();
  update();
}

void GraficoEnsaio::dados(std::span<const double>& tempos,
                          std::span<const double>& resistencias) const {
  tempos = tempos_;
  resistencias = resistencias_;
  if (fonte_) fonte_(tempos, resistencias);
}

EscalaGrafico GraficoEnsaio::escala() const {
  std::span<const double> t, r;
  dados(t, r);
  return calcular_escala_grafico(width(), height(), t, r);
}

void GraficoEnsaio::paintEvent(QPaintEvent*) {
  std::span<const double> t, r;
  dados(t, r);
  QPainter p(this);
  // A canvas not laid out yet is drawn at the default size, as the chart's own rule says; the
  // part outside the widget is simply not seen.
  desenhar_grafico_ensaio(p, size(), t, r, titulo_);
}

void desenhar_curva_no_canvas(GraficoEnsaio* canvas, std::vector<double> tempos,
                              std::vector<double> resistencias, const QString& titulo) {
  if (!canvas) return;
  canvas->definir_titulo(titulo);
  canvas->definir_curva(std::move(tempos), std::move(resistencias));
}

}  // namespace korva
