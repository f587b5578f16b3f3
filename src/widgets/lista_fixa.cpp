/*
 * Builds drop-down lists that cannot be typed into and selects values in them.
 */
#include "widgets/lista_fixa.h"

#include "widgets/rotulos.h"

namespace korva {

QComboBox* lista_fixa(QWidget* pai, const QStringList& valores, int caracteres) {
  auto* c = new QComboBox(pai);
  c->setEditable(false);
  c->setFont(fonte(10));
  c->addItems(valores);
  c->setMinimumContentsLength(caracteres);
  c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  c->setFocusPolicy(Qt::StrongFocus);
  return c;
}

void mostrar_na_lista(QComboBox* lista, const QString& texto) {
  // The default match is on the whole text and case-sensitive, so "cp" does not find "CP" and gets
  // its own entry.
  int i = lista->findText(texto);
  if (i < 0) {
    lista->addItem(texto);
    i = lista->count() - 1;
  }
  lista->setCurrentIndex(i);
}

}  // namespace korva
