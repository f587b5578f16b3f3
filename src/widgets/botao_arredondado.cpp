#include "widgets/botao_arredondado.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "widgets/arredondado.h"
#include "widgets/contraste.h"

namespace korva {

BotaoArredondado::BotaoArredondado(QWidget* parent) : BotaoArredondado(QString(), parent) {}

BotaoArredondado::BotaoArredondado(const QString& texto, QWidget* parent,
                                   std::function<void()> comando)
    : QAbstractButton(parent), comando_(std::move(comando)) {
  setText(texto);
  setFont(QFont(QStringLiteral("Arial"), 9, QFont::Bold));
  setFocusPolicy(Qt::StrongFocus);
  // Like an ordinary push button: never narrower or lower than asked, free to widen.
  setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  setAttribute(Qt::WA_Hover);
  atualizar_cursor();
  connect(this, &QAbstractButton::clicked, this, [this] {
    // A copy: the action may replace this button's action (or close its window).
    auto comando = comando_;
    if (comando) comando();
  });
}

void BotaoArredondado::setCommand(std::function<void()> comando) { comando_ = std::move(comando); }

bool BotaoArredondado::invoke() {
  if (!isEnabled()) return false;
  click();
  return true;
}

void BotaoArredondado::setBg(const QColor& c) {
  bg_ = c;
  update();
}
void BotaoArredondado::setFg(const QColor& c) {
  fg_ = c;
  update();
}
void BotaoArredondado::setActiveBackground(const QColor& c) {
  active_bg_ = c;
  update();
}
void BotaoArredondado::setActiveForeground(const QColor& c) {
  active_fg_ = c;
  update();
}
void BotaoArredondado::setDisabledForeground(const QColor& c) {
  disabled_fg_ = c;
  update();
}
void BotaoArredondado::setDisabledBackground(const QColor& c) {
  disabled_bg_ = c;
  update();
}
void BotaoArredondado::setPadx(int px) {
  padx_ = px;
  mudou_tamanho();
}
void BotaoArredondado::setPady(int px) {
  pady_ = px;
  mudou_tamanho();
}
void BotaoArredondado::setRadius(int px) {
  radius_ = px;
  update();
}
void BotaoArredondado::setAnchor(const QString& anchor) {
  anchor_ = anchor;
  update();
}
void BotaoArredondado::setLarguraCaracteres(std::optional<int> caracteres) {
  largura_ = caracteres;
  mudou_tamanho();
}
void BotaoArredondado::setAlturaLinhas(std::optional<int> linhas) {
  altura_ = linhas;
  mudou_tamanho();
}
void BotaoArredondado::setCursorHabilitado(Qt::CursorShape forma) {
  cursor_habilitado_ = forma;
  atualizar_cursor();
}

void BotaoArredondado::mudou_tamanho() {
  updateGeometry();
  update();
}

void BotaoArredondado::atualizar_cursor() {
  setCursor(isEnabled() ? cursor_habilitado_ : Qt::ArrowCursor);
}

QColor BotaoArredondado::corFaceAtual() const {
  if (!isEnabled()) return disabled_bg_;
  if (isDown()) return corFacePressionada();
  if (hover_) return active_bg_;
  return bg_;
}

QColor BotaoArredondado::corFacePressionada() const {
  // A dark face needs a deeper step than a light one for the change to be seen.
  return bg_.darker(luminancia_relativa(bg_) > 0.2 ? 125 : 160);
}

QColor BotaoArredondado::corAnelFoco() { return QColor(COR_AMARELO); }

std::optional<QColor> BotaoArredondado::corAnelInterno() const {
  const QColor face = corFaceAtual();
  if (face.alpha() == 0 || razao_contraste(corAnelFoco(), face) >= CONTRASTE_MINIMO_GRAFICO)
    return std::nullopt;
  return corTextoAtual();
}

QColor BotaoArredondado::corTextoAtual() const {
  if (!isEnabled()) return disabled_fg_;
  if (isDown() || hover_) return activeForeground();
  return fg_;
}

QSize BotaoArredondado::tamanho_pedido(int tw, int lh, int padx, int pady,
                                       std::optional<int> largura, std::optional<int> altura) {
  int w = std::max(82, tw + 2 * padx + 8);
  if (largura) w = std::max(w, static_cast<int>(std::floor(*largura * 7.2 + 24)));
  int h = altura ? std::max(34, lh + 12 + (std::max(1, *altura) - 1) * 8)
                 : std::max(34, lh + 2 * pady + 2);
  return {w, h};
}

QSize BotaoArredondado::sizeHint() const {
  const QFontMetrics fm(font());
  int tw = 0;
  for (const QString& linha : text().split(QLatin1Char('\n')))
    tw = std::max(tw, fm.horizontalAdvance(linha));
  return tamanho_pedido(tw, fm.height(), padx_, pady_, largura_, altura_);
}

void BotaoArredondado::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor face = corFaceAtual();
  const double m = MARGEM_FOCO;
  const QPainterPath caminho = caminho_arredondado(m, m, width() - m, height() - m, radius_);
  if (!isEnabled()) {
    // No fill contrast while disabled: a thin dashed outline says "a button, but not now".
    p.setBrush(face);
    QPen contorno(QColor(COR_INPUT_BORDA), 1, Qt::DashLine);
    contorno.setDashPattern({3, 3});
    p.setPen(contorno);
    p.drawPath(
        caminho_arredondado(m + 0.5, m + 0.5, width() - m - 0.5, height() - m - 0.5, radius_));
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(face);
    p.drawPath(caminho);
  }
  if (hasFocus() && isEnabled()) {
    // The strokes sit on whole pixels (2 px wide, centred on the pixel boundary) so they stay
    // crisp.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(corAnelFoco(), 2));
    p.drawPath(caminho_arredondado(1, 1, width() - 1, height() - 1, radius_ + 2));
    if (const auto interno = corAnelInterno()) {
      p.setPen(QPen(*interno, 2));
      p.drawPath(caminho_arredondado(m + 2, m + 2, width() - m - 2, height() - m - 2,
                                     std::max(2, radius_ - 2)));
    }
  }

