// The application-wide look: Fusion as the base, a dark palette, hand-drawn drop-down lists and
// scroll bars (their arrows are in the accent colour, which a style sheet cannot colour without
// images), and a style sheet for tables and their headings. The style sheet names no button and
// no scroll bar, so the rounded widgets keep painting themselves. Check boxes get a style of
// their own, drawn by hand: the base style's box disappears into the dark backgrounds.
#include "widgets/estilos.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QPalette>
#include <QPolygonF>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTableView>
#include <QTreeView>

#include "base/paleta.h"
#include "widgets/blocos.h"

namespace korva {

namespace {

constexpr int ESPACO_COMBO = 7;   // inner spacing of drop-down lists
constexpr int SETA_COMBO = 20;    // width of a drop-down list's arrow area
constexpr int ALTURA_LINHA = 32;  // table row height

void desenhar_seta(QPainter* p, const QRect& r, Qt::ArrowType tipo, const QColor& cor) {
  // The base of the triangle is half the shorter side, at least 4 px, and its height is 2 * `a`. A
  // 20 x 30 area gives a base of 10 and a height of about 5.7, centred in the area.
  const double lado = std::max(4.0, std::min(r.width(), r.height()) * 0.5);
  const QPointF c = QRectF(r).center();
  const double m = lado / 2, a = lado / 3.5;
  QPolygonF tri;
  switch (tipo) {
    case Qt::UpArrow:
      tri << QPointF(c.x() - m, c.y() + a) << QPointF(c.x() + m, c.y() + a)
          << QPointF(c.x(), c.y() - a);
      break;
    case Qt::LeftArrow:
      tri << QPointF(c.x() + a, c.y() - m) << QPointF(c.x() + a, c.y() + m)
          << QPointF(c.x() - a, c.y());
      break;
    case Qt::RightArrow:
      tri << QPointF(c.x() - a, c.y() - m) << QPointF(c.x() - a, c.y() + m)
          << QPointF(c.x() + a, c.y());
      break;
    // Any other arrow type, not just `Qt::DownArrow`, ends up pointing down.
    default:
      tri << QPointF(c.x() - m, c.y() - a) << QPointF(c.x() + m, c.y() - a)
          << QPointF(c.x(), c.y() + a);
      break;
  }
  // The pen, brush and antialiasing are restored afterwards, so they do not leak into what the
  // caller paints next.
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setPen(Qt::NoPen);
  p->setBrush(cor);
  p->drawPolygon(tri);
  p->restore();
}

void caixa(QPainter* p, const QRect& r, const QColor& fundo, const QColor& borda) {
  // A part that has no room comes as an empty rectangle; without this test the inset below would
  // work on a negative size.
  if (!r.isValid()) return;
  // The border is a full fill that the inner fill then covers except for 1 px all round, so the
  // order of the two matters.
  p->fillRect(r, borda);
  p->fillRect(r.adjusted(1, 1, -1, -1), fundo);
}

// Painting, geometry and size of a drop-down list are overridden together, and only for lists that
// are not editable. All three methods test the same condition: if one differed, the base style's
// geometry would be mixed with this drawing. The proxy owns the Fusion style it is given.
class EstiloKorva : public QProxyStyle {
 public:
  EstiloKorva() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

  void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                          const QWidget* w) const override {
    if (cc == CC_ScrollBar) {
      // The cast gives null when the option is of another type; the control then falls through to
      // the base style.
      if (const auto* s = qstyleoption_cast<const QStyleOptionSlider*>(opt)) {
        desenhar_barra(s, p, w);
        return;
      }
    }
    if (cc == CC_ComboBox) {
      const auto* c = qstyleoption_cast<const QStyleOptionComboBox*>(opt);
      if (c && !c->editable) {
        desenhar_combo(c, p, w);
        return;
      }
    }
    QProxyStyle::drawComplexControl(cc, opt, p, w);
  }

  QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                       const QWidget* w) const override {
    if (cc == CC_ComboBox) {
      const auto* c = qstyleoption_cast<const QStyleOptionComboBox*>(opt);
      if (c && !c->editable) {
        const QRect r = opt->rect;
        // `right()` is the last pixel inside the rectangle, so the arrow area stops 1 px short of
        // it and leaves the border visible. In a list 120 px wide it covers columns 99 to 118.
        const QRect seta(r.right() - SETA_COMBO, r.top() + 1, SETA_COMBO, r.height() - 2);
        switch (sc) {
          case SC_ComboBoxArrow:
            return visualRect(opt->direction, r, seta);
          case SC_ComboBoxEditField:
            // This is where the caption goes. In the same 120 px list it starts at 8 and is 120 -
            // 2 - 7 - 20 - 2 = 89 px wide, ending at column 96, two pixels before the arrow area.
            // `visualRect` mirrors both parts in right-to-left layouts.
            return visualRect(opt->direction, r,
                              QRect(r.left() + 1 + ESPACO_COMBO, r.top() + 1,
                                    r.width() - 2 - ESPACO_COMBO - SETA_COMBO - 2, r.height() - 2));
          case SC_ComboBoxFrame:
          case SC_ComboBoxListBoxPopup:
            return r;
          default:
            break;
        }
      }
    }
    return QProxyStyle::subControlRect(cc, opt, sc, w);
  }

  QSize sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& tamanho,
                         const QWidget* w) const override {
    if (ct == CT_ComboBox) {
      const auto* c = qstyleoption_cast<const QStyleOptionComboBox*>(opt);
      // The room added here must cover what `subControlRect` takes away, or captions get cut. An
      // 80 x 16 caption asks for 116 x 32, and a list 116 px wide leaves 85 px for the text.
      if (c && !c->editable)
        return {tamanho.width() + 2 + 2 * ESPACO_COMBO + SETA_COMBO,
                tamanho.height() + 2 + 2 * ESPACO_COMBO};
    }
    QSize s = QProxyStyle::sizeFromContents(ct, opt, tamanho, w);
    // Only the height is replaced, so columns still size to their contents. Tables get the same
    // row height through `pixelMetric` instead.
    if (ct == CT_ItemViewItem && qobject_cast<const QTreeView*>(w)) s.setHeight(ALTURA_LINHA);
    return s;
  }

  int pixelMetric(PixelMetric m, const QStyleOption* opt, const QWidget* w) const override {
    // Row height of QTableView (its rows are the vertical header's sections).
    if (m == PM_HeaderDefaultSectionSizeVertical) return ALTURA_LINHA;
    return QProxyStyle::pixelMetric(m, opt, w);
  }

 private:
  void desenhar_barra(const QStyleOptionSlider* s, QPainter* p, const QWidget* w) const {
    const QColor fundo(COR_CARD_2), ativo(COR_BORDA), borda(COR_BORDA), seta(COR_AMARELO);
    // The whole bar is filled first; the track between the buttons and the thumb gets no other
    // painting.
    p->fillRect(s->rect, QColor(COR_FUNDO));
    auto ativo_em = [&](SubControl sc) {
      // `state` describes the whole bar and `activeSubControls` names the part concerned. Both are
      // needed: with `state` alone, hovering over the thumb would light up the arrows too.
      return (s->activeSubControls & sc) &&
             (s->state & (QStyle::State_MouseOver | QStyle::State_Sunken));
    };
    const bool vertical = s->orientation == Qt::Vertical;
    // Asking through `proxy()` lets a style layered over this one move the parts, and the drawing
    // follows.
    const QRect menos = proxy()->subControlRect(CC_ScrollBar, s, SC_ScrollBarSubLine, w);
    const QRect mais = proxy()->subControlRect(CC_ScrollBar, s, SC_ScrollBarAddLine, w);
    const QRect polegar = proxy()->subControlRect(CC_ScrollBar, s, SC_ScrollBarSlider, w);
    // The active fill has the border's colour, so a hovered or pressed part becomes one solid
    // block.
    caixa(p, menos, ativo_em(SC_ScrollBarSubLine) ? ativo : fundo, borda);
    desenhar_seta(p, menos, vertical ? Qt::UpArrow : Qt::LeftArrow, seta);
    caixa(p, mais, ativo_em(SC_ScrollBarAddLine) ? ativo : fundo, borda);
    desenhar_seta(p, mais, vertical ? Qt::DownArrow : Qt::RightArrow, seta);
    // With an empty range there is nothing to scroll, so the thumb is left out.
    if (s->maximum > s->minimum)
      caixa(p, polegar, ativo_em(SC_ScrollBarSlider) ? ativo : fundo, borda);
  }

  void desenhar_combo(const QStyleOptionComboBox* c, QPainter* p, const QWidget* w) const {
    // Only the frame and the arrow are painted here; Qt draws the current text in a separate step,
    // on top. The frame has to come first because it fills the whole rectangle.
    caixa(p, c->rect, QColor(COR_INPUT), QColor(COR_INPUT_BORDA));
    const QRect seta = proxy()->subControlRect(CC_ComboBox, c, SC_ComboBoxArrow, w);
    p->fillRect(seta, QColor(COR_CARD_2));
    desenhar_seta(
        p, seta, Qt::DownArrow,
        (c->state & State_Enabled) ? QColor(COR_AMARELO) : QColor(COR_TEXTO_DESABILITADO));
  }
};

