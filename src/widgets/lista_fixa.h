#pragma once
// The read-only drop-down lists of the technician's and profile windows.
#include <QComboBox>
#include <QStringList>

namespace korva {

// A list whose value can only be picked from `valores`, Arial 10, at least `caracteres` wide.
// It takes focus only by click or Tab, so the wheel scrolls the window around it.
QComboBox* lista_fixa(QWidget* pai, const QStringList& valores, int caracteres = 8);

// Shows `texto` in a read-only list, adding it when the list lacks it (a stored value outside the
// choices is still shown as it is).
void mostrar_na_lista(QComboBox* lista, const QString& texto);

}  // namespace korva
