#pragma once
// One compression test from start to rupture: sampling, stress, peaks, rupture, invalidation,
// and the texts and enable states of the test panel as plain data. No window here: the screen
// renders `vista()` and shows the dialogs it is told about; the clock and the acquisition
// snapshot are injected so the whole run can be driven by tests.
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/arquivo_json.h"
#include "base/dados_ensaio.h"
#include "base/paleta.h"
#include "press/tipos_n1500.h"
#include "run/estado_taxa.h"

namespace korva {

inline constexpr double QUEDA_ROMPIMENTO = 0.15;
inline constexpr double CAUDA_ROMPIMENTO_S = 1.5;
inline constexpr int INTERVALO_ATUALIZACAO_MS = 100;
inline constexpr double CARGA_ARME_RUPTURA_TF = 5.0;  // rupture is looked for above this peak
inline constexpr double DT_PRIMEIRA_AMOSTRA_S = 0.2;
inline constexpr double DT_MINIMO_S = 0.02;
inline constexpr double DT_MAXIMO_S = 1.0;

// The loading-rate card. The rate monitor writes it; the run writes only its own status into
// `orientacao` (rupture, end, invalidation).
struct VistaTaxa {
  QString taxa = QStringLiteral("0.00 MPa/s");
  QString faixa = QStringLiteral("Faixa: --");
  TextoCor orientacao{QStringLiteral("AGUARDANDO"), COR_TEXTO_SECUNDARIO};
  TextoCor tendencia{QStringLiteral("Tendência: --"), COR_TEXTO_SECUNDARIO};
  QString media = QStringLiteral("Média: 0.00 MPa/s");
  QString dentro_faixa = QStringLiteral("Dentro da faixa: 0.0%");
  QString referencia;
  double medidor_taxa = 0.0;                       // the gauge's tick
  std::optional<double> medidor_min, medidor_max;  // the gauge's band, when there is one
};

// Everything the test panel shows that the run decides.
struct VistaEnsaio {
  TextoCor status{QStringLiteral("AGUARDANDO ENSAIO"), COR_TEXTO};
  QString linha_resultado;
  bool salvar_habilitado = false;
  bool relatorios_habilitados = false;      // the individual report
  bool relatorio_grupo_habilitado = false;  // the group report: only with more than one test
  QString legenda_relatorio_individual = QStringLiteral("RELATÓRIO INDIVIDUAL");
  QString legenda_relatorio_grupo = QStringLiteral("RELATÓRIO DO GRUPO");
  // The load box: the run's peak, or, on a panel with no result yet and a live link, the load
  // on the press now under a caption that says so.
  TextoCor titulo_carga{QStringLiteral("CARGA MÁXIMA"), COR_TEXTO_SECUNDARIO};
  QString carga_maxima;  // set from the equipment's decimal places on construction
  QString forca_maxima = QStringLiteral("0.0 kN");
  QString resistencia_maxima = QStringLiteral("0.00 MPa");
  TextoCor status_inicio_automatico{QStringLiteral("AUTO DESATIVADO"), COR_TEXTO_SECUNDARIO};
  VistaTaxa taxa;
};

// The run's state. Histories always hold at least the starting point 0.0.
struct EstadoEnsaio {
  bool ensaio_ativo = false;
  bool ensaio_invalidado = false;
  QString motivo_invalidacao_ensaio;
  bool ensaio_salvo = false;
  std::optional<long long> id_ensaio_salvo;
  std::optional<QString> id_ensaio_cloud;
  double tempo_ensaio = 0.0;
  std::vector<double> historico_tempo{0.0};
  std::vector<double> historico_mpa{0.0};       // with the specimen's correction factor
  std::vector<double> historico_mpa_taxa{0.0};  // without it, for the loading rate
  double carga_maxima_tf = 0.0;
  double carga_maxima_kn = 0.0;
  double resistencia_maxima_mpa = 0.0;
  double pressao_max_bar = 0.0;
  bool ruptura_detectada = false;
  std::optional<double> tempo_ruptura_detectada;
  long long ultimo_seq_hardware = -1;
  std::optional<double> ultimo_tempo_amostra_hardware;
  EstadoTaxa taxa;
};

class ExecucaoEnsaio;

// The loading-rate monitor, called in this order for every sample taken before the rupture.
// This base does nothing; the real monitor reads the run's histories and writes
// `estado_taxa()` and `vista_taxa()`.
class MonitorTaxaEnsaio {
 public:
  virtual ~MonitorTaxaEnsaio() = default;
  virtual double calcular_taxa_mpa_s(const ExecucaoEnsaio&) { return 0.0; }
  virtual void registrar_historico_taxa(ExecucaoEnsaio&, double /*taxa*/) {}
  virtual void registrar_taxa(ExecucaoEnsaio&, double /*taxa*/, double /*dt*/) {}
  virtual void atualizar_medidor_taxa(ExecucaoEnsaio&, double /*taxa*/) {}
};

// The automatic start. This base does nothing.
class InicioAutomaticoEnsaio {
 public:
  virtual ~InicioAutomaticoEnsaio() = default;
  // Every loop pass while no run is active.
  virtual void avaliar(ExecucaoEnsaio&, const SnapshotN1500&) {}
  // Every start of a run and "← NOVO".
  virtual void desarmar() {}
  // After a refused automatic start.
  virtual void rearmar() {}
};

// The cloud hooks. The run calls them only while it has a cloud test id and swallows whatever
// they throw. This base does nothing.
class PublicadorEnsaio {
 public:
  virtual ~PublicadorEnsaio() = default;
  // `dados` already holds the sample fields with the event's own fields over them.
  virtual void evento(const ExecucaoEnsaio&, const QString& /*tipo*/, const Json& /*dados*/) {}
  // Without current values the receiver uses the run's peaks.
  virtual void estado_ao_vivo(const ExecucaoEnsaio&, const QString& /*status*/,
                              std::optional<double> /*carga_tf*/,
                              std::optional<double> /*forca_kn*/,
                              std::optional<double> /*resistencia_mpa*/) {}
  // Snapshots carried by "test.started" (company without local file paths).
  virtual Json snapshot_equipamento() { return Json::object(); }
  virtual Json snapshot_empresa() { return Json::object(); }
};

// Whoever shows the run: told when to re-read `vista()`, when to redraw the curve, when to
// refresh the connection status, and which error dialog to show. The run never waits on them.
class ObservadorEnsaio {
 public:
  virtual ~ObservadorEnsaio() = default;
  virtual void painel_alterado() {}
  virtual void curva_alterada() {}
  virtual void status_conexao_solicitado() {}
  virtual void erro_ensaio(const QString& /*titulo*/, const QString& /*texto*/) {}
  // The run's own record, called as things happen (not gathered): a run started, a sample was
  // taken (with the indicator's raw register it came from; none when it did not come from the
  // indicator), the run was invalidated, saved, or given up by the operator.
  virtual void execucao_iniciada(const ExecucaoEnsaio&) {}
  virtual void amostra_registrada(const ExecucaoEnsaio&, double /*tempo_s*/, double /*carga_tf*/,
                                  std::optional<int> /*registro*/) {}
  virtual void execucao_invalidada(const ExecucaoEnsaio&) {}
  virtual void execucao_salva(const ExecucaoEnsaio&) {}
  virtual void execucao_descartada(const ExecucaoEnsaio&) {}
};

struct FontesEnsaio {
  std::function<double()> relogio;          // monotonic seconds; default relogio_monotonico
  std::function<SnapshotN1500()> snapshot;  // the acquisition service; empty: no service
  std::function<int()> casas_decimais;      // equipment configuration; default 2
  std::function<QString()> agora_utc;       // "2026-05-04T13:22:10Z"; default the real time
};

class ExecucaoEnsaio {
 public:
  explicit ExecucaoEnsaio(FontesEnsaio fontes = {});
  ExecucaoEnsaio(const ExecucaoEnsaio&) = delete;
  ExecucaoEnsaio& operator=(const ExecucaoEnsaio&) = delete;

