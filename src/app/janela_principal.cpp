#include "app/janela_principal.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <cstdio>
#include <exception>

#include "app/arquivos_ilegiveis.h"
#include "app/ligacoes.h"
#include "base/caminhos.h"
#include "base/formato.h"
#include "base/paleta.h"
#include "cloud/cliente_http.h"
#include "cloud/cofre_segredos.h"
#include "press/hardware_n1500.h"
#include "reports/etiquetas.h"
#include "reports/laudo_conjunto.h"
#include "reports/laudo_individual.h"
#include "reports/laudo_personalizado.h"
#include "run/controlador_ensaio.h"
#include "run/controle_inicio_automatico.h"
#include "run/salvar_resultado.h"
#include "run/tela_ensaio.h"
#include "screens/acesso_admin.h"
#include "screens/etiquetas_tela.h"
#include "screens/janela_configuracao_equipamento.h"
#include "screens/janela_perfil_empresa.h"
#include "screens/janela_perfil_equipamento.h"
#include "screens/laudos_historico.h"
#include "screens/tela_agenda.h"
#include "screens/tela_historico.h"
#include "screens/tela_inicio.h"
#include "screens/tela_novo_ensaio.h"
#include "screens/tela_suporte.h"
#include "service/fila_suporte.h"
#include "service/suporte.h"
#include "settings/configuracao_equipamento.h"
#include "settings/equipamento.h"
#include "settings/perfil_empresa.h"
#include "settings/perfil_equipamento.h"
#include "storage/agenda_amostras.h"
#include "storage/banco.h"
#include "storage/diario_ensaios.h"
#include "widgets/barra_rolagem_arredondada.h"
#include "widgets/blocos.h"
#include "widgets/dialogos.h"
#include "widgets/geometria_janela.h"

