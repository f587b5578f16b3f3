#include "app/ligacoes.h"

#include "app/janela_principal.h"
#include "run/controlador_ensaio.h"
#include "run/sessao.h"
#include "screens/tela_novo_ensaio.h"
#include "screens/telas_basicas.h"

namespace korva {

void ligar_sessao(JanelaPrincipal& janela) {
  Sessao& sessao = janela.sessao();
  QObject::connect(&sessao, &Sessao::equipamento_alterado, &janela, [&janela, &sessao] {
    janela.tela_novo_ensaio()->atualizar_equipamento();
    janela.tela_inicio()->atualizar_card_configuracao(sessao.configuracao_equipamento());
    janela.atualizar_prensa_status();
  });
  // The load display's decimal places come from the configuration.
  QObject::connect(&sessao, &Sessao::configuracao_alterada, &janela,
                   [&janela] { janela.controlador_ensaio().execucao().reexibir_carga(); });
}

}  // namespace korva
