#pragma once
// Drives the real new-test form the way an operator does: family, type and mode buttons, the
// sample number, then "CONTINUAR PARA O ENSAIO  →".
#include <QLineEdit>

#include "screens/fluxo_ensaio.h"
#include "screens/tela_novo_ensaio.h"
#include "widgets/botao_arredondado.h"

namespace korva::teste {

inline BotaoArredondado* botao_com_texto(const std::vector<BotaoArredondado*>& botoes,
                                         const QString& texto) {
  for (BotaoArredondado* b : botoes)
    if (b->text() == texto) return b;
  return nullptr;
}

// Chooses `tipo` in `modo` and fills the sample number; the other fields stay as they are.
inline void escolher_ensaio(TelaNovoEnsaio* form, const QString& tipo,
                            const QString& modo = MODO_RAPIDO, const QString& numero = "1") {
  botao_com_texto(form->botoes_categoria(), categoria_do_tipo(tipo).toUpper())->click();
  botao_com_texto(form->botoes_tipo(), tipo)->click();
  (modo == MODO_AVANCADO ? form->botao_modo_avancado() : form->botao_modo_rapido())->click();
  form->campo_numero()->setText(numero);
}

// A quick test of `tipo` with only the sample number, continued to the test screen.
inline void continuar_ensaio_rapido(TelaNovoEnsaio* form, const QString& tipo) {
  escolher_ensaio(form, tipo);
  form->botao_continuar()->click();
}

}  // namespace korva::teste