  // Wiring.
  void definir_fonte_snapshot(std::function<SnapshotN1500()> fonte);
  void definir_fonte_casas_decimais(std::function<int()> fonte);
  void definir_monitor_taxa(std::shared_ptr<MonitorTaxaEnsaio> monitor);
  void definir_inicio_automatico(std::shared_ptr<InicioAutomaticoEnsaio> inicio);
  void definir_publicador(std::shared_ptr<PublicadorEnsaio> publicador);
  void adicionar_observador(ObservadorEnsaio* obs);
  void remover_observador(ObservadorEnsaio* obs);

  // The test under way: set by the new-test form before it prepares the panel.
  void definir_ensaio(const QString& tipo, const DadosEnsaio& dados);
  const QString& tipo_selecionado() const { return tipo_; }
  const DadosEnsaio& dados_ensaio() const { return dados_; }
  DadosEnsaio& dados_ensaio() { return dados_; }

  const EstadoEnsaio& estado() const { return estado_; }
  const VistaEnsaio& vista() const { return vista_; }
  EstadoTaxa& estado_taxa() { return estado_.taxa; }
  VistaTaxa& vista_taxa() { return vista_.taxa; }

  // One pass of the 100 ms loop: at most one new sample while a run is active (or the
  // invalidation when the snapshot turned bad); otherwise the snapshot goes to the automatic
  // start.
  void passo();
  // Takes one sample; true when it ended the run.
  bool registrar_amostra_ensaio(double carga_tf, double dt, bool monitorar_taxa = true);
  void iniciar_ensaio(bool automatico = false);  // "▶ INICIAR" or the automatic start
  void finalizar_ensaio();                       // "■ FINALIZAR"
  void invalidar_ensaio_por_comunicacao(const QString& motivo);
  void voltar_novo_ensaio();  // "← NOVO"; the caller then shows the new-test form
  // A fresh panel for a new test; `auto_ligado`: the automatic start is switched on.
  void zerar_painel_para_novo_ensaio(bool auto_ligado);
  // Leaving the screen by another way: the run stops, nothing is sent or shown.
  void parar_silenciosamente();
  // After the save: the run cannot be saved again; the individual report becomes available.
  void marcar_salvo(long long id_ensaio);
  // A run that may never be saved (its acquisition failed): "SALVAR" goes grey.
  void desabilitar_salvar();
  // Once the saved test is classified: the report captions, and whether its group has more
  // than one test.
  void definir_relatorios_salvos(const QString& legenda_individual, const QString& legenda_grupo,
                                 bool grupo_habilitado);

