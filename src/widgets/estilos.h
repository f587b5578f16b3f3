#pragma once
// The application-wide look and the styles single widgets take on top of it.
#include <QColor>

class QCheckBox;

namespace korva {

// The application-wide styles (drop-down lists, scroll bars, tables and headings).
void aplicar_estilos();

// A check box drawn as clearly as the rest of the controls: a 16 px box with a 2 px border that
// stands out from the dark backgrounds, filled yellow with a dark check mark when checked, a
// lighter border under the pointer and a yellow ring, 1 px away from the box, while focused. The
// caption keeps the text colour (dimmed, still readable, while disabled). Works on any parent.
void estilizar_caixa_selecao(QCheckBox* caixa);

// The colours of that check box, for whoever must check them against a background.
struct CoresCaixaSelecao {
  QColor texto, texto_desabilitado;
  QColor borda, borda_hover, borda_desabilitada;
  QColor fundo, marcado, marcado_hover, marcado_desabilitado, marca, foco;
};
CoresCaixaSelecao cores_caixa_selecao();

}  // namespace korva
