/*
 * Creates labels with a given font and colour, and handles text that may not fit or may change
 * while shown. One label type wraps and derives its height from its width, another cuts its text
 * to a number of lines, and a box reserves room around a label. The line-cutting label keeps the
 * complete text apart from the shown one and rebuilds the latter whenever text, limit or width
 * changes. The box works from the label's size hint, widening its reserve as longer texts arrive
 * until it is reset.
 */
#include "widgets/rotulos.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStringList>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

#include "widgets/blocos.h"

namespace korva {

QFont fonte(int pontos, bool negrito) {
  return QFont(QStringLiteral("Arial"), pontos, negrito ? QFont::Bold : QFont::Normal);
}

QLabel* rotulo(QWidget* pai, const QString& texto, const QFont& f, const QString& cor,
               const QString& fundo) {
  auto* l = new QLabel(pai);
  l->setTextFormat(Qt::PlainText);
  l->setText(texto);
  l->setFont(f);
  definir_cor_label(l, cor, fundo);
  return l;
}

// Tool tips detect markup by themselves, so text that looks like rich text is escaped to show
// literally; other text passes unchanged.
QString dica_em_texto(const QString& texto) {
  return Qt::mightBeRichText(texto) ? Qt::convertFromPlainText(texto, Qt::WhiteSpaceNormal) : texto;
}

void pintar(QLabel* l, const QString& texto, const QString& cor) {
  l->setText(texto);
  if (l->palette().color(QPalette::WindowText) != QColor(cor)) definir_cor_label(l, cor);
}

void pintar(QLabel* l, const TextoCor& t) { pintar(l, t.texto, t.cor); }

// ---- painted frame --------------------------------------------------------------------------

QuadroPintado::QuadroPintado(QWidget* pai, const QString& face, const QString& borda)
    : QFrame(pai), face_(face), borda_(borda) {
  setContentsMargins(1, 1, 1, 1);
}

// The border colour fills everything first, then the face covers all but the outer pixel, the same
// pixel the contents margins keep free.
void QuadroPintado::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), borda_);
  p.fillRect(rect().adjusted(1, 1, -1, -1), face_);
}

// ---- wrapping labels ------------------------------------------------------------------------

RotuloQuebravel::RotuloQuebravel(QWidget* pai) : QLabel(pai) { setTextFormat(Qt::PlainText); }

// Asks for the width of the whole text on one line, plus a spare pixel, so wrapping starts only
// when the layout gives less. A 300 px text without margins asks for at least 301.
QSize RotuloQuebravel::sizeHint() const {
  const QSize base = QLabel::sizeHint();
  if (text().isEmpty()) return base;
  const QMargins m = contentsMargins();
  const int w = std::max(base.width(), fontMetrics().horizontalAdvance(text()) + m.left() +
                                           m.right() + 2 * margin() + 1);
  return {w, heightForWidth(w)};
}

// The label cannot grow past its maximum width, so a height computed for a wider offer would miss
// wrapped lines.
int RotuloQuebravel::heightForWidth(int w) const {
  return QLabel::heightForWidth(std::min(w, maximumWidth()));
}

QLabel* rotulo_quebravel(QWidget* pai, const QFont& f, const QString& cor) {
  auto* l = new RotuloQuebravel(pai);
  l->setFont(f);
  l->setWordWrap(true);
  definir_cor_label(l, cor);
  return l;
}

void RotuloLinhas::definir_texto(const QString& texto) {
  completo_ = texto;
  mostrar();
}

void RotuloLinhas::definir_max_linhas(int linhas) {
  if (linhas == max_linhas_) return;
  max_linhas_ = linhas;
  mostrar();
  updateGeometry();
}

