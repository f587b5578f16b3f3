#include "app/janela_principal.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <cstdio>

#include "base/arquivo_json.h"
#include "widgets/blocos.h"
#include "widgets/geometria_janela.h"
#include "base/caminhos.h"
#include "base/formato.h"
#include "base/paleta.h"
#include "press/hardware_n1500.h"
#include "run/controle_inicio_automatico.h"
#include "run/monitor_taxa.h"
#include "run/tela_ensaio.h"
#include "screens/tela_novo_ensaio.h"
#include "screens/telas_basicas.h"
#include "settings/equipamento.h"

namespace korva {

namespace {

QString caminho_config_equipamento() {
  return caminhos::PASTA_DADOS() + "/configuracao_equipamento.json";
}

// The equipment configuration's decimal places for the load display (2 when missing).
int casas_decimais_configuradas() {
  const auto dados = ler_objeto_json(caminho_config_equipamento());
  if (!dados || !dados->contains("casas_decimais")) return 2;
  const Json& v = (*dados)["casas_decimais"];
  if (v.is_number()) return v.get<int>();
  if (v.is_string()) {
    bool ok = false;
    const int n = QString::fromStdString(v.get<std::string>()).trimmed().toInt(&ok);
    return ok ? n : 2;
  }
  return 2;
}

QString caminho_perfil_equipamento() {
  return caminhos::PASTA_DADOS() + "/perfil_equipamento.json";
}

QString texto_json(const Json& j, const char* chave) {
  if (!j.contains(chave) || j[chave].is_null()) return {};
  const Json& v = j[chave];
  if (v.is_string()) return QString::fromStdString(v.get<std::string>()).trimmed();
  return QString::fromStdString(v.dump()).trimmed();
}

std::optional<double> numero_json(const Json& j, const char* chave) {
  if (!j.contains(chave)) return std::nullopt;
  const Json& v = j[chave];
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) return ler_numero_digitado(QString::fromStdString(v.get<std::string>()));
  return std::nullopt;
}

// What the new-test form needs of the equipment profile until its own module reads it: whether
// it names model and serial, its capacity and its one-line summary.
struct PerfilEquipamentoResumo {
  bool configurado = false;
  std::optional<double> capacidade_tf;
  QString resumo;
};

PerfilEquipamentoResumo ler_perfil_equipamento() {
  PerfilEquipamentoResumo r;
  const Json perfil = ler_objeto_json(caminho_perfil_equipamento()).value_or(Json::object());
  const QString modelo = texto_json(perfil, "modelo");
  const QString serie = texto_json(perfil, "numero_serie");
  const QString certificado = texto_json(perfil, "certificado_calibracao_numero");
  r.configurado = !modelo.isEmpty() && !serie.isEmpty();
  r.capacidade_tf = numero_json(perfil, "capacidade_tf");
  const QString nome = modelo.isEmpty() ? QStringLiteral("PRENSA KDX") : modelo;
  if (serie.isEmpty()) {
    r.resumo = nome + QStringLiteral(" · número de série não cadastrado");
  } else {
    r.resumo = nome + QStringLiteral(" · Série ") + serie;
    if (!certificado.isEmpty()) r.resumo += QStringLiteral(" · Cert. ") + certificado;
  }
  return r;
}

// The configuration's identification and capacity, until the configuration module gives its own
// summary.
QString resumo_configuracao_basico() {
  const Json config = ler_objeto_json(caminho_config_equipamento()).value_or(Json::object());
  QString id = texto_json(config, "identificacao");
  if (id.isEmpty()) id = QStringLiteral("PRENSA KDX");
  const double capacidade = numero_json(config, "capacidade_tf").value_or(100.0);
  return id + QStringLiteral("  |  ") + formatar_virgula(capacidade, 0) + QStringLiteral(" tf");
}

}  // namespace

