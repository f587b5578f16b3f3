#pragma once
// Layout checks on a real window: what of a widget the window shows (clipped by every parent,
// so a part scrolled out of a viewport is not shown) and whether two pieces cover each other.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <set>
#include <string>
#include <vector>

namespace korva::teste {

// The part of `w` that `raiz` shows, in `raiz`'s coordinates.
inline QRect parte_visivel(const QWidget* w, const QWidget* raiz) {
  QRect r(w->mapTo(raiz, QPoint(0, 0)), w->size());
  for (const QWidget* p = w->parentWidget(); p && p != raiz; p = p->parentWidget())
    r &= QRect(p->mapTo(raiz, QPoint(0, 0)), p->size());
  return r & raiz->rect();
}

// Shown whole, without scrolling.
inline bool inteiro_na_janela(const QWidget* w, const QWidget* raiz) {
  return w->isVisibleTo(raiz) &&
         parte_visivel(w, raiz) == QRect(w->mapTo(raiz, QPoint()), w->size());
}

inline std::string nome_peca(const QWidget* w) {
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->text().left(30).toStdString();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text().toStdString();
  if (!w->accessibleName().isEmpty()) return w->accessibleName().toStdString();
  return w->metaObject()->className();
}

// The visible pieces a person reads or uses: texts, buttons, fields, lists and text areas.
inline std::vector<QWidget*> pecas_visiveis(QWidget* raiz) {
  std::vector<QWidget*> pecas;
  for (QWidget* w : raiz->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(raiz) || parte_visivel(w, raiz).isEmpty()) continue;
    auto* l = qobject_cast<QLabel*>(w);
    const bool peca =
        (l && (!l->text().isEmpty() || !l->pixmap().isNull())) ||
        qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
        (qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget())) ||
        (qobject_cast<QAbstractScrollArea*>(w) && w->inherits("QAbstractItemView")) ||
        w->inherits("QPlainTextEdit") || w->inherits("QTextEdit");
    if (peca) pecas.push_back(w);
  }
  return pecas;
}

// Names of the pairs of pieces that cover each other where the window shows them (a piece and
// what it holds excepted). Empty when nothing overlaps.
inline std::vector<std::string> sobreposicoes(QWidget* raiz) {
  const std::vector<QWidget*> pecas = pecas_visiveis(raiz);
  std::vector<std::string> pares;
  for (std::size_t i = 0; i < pecas.size(); ++i) {
    for (std::size_t j = i + 1; j < pecas.size(); ++j) {
      const QWidget* a = pecas[i];
      const QWidget* b = pecas[j];
      if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
      if (parte_visivel(a, raiz).intersects(parte_visivel(b, raiz)))
        pares.push_back(nome_peca(a) + " sobre " + nome_peca(b));
    }
  }
  return pares;
}

// The scroll area whose content holds `w`, if any.
inline QScrollArea* rolagem_de(const QWidget* w) {
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (auto* a = qobject_cast<QScrollArea*>(p); a && a->widget() && a->widget()->isAncestorOf(w))
      return a;
  return nullptr;
}

// A window as a monitor gets it: no two pieces overlap and no text is cut; `fixos` (the
// footer's buttons) are on screen without scrolling; every other button comes whole into view
// (scrolled to, where it scrolls); and Tab walks every button that can act.
inline void verificar_janela(QWidget* janela, const std::vector<QWidget*>& fixos = {}) {
  for (const std::string& par : sobreposicoes(janela)) ADD_FAILURE() << par;
  for (QLabel* l : janela->findChildren<QLabel*>()) {
    if (!l->isVisibleTo(janela) || l->text().isEmpty()) continue;
    if (l->wordWrap()) {
      EXPECT_GE(l->height(), l->heightForWidth(l->width())) << nome_peca(l);
    } else {
      EXPECT_GE(l->width(), l->sizeHint().width()) << nome_peca(l);
    }
  }
  for (QWidget* f : fixos) EXPECT_TRUE(inteiro_na_janela(f, janela)) << nome_peca(f);
  for (QAbstractButton* b : janela->findChildren<QAbstractButton*>()) {
    if (!b->isVisibleTo(janela)) continue;
    if (QScrollArea* a = rolagem_de(b)) a->ensureWidgetVisible(b, 0, 0);
    EXPECT_TRUE(inteiro_na_janela(b, janela)) << nome_peca(b) << " não aparece inteiro";
    for (const std::string& par : sobreposicoes(janela)) ADD_FAILURE() << "rolada: " << par;
  }
  QApplication::setActiveWindow(janela);
  std::set<QWidget*> alcancados;
  QWidget* primeiro = janela->nextInFocusChain();
  while (primeiro != janela && !(primeiro->focusPolicy() & Qt::TabFocus && primeiro->isEnabled() &&
                                 primeiro->isVisibleTo(janela)))
    primeiro = primeiro->nextInFocusChain();
  primeiro->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < 200 && QApplication::focusWidget(); ++i) {
    alcancados.insert(QApplication::focusWidget());
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &tab);
  }
  for (QAbstractButton* b : janela->findChildren<QAbstractButton*>()) {
    if (b->isVisibleTo(janela) && b->isEnabled() && (b->focusPolicy() & Qt::TabFocus)) {
      EXPECT_TRUE(alcancados.count(b)) << nome_peca(b) << " fora do caminho do Tab";
    }
  }
  for (QScrollArea* a : janela->findChildren<QScrollArea*>()) a->verticalScrollBar()->setValue(0);
}

}  // namespace korva::teste
