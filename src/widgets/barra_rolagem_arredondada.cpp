/*
 * Turns the range, page step and slider position of a scroll bar into a thumb rectangle, paints
 * it, and turns mouse movement back into slider positions. first() and last() reduce the state to
 * fractions of the view and geometria_polegar() maps these to pixels. Painting and mouse handling
 * share that result, so the thumb is grabbed along the bar where it is drawn. A drag runs press,
 * move, release: the press stores the pointer coordinate and first(), and the moves work from
 * those two until the release clears arrastando_.
 */
#include "widgets/barra_rolagem_arredondada.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "widgets/arredondado.h"

namespace korva {

// For comprimento 104 and the fraction 0.25..0.75 the track is 100 px, the thumb 50 px and the
// free travel 50 px; the ratio 0.25 / 0.5 puts the thumb's start at 2 + 25 = 27.
GeometriaPolegar geometria_polegar(int comprimento, double first, double last) {
  GeometriaPolegar g;
  const int L = std::max(1, comprimento);
  g.trilho = std::max(1, L - 4);
  g.visivel = std::clamp(last - first, 0.0, 1.0);
  // The thumb stays at least 24 px long so that it can be grabbed, unless the track itself is
  // shorter.
  g.comprimento = std::min(g.trilho, std::max(24.0, g.trilho * g.visivel));
  const double percurso = std::max(0.0, g.trilho - g.comprimento);
  // first can reach only 1 - visivel, so dividing by that stretches it to 0..1 and a thumb held at
  // its minimum length still reaches the track's end.
  const double razao =
      percurso > 0 ? std::clamp(first / std::max(1e-6, 1.0 - g.visivel), 0.0, 1.0) : 0.0;
  g.inicio = 2 + percurso * razao;
  return g;
}

int unidades_rolagem(int delta) {
  if (delta == 0) return 0;
  if (delta >= 120 || delta <= -120) return -delta / 120;
  return delta > 0 ? -1 : 1;
}

BarraRolagemArredondada::BarraRolagemArredondada(Qt::Orientation orientacao, QWidget* parent)
    : QScrollBar(orientacao, parent) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  // Qt no longer erases the background before painting, so paintEvent has to fill the whole
  // rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(orientacao == Qt::Vertical ? QSize(espessura_, 80) : QSize(80, espessura_));
}

void BarraRolagemArredondada::setCorFundo(const QColor& c) {
  fundo_ = c;
  update();
}
void BarraRolagemArredondada::setCorTrilho(const QColor& c) {
  trilho_ = c;
  update();
}
void BarraRolagemArredondada::setCorPolegar(const QColor& c) {
  polegar_ = c;
  update();
}
void BarraRolagemArredondada::setCorAtiva(const QColor& c) {
  ativa_ = c;
  update();
}
void BarraRolagemArredondada::setEspessura(int px) {
  // The thumb is inset 3 px on each side, so 9 px still leaves it 3 px wide.
  espessura_ = std::max(9, px);
  updateGeometry();
  update();
}

double BarraRolagemArredondada::first() const {
  // The sum is done in double because a wide int range could overflow. With range 0..300, page
  // step 100 and position 150, total is 400, first() 0.375 and last() 0.625.
  const double total = double(maximum()) - minimum() + pageStep();
  if (total <= 0) return 0.0;
  return std::clamp((double(sliderPosition()) - minimum()) / total, 0.0, 1.0);
}

double BarraRolagemArredondada::last() const {
  const double total = double(maximum()) - minimum() + pageStep();
  if (total <= 0) return 1.0;
  return std::clamp(first() + pageStep() / total, first(), 1.0);
}

int BarraRolagemArredondada::comprimento_barra() const {
  return std::max(1, orientation() == Qt::Vertical ? height() : width());
}

double BarraRolagemArredondada::coordenada(const QPointF& p) const {
  return orientation() == Qt::Vertical ? p.y() : p.x();
}

GeometriaPolegar BarraRolagemArredondada::geometria() const {
  return geometria_polegar(comprimento_barra(), first(), last());
}

QRectF BarraRolagemArredondada::retanguloPolegar() const {
  const GeometriaPolegar g = geometria();
  if (orientation() == Qt::Vertical)
    return QRectF(3, g.inicio, std::max(0, width() - 6), g.comprimento);
  return QRectF(g.inicio, 3, g.comprimento, std::max(0, height() - 6));
}

QSize BarraRolagemArredondada::sizeHint() const {
  return orientation() == Qt::Vertical ? QSize(espessura_, 80) : QSize(80, espessura_);
}

QSize BarraRolagemArredondada::minimumSizeHint() const {
  return orientation() == Qt::Vertical ? QSize(espessura_, 28) : QSize(28, espessura_);
}

void BarraRolagemArredondada::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), fundo_);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(trilho_);
  p.drawPath(caminho_arredondado(3, 2, width() - 3, height() - 2, 6));
  const QRectF r = retanguloPolegar();
  p.setBrush((hover_ || arrastando_) ? ativa_ : polegar_);
  p.drawPath(caminho_arredondado(r.left(), r.top(), r.right(), r.bottom(), 6));
}

void BarraRolagemArredondada::mousePressEvent(QMouseEvent* e) {
  // Only the left button: the base class would place the thumb by the style's geometry.
  if (e->button() != Qt::LeftButton) {
    e->ignore();
    return;
  }
  e->accept();
  const GeometriaPolegar g = geometria();
  const double c = coordenada(e->position());
  if (c >= g.inicio && c <= g.inicio + g.comprimento) {
    arrastando_ = true;
    inicio_arrasto_ = c;
    first_inicial_ = first();
    setSliderDown(true);
    update();
  } else if (c < g.inicio) {
    triggerAction(QAbstractSlider::SliderPageStepSub);
  } else {
    triggerAction(QAbstractSlider::SliderPageStepAdd);
  }
}

void BarraRolagemArredondada::mouseMoveEvent(QMouseEvent* e) {
  if (!arrastando_) {
    e->ignore();
    return;
  }
  e->accept();
  const GeometriaPolegar g = geometria();
  // The target is computed from the state at the press, not from the previous move, so rounding
  // does not build up. A 10 px move on a 100 px track takes first from 0.25 to 0.35, which is
  // position 140 when total is 400 and the minimum 0.
  const double alvo = std::clamp(
      first_inicial_ + (coordenada(e->position()) - inicio_arrasto_) / std::max(1.0, g.trilho), 0.0,
      std::max(0.0, 1.0 - g.visivel));
  const double total = double(maximum()) - minimum() + pageStep();
  const double posicao = minimum() + std::round(alvo * total);
  setSliderPosition(int(std::clamp(posicao, double(minimum()), double(maximum()))));
}

void BarraRolagemArredondada::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    e->ignore();
    return;
  }
  e->accept();
  if (arrastando_) {
    arrastando_ = false;
    setSliderDown(false);
  }
  // leaveEvent keeps hover_ set during a drag, so it is worked out again from where the button was
  // let go.
  hover_ = rect().contains(e->position().toPoint());
  update();
}

void BarraRolagemArredondada::enterEvent(QEnterEvent* e) {
  hover_ = true;
  update();
  QScrollBar::enterEvent(e);
}

void BarraRolagemArredondada::leaveEvent(QEvent* e) {
  if (!arrastando_) hover_ = false;
  update();
  QScrollBar::leaveEvent(e);
}

}  // namespace korva
