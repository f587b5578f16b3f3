#pragma once
// Labels and frames shared by the screens: fonts, coloured labels, labels that wrap only when
// short of room or up to a number of lines, labels whose reserved room only grows (values that
// change every sample), and the hand-painted frame of cards and boxes.
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

#include "base/paleta.h"

namespace korva {

// Arial (or its metric-compatible fallback) at `pontos`, bold when asked.
QFont fonte(int pontos, bool negrito = false);

// The labels made here show their text as it is (Qt::PlainText): much of it was typed by an
// operator or read from a file, and a QLabel left to guess would render HTML in it and load the
// files named in its <img> tags.

// A tooltip's text that shows `texto` as it is. Tooltips have no plain-text switch: they render
// anything that looks like HTML, so such text goes in escaped; any other text is left unchanged.
QString dica_em_texto(const QString& texto);

// A label in `cor`, on `fundo` when given.
QLabel* rotulo(QWidget* pai, const QString& texto, const QFont& f, const QString& cor,
               const QString& fundo = {});

// Sets text and colour; the palette (and with it a repaint) only when the colour changed, since
// most refreshes change no colour.
void pintar(QLabel* l, const QString& texto, const QString& cor);
void pintar(QLabel* l, const TextoCor& t);

// A frame painted by hand (face and 1 px border), so neither palettes inherited by its children
// nor style sheets set by a screen can change its look.
class QuadroPintado : public QFrame {
 public:
  QuadroPintado(QWidget* pai, const QString& face, const QString& borda);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor face_, borda_;
};

// A label that wraps only when the room is short: it asks for its text on one line, where a
// plain word-wrapped label asks for a narrower block and wraps even with room to spare.
class RotuloQuebravel : public QLabel {
 public:
  explicit RotuloQuebravel(QWidget* pai = nullptr);
  QSize sizeHint() const override;
  // The layouts ask for the height at the width they would give, but a label capped narrower
  // (a wrap width) only gets its cap, and wraps at it.
  int heightForWidth(int w) const override;
};

// A word-wrapped RotuloQuebravel.
QLabel* rotulo_quebravel(QWidget* pai, const QFont& f, const QString& cor);

// A wrapping label that may be limited to a number of lines: the last one shown then ends in an
// ellipsis and the whole text goes to the tooltip.
class RotuloLinhas : public RotuloQuebravel {
 public:
  using RotuloQuebravel::RotuloQuebravel;
  const QString& texto_completo() const { return completo_; }
  void definir_texto(const QString& texto);
  void definir_max_linhas(int linhas);  // 0: no limit
  int heightForWidth(int w) const override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  int largura_texto(int w) const;
  // Where each line starts when the whole text wraps at `w`.
  QList<int> inicios_de_linha(int w) const;
  void mostrar();

  QString completo_;
  int max_linhas_ = 0;
};

// Holds a label whose text changes with every sample (rate, peaks) and keeps the space it has
// reserved for it: a new text is only repainted, and the screen is laid out again only when a
// text needs more room than any before it. Without this, every sample would lay out the whole
// screen again.
class CaixaRotulo : public QWidget {
 public:
  CaixaRotulo(QWidget* pai, QLabel* rotulo);
  QSize sizeHint() const override { return reserva_; }
  QSize minimumSizeHint() const override { return reserva_; }
  // Back to the current text's size (after a change of font or arrangement).
  void reiniciar();

  std::function<void()> cresceu;  // told when the reserved room grew

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void conferir();

  QLabel* rotulo_;
  QSize reserva_;
};

// A label in a CaixaRotulo (added to `caixas`); the box is the label's parent.
QLabel* rotulo_estavel(QWidget* pai, const QFont& f, const QString& cor,
                       std::vector<CaixaRotulo*>& caixas);
inline CaixaRotulo* caixa_de(QLabel* l) { return static_cast<CaixaRotulo*>(l->parentWidget()); }

}  // namespace korva