namespace korva {

JanelaPrincipal::JanelaPrincipal(std::unique_ptr<N1500HardwareService> servico)
    : servico_(std::move(servico)) {
  sessao_.definir_controlador(criar_controlador_ensaio());
  setWindowTitle(TITULO_JANELA);
  preencher_fundo(this, COR_FUNDO);
  sessao_.recarregar();
  atualizar_prensa_status();
  criar_fluxo_atualizacao();

  auto* grade = new QGridLayout(this);
  grade->setContentsMargins(0, 0, 0, 0);
  telas_ = new QStackedWidget(this);
  grade->addWidget(telas_, 0, 0);
  grade->setRowStretch(0, 1);
  grade->setColumnStretch(0, 1);

  Navegacao nav;
  nav.abrir_inicio = [this] { abrir_inicio(); };
  nav.abrir_novo_ensaio = [this] { abrir_novo_ensaio(); };
  nav.abrir_agenda = [this] { abrir_agenda_amostras(); };
  nav.abrir_historico = [this] { abrir_historico(); };
  nav.abrir_suporte = [this] { abrir_suporte(); };
  nav.abrir_perfil_equipamento = [this] { abrir_perfil_equipamento(); };
  nav.abrir_perfil_empresa = [this] { abrir_perfil_empresa(); };
  nav.abrir_configuracao_equipamento = [this] { abrir_configuracao_equipamento(); };
  nav.abrir_korva_cloud = [this] { abrir_korva_cloud(); };
  nav.registrar_status = [this](QLabel* l) { registrar_status_compacto(l); };
  nav.versao_app = QString::fromLatin1(APP_VERSAO);

  // Built in this order; home is shown, the others wait hidden.
  inicio_ = new TelaInicio(telas_, nav);
  inicio_->acompanhar(sessao_);
  GanchosAgenda ganchos_agenda;
  ganchos_agenda.abrir_inicio = nav.abrir_inicio;
  ganchos_agenda.registrar_status = nav.registrar_status;
  ganchos_agenda.preparar_ensaio = [this](long long id) {
    return preparar_ensaio_agendado_por_id(id);
  };
  ganchos_agenda.gerar_etiqueta = gerador_etiqueta_agenda(this, etiquetas::abrir_etiqueta);
  ganchos_agenda.sincronizar_cloud = [this] { sincronizar_agenda_cloud(false, false); };
  agenda_ = new TelaAgenda(telas_, std::move(ganchos_agenda));
  servico_suporte_ = std::make_unique<suporte::ServicoSuporte>(
      caminhos::PASTA_DADOS(), http::transporte_padrao(), cofre_do_sistema());
  fila_suporte_ = std::make_unique<suporte::FilaSuporte>(*servico_suporte_);
  GanchosSuporte ganchos_suporte;
  ganchos_suporte.abrir_inicio = nav.abrir_inicio;
  ganchos_suporte.registrar_status = nav.registrar_status;
  ganchos_suporte.servico = servico_suporte_.get();
  ganchos_suporte.fila = fila_suporte_.get();
  ganchos_suporte.versao_app = APP_VERSAO;
  ganchos_suporte.perfil_empresa = [] { return perfil_empresa::carregar_perfil(); };
  ganchos_suporte.perfil_equipamento = [] { return carregar_perfil(); };
  ganchos_suporte.equipamento_online = [this] { return status_.online(); };
  ganchos_suporte.dispositivo = [this] { return status_.dispositivo(); };
  ganchos_suporte.verificar_atualizacoes = [this] { verificar_atualizacoes_ui(false); };
  suporte_ = new TelaSuporte(telas_, std::move(ganchos_suporte));
  atualizacao_->definir_linha_status(suporte_->label_suporte_atualizacao());
  GanchosNovoEnsaio ganchos = ganchos_equipamento_novo_ensaio(sessao_);
  ganchos.abrir_historico = [this] { abrir_historico(); };
  ganchos.abrir_perfil_equipamento = nav.abrir_perfil_equipamento;
  ganchos.iniciar_ensaio = [this](const DadosEnsaio& d) { abrir_ensaio(d); };
  novo_ = new TelaNovoEnsaio(telas_, nav, std::move(ganchos));
  ensaio_ = new TelaEnsaio(
      telas_, sessao_.controlador(), [this] { abrir_inicio(); }, nav.registrar_status);
  inicio_auto_ = new ControleInicioAutomatico(ensaio_);
  GanchosHistorico ganchos_historico;
  ganchos_historico.abrir_inicio = nav.abrir_inicio;
  ganchos_historico.registrar_status = nav.registrar_status;
  ganchos_historico.gerar_etiqueta = [this] {
    gerar_etiqueta_historico(
        this, [this] { return historico_->obter_id_historico_selecionado(); },
        etiquetas::abrir_etiqueta);
  };
  ganchos_historico.gerar_laudo_individual = [this] { gerar_laudo_individual_historico(); };
  ganchos_historico.gerar_laudo_conjunto = [this] { gerar_laudo_conjunto_historico(); };
  ganchos_historico.gerar_laudo_personalizado = [this] {
    gerar_laudo_personalizado_historico(this, historico_->ids_marcados(),
                                        laudo::gerar_laudo_personalizado, laudo::abrir_pdf);
  };
  ganchos_historico.solicitar_acesso = [](QWidget* pai, const QString& titulo,
                                          const QString& descricao) {
    return solicitar_acesso(pai, titulo, descricao);
  };
  historico_ = new TelaHistorico(telas_, std::move(ganchos_historico));
  for (QWidget* t : {static_cast<QWidget*>(inicio_), static_cast<QWidget*>(agenda_),
                     static_cast<QWidget*>(suporte_), static_cast<QWidget*>(novo_),
                     static_cast<QWidget*>(ensaio_), static_cast<QWidget*>(historico_)})
    telas_->addWidget(t);
  telas_->setCurrentWidget(inicio_);
  canvas_rolagem_ativo_ = inicio_->rolagem();

  connect(ensaio_, &TelaEnsaio::novo_solicitado, this, [this] { voltar_novo_ensaio(); });
  connect(ensaio_, &TelaEnsaio::relatorio_individual_solicitado, this,
          [this] { gerar_laudo_individual_interface(); });
  connect(ensaio_, &TelaEnsaio::relatorio_grupo_solicitado, this,
          [this] { gerar_laudo_conjunto_interface(); });
  connect(&sessao_.controlador(), &ControladorEnsaio::atualizar_status_conexao, this, [this] {
    sincronizar_status_hardware_n1500();
    // The run gave up on the link before the service did: every top bar reads OFFLINE before
    // the invalidation dialog is shown, never ONLINE beside it.
    if (sessao_.controlador().execucao().estado().ensaio_invalidado &&
        status_.marcar_leitura_perdida(snapshot_hardware_n1500()))
      atualizar_card_conexao();
  });
  ligar_sessao(*this);
  agendar_tarefas();
  qApp->installEventFilter(this);
}

GanchosSalvar JanelaPrincipal::ganchos_salvar() {
  GanchosSalvar g;
  g.pai = this;
  g.preparar_semelhante = [this](const DadosEnsaio& modelo) {
    preparar_novo_ensaio_semelhante(modelo);
  };
  g.abrir_novo_em_branco = [this] { abrir_formulario_novo_ensaio(false, true); };
  g.listar_amostras = ler_amostras_agenda;
  g.marca_agenda = agenda_amostras::marca_agenda;
  g.preparar_ensaio_agendado = [this](long long amostra_id) {
    preparar_ensaio_agendado_por_id(amostra_id);
  };
  g.gerar_relatorio_individual = [this] { gerar_laudo_individual_interface(); };
  g.gerar_relatorio_grupo = [this] { gerar_laudo_conjunto_interface(); };
  g.sincronizar_agenda = [this] { sincronizar_agenda_cloud(true, false); };
  return g;
}

void JanelaPrincipal::sincronizar_agenda_cloud(bool silencioso, bool respeitar_intervalo) {
  if (sincronizar_agenda_) {
    sincronizar_agenda_(silencioso, respeitar_intervalo);
    return;
  }
  if (!silencioso)
    avisar(this, QStringLiteral("Agenda do Korva Cloud"),
           QStringLiteral("A sincronização com o Korva Cloud estará disponível em uma próxima "
                          "versão do KDX Korva."),
           TipoDialogo::Informacao);
}

bool JanelaPrincipal::ensaio_em_curso() const {
  const EstadoEnsaio& e = sessao_.controlador().execucao().estado();
  return e.ensaio_ativo || (e.ruptura_detectada && !e.ensaio_salvo && !e.ensaio_invalidado);
}

void JanelaPrincipal::emitir_laudo(long long id_ensaio,
                                   const std::function<QString(long long)>& gerar,
                                   const QString& titulo_erro) {
  try {
    mostrar_laudo_gravado(this, gerar(id_ensaio), laudo::abrir_pdf);
  } catch (const std::exception& e) {
    avisar(this, titulo_erro, QString::fromUtf8(e.what()), TipoDialogo::Erro);
  }
}

void JanelaPrincipal::gerar_laudo_individual_interface() {
  const std::optional<long long> id = sessao_.controlador().execucao().estado().id_ensaio_salvo;
  if (!id) {
    avisar(this, QStringLiteral("Laudo"), QStringLiteral("Salve o ensaio antes de gerar o laudo."));
    return;
  }
  emitir_laudo(*id, laudo::gerar_laudo_individual, QStringLiteral("Erro ao gerar laudo"));
}

void JanelaPrincipal::gerar_laudo_conjunto_interface() {
  const std::optional<long long> id = sessao_.controlador().execucao().estado().id_ensaio_salvo;
  if (!id) {
    avisar(this, QStringLiteral("Laudo"), QStringLiteral("Salve o ensaio antes de gerar o laudo."));
    return;
  }
  emitir_laudo(*id, laudo::gerar_laudo_conjunto, QStringLiteral("Erro ao gerar laudo conjunto"));
}

void JanelaPrincipal::gerar_laudo_conjunto_historico() {
  korva::gerar_laudo_conjunto_historico(
      this, historico_->ids_marcados(),
      [this] { return historico_->obter_id_historico_selecionado(); }, laudo::gerar_laudo_conjunto,
      laudo::abrir_pdf);
}

// With no row selected there is no id, and this method does nothing further.
void JanelaPrincipal::gerar_laudo_individual_historico() {
  // Archived tests may be reported too: the document of a test is never refused.
  if (const std::optional<long long> id = historico_->obter_id_historico_selecionado())
    emitir_laudo(*id, laudo::gerar_laudo_individual, QStringLiteral("Erro ao gerar laudo"));
}

JanelaPrincipal::~JanelaPrincipal() {
  if (qApp) qApp->removeEventFilter(this);
  // The windows still open over this one (the event loop may end under them: a session end does)
  // go while it is still whole: their closing hooks read it, and a tool among them holds the
  // acquisition service, which goes with this window's members.
  std::vector<QPointer<QWidget>> janelas;
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->isWindow()) janelas.emplace_back(w);
  for (const QPointer<QWidget>& w : janelas) {
    if (!w) continue;  // taken with one that went before it
    w->disconnect(this);
    delete w.data();
  }
  // The screens are views of the run controller: they go first.
  delete telas_;
  telas_ = nullptr;
}

