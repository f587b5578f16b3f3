/*
 * Wires the session, the main window and the cloud service together with callbacks and Qt signals,
 * keeping almost no state of its own. After a save, listeners registered on the session work on
 * one EnsaioSalvo: the schedule and PDF steps write into it, and the cloud step reads what they
 * left, so the order of registration matters. The cloud wiring adds the shutdown stop, the
 * schedule sync, the publications and the account window, whose sign-in result comes back here to
 * be applied to the session. Most hooks capture the window, session or service by reference, so
 * those must outlive whatever holds the hooks.
 */
#include "app/ligacoes.h"

#include <QPointer>
#include <cstdio>
#include <memory>

#include "app/janela_principal.h"
#include "app/publicacao_cloud.h"
#include "app/sincronizacao_agenda.h"
#include "cloud/cloud_conta.h"
#include "cloud/cloud_sync.h"
#include "cloud/provisionamento_cloud.h"
#include "reports/laudo_individual.h"
#include "run/controlador_ensaio.h"
#include "run/salvar_resultado.h"
#include "screens/tela_agenda.h"
#include "screens/tela_historico.h"
#include "screens/tela_inicio.h"
#include "screens/tela_novo_ensaio.h"
#include "settings/perfil_equipamento.h"
#include "storage/agenda_amostras.h"
#include "widgets/botao_arredondado.h"
#include "widgets/dialogos.h"
#include "widgets/rotulos.h"

