#pragma once
// The automatic start: its settings file, the detector that watches the load one reading at a
// time, and the glue that feeds the detector from the run's loop and starts the run when it
// fires. No window here: the test screen shows the status the glue writes into the run's panel.
//
// The rule keeps a specimen already under load, a knock on the press or a load left over from
// the previous test from starting a run: the press must first be seen unloaded for the re-arm
// time, and only then does a load held at or above the trigger for the confirmation time start.
#include <QString>
#include <functional>
#include <optional>

#include "base/arquivo_json.h"
#include "base/paleta.h"
#include "press/tipos_n1500.h"
#include "run/execucao_ensaio.h"

namespace korva {

// ---- settings ------------------------------------------------------------------------------

struct ConfigAutomacaoEnsaio {
  bool inicio_automatico_ativo = false;
  double carga_disparo_tf = 0.2;     // trigger load
  double tempo_confirmacao_s = 0.8;  // time the load must stay at or above the trigger
  double carga_zero_tf = 0.05;       // load up to which the press counts as unloaded
  double tempo_rearme_s = 1.5;       // time the press must stay unloaded before arming
  bool operator==(const ConfigAutomacaoEnsaio&) const = default;
};

inline constexpr ConfigAutomacaoEnsaio CONFIG_PADRAO_AUTOMACAO{};

struct LimitesAutomacao {
  double min, max;
};
inline constexpr LimitesAutomacao LIMITES_CARGA_DISPARO_TF{0.05, 5.0};
inline constexpr LimitesAutomacao LIMITES_TEMPO_CONFIRMACAO_S{0.2, 5.0};
inline constexpr LimitesAutomacao LIMITES_CARGA_ZERO_TF{0.0, 1.0};
inline constexpr LimitesAutomacao LIMITES_TEMPO_REARME_S{0.5, 10.0};

// "{PASTA_DADOS}/automacao_ensaio.json".
QString caminho_automacao_ensaio();

// The defaults with `config`'s keys over them; numbers read by `ler_numero` (decimal comma
// accepted), a value that is not a finite number takes its default, the others are clamped to
// their bounds; a zero band not below the trigger becomes max(0, 0.25 x trigger). Keys other
// than the five are dropped. Never fails: a non-object gives the defaults.
ConfigAutomacaoEnsaio normalizar(const Json& config);
ConfigAutomacaoEnsaio normalizar(const ConfigAutomacaoEnsaio& config);
// Exactly the five keys, in the file's order.
Json para_json(const ConfigAutomacaoEnsaio& config);

// The file's contents normalised; a missing file, broken JSON or anything but an object gives
// the defaults.
ConfigAutomacaoEnsaio carregar_configuracao(const QString& caminho = caminho_automacao_ensaio());

struct ResultadoSalvarAutomacao {
  ConfigAutomacaoEnsaio config;  // normalised: what was written (or should have been)
  bool gravado = false;          // false: the old file is untouched
};
// Normalises and writes the whole object through "{caminho}.tmp" (flushed, synced, atomic
// rename). Creates the data folder when missing. A file there that cannot be read is first kept
// beside itself as "{caminho}.{AAAAMMDD-HHMMSS}.corrompido" (nothing written if that fails).
ResultadoSalvarAutomacao salvar_configuracao(const ConfigAutomacaoEnsaio& config,
                                             const QString& caminho = caminho_automacao_ensaio());

// ---- detector ------------------------------------------------------------------------------

enum class EstadoDeteccao { aguardando_zero, rearmando, armado, confirmando, disparado };
// The state's name as logs and test output print it ("aguardando_zero", "rearmando", ...).
const char* nome_estado(EstadoDeteccao estado);

// One step's outcome. `restante_s` is the time left while re-arming and confirming, 0 otherwise.
struct EstadoDetector {
  EstadoDeteccao estado = EstadoDeteccao::aguardando_zero;
  bool disparar = false;
  double restante_s = 0.0;
  bool operator==(const EstadoDetector&) const = default;
};

class DetectorInicioAutomatico {
 public:
  explicit DetectorInicioAutomatico(const ConfigAutomacaoEnsaio& config = CONFIG_PADRAO_AUTOMACAO);

  // New settings (normalised) and a reset.
  void configurar(const ConfigAutomacaoEnsaio& config);
  // Disarmed, both timers cleared.
  void resetar();
  // One reading. `carga_tf` is clamped to 0..10000 (NaN counts as 0); `agora` is monotonic
  // seconds, the monotonic clock now when absent.
  EstadoDetector processar(double carga_tf, std::optional<double> agora = {});

  const ConfigAutomacaoEnsaio& configuracao() const { return config_; }
  bool armado() const { return armado_; }

 private:
  ConfigAutomacaoEnsaio config_;
  bool armado_ = false;
  std::optional<double> zero_desde_;
  std::optional<double> carga_desde_;
};

// ---- glue between the run and the detector ------------------------------------------------

struct FontesInicioAutomatico {
  std::function<double()> relogio;            // monotonic seconds; default relogio_monotonico
  std::function<bool()> tela_ensaio_visivel;  // default: always shown
  std::function<void(std::function<void()>)> adiar;  // "when the window is idle"; default: now
};

// Feeds the detector from the run's loop while no run is active, writes the automatic start's
// status line into the run's panel, and starts the run (automatic) when a load is confirmed.
// Install it with `ExecucaoEnsaio::definir_inicio_automatico`; `execucao` must outlive it.
class GestorInicioAutomatico : public InicioAutomaticoEnsaio {
 public:
  GestorInicioAutomatico(ExecucaoEnsaio& execucao, const ConfigAutomacaoEnsaio& config,
                         FontesInicioAutomatico fontes = {});

  const ConfigAutomacaoEnsaio& configuracao() const { return config_; }
  const DetectorInicioAutomatico& detector() const { return detector_; }
  bool permitido() const { return permitido_; }
  long long ultimo_seq() const { return ultimo_seq_; }

  // Sets whether a prepared test may start by itself, forgets the last reading, resets the
  // detector and shows the resting status.
  void resetar_inicio_automatico(bool permitir);
  // New settings (check box or dialog): the detector takes them and the automatic start is
  // reset, permitted exactly when `pode_permitir()`.
  void aplicar_configuracao(const ConfigAutomacaoEnsaio& config);
  // The test screen is shown, no run is active, and the current test has neither been saved nor
  // left a result waiting to be saved: a new specimen never throws a result away without the
  // operator's word.
  bool pode_permitir() const;
  // A finished run's result that "SALVAR" would still save.
  bool resultado_por_salvar() const;
  // The status of a freshly built test screen.
  void mostrar_status_inicial();

  // InicioAutomaticoEnsaio
  void avaliar(ExecucaoEnsaio& execucao, const SnapshotN1500& snap) override;
  void desarmar() override { resetar_inicio_automatico(false); }
  void rearmar() override { resetar_inicio_automatico(true); }

 private:
  void mostrar_status(const TextoCor& status);

  ExecucaoEnsaio& execucao_;
  FontesInicioAutomatico fontes_;
  ConfigAutomacaoEnsaio config_;
  DetectorInicioAutomatico detector_;
  bool permitido_ = false;
  long long ultimo_seq_ = -1;
  // Bumped by every reset, so a start that was fired but not yet run is dropped when the
  // operator went back, started by hand or changed the settings in between.
  unsigned long long geracao_ = 0;
};

}  // namespace korva
