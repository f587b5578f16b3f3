#pragma once
// The main window: six screens in one stretching cell, the connection status of every top bar,
// the periodic tasks and the ordered shutdown.
#include <QAbstractScrollArea>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "app/tarefas.h"
#include "base/arquivo_json.h"
#include "base/dados_ensaio.h"
#include "press/status_conexao.h"
#include "press/tipos_n1500.h"
#include "run/controlador_ensaio.h"
#include "run/salvar_resultado.h"
#include "run/sessao.h"
#include "screens/fluxo_atualizacao.h"
#include "screens/janela_configuracao_equipamento.h"
#include "screens/janela_perfil_empresa.h"
#include "screens/janela_perfil_equipamento.h"
#include "settings/equipamento.h"

namespace korva {

class N1500HardwareService;
class TelaEnsaio;
class ControleInicioAutomatico;
class TelaInicio;
class TelaNovoEnsaio;
class TelaEmPreparo;
class TelaAgenda;
class TelaHistorico;
class TelaSuporte;
namespace suporte {
class ServicoSuporte;
class FilaSuporte;
}  // namespace suporte

inline constexpr const char* APP_NOME = "KDX Korva";
inline constexpr const char* APP_VERSAO = "1.2.3";
inline constexpr const char* TITULO_JANELA = "KDX Korva | KDX Zezadodid";

class JanelaPrincipal : public QWidget {
  Q_OBJECT
 public:
  // The window takes the acquisition service over (none: the status stays offline with the
  // reason). Services are started by `iniciar()`, not here.
  explicit JanelaPrincipal(std::unique_ptr<N1500HardwareService> servico);
  ~JanelaPrincipal() override;

  // Applies the safe geometry while hidden, shows the window, starts the acquisition service,
  // the test-run loop and the periodic tasks.
  void iniciar();
  // Tells the operator, in one dialog, of every settings file that is there but cannot be read
  // (the start-up does this once, just after the window is shown). Returns them.
  std::vector<ArquivoIlegivel> relatar_arquivos_ilegiveis();

  // Screen switching. Leaving the test screen while a run is under way or its result is not
  // saved asks the operator first (and stays put on "no"); otherwise the run ends silently.
  void abrir_inicio();
  // The new-test form, cleared, forgetting the scheduled sample (the home screen's "NOVO ENSAIO").
  void abrir_novo_ensaio();
  // The new-test form: the automatic start disarmed, the scheduled sample kept only when
  // `preservar_agenda`, the fields cleared only when `limpar`, the rate guide ticked, scrolled to
  // the top, the wheel on its scrolling area.
  void abrir_formulario_novo_ensaio(bool preservar_agenda, bool limpar);
  void abrir_agenda_amostras();
  // The new-test form filled from a scheduled sample, which the save then marks done; false
  // (with the reason shown) when the sample cannot be tested.
  bool preparar_ensaio_agendado_por_id(long long amostra_id);
  void abrir_historico();
  void abrir_suporte();
  // The press's identity and the issuing company, each in its own window.
  // The equipment profile window, modal, saving through aplicar_perfil_equipamento; the wheel
  // target of this window is cleared while it is open.
  void abrir_perfil_equipamento();
  // The company profile window over this one (brought forward when already open). The wheel
  // scrolls no screen behind it while it is open.
  void abrir_perfil_empresa();
  // The documents of the saved test (test screen, result dialog) and of the history's selection:
  // generated, then shown in the system's viewer; a failure is shown with its reason.
  void gerar_laudo_individual_interface();
  void gerar_laudo_individual_historico();
  void gerar_laudo_conjunto_interface();
  void gerar_laudo_conjunto_historico();
  JanelaPerfilEmpresa* janela_perfil_empresa() const { return janela_perfil_empresa_; }
  // The profile window while it is open.
  JanelaPerfilEquipamento* janela_perfil_equipamento() const { return janela_perfil_equipamento_; }
  // The home screen's entry to the indicator's configuration: behind the administrative
  // password; the window saves through aplicar_configuracao_equipamento, and the wheel scrolls no
  // screen behind it while it is open.
  void abrir_configuracao_equipamento();
  JanelaConfiguracaoEquipamento* janela_configuracao_equipamento() const {
    return janela_configuracao_equipamento_;
  }
  // The test screen's "← NOVO" (the run has already stopped): back to the form as it was left.
  void voltar_novo_ensaio();
  // The form's continue action: a fresh panel for the checked record, then the test screen.
  void abrir_ensaio(const DadosEnsaio& dados);
  // After a save: the form prepared for the next sample of the same kind.
  void preparar_novo_ensaio_semelhante(const DadosEnsaio& modelo);
  // What outlives a screen: profiles, configuration, capacity in use; the news of a save.
  Sessao& sessao() { return sessao_; }

  QWidget* tela_atual() const;
  TelaInicio* tela_inicio() const { return inicio_; }
  TelaNovoEnsaio* tela_novo_ensaio() const { return novo_; }
  TelaEnsaio* tela_ensaio() const { return ensaio_; }
  TelaAgenda* tela_agenda() const { return agenda_; }
  TelaHistorico* tela_historico() const { return historico_; }
  TelaSuporte* tela_suporte() const { return suporte_; }
  ControleInicioAutomatico* inicio_automatico() const { return inicio_auto_; }
  // The current test: its run, rate monitor, automatic start and hooks.
  ControladorEnsaio& controlador_ensaio() const { return sessao_.controlador(); }

