/*
 * Turns a window size into an arrangement in separate steps: the height picks the curve's height
 * and the rate's font size, while the width picks the cards, the wrap widths and the footer.
 */
#include "run/arranjo_ensaio.h"

#include <algorithm>

namespace korva {

ArranjoEnsaio arranjo_ensaio_por_tamanho(int w, int h, bool taxa_visivel) {
  ArranjoEnsaio a;
  a.quebra_identificacao = std::max(360, w - 75);
  if (h >= 0 && h < 620) {
    a.altura_curva = 145;
    a.pontos_taxa = 17;
  } else if (h >= 0 && h < 740) {
    a.altura_curva = 175;
    a.pontos_taxa = 19;
  } else {
    // A negative height fails both range checks above, so an unknown height gets these roomy
    // values.
    a.altura_curva = 215;
    a.pontos_taxa = 22;
  }
  if (!taxa_visivel) {
    a.cartoes = ArranjoCartoes::SoCurva;
    a.quebra_referencia = 0;
  } else if (w < 720) {
    a.cartoes = ArranjoCartoes::Empilhados;
    a.quebra_referencia = std::max(300, w - 110);
  } else if (w < 840) {
    a.cartoes = ArranjoCartoes::LadoALado2x1;
    a.quebra_referencia = 190;
  } else {
    a.cartoes = ArranjoCartoes::LadoALado3x1;
    a.quebra_referencia = 280;
  }
  a.resultados_uma_linha = w >= 730;
  a.rodape = w < 720 ? ArranjoRodape::TresLinhas
                     : (w < 920 ? ArranjoRodape::DuasLinhas : ArranjoRodape::Lateral);
  return a;
}

}  // namespace korva