namespace korva {

ServicosSalvar ServicosSalvar::reais() {
  ServicosSalvar s;
  s.marcar_realizada = agenda_amostras::marcar_realizada;
  s.gerar_laudo_individual = [](long long id) { return laudo::gerar_laudo_individual(id); };
  // enfileirar_resultado stays empty, so ligar_efeitos_salvar registers no cloud listener with
  // these defaults; ligar_resultado_cloud adds one later through ouvir_resultado_cloud.
  return s;
}

void ouvir_resultado_cloud(Sessao& sessao, std::function<void(const EnsaioSalvo&)> enfileirar) {
  sessao.ouvir_ensaio_salvo(
      QStringLiteral("Aviso: ensaio salvo localmente; sincronizacao Cloud pendente: %1"),
      [enfileirar = std::move(enfileirar)](EnsaioSalvo& e) { enfileirar(e); });
}

// Each service that is set becomes its own listener with its own warning text, and an empty
// function registers nothing. The struct is taken by value so its functions can be moved into the
// listeners, which live on in the session.
void ligar_efeitos_salvar(Sessao& sessao, ServicosSalvar servicos) {
  if (servicos.marcar_realizada) {
    sessao.ouvir_ensaio_salvo(
        QStringLiteral("Aviso: ensaio salvo, mas o vínculo com a agenda falhou: %1"),
        [&sessao, marcar = std::move(servicos.marcar_realizada)](EnsaioSalvo& e) {
          // A test that came from no scheduled sample leaves e.agenda untouched, neither failed
          // nor linked.
          if (!e.dados.amostra_programada_id) return;
          e.agenda = VinculoAgenda::Falhou;  // until the mark is stored
          // A throw here skips the two lines below, so the record keeps Falhou and no schedule
          // change is announced.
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
          // Assigned only when gerar returns; the cloud listener reads this path later, so it has
          // to be registered after this one.
          e.caminho_pdf = gerar(e.id);
        });
  }
  if (servicos.enfileirar_resultado)
    ouvir_resultado_cloud(sessao, std::move(servicos.enfileirar_resultado));
  // Depends on no service: the history goes stale after a save even when every function in
  // ServicosSalvar is empty.
  sessao.ouvir_ensaio_salvo({},
                            [&sessao](EnsaioSalvo&) { sessao.marcar_historico_desatualizado(); });
}

// Each hook asks the session at the moment it is called, so the form follows a changed profile
// without being given new hooks.
GanchosNovoEnsaio ganchos_equipamento_novo_ensaio(Sessao& sessao) {
  GanchosNovoEnsaio g;
  g.perfil_configurado = [&sessao] { return sessao.equipamento().perfil_configurado; };
  g.capacidade_perfil_tf = [&sessao] { return sessao.equipamento().capacidade_perfil_tf; };
  g.resumo_perfil = [&sessao] { return sessao.equipamento().resumo_perfil; };
  g.resumo_configuracao = [&sessao] { return sessao.equipamento().resumo_configuracao; };
  // The capacity in use is read from the session itself, not from the equipment summary, and is
  // the one value the form can also write back.
  g.capacidade_atual_tf = [&sessao] { return sessao.capacidade_prensa_tf(); };
  g.definir_capacidade_atual_tf = [&sessao](double c) { sessao.definir_capacidade_prensa_tf(c); };
  return g;
}

// The window is the context object of both connections, so Qt drops them when it is destroyed.
void ligar_sessao(JanelaPrincipal& janela) {
  Sessao& sessao = janela.sessao();
  QObject::connect(&sessao, &Sessao::equipamento_alterado, &janela, [&janela, &sessao] {
    janela.tela_novo_ensaio()->atualizar_equipamento();
    janela.atualizar_prensa_status();
  });
  // The load display's decimal places come from the configuration.
  QObject::connect(&sessao, &Sessao::configuracao_alterada, &janela,
                   [&janela] { janela.controlador_ensaio().execucao().reexibir_carga(); });
  // "SALVAR": the session writes, the presenter shows, the window offers the next step.
  GanchosEnsaio ganchos;
  // ganchos_salvar() is asked for at each save, not once at wiring time.
  ganchos.salvar = [&janela, &sessao](ControladorEnsaio& c) {
    salvar_resultado_ensaio(c, sessao, janela.ganchos_salvar());
  };
  janela.controlador_ensaio().definir_ganchos(std::move(ganchos));
  ligar_efeitos_salvar(sessao);
}

void aplicar_provisionamento_cloud(JanelaPrincipal& janela, const StatusCloud& resultado) {
  // With no provisioning value, or one that is not a JSON object, the session is left alone and no
  // dialog opens.
  if (!resultado.provisioning || !resultado.provisioning->is_object()) return;
  namespace pc = provisionamento_cloud;
  const pc::Resultado r = pc::aplicar_na_sessao(janela.sessao(), *resultado.provisioning);
  // The notices come first and the failure last: two notices plus an error make three paragraphs
  // in a single dialog.
  QStringList linhas = r.avisos;
  for (const QString& a : r.avisos) std::printf("%s\n", qUtf8Printable(a));
  if (!r.erro.isEmpty()) {
    std::printf("Aviso Korva Cloud: cadastro não aplicado: %s\n", qUtf8Printable(r.erro));
    linhas << QString::fromUtf8(pc::TEXTO_FALHA).arg(r.erro);
  }
  // Flushed before the dialog opens, so the console has the lines however long the dialog stays
  // up.
  std::fflush(stdout);
  if (!linhas.isEmpty())
    avisar(&janela, QString::fromUtf8(pc::TITULO_FALHA), linhas.join(QStringLiteral("\n\n")));
}

SincronizacaoAgenda* ligar_sincronizacao_agenda(JanelaPrincipal& janela, KorvaCloudService& cloud) {
  SincronizacaoAgenda::Ganchos g;
  g.estado = [&janela](const QString& texto, const char* cor) {
    // Screen and label are looked up at each call; if either is missing the text is dropped.
    if (QLabel* l = janela.tela_agenda() ? janela.tela_agenda()->label_agenda_cloud() : nullptr)
      pintar(l, texto, QString::fromLatin1(cor));
  };
  // Gets true when a run starts and false when it ends, on success and failure alike, so the
  // button cannot stay disabled after a failed sync.
  g.botao = [&janela](bool sincronizando) {
    if (!janela.tela_agenda()) return;
    BotaoArredondado* b = janela.tela_agenda()->botao_sincronizar();
    b->setEnabled(!sincronizando);
    b->setText(sincronizando ? QStringLiteral("SINCRONIZANDO...")
                             : QStringLiteral("SINCRONIZAR CLOUD"));
  };
  g.informar = [&janela](const QString& titulo, const QString& texto) {
    avisar(&janela, titulo, texto, TipoDialogo::Informacao);
  };
  g.avisar = [&janela](const QString& titulo, const QString& texto) {
    avisar(&janela, titulo, texto);
  };
  g.ensaio_ativo = [&janela] { return janela.ensaio_em_curso(); };
  g.recarregar = [&janela] {
    if (janela.tela_agenda()) janela.tela_agenda()->carregar_agenda_amostras();
    // The home's counters and next samples follow the schedule's notification.
    janela.sessao().anunciar_agenda_alterada();
    TelaHistorico* h = janela.tela_historico();
    // A hidden history keeps its stale mark instead of being loaded out of sight.
    if (h && h->isVisible()) {
      janela.sessao().tomar_historico_desatualizado();
      h->carregar_historico();
    }
  };
  g.atualizar_indicador = [&janela, &cloud] {
    atualizar_status_cloud_home(janela.tela_inicio(), cloud);
  };
  // The window is the QObject parent and deletes the object, which is why the lambda below can
  // hold the raw pointer.
  auto* s = new SincronizacaoAgenda(cloud, janela.sessao(), std::move(g), &janela);
  janela.definir_sincronizar_agenda(
      [s](bool silencioso, bool respeitar) { s->sincronizar_agenda_cloud(silencioso, respeitar); });
  return s;
}

void ligar_cloud(JanelaPrincipal& janela, KorvaCloudService& cloud) {
  janela.definir_parada_cloud([&cloud] { cloud.parar(PARADA_CLOUD_S); });
  ligar_sincronizacao_agenda(janela, cloud);
  ligar_publicacoes_cloud(janela, cloud);
  // Shared by all copies of the hook, so a second click finds the account window the first one
  // opened and raises it. The QPointer turns null once that window is destroyed, and the next
  // click opens a new one.
  auto aberta = std::make_shared<QPointer<cloud_conta::JanelaConta>>();
  janela.definir_abrir_korva_cloud([&janela, &cloud, aberta] {
    if (*aberta) {
      (*aberta)->raise();
      (*aberta)->activateWindow();
      return;
    }
    cloud_conta::Ganchos ganchos;
    // The account callbacks may arrive after the main window is gone; the QPointer then makes them
    // do nothing.
    ganchos.ao_entrar = [j = QPointer<JanelaPrincipal>(&janela)](const StatusCloud& r) {
      if (j) aplicar_provisionamento_cloud(*j, r);
    };
    // The home's cloud line follows a sign-in or sign-out at once, not at its next refresh.
    ganchos.ao_mudar = [j = QPointer<JanelaPrincipal>(&janela), &cloud] {
      if (j) atualizar_status_cloud_home(j->tela_inicio(), cloud);
    };
    *aberta = cloud_conta::abrir_janela(&janela, cloud, carregar_perfil(), std::move(ganchos));
  });
}

}  // namespace korva
