#pragma once
// The owner of one test from "prepared" to "finished": the run, its rate monitor, the automatic
// start, the test record and the hooks that saving and the cloud plug into. Not a
// widget: it is fed by the acquisition snapshot and a clock, ticks on its own 100 ms timer, and
// the test screen is only a view of it (reads its state, sends the operator's commands).
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "base/dados_ensaio.h"
#include "run/automacao_ensaio.h"
#include "run/execucao_ensaio.h"

namespace korva {

class ControladorEnsaio;
class DiarioExecucao;
namespace diario {
class GravadorDiario;
}

// Where the controller plugs into the rest of the program. Every member may stay empty.
struct GanchosEnsaio {
  // "SALVAR": writes the finished test (and then calls `marcar_salvo`).
  std::function<void(ControladorEnsaio&)> salvar;
  // The cloud's live events.
  std::shared_ptr<PublicadorEnsaio> publicador;
};

// What the operator is about to do that would end the current test.
enum class AcaoDescarte { Reiniciar, Sair, Fechar };

// The question to ask before a test is thrown away: its title, text and the two answers (the
// first keeps the test and is the default).
struct PerguntaDescarte {
  QString titulo;
  QString texto;
  QString manter;
  QString descartar;
};

struct ConfigControladorEnsaio {
  QString caminho_automacao = caminho_automacao_ensaio();  // the automatic start's settings file
  // The press name, whose family sets the rate window and the guidance's patience. Empty: no
  // rate guidance (a panel tried on its own).
  std::function<QString()> nome_prensa;
  // Whether the test screen is the one shown; the automatic start waits for it. Default: always.
  std::function<bool()> tela_visivel;
};

class ControladorEnsaio : public QObject, private ObservadorEnsaio {
  Q_OBJECT
 public:
  // Shows a warning to the operator (title, text). The default (also set by an empty one) writes
  // it to the console.
  using ApresentadorAviso = std::function<void(const QString&, const QString&)>;

  explicit ControladorEnsaio(FontesEnsaio fontes = {}, ConfigControladorEnsaio config = {},
                             QObject* parent = nullptr);
  ~ControladorEnsaio() override;

  ExecucaoEnsaio& execucao() { return execucao_; }
  const ExecucaoEnsaio& execucao() const { return execucao_; }
  const DadosEnsaio& dados_ensaio() const { return execucao_.dados_ensaio(); }
  // The test's one-line identification, as the screen shows it.
  const QString& identificacao() const { return identificacao_; }

  // A fresh panel for the checked record: the run takes the record, the report captions follow
  // its mode, the gauge is at rest, the screen is told (`ensaio_aberto`) and a prepared test may
  // start by itself.
  void abrir_ensaio(const DadosEnsaio& dados, const QString& identificacao);
  // "← NOVO": the run stops (the cloud hears it was cancelled) and the automatic start is
  // disarmed; the caller shows the form.
  void voltar_novo_ensaio();
  // Leaving the test screen by another way: an active run stops without a word, and a result
  // not yet saved is given up.
  void parar_silenciosamente();
  // What `acao` would throw away, as the question to ask first: a run under way, or a finished
  // result not yet saved. Nothing when nothing would be lost.
  std::optional<PerguntaDescarte> pergunta_descarte(AcaoDescarte acao) const;

  // The operator's commands on the test screen.
  // "▶ INICIAR" (also over a run or an unsaved result: the caller has asked first).
  void iniciar_ensaio();
  void finalizar_ensaio() { execucao_.finalizar_ensaio(); }
  void salvar();
  // After the save hook wrote the test: the run cannot be saved again, the reports open.
  void marcar_salvo(long long id_ensaio);
  void definir_ganchos(GanchosEnsaio ganchos);
  // Every run from now on goes to the journal of runs through this writer.
  void ligar_diario(std::unique_ptr<diario::GravadorDiario> gravador);
  DiarioExecucao* diario() const { return diario_.get(); }

  // The automatic start.
  const ConfigAutomacaoEnsaio& configuracao_automacao() const { return gestor_->configuracao(); }
  bool inicio_automatico_ligado() const { return configuracao_automacao().inicio_automatico_ativo; }
  GestorInicioAutomatico& inicio_automatico() { return *gestor_; }
  const QString& caminho_automacao() const { return config_.caminho_automacao; }
  // A prepared test may start by itself / opening the form: it may not.
  void armar_inicio_automatico() { gestor_->resetar_inicio_automatico(true); }
  void desarmar_inicio_automatico() { gestor_->resetar_inicio_automatico(false); }
  // The check box: the flag takes `ligado`, the file is written, the detector takes it.
  void alternar_inicio_automatico(bool ligado);
  // The "AJUSTAR" dialog's values: saved, then applied. A file that cannot be written still
  // applies for this session, and the operator is warned.
  void aplicar_configuracao_automacao(const ConfigAutomacaoEnsaio& config);
  void definir_apresentador_aviso(ApresentadorAviso aviso);

  // The 100 ms loop: one pass of the run, re-armed after each pass (also after a failing one),
  // so a dialog opened inside a pass holds the next pass until it closes.
  void iniciar_loop();
  void parar_loop();
  bool loop_ativo() const { return loop_ligado_; }
  bool loop_armado() const { return loop_.isActive(); }  // the next pass is scheduled

 Q_SIGNALS:
  // A test was opened: the screen shows its identification and rate card and redraws.
  void ensaio_aberto();
  // The run asks for the connection status to be refreshed (it saw the link fail).
  void atualizar_status_conexao();

 private:
  // ObservadorEnsaio
  void status_conexao_solicitado() override { Q_EMIT atualizar_status_conexao(); }
  void passo_loop();

  ConfigControladorEnsaio config_;
  ExecucaoEnsaio execucao_;
  std::shared_ptr<GestorInicioAutomatico> gestor_;
  GanchosEnsaio ganchos_;
  ApresentadorAviso aviso_;
  QString identificacao_;
  // The run whose unsaved result the operator gave up (its cloud id; each start has a new one).
  bool descartou_ = false;
  std::optional<QString> id_descartado_;
  QTimer loop_;
  bool loop_ligado_ = false;
  std::unique_ptr<DiarioExecucao> diario_;  // after the run: it leaves the run first
};

}  // namespace korva