JanelaPrincipal::JanelaPrincipal(std::unique_ptr<N1500HardwareService> servico)
    : servico_(std::move(servico)) {
  setWindowTitle(TITULO_JANELA);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(COR_FUNDO));
  setPalette(p);
  aplicar_prensa_do_perfil();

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
  nav.registrar_status = [this](QLabel* l) { registrar_status_compacto(l); };

  // Built in this order; home is shown, the others wait hidden.
  inicio_ = new TelaInicio(telas_, nav);
  agenda_ = new TelaEmPreparo(
      telas_, nav, "Amostras programadas",
      "Cadastre rompimentos futuros e carregue a amostra no ensaio quando chegar a data.",
      "A agenda de amostras estará disponível em uma próxima versão do KDX Korva.");
  suporte_ = new TelaEmPreparo(
      telas_, nav, "Central de Suporte",
      "Abra chamados, anexe fotos e acompanhe o histórico. Chamados sem internet entram "
      "automaticamente na fila.",
      "A central de suporte estará disponível em uma próxima versão do KDX Korva.");
  GanchosNovoEnsaio ganchos;
  ganchos.perfil_configurado = [] { return ler_perfil_equipamento().configurado; };
  ganchos.capacidade_perfil_tf = [] { return ler_perfil_equipamento().capacidade_tf; };
  ganchos.resumo_perfil = [] { return ler_perfil_equipamento().resumo; };
  ganchos.resumo_configuracao = [] { return resumo_configuracao_basico(); };
  ganchos.capacidade_atual_tf = [this] { return capacidade_prensa_tf_; };
  ganchos.definir_capacidade_atual_tf = [this](double c) { capacidade_prensa_tf_ = c; };
  ganchos.abrir_historico = [this] { abrir_historico(); };
  ganchos.iniciar_ensaio = [this](const DadosEnsaio& d) { abrir_ensaio(d); };
  novo_ = new TelaNovoEnsaio(telas_, nav, std::move(ganchos));
  FontesEnsaio fontes;
  fontes.snapshot = [this] { return snapshot_hardware_n1500(); };
  fontes.casas_decimais = [] { return casas_decimais_configuradas(); };
  ensaio_ = new TelaEnsaio(
      telas_, [this] { abrir_inicio(); }, nav.registrar_status, fontes);
  // The press family (from its name) sets the rate window and the guidance's patience.
  ensaio_->execucao().definir_monitor_taxa(
      std::make_shared<MonitorTaxaNorma>([this] { return status_.nome(); }));
  inicio_auto_ = new ControleInicioAutomatico(ensaio_, caminho_automacao_ensaio(),
                                              [this] { return tela_atual() == ensaio_; });
  historico_ = new TelaEmPreparo(
      telas_, nav, "Histórico de ensaios",
      "Consulte resultados, curvas e gere laudos a partir dos registros salvos.",
      "O histórico de ensaios estará disponível em uma próxima versão do KDX Korva.");
  for (QWidget* t : {static_cast<QWidget*>(inicio_), static_cast<QWidget*>(agenda_),
                     static_cast<QWidget*>(suporte_), static_cast<QWidget*>(novo_),
                     static_cast<QWidget*>(ensaio_), static_cast<QWidget*>(historico_)})
    telas_->addWidget(t);
  telas_->setCurrentWidget(inicio_);

  connect(ensaio_, &TelaEnsaio::novo_solicitado, this, [this] { voltar_novo_ensaio(); });
  connect(ensaio_, &TelaEnsaio::atualizar_status_conexao, this,
          [this] { sincronizar_status_hardware_n1500(); });
  agendar_tarefas();
  qApp->installEventFilter(this);
}

JanelaPrincipal::~JanelaPrincipal() {
  if (qApp) qApp->removeEventFilter(this);
}

bool JanelaPrincipal::eventFilter(QObject* alvo, QEvent* evento) {
  if (evento->type() != QEvent::Wheel || !canvas_rolagem_ativo_) return false;
  auto* widget = qobject_cast<QWidget*>(alvo);
  if (!widget || widget->window() != this) return false;
  // Controls that use the wheel themselves keep it.
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    if (w == canvas_rolagem_ativo_) return false;  // the area scrolls itself
    if (qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QComboBox*>(w) ||
        qobject_cast<QAbstractSpinBox*>(w))
      return false;
  }
  const int delta = static_cast<QWheelEvent*>(evento)->angleDelta().y();
  if (delta == 0) return false;
  QScrollBar* barra = canvas_rolagem_ativo_->verticalScrollBar();
  barra->setValue(barra->value() + unidades_rolagem(delta) * barra->singleStep());
  return true;
}

void JanelaPrincipal::aplicar_prensa_do_perfil() {
  const auto [nome, serie] =
      nome_e_serie_prensa(caminho_perfil_equipamento(), caminho_config_equipamento());
  status_.definir_prensa(nome, serie);
  const auto perfil = ler_perfil_equipamento();
  if (perfil.configurado) {
    capacidade_prensa_tf_ = perfil.capacidade_tf.value_or(100.0);
  } else {
    const Json config = ler_objeto_json(caminho_config_equipamento()).value_or(Json::object());
    capacidade_prensa_tf_ = numero_json(config, "capacidade_tf").value_or(100.0);
  }
}