std::unique_ptr<ControladorEnsaio> JanelaPrincipal::criar_controlador_ensaio() {
  FontesEnsaio fontes;
  fontes.snapshot = [this] { return snapshot_hardware_n1500(); };
  fontes.casas_decimais = [this] { return sessao_.equipamento().casas_decimais; };
  ConfigControladorEnsaio config;
  // The press family (from its name) sets the rate window and the guidance's patience.
  config.nome_prensa = [this] { return status_.nome(); };
  config.tela_visivel = [this] { return telas_ && tela_atual() == ensaio_; };
  return std::make_unique<ControladorEnsaio>(std::move(fontes), std::move(config));
}

// Forwards the wheel to the active scroll area when the pointer is over a part of the window that
// does not scroll, such as a header beside the area. Returning false lets the event go its usual
// way; returning true consumes it.
bool JanelaPrincipal::eventFilter(QObject* alvo, QEvent* evento) {
  if (evento->type() != QEvent::Wheel || !canvas_rolagem_ativo_) return false;
  auto* widget = qobject_cast<QWidget*>(alvo);
  // Dialogs and other top-level windows have a window() of their own, so their wheel events are
  // left alone even though the filter sees the whole application.
  if (!widget || widget->window() != this) return false;
  // Controls that use the wheel themselves keep it.
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    if (w == canvas_rolagem_ativo_) return false;  // the area scrolls itself
    if (qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QComboBox*>(w) ||
        qobject_cast<QAbstractSpinBox*>(w))
      return false;
  }
  const int delta = static_cast<QWheelEvent*>(evento)->angleDelta().y();
  // A purely horizontal movement has no vertical delta and is passed on untouched.
  if (delta == 0) return false;
  QScrollBar* barra = canvas_rolagem_ativo_->verticalScrollBar();
  // The scroll bar keeps the value within its own range, so no limit is needed here at the top or
  // the bottom.
  barra->setValue(barra->value() + unidades_rolagem(delta) * barra->singleStep());
  return true;
}