  // For the other parts of the panel.
  void definir_status_painel(const TextoCor& status, const QString& linha_resultado);
  void definir_status_inicio_automatico(const QString& texto,
                                        const QString& cor = COR_TEXTO_SECUNDARIO);
  void definir_legendas_relatorio_por_modo();  // by `dados_ensaio().modo_ensaio`
  void atualizar_medidor_taxa(double taxa);

  // The acquisition snapshot; a snapshot that says why when there is no service or it failed.
  SnapshotN1500 snapshot_hardware_n1500() const;
  // The test's identification for the cloud ("test_id", "sample_type", ...).
  Json campos_amostra_cloud() const;
  int casas_decimais() const;
  // The load box again with the decimal places in force now (the equipment configuration
  // changed): the peak when the panel holds one, else the live reading.
  void reexibir_carga();

 private:
  void resetar_valores();
  void mostrar_picos();
  void mostrar_carga_ao_vivo(const SnapshotN1500& snap);
  // `dados` is built inside the guard: whatever it throws stays out of the run too.
  void publicar_evento(const QString& tipo, const std::function<Json()>& dados);
  void publicar_estado(const QString& status, std::optional<double> carga = {},
                       std::optional<double> kn = {}, std::optional<double> mpa = {});
  void avisar_painel();
  void avisar_curva();
  void avisar_status_conexao();
  void avisar_erro(const QString& titulo, const QString& texto);
  template <typename F>
  void avisar_registro(F&& f) {
    const auto obs = observadores_;
    for (auto* o : obs) f(*o);
  }
  void despachar();
  Json dados_picos() const;

  // Notifications are gathered while an operation runs and sent once at its end, so a sample
  // that detects the rupture still costs one panel refresh and one redraw.
  bool pendente_painel_ = false, pendente_curva_ = false, pendente_conexao_ = false;

  FontesEnsaio fontes_;
  std::shared_ptr<MonitorTaxaEnsaio> monitor_;
  std::shared_ptr<InicioAutomaticoEnsaio> inicio_auto_;
  std::shared_ptr<PublicadorEnsaio> publicador_;
  std::vector<ObservadorEnsaio*> observadores_;
  QString tipo_;
  DadosEnsaio dados_;
  EstadoEnsaio estado_;
  VistaEnsaio vista_;
  std::optional<int> registro_amostra_;  // the raw register of the sample being taken
};

// A new cloud test id: "test_" and 32 lower-case hex digits of a random UUID.
QString novo_id_ensaio_cloud();

}  // namespace korva