void JanelaPrincipal::agendar_tarefas() {
  auto tarefa = [this](const char* nome, int primeira, int periodo, std::function<void()> f) {
    tarefas_.push_back(new TarefaPeriodica(this, nome, primeira, periodo, std::move(f)));
  };
  tarefa("status da conexão", 300, 350, [this] { sincronizar_status_hardware_n1500(); });
  // Hooks of the services that come with their own screens: support outbox, update check, cloud
  // status, home schedule summary and schedule sync.
  tarefa("fila de suporte", 3500, 60000, [] {});
  tarefa("verificação de atualização", 5000, 0, [] {});
  tarefa("status da nuvem", 1200, 2500, [] {});
  tarefa("resumo da agenda", 15000, 15000, [] {});
  tarefa("sincronização da agenda", 15000, 120000, [] {});
}

void JanelaPrincipal::iniciar() {
  // Hidden until sized, so it is never seen at a wrong size.
  aplicar_geometria_segura(this, this, 1360, 860, 640, 440);
  show();
  if (servico_) servico_->start();
  sincronizar_status_hardware_n1500();
  ensaio_->iniciar_loop();
  for (auto* t : tarefas_) t->iniciar();
}

QWidget* JanelaPrincipal::tela_atual() const { return telas_->currentWidget(); }

void JanelaPrincipal::mostrar_tela(QWidget* tela, QAbstractScrollArea* rolagem) {
  // Leaving the test screen by any way but "← NOVO" stops the run without a word.
  if (ensaio_->execucao().estado().ensaio_ativo) ensaio_->execucao().parar_silenciosamente();
  telas_->setCurrentWidget(tela);
  canvas_rolagem_ativo_ = rolagem;
}

void JanelaPrincipal::abrir_inicio() {
  mostrar_tela(inicio_);
  sincronizar_status_hardware_n1500();
}
void JanelaPrincipal::abrir_novo_ensaio() { abrir_formulario_novo_ensaio(false, true); }

void JanelaPrincipal::abrir_formulario_novo_ensaio(bool preservar_agenda, bool limpar) {
  inicio_auto_->desarmar();
  if (!preservar_agenda) novo_->definir_amostra_programada_id(std::nullopt);
  if (limpar) novo_->limpar_formulario_novo_ensaio();
  novo_->marcar_guia_taxa();
  mostrar_tela(novo_, novo_->rolagem());
  novo_->rolar_para_topo();
}

void JanelaPrincipal::abrir_agenda_amostras() { mostrar_tela(agenda_); }
void JanelaPrincipal::abrir_historico() { mostrar_tela(historico_); }
void JanelaPrincipal::abrir_suporte() { mostrar_tela(suporte_); }

void JanelaPrincipal::voltar_novo_ensaio() {
  inicio_auto_->desarmar();
  mostrar_tela(novo_, novo_->rolagem());
}

void JanelaPrincipal::abrir_ensaio(const DadosEnsaio& dados) {
  auto& run = ensaio_->execucao();
  run.definir_ensaio(dados.tipo, dados);
  run.zerar_painel_para_novo_ensaio(inicio_auto_->ligado());
  run.definir_legendas_relatorio_por_modo();
  ensaio_->definir_identificacao(linha_identificacao_ensaio(dados));
  mostrar_tela(ensaio_);
  ensaio_->aplicar_visibilidade_taxa_ensaio(dados.mostrar_taxa_carregamento);
  sincronizar_status_hardware_n1500();
  atualizar_card_conexao();
  run.atualizar_medidor_taxa(0.0);
  ensaio_->desenhar_grafico();
  inicio_auto_->armar();
}

void JanelaPrincipal::preparar_novo_ensaio_semelhante(const DadosEnsaio& modelo) {
  // A copy: the model may be the record of the run the form is about to replace.
  const DadosEnsaio copia = modelo;
  abrir_formulario_novo_ensaio(false, true);
  novo_->preencher_semelhante(copia);
}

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
  if (status_.sincronizar(snap)) atualizar_card_conexao();
}

void JanelaPrincipal::registrar_status_compacto(QLabel* label) {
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
}

void JanelaPrincipal::closeEvent(QCloseEvent* evento) {
  if (encerrado_) {
    evento->accept();
    return;
  }
  encerrado_ = true;
  etapas_executadas_.clear();
  for (auto* t : tarefas_) t->parar();
  ensaio_->parar_loop();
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
  etapas_executadas_ << "janela";
  evento->accept();
}

}  // namespace korva