void JanelaPrincipal::atualizar_prensa_status() {
  status_.definir_prensa(sessao_.equipamento().nome, sessao_.equipamento().serie);
  atualizar_card_conexao();
}

void JanelaPrincipal::abrir_configuracao_equipamento() {
  if (janela_configuracao_equipamento_) {
    janela_configuracao_equipamento_->raise();
    janela_configuracao_equipamento_->activateWindow();
    return;
  }
  if (!solicitar_acesso(this, QStringLiteral("Configurações do Equipamento"),
                        QStringLiteral("Esta área altera parâmetros técnicos usados pelo KDX "
                                       "Korva. Informe a senha do administrador para continuar.")))
    return;
  janela_configuracao_equipamento_ = abrir_janela_configuracao_equipamento(
      this,
      [this](const Json& config) {
        sessao_.aplicar_configuracao_equipamento(config, OrigemAlteracao::Local);
      },
      servico_.get());
  suspender_rolagem_enquanto_aberta(janela_configuracao_equipamento_);
}

void JanelaPrincipal::criar_fluxo_atualizacao() {
  FluxoAtualizacao::Ganchos g;
  g.versao_instalada = QString::fromLatin1(APP_VERSAO);
  // A finished run not yet saved counts too: closing for the installer would lose it.
  g.ensaio_ativo = [this] { return ensaio_em_curso(); };
  g.fechar_aplicativo = [this] { close(); };
  atualizacao_ = new FluxoAtualizacao(this, std::move(g));
  sessao_.ouvir_ensaio_salvo({}, [this](EnsaioSalvo&) { atualizacao_->ensaio_salvo(); });
}

