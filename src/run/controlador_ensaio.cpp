/*
 * Drives one test at a time by joining the run, the automatic start and a single-shot timer.
 * Opening a record gives up the previous run, loads the new one, tells the screen and finally arms
 * the automatic start. Each timer pass steps the run, which in turn feeds the automatic start; a
 * start fired there comes back through the event loop. The discard flag and id are shared by the
 * ways of leaving a test and by the question asked before one is lost.
 */
#include "run/controlador_ensaio.h"

#include <exception>
#include <iostream>

#include "base/formato.h"
#include "run/diario_execucao.h"
#include "run/monitor_taxa.h"

namespace korva {

namespace {

FontesInicioAutomatico fontes_inicio_automatico(const FontesEnsaio& fontes,
                                                const ConfigControladorEnsaio& config,
                                                QObject* contexto) {
  FontesInicioAutomatico f;
  f.relogio = fontes.relogio ? fontes.relogio : relogio_monotonico;
  // An empty callback counts as "shown", so a controller built without a screen can still start by
  // itself.
  f.tela_ensaio_visivel = config.tela_visivel ? config.tela_visivel : [] { return true; };
  // The run starts once the loop pass that fired has returned, as a queued call: it is dropped
  // if the controller is gone by then.
  f.adiar = [contexto](std::function<void()> acao) {
    QMetaObject::invokeMethod(contexto, std::move(acao), Qt::QueuedConnection);
  };
  return f;
}

}  // namespace

ControladorEnsaio::ControladorEnsaio(FontesEnsaio fontes, ConfigControladorEnsaio config,
                                     QObject* parent)
    : QObject(parent), config_(std::move(config)), execucao_(fontes) {
  // Without a press name no monitor is installed; the rest of the setup does not depend on it.
  if (config_.nome_prensa)
    execucao_.definir_monitor_taxa(std::make_shared<MonitorTaxaNorma>(config_.nome_prensa));
  gestor_ = std::make_shared<GestorInicioAutomatico>(
      execucao_, carregar_configuracao(config_.caminho_automacao),
      fontes_inicio_automatico(fontes, config_, this));
  execucao_.definir_inicio_automatico(gestor_);
  gestor_->mostrar_status_inicial();
  execucao_.adicionar_observador(this);

  definir_apresentador_aviso({});
  // Single shot, so the interval counts from the end of a pass: one that takes 30 ms is followed
  // by the next about 130 ms after it began, and passes don't pile up.
  loop_.setSingleShot(true);
  loop_.setInterval(INTERVALO_ATUALIZACAO_MS);
  connect(&loop_, &QTimer::timeout, this, [this] { passo_loop(); });
}

ControladorEnsaio::~ControladorEnsaio() {
  loop_.stop();
  // Members are destroyed after this body, so the run must drop its pointer to this observer while
  // both still exist.
  execucao_.remover_observador(this);
}

// ---- the test -------------------------------------------------------------------------------

void ControladorEnsaio::abrir_ensaio(const DadosEnsaio& dados, const QString& identificacao) {
  // Must come first: it records the id of the old run as given up before the new record replaces
  // it.
  parar_silenciosamente();
  execucao_.definir_ensaio(dados.tipo, dados);
  execucao_.zerar_painel_para_novo_ensaio(inicio_automatico_ligado());
  execucao_.definir_legendas_relatorio_por_modo();
  identificacao_ = identificacao;
  execucao_.atualizar_medidor_taxa(0.0);
  Q_EMIT ensaio_aberto();
  armar_inicio_automatico();
}

void ControladorEnsaio::voltar_novo_ensaio() {
  execucao_.voltar_novo_ensaio();  // forgets the run's id: what it left is what was given up
  descartou_ = true;
  id_descartado_ = execucao_.estado().id_ensaio_cloud;
}

void ControladorEnsaio::parar_silenciosamente() {
  // The id is taken before the run is stopped, while it still names the run being given up.
  descartou_ = true;
  id_descartado_ = execucao_.estado().id_ensaio_cloud;
  // Also a finished run: the result the operator leaves unsaved is given up.
  execucao_.parar_silenciosamente();
}

void ControladorEnsaio::iniciar_ensaio() { execucao_.iniciar_ensaio(false); }

std::optional<PerguntaDescarte> ControladorEnsaio::pergunta_descarte(AcaoDescarte acao) const {
  // The specimen is destroyed by its test: a run thrown away cannot be repeated.
  const auto& e = execucao_.estado();
  const bool em_andamento = e.ensaio_ativo;
  // A result given up stays given up only while its id is current: after "A" is discarded no
  // question is asked about "A", but a later run "B" is asked about again. The flag is needed
  // because both ids may be empty, and two empty optionals compare equal even when nothing was
  // discarded.
  const bool por_salvar = !em_andamento && execucao_.vista().salvar_habilitado &&
                          !(descartou_ && id_descartado_ == e.id_ensaio_cloud);
  if (!em_andamento && !por_salvar) return std::nullopt;
  QString efeito;
  switch (acao) {
    case AcaoDescarte::Reiniciar:
      efeito = em_andamento ? QStringLiteral("Iniciar de novo descarta")
                            : QStringLiteral("Iniciar um novo ensaio descarta");
      break;
    case AcaoDescarte::Sair:
      efeito = QStringLiteral("Sair desta tela descarta");
      break;
    case AcaoDescarte::Fechar:
      efeito = QStringLiteral("Fechar o KDX Korva descarta");
      break;
  }
  // Empty for leaving and closing, which makes each question below fall back to its own discard
  // label.
  const QString descartar_e =
      acao == AcaoDescarte::Reiniciar ? QStringLiteral("Descartar e reiniciar") : QString();
  if (em_andamento)
    return PerguntaDescarte{
        QStringLiteral("Ensaio em andamento"),
        QStringLiteral("Há um ensaio em andamento. %1 a curva e as leituras registradas até "
                       "agora, e o corpo de prova já carregado não poderá ser ensaiado outra "
                       "vez.\n\nDescartar o ensaio?")
            .arg(efeito),
        QStringLiteral("Continuar o ensaio"),
        descartar_e.isEmpty() ? QStringLiteral("Descartar o ensaio") : descartar_e};
  return PerguntaDescarte{
      QStringLiteral("Resultado não salvo"),
      QStringLiteral("O resultado deste ensaio ainda não foi salvo. %1 este resultado.\n\n"
                     "Descartar o resultado?")
          .arg(efeito),
      QStringLiteral("Manter o resultado"),
      descartar_e.isEmpty() ? QStringLiteral("Descartar o resultado") : descartar_e};
}

void ControladorEnsaio::salvar() {
  if (ganchos_.salvar) ganchos_.salvar(*this);
}

void ControladorEnsaio::marcar_salvo(long long id_ensaio) { execucao_.marcar_salvo(id_ensaio); }

void ControladorEnsaio::definir_ganchos(GanchosEnsaio ganchos) {
  ganchos_ = std::move(ganchos);
  execucao_.definir_publicador(ganchos_.publicador);
}

void ControladorEnsaio::ligar_diario(std::unique_ptr<diario::GravadorDiario> gravador) {
  // The old journal is destroyed before the new one is built, so two are never attached to the run
  // together; a null writer just turns the journal off.
  diario_.reset();
  if (gravador) diario_ = std::make_unique<DiarioExecucao>(execucao_, std::move(gravador));
}

// ---- automatic start ------------------------------------------------------------------------

void ControladorEnsaio::definir_apresentador_aviso(ApresentadorAviso aviso) {
  // An empty presenter is replaced here, so the warning can be called without a check.
  aviso_ = aviso ? std::move(aviso) : [](const QString& titulo, const QString& texto) {
    std::cout << "Aviso: " << titulo.toStdString() << ": " << texto.toStdString() << std::endl;
  };
}

void ControladorEnsaio::aplicar_configuracao_automacao(const ConfigAutomacaoEnsaio& config) {
  // The normalised values are what gets applied, not the ones passed in: with a trigger of 0.2 and
  // a zero band of 0.3, the band becomes 0.25 x 0.2 = 0.05.
  const ResultadoSalvarAutomacao r = salvar_configuracao(config, config_.caminho_automacao);
  // The setting still holds for this session; the operator learns it will not survive a restart.
  gestor_->aplicar_configuracao(r.config);
  if (!r.gravado)
    aviso_(QStringLiteral("Início automático"),
           QStringLiteral("Não foi possível gravar a configuração do início automático em "
                          "\"%1\". O ajuste vale somente até o programa ser fechado.")
               .arg(config_.caminho_automacao));
}

void ControladorEnsaio::alternar_inicio_automatico(bool ligado) {
  ConfigAutomacaoEnsaio c = configuracao_automacao();
  c.inicio_automatico_ativo = ligado;
  aplicar_configuracao_automacao(c);
}

// ---- loop -----------------------------------------------------------------------------------

void ControladorEnsaio::iniciar_loop() {
  loop_ligado_ = true;
  // Starting an active timer would restart its interval, so repeated calls would keep postponing
  // the pass.
  if (!loop_.isActive()) loop_.start();
}

void ControladorEnsaio::parar_loop() {
  loop_ligado_ = false;
  loop_.stop();
}

void ControladorEnsaio::passo_loop() {
  // An exception leaving this function would skip the restart below and end the loop, as the timer
  // fires only once per start.
  try {
    execucao_.passo();
  } catch (const std::exception& e) {
    std::cout << "Aviso: falha no laço do ensaio: " << e.what() << std::endl;
  } catch (...) {
    std::cout << "Aviso: falha no laço do ensaio." << std::endl;
  }
  // Re-armed whatever happened; a dialog opened during the pass has closed by now.
  if (loop_ligado_) loop_.start();
}

}  // namespace korva