  p.setPen(corTextoAtual());
  p.setFont(font());
  const int margem = std::max(4, padx_);
  const QString a = anchor_.toLower();
  QRect area = rect();
  int alinhamento = Qt::AlignVCenter;
  if (a == "w" || a == "nw" || a == "sw") {
    area.setLeft(margem);
    alinhamento |= Qt::AlignLeft;
  } else if (a == "e" || a == "ne" || a == "se") {
    area.setRight(width() - margem - 1);
    alinhamento |= Qt::AlignRight;
  } else {
    alinhamento |= Qt::AlignHCenter;
  }
  p.drawText(area, alinhamento, text());
}

void BotaoArredondado::enterEvent(QEnterEvent* e) {
  if (isEnabled()) {
    hover_ = true;
    update();
  }
  QAbstractButton::enterEvent(e);
}

void BotaoArredondado::leaveEvent(QEvent* e) {
  hover_ = false;
  if (isDown()) {
    setDown(false);
    cancelado_ = true;
  }
  update();
  QAbstractButton::leaveEvent(e);
}

void BotaoArredondado::mousePressEvent(QMouseEvent* e) {
  if (!isEnabled()) return;
  if (e->button() == Qt::LeftButton) {
    cancelado_ = false;
    // A screen may keep some buttons to the Tab key: only a click-focus policy takes it here.
    if (focusPolicy() & Qt::ClickFocus) setFocus(Qt::MouseFocusReason);
  }
  QAbstractButton::mousePressEvent(e);
}

void BotaoArredondado::mouseMoveEvent(QMouseEvent* e) {
  // A press dragged out of the button is cancelled for good: coming back does not re-arm it.
  if (cancelado_) {
    e->ignore();
    return;
  }
  const bool estava_abaixado = isDown();
  QAbstractButton::mouseMoveEvent(e);
  if (estava_abaixado && !isDown()) {
    cancelado_ = true;
    hover_ = false;
    update();
  }
}

void BotaoArredondado::mouseReleaseEvent(QMouseEvent* e) {
  QAbstractButton::mouseReleaseEvent(e);
  cancelado_ = false;
  // Released outside: the pointer is no longer over the button.
  hover_ = isEnabled() && rect().contains(e->position().toPoint());
  update();
}

void BotaoArredondado::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (isEnabled() && !e->isAutoRepeat()) click();
      e->accept();
      return;
    default:
      QAbstractButton::keyPressEvent(e);
  }
}

void BotaoArredondado::keyReleaseEvent(QKeyEvent* e) {
  // The press already ran the action; the base class would run it again on the release of space.
  if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->accept();
    return;
  }
  QAbstractButton::keyReleaseEvent(e);
}

void BotaoArredondado::changeEvent(QEvent* e) {
  QAbstractButton::changeEvent(e);
  if (e->type() == QEvent::EnabledChange) {
    hover_ = isEnabled() && underMouse();
    if (!isEnabled()) cancelado_ = false;
    atualizar_cursor();
    update();
  } else if (e->type() == QEvent::FontChange) {
    mudou_tamanho();
  }
}

void BotaoArredondado::focusInEvent(QFocusEvent* e) {
  // A window being activated hands its focus to the first focusable widget. A button takes the
  // focus only when the operator asks (click, Tab, a shortcut or the program), or gets it back
  // when it had it as the window lost activation: otherwise Return would silently run the first
  // button of a screen the operator has just opened.
  if (e->reason() == Qt::ActiveWindowFocusReason && !foco_ao_desativar_) {
    clearFocus();
    return;
  }
  foco_ao_desativar_ = false;
  QAbstractButton::focusInEvent(e);
}

void BotaoArredondado::focusOutEvent(QFocusEvent* e) {
  foco_ao_desativar_ = e->reason() == Qt::ActiveWindowFocusReason;
  QAbstractButton::focusOutEvent(e);
}

bool BotaoArredondado::hitButton(const QPoint& pos) const {
  return pos.x() >= 0 && pos.y() >= 0 && pos.x() <= width() && pos.y() <= height();
}

}  // namespace korva