void JanelaPrincipal::agendar_tarefas() {
  auto tarefa = [this](const char* nome, int primeira, int periodo, std::function<void()> f) {
    tarefas_.push_back(new TarefaPeriodica(this, nome, primeira, periodo, std::move(f)));
  };
  tarefa("status da conexão", 300, 350, [this] { sincronizar_status_hardware_n1500(); });
  // Hooks of the services that come with their own screens: support outbox, update check, cloud
  // status, home schedule summary and schedule sync.
  tarefa("fila de suporte", 3500, 60000,
         [this] { suporte_->processar_fila_suporte_background(true); });
  tarefa("verificação de atualização", 5000, 0, [this] { verificar_atualizacoes_ui(true); });
  tarefa("status da nuvem", 1200, 2500, [] {});
  // Only while the home is shown: opening it reads the schedule anyway.
  tarefa("resumo da agenda", 15000, 15000, [this] {
    if (tela_atual() == inicio_) inicio_->atualizar_resumo_agenda_home();
  });
  // Never while a test is under way: the sync waits for the next period.
  tarefa("sincronização da agenda", 15000, 120000, [this] {
    if (!ensaio_em_curso()) sincronizar_agenda_cloud(true, true);
  });
}

void JanelaPrincipal::iniciar() {
  // Hidden until sized, so it is never seen at a wrong size.
  aplicar_geometria_segura(this, this, 1360, 860, 640, 440);
  show();
  try {
    banco::criar_banco();
  } catch (const std::exception& e) {
    // The program still runs; a save then says what is wrong with the file.
    std::fprintf(stderr, "Aviso: não foi possível preparar o banco de dados de ensaios: %s\n",
                 e.what());
  }
  inicio_->atualizar_resumo_agenda_home();  // the schedule's table exists from here on
  // Every run from here on is written to the journal of runs (its writer opens the file itself).
  sessao_.controlador().ligar_diario(
      std::make_unique<diario::GravadorDiario>(banco::caminho_banco()));
  if (servico_) servico_->start();
  sincronizar_status_hardware_n1500();
  sessao_.controlador().iniciar_loop();
  for (auto* t : tarefas_) t->iniciar();
  // Once the window is up, so the dialog has a window to stand on.
  QTimer::singleShot(0, this, [this] { relatar_arquivos_ilegiveis(); });
}

std::vector<ArquivoIlegivel> JanelaPrincipal::relatar_arquivos_ilegiveis() {
  std::vector<ArquivoIlegivel> arquivos = arquivos_configuracao_ilegiveis();
  if (!arquivos.empty())
    avisar(this, QStringLiteral("Arquivos de configuração"), mensagem_arquivos_ilegiveis(arquivos));
  return arquivos;
}

QWidget* JanelaPrincipal::tela_atual() const { return telas_ ? telas_->currentWidget() : nullptr; }

// Answers whether the current screen may be left. The operator is asked only when the test screen
// is showing, because the conditions are tested from left to right. Callers need the answer before
// they change any state, so that a refusal leaves everything as it was.
bool JanelaPrincipal::pode_deixar_tela(AcaoDescarte acao) {
  // Only the test screen holds a test; elsewhere it has already been stopped or given up.
  return !telas_ || tela_atual() != ensaio_ || ensaio_->confirmar_descarte(acao);
}

