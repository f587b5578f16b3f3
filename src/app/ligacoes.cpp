#include "app/ligacoes.h"

#include "app/janela_principal.h"
#include "reports/laudo_individual.h"
#include "run/controlador_ensaio.h"
#include "screens/tela_novo_ensaio.h"
#include "screens/telas_basicas.h"
#include "storage/agenda_amostras.h"

namespace korva {

ServicosSalvar ServicosSalvar::reais() {
  ServicosSalvar s;
  s.marcar_realizada = agenda_amostras::marcar_realizada;
  s.gerar_laudo_individual = [](long long id) { return laudo::gerar_laudo_individual(id); };
  return s;
}

void ligar_efeitos_salvar(Sessao& sessao, ServicosSalvar servicos) {
  if (servicos.marcar_realizada) {
    sessao.ouvir_ensaio_salvo(
        QStringLiteral("Aviso: ensaio salvo, mas o vínculo com a agenda falhou: %1"),
        [&sessao, marcar = std::move(servicos.marcar_realizada)](EnsaioSalvo& e) {
          if (!e.dados.amostra_programada_id) return;
          e.agenda = VinculoAgenda::Falhou;  // until the mark is stored
          marcar(*e.dados.amostra_programada_id, e.id);
          e.agenda = VinculoAgenda::Vinculada;
          sessao.anunciar_agenda_alterada();
        });
  }
  // Nothing makes the PDF later on its own: the operator issues it again from the test screen or
  // the history, and the cloud gets the result without it.
  if (servicos.gerar_laudo_individual) {
    sessao.ouvir_ensaio_salvo(
        QStringLiteral("Aviso: ensaio salvo, mas o PDF do laudo não foi gerado; emita-o "
                       "novamente pelo histórico: %1"),
        [gerar = std::move(servicos.gerar_laudo_individual)](EnsaioSalvo& e) {
          e.caminho_pdf = gerar(e.id);
        });
  }
  if (servicos.enfileirar_resultado) {
    sessao.ouvir_ensaio_salvo(
        QStringLiteral("Aviso: ensaio salvo localmente; sincronizacao Cloud pendente: %1"),
        [enfileirar = std::move(servicos.enfileirar_resultado)](EnsaioSalvo& e) { enfileirar(e); });
  }
  sessao.ouvir_ensaio_salvo({},
                            [&sessao](EnsaioSalvo&) { sessao.marcar_historico_desatualizado(); });
}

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
  ligar_efeitos_salvar(sessao);
}

}  // namespace korva