constexpr int LADO_CAIXA = 16;  // the check box's square
constexpr int BORDA_CAIXA = 2;  // its border
// The gap and the ring add up to this margin; a thicker ring in `desenhar_caixa` needs a larger
// value here.
constexpr int FOLGA_FOCO = 3;   // room around it for the focus ring: 1 px gap, 2 px ring

// A `espessura` px frame just inside `r`, in whole pixels so it stays crisp.
void moldura(QPainter* p, const QRect& r, int espessura, const QColor& cor) {
  p->fillRect(QRect(r.left(), r.top(), r.width(), espessura), cor);
  // `bottom()` and `right()` are the last pixels inside, hence the + 1: in a 16 px square starting
  // at 0, a 2 px strip covers rows 14 and 15.
  p->fillRect(QRect(r.left(), r.bottom() - espessura + 1, r.width(), espessura), cor);
  p->fillRect(QRect(r.left(), r.top(), espessura, r.height()), cor);
  p->fillRect(QRect(r.right() - espessura + 1, r.top(), espessura, r.height()), cor);
}

class EstiloCaixaSelecao : public QProxyStyle {
 public:
  EstiloCaixaSelecao() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

  int pixelMetric(PixelMetric m, const QStyleOption* opt, const QWidget* w) const override {
    // The indicator is reported as 16 + 2 * 3 = 22 px, so the layout reserves the ring's space
    // even without focus and the caption does not shift when focus arrives.
    if (m == PM_IndicatorWidth || m == PM_IndicatorHeight) return LADO_CAIXA + 2 * FOLGA_FOCO;
    return QProxyStyle::pixelMetric(m, opt, w);
  }