void JanelaPrincipal::mostrar_tela(QWidget* tela, QAbstractScrollArea* rolagem) {
  // Leaving the test screen by any way but "← NOVO" stops the run without a word.
  sessao_.controlador().parar_silenciosamente();
  telas_->setCurrentWidget(tela);
  canvas_rolagem_ativo_ = rolagem;
}

void JanelaPrincipal::abrir_inicio() {
  if (!pode_deixar_tela()) return;
  mostrar_tela(inicio_, inicio_->rolagem());
  sincronizar_status_hardware_n1500();
  sincronizar_agenda_cloud(true, true);
}
void JanelaPrincipal::abrir_novo_ensaio() { abrir_formulario_novo_ensaio(false, true); }

void JanelaPrincipal::abrir_formulario_novo_ensaio(bool preservar_agenda, bool limpar) {
  if (!pode_deixar_tela()) return;
  sessao_.controlador().desarmar_inicio_automatico();
  if (!preservar_agenda) novo_->definir_amostra_programada_id(std::nullopt);
  if (limpar) novo_->limpar_formulario_novo_ensaio();
  novo_->marcar_guia_taxa();
  mostrar_tela(novo_, novo_->rolagem());
  novo_->rolar_para_topo();
}

void JanelaPrincipal::abrir_agenda_amostras() {
  if (!pode_deixar_tela()) return;
  mostrar_tela(agenda_);
  agenda_->carregar_agenda_amostras();
  sincronizar_agenda_cloud(true, true);
}

bool JanelaPrincipal::preparar_ensaio_agendado_por_id(long long amostra_id) {
  const std::optional<agenda_amostras::ItemAgenda> amostra =
      amostra_para_preparar(this, amostra_id);
  if (!amostra) return false;
  // The link is set before the form opens (it keeps it); if the operator stays on a test that
  // is still running, the previous link comes back.
  const std::optional<long long> anterior = novo_->amostra_programada_id_ativa();
  novo_->definir_amostra_programada_id(amostra->id);
  abrir_formulario_novo_ensaio(true, true);
  if (tela_atual() != novo_) {
    novo_->definir_amostra_programada_id(anterior);
    return false;
  }
  novo_->preencher_de_amostra(*amostra);
  return true;
}

void JanelaPrincipal::abrir_historico() {
  if (!pode_deixar_tela()) return;
  mostrar_tela(historico_);
  // A hundred thousand tests take a moment to read: only after a save here or when the file
  // changed since the last read (another program).
  if (sessao_.tomar_historico_desatualizado())
    historico_->carregar_historico();
  else
    historico_->recarregar_se_mudou();
}
void JanelaPrincipal::abrir_suporte() {
  if (!pode_deixar_tela()) return;
  mostrar_tela(suporte_, suporte_->rolagem());
  suporte_->ao_abrir();
}

void JanelaPrincipal::abrir_perfil_equipamento() {
  if (janela_perfil_equipamento_) {
    janela_perfil_equipamento_->raise();
    janela_perfil_equipamento_->activateWindow();
    return;
  }
  janela_perfil_equipamento_ = abrir_janela_perfil_equipamento(this, [this](const Json& perfil) {
    sessao_.aplicar_perfil_equipamento(perfil, OrigemAlteracao::Local);
  });
  suspender_rolagem_enquanto_aberta(janela_perfil_equipamento_);
}

void JanelaPrincipal::suspender_rolagem_enquanto_aberta(QWidget* janela) {
  // The wheel must not scroll the screen behind the window while it is open.
  const QPointer<QAbstractScrollArea> anterior = canvas_rolagem_ativo_;
  // Kept for comparison on closing. A screen without a scroll area also leaves the target null, so
  // the null test alone would give it the area of the screen that was showing before.
  QWidget* const tela = tela_atual();
  canvas_rolagem_ativo_ = nullptr;
  connect(janela, &QObject::destroyed, this, [this, anterior, tela] {
    // A screen switched to meanwhile has set its own wheel target: that one stays.
    if (!canvas_rolagem_ativo_ && tela_atual() == tela) canvas_rolagem_ativo_ = anterior;
  });
}