  // The top bars' press name and serial follow the session's equipment.
  void atualizar_prensa_status();

  // The acquisition snapshot, or one that says why there is none.
  SnapshotN1500 snapshot_hardware_n1500() const;
  void sincronizar_status_hardware_n1500();
  void registrar_status_compacto(QLabel* label);
  void atualizar_card_conexao();
  const StatusConexao& status_conexao() const { return status_; }
  const std::vector<TarefaPeriodica*>& tarefas() const { return tarefas_; }
  // The updater's flow: silently 5 s after start, and from the support screen's button.
  void verificar_atualizacoes_ui(bool silencioso = false) {
    atualizacao_->verificar_atualizacoes_ui(silencioso);
  }
  FluxoAtualizacao* fluxo_atualizacao() const { return atualizacao_; }

  // The scroll area the mouse wheel scrolls wherever the pointer is in the window (none: the
  // wheel only scrolls what it is over). Screens set it while shown.
  void definir_canvas_rolagem(QAbstractScrollArea* area) { canvas_rolagem_ativo_ = area; }
  QAbstractScrollArea* canvas_rolagem_ativo() const { return canvas_rolagem_ativo_; }

  // The home's "KORVA CLOUD": the account window, given by the cloud's wiring (until then the
  // operator is told the service is not available).
  void definir_abrir_korva_cloud(std::function<void()> abrir) { abrir_cloud_ = std::move(abrir); }
  void abrir_korva_cloud();
  // Replaces the cloud service's stop (runs second at shutdown; nothing to stop until the cloud
  // service exists).
  void definir_parada_cloud(std::function<void()> parar) { parar_cloud_ = std::move(parar); }
  // The schedule's cloud sync, given by the cloud's wiring; until then the schedule's button says
  // it is not available and the other callers do nothing.
  void definir_sincronizar_agenda(std::function<void(bool silencioso, bool respeitar)> f) {
    sincronizar_agenda_ = std::move(f);
  }
  void sincronizar_agenda_cloud(bool silencioso = false, bool respeitar_intervalo = false);
  // A test is under way, or finished and not saved yet.
  bool ensaio_em_curso() const;
  // What "SALVAR" is given besides the session: the dialogs' parent and the navigation choices.
  GanchosSalvar ganchos_salvar();

  // The steps that ran at the last close, in order, and the ones that failed.
  QStringList etapas_encerramento() const { return etapas_executadas_; }

 protected:
  void closeEvent(QCloseEvent* evento) override;             // fechar_kdx_korva
  bool eventFilter(QObject* alvo, QEvent* evento) override;  // _rolar_canvas_ativo

 private:
  void mostrar_tela(QWidget* tela, QAbstractScrollArea* rolagem = nullptr);
  bool pode_deixar_tela(AcaoDescarte acao = AcaoDescarte::Sair);
  std::unique_ptr<ControladorEnsaio> criar_controlador_ensaio();
  void criar_fluxo_atualizacao();
  void agendar_tarefas();

  // Clears the wheel target while `janela` is open; it comes back when the window goes, unless the
  // screen changed meanwhile.
  void suspender_rolagem_enquanto_aberta(QWidget* janela);
  void emitir_laudo(long long id_ensaio, const std::function<QString(long long)>& gerar,
                    const QString& titulo_erro);
  std::unique_ptr<N1500HardwareService> servico_;
  StatusConexao status_;
  Sessao sessao_;
  QPointer<JanelaConfiguracaoEquipamento> janela_configuracao_equipamento_;
  QPointer<JanelaPerfilEquipamento> janela_perfil_equipamento_;
  std::vector<QPointer<QLabel>> status_labels_;
  QStackedWidget* telas_ = nullptr;
  TelaInicio* inicio_ = nullptr;
  TelaAgenda* agenda_ = nullptr;
  // The support queue goes before the service it posts through.
  std::unique_ptr<suporte::ServicoSuporte> servico_suporte_;
  std::unique_ptr<suporte::FilaSuporte> fila_suporte_;
  TelaSuporte* suporte_ = nullptr;
  TelaNovoEnsaio* novo_ = nullptr;
  TelaEnsaio* ensaio_ = nullptr;
  ControleInicioAutomatico* inicio_auto_ = nullptr;
  TelaHistorico* historico_ = nullptr;
  QPointer<QAbstractScrollArea> canvas_rolagem_ativo_;
  QPointer<JanelaPerfilEmpresa> janela_perfil_empresa_;
  std::vector<TarefaPeriodica*> tarefas_;
  FluxoAtualizacao* atualizacao_ = nullptr;
  std::function<void()> parar_cloud_;
  std::function<void()> abrir_cloud_;
  std::function<void(bool, bool)> sincronizar_agenda_;
  QStringList etapas_executadas_;
  bool encerrado_ = false;
};

}  // namespace korva