// A limit of zero or less means unlimited. With a limit of 2, a text wrapping to 5 lines at 15 px
// spacing gets 30 px plus margins.
int RotuloLinhas::heightForWidth(int w) const {
  w = std::min(w, maximumWidth());
  if (max_linhas_ <= 0) return QLabel::heightForWidth(w);
  const QMargins m = contentsMargins();
  const int linhas = int(std::min<qsizetype>(inicios_de_linha(w).size(), max_linhas_));
  return std::max(1, linhas) * fontMetrics().lineSpacing() + m.top() + m.bottom();
}

void RotuloLinhas::resizeEvent(QResizeEvent* e) {
  mostrar();
  QLabel::resizeEvent(e);
}

int RotuloLinhas::largura_texto(int w) const {
  const QMargins m = contentsMargins();
  return std::max(1, w - m.left() - m.right());
}

// Offsets into the complete text, not the shown one, so a text already cut can expand again when
// the label widens.
QList<int> RotuloLinhas::inicios_de_linha(int w) const {
  QList<int> inicios;
  QTextLayout layout(completo_, font());
  layout.beginLayout();
  for (QTextLine linha = layout.createLine(); linha.isValid(); linha = layout.createLine()) {
    linha.setLineWidth(largura_texto(w));
    inicios.push_back(linha.textStart());
  }
  layout.endLayout();
  return inicios;
}

// With a limit of 2 and line starts 0, 12 and 25, the first line is characters 0 to 11, and
// everything from 12 on is elided into the second.
void RotuloLinhas::mostrar() {
  QString texto = completo_;
  const QList<int> inicios = max_linhas_ > 0 ? inicios_de_linha(width()) : QList<int>{};
  if (inicios.size() > max_linhas_ && max_linhas_ > 0) {
    QStringList linhas;
    for (int i = 0; i + 1 < max_linhas_; ++i)
      linhas << completo_.mid(inicios[i], inicios[i + 1] - inicios[i]).trimmed();
    linhas << fontMetrics().elidedText(completo_.mid(inicios[max_linhas_ - 1]).trimmed(),
                                       Qt::ElideRight, largura_texto(width()));
    texto = linhas.join(QLatin1Char('\n'));
  }
  const QString dica = texto == completo_ ? QString() : dica_em_texto(completo_);
  if (toolTip() != dica) setToolTip(dica);
  // This also runs on every resize; skipping an equal text avoids needless layout requests.
  if (text() != texto) setText(texto);
}

// ---- labels that keep their room ------------------------------------------------------------

CaixaRotulo::CaixaRotulo(QWidget* pai, QLabel* rotulo) : QWidget(pai), rotulo_(rotulo) {
  rotulo_->setParent(this);
  rotulo_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  reserva_ = rotulo_->sizeHint();
}

void CaixaRotulo::reiniciar() {
  reserva_ = rotulo_->sizeHint();
  updateGeometry();
}

bool CaixaRotulo::event(QEvent* e) {
  // The label asks its parent for room when its text changes.
  if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show) conferir();
  return QWidget::event(e);
}

void CaixaRotulo::resizeEvent(QResizeEvent*) { rotulo_->setGeometry(rect()); }

void CaixaRotulo::conferir() {
  const QSize s = rotulo_->sizeHint();
  // From a reserve of 80x16, a 60x16 hint changes nothing, 95x16 widens it, and 60x30 gives 80x30.
  // Height follows both ways, so the callback also runs when only the height shrinks.
  if (s.width() <= reserva_.width() && s.height() == reserva_.height()) return;
  reserva_ = QSize(std::max(s.width(), reserva_.width()), s.height());
  updateGeometry();
  if (cresceu) cresceu();
}

// The returned label is for writing text; its parent is now the box appended to `caixas`, which is
// what takes up room in `pai`.
QLabel* rotulo_estavel(QWidget* pai, const QFont& f, const QString& cor,
                       std::vector<CaixaRotulo*>& caixas) {
  QLabel* l = rotulo(pai, QString(), f, cor);
  caixas.push_back(new CaixaRotulo(pai, l));
  return l;
}

}  // namespace korva