void JanelaPrincipal::abrir_korva_cloud() {
  if (abrir_cloud_) {
    abrir_cloud_();
    return;
  }
  avisar(this, QStringLiteral("KDX Korva Cloud"),
         QStringLiteral("O Korva Cloud não está disponível neste computador agora."));
}

void JanelaPrincipal::abrir_perfil_empresa() {
  if (janela_perfil_empresa_) {
    janela_perfil_empresa_->raise();
    janela_perfil_empresa_->activateWindow();
    return;
  }
  janela_perfil_empresa_ = abrir_janela_perfil_empresa(this, [this](const Json& perfil) {
    sessao_.aplicar_perfil_empresa(perfil, OrigemAlteracao::Local);
  });
  suspender_rolagem_enquanto_aberta(janela_perfil_empresa_);
}

void JanelaPrincipal::voltar_novo_ensaio() {
  if (!pode_deixar_tela()) return;
  sessao_.controlador().desarmar_inicio_automatico();
  mostrar_tela(novo_, novo_->rolagem());
}

void JanelaPrincipal::abrir_ensaio(const DadosEnsaio& dados) {
  mostrar_tela(ensaio_);
  sessao_.controlador().abrir_ensaio(dados, linha_identificacao_ensaio(dados));
  sincronizar_status_hardware_n1500();
  atualizar_card_conexao();
}

void JanelaPrincipal::preparar_novo_ensaio_semelhante(const DadosEnsaio& modelo) {
  // A copy: the model may be the record of the run the form is about to replace.
  const DadosEnsaio copia = modelo;
  abrir_formulario_novo_ensaio(false, true);
  novo_->preencher_semelhante(copia);
}

// Without a service the caller still gets a snapshot, with sequence -1 and an error text, so the
// controller and the status need no separate case for it.
SnapshotN1500 JanelaPrincipal::snapshot_hardware_n1500() const {
  if (!servico_) {
    SnapshotN1500 s;
    s.seq = -1;
    s.erro = "Serviço N1500 não inicializado.";
    return s;
  }
  return servico_->snapshot();
}

void JanelaPrincipal::sincronizar_status_hardware_n1500() {
  std::optional<SnapshotN1500> snap;
  try {
    snap = snapshot_hardware_n1500();
  } catch (...) {
    snap.reset();
  }
  if (status_.sincronizar(snap, relogio_monotonico())) atualizar_card_conexao();
}

void JanelaPrincipal::registrar_status_compacto(QLabel* label) {
  // Held through a guarded pointer, since the label belongs to its screen. The refresh that
  // follows gives it the current text at once instead of at the next change.
  status_labels_.emplace_back(label);
  atualizar_card_conexao();
}

void JanelaPrincipal::atualizar_card_conexao() {
  const auto t = status_.texto_compacto();
  std::erase_if(status_labels_, [](const QPointer<QLabel>& l) { return l.isNull(); });
  for (auto& l : status_labels_) {
    l->setText(t.texto);
    definir_cor_label(l, t.cor, COR_PAINEL);
  }
  if (inicio_) inicio_->mostrar_conexao(status_);
}

void JanelaPrincipal::closeEvent(QCloseEvent* evento) {
  if (encerrado_) {
    evento->accept();
    return;
  }
  if (!pode_deixar_tela(AcaoDescarte::Fechar)) {
    evento->ignore();
    return;
  }
  encerrado_ = true;
  etapas_executadas_.clear();
  for (auto* t : tarefas_) t->parar();
  sessao_.controlador().parar_loop();
  // The window goes at once; stopping the acquisition may wait for a request in progress.
  hide();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  executar_encerramento({
      {"aquisição N1500",
       [this] {
         etapas_executadas_ << "aquisição N1500";
         if (servico_) servico_->stop();
       }},
      {"Korva Cloud",
       [this] {
         etapas_executadas_ << "Korva Cloud";
         if (parar_cloud_) parar_cloud_();
       }},
  });
  // A support post in progress is cancelled, not waited for: its ticket stays pending on disk.
  if (fila_suporte_) fila_suporte_->parar();
  etapas_executadas_ << "janela";
  evento->accept();
}

}  // namespace korva