  void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p,
                     const QWidget* w) const override {
    if (pe == PE_IndicatorCheckBox) {
      desenhar_caixa(opt, p);
      return;
    }
    // The ring around the box is the focus mark; the base style's would frame the caption too.
    if (pe == PE_FrameFocusRect && qobject_cast<const QCheckBox*>(w)) return;
    QProxyStyle::drawPrimitive(pe, opt, p, w);
  }

 private:
  static void desenhar_caixa(const QStyleOption* opt, QPainter* p) {
    const CoresCaixaSelecao c = cores_caixa_selecao();
    const bool ativo = opt->state & State_Enabled;
    const bool sobre = ativo && (opt->state & State_MouseOver);
    // A partially checked box counts as marked: it gets the same fill and differs only in the
    // mark.
    const bool marcado = opt->state & (State_On | State_NoChange);
    QRect caixa(0, 0, LADO_CAIXA, LADO_CAIXA);
    // In a 22 px indicator starting at 0 the square lands on pixels 3 to 18. The focus ring then
    // occupies the outer two pixels on each side and leaves one pixel of gap.
    caixa.moveCenter(opt->rect.center());
    p->save();
    if (ativo && (opt->state & State_HasFocus))
      moldura(p, caixa.adjusted(-FOLGA_FOCO, -FOLGA_FOCO, FOLGA_FOCO, FOLGA_FOCO), 2, c.foco);
    QColor borda = !ativo ? c.borda_desabilitada : (sobre ? c.borda_hover : c.borda);
    QColor fundo = (ativo && (opt->state & State_Sunken)) ? QColor(COR_BORDA) : c.fundo;
    // This replaces the pressed fill chosen just above, so pressing changes the fill of an
    // unmarked box only.
    if (marcado) {
      fundo = !ativo ? c.marcado_desabilitado : (sobre ? c.marcado_hover : c.marcado);
      // Under the pointer the border stays light, so hovering a checked box shows too.
      if (!sobre) borda = fundo;
    }
    // The fill covers the full square and the border is laid over it; the reverse order would
    // erase the border.
    p->fillRect(caixa, fundo);
    moldura(p, caixa, BORDA_CAIXA, borda);
    if (marcado) {
      // Switched on only now: the fills above stay on whole pixels, while the slanted mark needs
      // smoothing.
      p->setRenderHint(QPainter::Antialiasing);
      p->setPen(QPen(c.marca, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      const QPointF o = caixa.topLeft();
      if (opt->state & State_NoChange) {
        p->drawLine(o + QPointF(4.5, 8), o + QPointF(11.5, 8));
      } else {
        // The points are fixed for a 16 px square and do not follow `LADO_CAIXA`. With half the
        // pen's width added, the rightmost one reaches 12.5 + 1.25 = 13.75, still inside the
        // border that starts at 14.
        const QPointF marca[] = {o + QPointF(4, 8.5), o + QPointF(7, 11.5), o + QPointF(12.5, 5)};
        p->drawPolyline(marca, 3);
      }
    }
    p->restore();
  }
};

QPalette paleta_escura() {
  QPalette pal;
  const QColor fundo(COR_FUNDO), texto(COR_TEXTO), desabilitado(COR_TEXTO_DESABILITADO);
  pal.setColor(QPalette::Window, fundo);
  pal.setColor(QPalette::WindowText, texto);
  pal.setColor(QPalette::Base, QColor(COR_INPUT));
  pal.setColor(QPalette::AlternateBase, QColor(COR_CARD));
  pal.setColor(QPalette::Text, texto);
  pal.setColor(QPalette::Button, QColor(COR_CARD_2));
  pal.setColor(QPalette::ButtonText, texto);
  pal.setColor(QPalette::BrightText, QColor(COR_AMARELO));
  pal.setColor(QPalette::Highlight, QColor(COR_LINHA_SELECIONADA));
  pal.setColor(QPalette::HighlightedText, texto);
  pal.setColor(QPalette::ToolTipBase, QColor(COR_PAINEL));
  pal.setColor(QPalette::ToolTipText, texto);
  pal.setColor(QPalette::PlaceholderText, QColor(COR_TEXTO_SECUNDARIO));
  pal.setColor(QPalette::Link, QColor(COR_AMARELO));
  pal.setColor(QPalette::Light, QColor(COR_BORDA));
  pal.setColor(QPalette::Midlight, QColor(COR_BORDA));
  pal.setColor(QPalette::Mid, QColor(COR_INPUT_BORDA));
  pal.setColor(QPalette::Dark, QColor(COR_PAINEL));
  pal.setColor(QPalette::Shadow, QColor("#000000"));
  // The calls above set each role for every colour group, disabled included, so these overrides
  // have to come last.
  for (auto papel : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    pal.setColor(QPalette::Disabled, papel, desabilitado);
  return pal;
}

QString folha_de_estilos() {
  // The placeholders follow the order of the arguments below, and one colour serves several rules,
  // so inserting one in the middle shifts all those after it. The alternate row colour equals the
  // normal one, which keeps rows uniform even in views with alternating rows on.
  return QStringLiteral(
             "QTreeView, QTableView { background-color: %1; alternate-background-color: %1;"
             " color: %2; border: none; font: 9pt \"Arial\"; outline: 0;"
             " selection-background-color: %3; selection-color: %2; gridline-color: %6; }"
             "QHeaderView { background-color: %4; border: none; font: bold 8pt \"Arial\"; }"
             "QHeaderView::section { background-color: %4; color: %5; border: none;"
             " padding: 8px; font: bold 8pt \"Arial\"; }"
             "QHeaderView::section:hover { background-color: %6; }"
             "QTableCornerButton::section { background-color: %4; border: none; }"
             "QComboBox QAbstractItemView { background-color: %7; color: %2; border: 1px solid %8;"
             " selection-background-color: %3; selection-color: %2; outline: 0; }")
      .arg(COR_CARD, COR_TEXTO, COR_LINHA_SELECIONADA, COR_CARD_2, COR_AMARELO, COR_BORDA,
           COR_INPUT, COR_INPUT_BORDA);
}

}  // namespace

CoresCaixaSelecao cores_caixa_selecao() {
  // The painting of the box and the palette of its caption both read this one table. Designated
  // initialisers must follow the order in which the members are declared.
  return {.texto = QColor(COR_TEXTO),
          .texto_desabilitado = QColor(COR_TEXTO_DESABILITADO),
          .borda = QColor(COR_TEXTO_SECUNDARIO),
          .borda_hover = QColor(COR_TEXTO),
          .borda_desabilitada = QColor(COR_BORDA_CARD_HOME),
          .fundo = QColor(COR_INPUT),
          .marcado = QColor(COR_AMARELO),
          .marcado_hover = QColor(COR_AMARELO_HOVER),
          .marcado_desabilitado = QColor(COR_TEXTO_DESABILITADO),
          .marca = QColor(COR_TEXTO_PRIMARIO),
          .foco = QColor(COR_AMARELO)};
}

void estilizar_caixa_selecao(QCheckBox* caixa) {
  if (!caixa) return;
  // One style per box, owned by it: nothing to outlive, whatever screen the box is on.
  auto* estilo = new EstiloCaixaSelecao;
  // `setStyle()` on a widget does not take ownership; the parent is what deletes the style along
  // with the box.
  estilo->setParent(caixa);
  caixa->setStyle(estilo);
  // Makes Qt repaint the box when the pointer enters or leaves; the hover colours depend on it.
  caixa->setAttribute(Qt::WA_Hover);
  const CoresCaixaSelecao c = cores_caixa_selecao();
  // Starts from the box's current palette, so roles other than the caption colour stay as they
  // are.
  QPalette pal = caixa->palette();
  pal.setColor(QPalette::WindowText, c.texto);
  pal.setColor(QPalette::Disabled, QPalette::WindowText, c.texto_desabilitado);
  caixa->setPalette(pal);
}

void aplicar_estilos() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  // Does nothing before the application object exists, or in a program without widgets.
  if (!app) return;
  // The style goes first, because switching it can reset the palette. The application takes
  // ownership of it.
  QApplication::setStyle(new EstiloKorva);
  QApplication::setPalette(paleta_escura());
  app->setStyleSheet(folha_de_estilos());
}

}  // namespace korva
