#pragma once
// The loading-rate monitor: a steady estimate of the stress rate (least squares over a moving
// window), the standard's band for the test type, advice to the operator that changes only after
// it has persisted, and the time-weighted statistics the saved result carries.
//
// Plain functions over explicit inputs, so each rule can be checked alone, and `MonitorTaxaNorma`,
// which the test run calls for every sample before the rupture. The band and the settings are
// looked up anew at every call, so a change of type, specified strength or press name takes
// effect at the next sample.
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "base/dados_ensaio.h"
#include "run/estado_taxa.h"
#include "run/execucao_ensaio.h"

namespace korva {

// Rates at or below this are "no loading": not recorded, not counted, not advised on.
inline constexpr double TAXA_MINIMA_MONITORADA = 0.01;
// Points below this stress are the idle time before the first stroke and never enter the rate.
inline constexpr double MPA_MINIMO_JANELA = 0.10;

struct FaixaTaxa {
  double min = 0.0;  // MPa/s
  double max = 0.0;  // MPa/s
  QString referencia;
  bool operator==(const FaixaTaxa&) const = default;
};

// The block band by specified strength (fbk): 0.12..0.18 from 8 MPa up, 0.04..0.06 below;
// nothing when the strength is missing, not a number or not above 0.
std::optional<FaixaTaxa> faixa_taxa_bloco(std::optional<double> resistencia_especificada);
// The band of the test type, or nothing when no band applies.
std::optional<FaixaTaxa> obter_faixa_taxa(const QString& tipo, const DadosEnsaio& dados);

enum class FamiliaPrensa { manual, eletrica, outra };
// From the press name, trimmed and upper-cased: "TRV…" manual, "TRL…" electric.
FamiliaPrensa familia_prensa(const QString& nome_prensa);

struct ConfiguracaoTendenciaTaxa {
  double janela_s = 2.0;    // window of the rate
  double min_span_s = 1.5;  // least span of loaded points in it
  QString descricao;
};
ConfiguracaoTendenciaTaxa obter_configuracao_tendencia_taxa(const QString& nome_prensa);

struct ConfiguracaoOrientacaoTaxa {
  double janela_movimento_s = 2.0;
  double min_span_movimento_s = 1.0;
  double persistencia_s = 0.7;    // run time a new advice must persist before it is shown
  double margem = 0.0;            // width of the guidance zones at each band edge, MPa/s
  double limiar_movimento = 0.0;  // (MPa/s)/s beyond which the rate is rising or falling
};
// Nothing when there is no band.
std::optional<ConfiguracaoOrientacaoTaxa> obter_configuracao_orientacao_taxa(
    const std::optional<FaixaTaxa>& faixa, const QString& nome_prensa);

// Least-squares slope of y over x; nothing when fewer than two points or x does not vary.
std::optional<double> inclinacao_minimos_quadrados(const std::vector<double>& x,
                                                   const std::vector<double>& y);

struct JanelaTaxa {
  std::vector<double> tempos;
  std::vector<double> mpa;
  double span_s = 0.0;
};
// The loaded points (stress ≥ 0.10 MPa) of the last `janela_s` of the curve; nothing with fewer
// than two of them.
std::optional<JanelaTaxa> pontos_janela_taxa(const std::vector<double>& tempos,
                                             const std::vector<double>& mpa_sem_fator,
                                             double janela_s);
bool tendencia_taxa_pronta(const std::optional<JanelaTaxa>& janela,
                           const ConfiguracaoTendenciaTaxa& config);
// The slope of the window in MPa/s; 0.0 until the window is ready.
double calcular_taxa_mpa_s(const std::vector<double>& tempos,
                           const std::vector<double>& mpa_sem_fator,
                           const ConfiguracaoTendenciaTaxa& config);

// Appends (agora, taxa) to the rate history and drops what is too old to matter; nothing when the
// window is not ready or the rate is no loading.
void registrar_historico_taxa(EstadoTaxa& estado, double agora, double taxa, bool pronta,
                              const std::optional<ConfiguracaoOrientacaoTaxa>& config);

enum class SentidoTaxa { estavel, subindo, caindo };
// The rate card's tendency line for a direction.
TextoCor texto_tendencia(SentidoTaxa sentido);

struct MovimentoTaxa {
  SentidoTaxa sentido = SentidoTaxa::estavel;
  double inclinacao = 0.0;  // (MPa/s)/s
};
MovimentoTaxa calcular_movimento_taxa(const EstadoTaxa& estado,
                                      const std::optional<ConfiguracaoOrientacaoTaxa>& config);

struct OrientacaoTaxa {
  QString chave;
  TextoCor mensagem;
  bool operator==(const OrientacaoTaxa&) const = default;
};
// The zone limits of the advice (margem-wide zones at each band edge).
struct LimitesOrientacao {
  double forte_baixo, ideal_baixo, ideal_alto, forte_alto;
  double preventivo_subindo;  // from here up to ideal_alto a rising rate is told to ease off
  double preventivo_caindo;   // from ideal_baixo up to here a falling rate is told to push
};
LimitesOrientacao limites_orientacao(const FaixaTaxa& faixa,
                                     const ConfiguracaoOrientacaoTaxa& config);
OrientacaoTaxa obter_orientacao_operador(double taxa, const std::optional<FaixaTaxa>& faixa,
                                         const std::optional<ConfiguracaoOrientacaoTaxa>& config,
                                         SentidoTaxa sentido_movimento);

// The persistence rule, in run time: the (text, colour) to show for the proposed advice.
TextoCor aplicar_histerese_orientacao(EstadoTaxa& estado, const OrientacaoTaxa& proposta,
                                      double agora,
                                      const std::optional<ConfiguracaoOrientacaoTaxa>& config);

// Accounts one sample's interval in the band statistics.
void registrar_taxa(EstadoTaxa& estado, double taxa, double dt,
                    const std::optional<FaixaTaxa>& faixa);

// Everything the rate card needs to be refreshed for one rate.
struct EntradaMedidorTaxa {
  double taxa = 0.0;
  double agora = 0.0;  // run time
  bool pronta = false;
  std::optional<FaixaTaxa> faixa;
  ConfiguracaoTendenciaTaxa tendencia;
  std::optional<ConfiguracaoOrientacaoTaxa> orientacao;
};
// Fills the rate card (texts, colours, gauge values); applies the persistence rule to `estado`.
void atualizar_medidor_taxa(VistaTaxa& vista, EstadoTaxa& estado, const EntradaMedidorTaxa& e);

// The standard's monitor, called by the run. The press name comes from `fonte_nome_prensa`
// (the connection status's press name); without a source every press counts as "other".
class MonitorTaxaNorma : public MonitorTaxaEnsaio {
 public:
  explicit MonitorTaxaNorma(std::function<QString()> fonte_nome_prensa = {});
  void definir_fonte_nome_prensa(std::function<QString()> fonte);
  QString nome_prensa() const;

  double calcular_taxa_mpa_s(const ExecucaoEnsaio& run) override;
  void registrar_historico_taxa(ExecucaoEnsaio& run, double taxa) override;
  void registrar_taxa(ExecucaoEnsaio& run, double taxa, double dt) override;
  void atualizar_medidor_taxa(ExecucaoEnsaio& run, double taxa) override;

 private:
  bool janela_pronta(const ExecucaoEnsaio& run, const ConfiguracaoTendenciaTaxa& config) const;
  std::function<QString()> fonte_nome_prensa_;
};

}  // namespace korva
