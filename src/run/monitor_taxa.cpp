/*
 * Turns the stress curve of a run into a loading rate, compares it with the band for the test type
 * and fills the rate card. The rate is the slope of a trailing window of the curve. Accepted rates
 * form a second history, whose own slope says whether the rate is rising or falling; rate and
 * direction together choose an advice, which a persistence rule may hold back. EstadoTaxa carries
 * that history, the pending advice and the running sums between calls, so a sample must be
 * recorded before the card is refreshed if the card is to reflect it.
 */
#include "run/monitor_taxa.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/familia_tipo.h"
#include "base/formato.h"
#include "base/paleta.h"
#include "rules/blocos.h"

namespace korva {

namespace {

// Run time is a sum of sample intervals, so 0.2 s steps drift by a few ulps; comparisons of
// time spans tolerate that much, or a window of exactly 1.5 s would wait one more sample.
constexpr double EPS_TEMPO = 1e-9;
// Zone limits are snapped to a 1e-9 MPa/s grid so that a rate equal to a limit stated in MPa/s
// falls on the side the advice table says (0.06 - 0.002 is 0.057999999999999996 in binary).
// Dividing by the exact 1e9 gives the double nearest to the decimal value.
constexpr double PASSOS_POR_UNIDADE = 1e9;

double ajustar_grade(double v) { return std::round(v * PASSOS_POR_UNIDADE) / PASSOS_POR_UNIDADE; }

bool comeca_com(const QString& s, const char* prefixo) {
  return s.startsWith(QLatin1String(prefixo));
}

}  // namespace

// ---- band and settings ----------------------------------------------------------------------

// The masonry-block rules own the band; the monitor only needs its limits and reference.
std::optional<FaixaTaxa> faixa_taxa_bloco(std::optional<double> fbk) {
  const auto f = blocos::faixa_taxa(fbk);
  if (!f) return std::nullopt;
  return FaixaTaxa{f->min, f->max, f->referencia};
}

std::optional<FaixaTaxa> obter_faixa_taxa(const QString& tipo, const DadosEnsaio& dados) {
  switch (familia_do_tipo(tipo)) {
    case FamiliaTipo::Cilindro:
      return FaixaTaxa{0.3, 0.6, QStringLiteral("NBR 5739:2018")};
    case FamiliaTipo::Paver:
      return FaixaTaxa{0.35, 0.75, QStringLiteral("NBR 9781-2:2026")};
    case FamiliaTipo::Bloco:
      // A block's band depends on its specified strength, so a known type can still yield no band;
      // the card then asks for configuration.
      return faixa_taxa_bloco(dados.resistencia_especificada);
    case FamiliaTipo::Nenhuma:
      break;
  }
  return std::nullopt;
}

FamiliaPrensa familia_prensa(const QString& nome_prensa) {
  const QString n = nome_prensa.trimmed().toUpper();
  if (comeca_com(n, "TRV")) return FamiliaPrensa::manual;
  if (comeca_com(n, "TRL")) return FamiliaPrensa::eletrica;
  return FamiliaPrensa::outra;
}

ConfiguracaoTendenciaTaxa obter_configuracao_tendencia_taxa(const QString& nome_prensa) {
  switch (familia_prensa(nome_prensa)) {
    case FamiliaPrensa::manual:
      // The first number is the window, the second the span its loaded points must cover. A manual
      // press therefore gets a rate after 3.0 s of loading, without waiting for the full 5.0 s.
      return {5.0, 3.0, QStringLiteral("Tendência 5,0 s · prensa manual")};
    case FamiliaPrensa::eletrica:
      return {2.5, 1.5, QStringLiteral("Tendência 2,5 s · prensa elétrica")};
    case FamiliaPrensa::outra:
      break;
  }
  return {2.0, 1.5, QStringLiteral("Tendência 2,0 s")};
}

std::optional<ConfiguracaoOrientacaoTaxa> obter_configuracao_orientacao_taxa(
    const std::optional<FaixaTaxa>& faixa, const QString& nome_prensa) {
  if (!faixa) return std::nullopt;
  ConfiguracaoOrientacaoTaxa c;
  switch (familia_prensa(nome_prensa)) {
    case FamiliaPrensa::manual:
      c.janela_movimento_s = 2.5, c.min_span_movimento_s = 1.4, c.persistencia_s = 0.8;
      break;
    case FamiliaPrensa::eletrica:
      c.janela_movimento_s = 1.8, c.min_span_movimento_s = 1.0, c.persistencia_s = 0.6;
      break;
    case FamiliaPrensa::outra:
      c.janela_movimento_s = 2.0, c.min_span_movimento_s = 1.0, c.persistencia_s = 0.7;
      break;
  }
  const double largura = std::max(0.001, faixa->max - faixa->min);
  // Zones and threshold scale with the band but have floors, so a narrow band does not react to
  // tiny changes. For 0.3 to 0.6 the margin is 0.03 and the threshold 0.012; for 0.04 to 0.06 the
  // threshold would be 0.0008 and is raised to 0.003.
  c.margem = ajustar_grade(std::max(0.002, 0.1 * largura));
  c.limiar_movimento = ajustar_grade(std::max(0.003, 0.04 * largura));
  return c;
}

// ---- the rate -------------------------------------------------------------------------------

std::optional<double> inclinacao_minimos_quadrados(const std::vector<double>& x,
                                                   const std::vector<double>& y) {
  // Points are paired by index from the start; surplus entries in the longer list are ignored.
  const std::size_t n = std::min(x.size(), y.size());
  if (n < 2) return std::nullopt;
  // Relative to the first x, so long runs do not lose digits in the sums.
  const double x0 = x[0];
  double mx = 0.0, my = 0.0;
  for (std::size_t i = 0; i < n; ++i) mx += x[i] - x0, my += y[i];
  mx /= double(n), my /= double(n);
  // The slope is the sum of dx * dy over the sum of dx squared, both taken from the means. For x =
  // 0, 1, 2 and y = 0.2, 0.5, 0.8 that is 0.6 / 2 = 0.3.
  double num = 0.0, den = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double dx = x[i] - x0 - mx;
    num += dx * (y[i] - my);
    den += dx * dx;
  }
  // When all x are practically equal the line is vertical and the division would blow up, so there
  // is no slope.
  if (den <= 1e-12) return std::nullopt;
  return num / den;
}

std::optional<JanelaTaxa> pontos_janela_taxa(const std::vector<double>& tempos,
                                             const std::vector<double>& mpa_sem_fator,
                                             double janela_s) {
  const std::size_t n = std::min(tempos.size(), mpa_sem_fator.size());
  if (n < 2) return std::nullopt;
  // The window is counted back from the newest point, not from a clock. The tolerance keeps a
  // point lying exactly on the edge.
  const double inicio = tempos[n - 1] - janela_s - EPS_TEMPO;
  // Run times only grow, so the window is a tail of the curve.
  std::size_t primeiro = n;
  while (primeiro > 0 && tempos[primeiro - 1] >= inicio) --primeiro;
  JanelaTaxa j;
  for (std::size_t i = primeiro; i < n; ++i) {
    // Low points are skipped one by one, so a brief dip leaves a gap and does not cut the window
    // short. The span below is measured between the first and last points kept: if loading began
    // 1.4 s ago, it is at most 1.4 even in a 2.0 s window.
    if (mpa_sem_fator[i] < MPA_MINIMO_JANELA) continue;
    j.tempos.push_back(tempos[i]);
    j.mpa.push_back(mpa_sem_fator[i]);
  }
  if (j.tempos.size() < 2) return std::nullopt;
  j.span_s = j.tempos.back() - j.tempos.front();
  return j;
}

bool tendencia_taxa_pronta(const std::optional<JanelaTaxa>& janela,
                           const ConfiguracaoTendenciaTaxa& config) {
  // An absent window counts as not ready, which lets callers dereference it after this test
  // succeeds.
  return janela && janela->span_s >= config.min_span_s - EPS_TEMPO;
}

double calcular_taxa_mpa_s(const std::vector<double>& tempos,
                           const std::vector<double>& mpa_sem_fator,
                           const ConfiguracaoTendenciaTaxa& config) {
  const auto janela = pontos_janela_taxa(tempos, mpa_sem_fator, config.janela_s);
  // 0.0 can mean either "not ready" or a flat curve, so code that must tell them apart needs the
  // readiness flag as well.
  if (!tendencia_taxa_pronta(janela, config)) return 0.0;
  return inclinacao_minimos_quadrados(janela->tempos, janela->mpa).value_or(0.0);
}

// ---- movement -------------------------------------------------------------------------------

void registrar_historico_taxa(EstadoTaxa& estado, double agora, double taxa, bool pronta,
                              const std::optional<ConfiguracaoOrientacaoTaxa>& config) {
  // Written as a negated "greater than" so that a NaN rate is rejected too.
  if (!pronta || !(taxa > TAXA_MINIMA_MONITORADA)) return;
  estado.historico_taxa_tempo.push_back(agora);
  estado.historico_taxa_valor.push_back(taxa);
  if (!config) return;
  // Keeps at least three movement windows, and no less than 8 s. With the longest window set
  // above, 2.5 s, three of them make 7.5 s, so the 8 s floor applies.
  const double limite = agora - std::max(8.0, 3.0 * config->janela_movimento_s) - EPS_TEMPO;
  auto& t = estado.historico_taxa_tempo;
  auto& v = estado.historico_taxa_valor;
  const auto velhos =
      std::find_if(t.begin(), t.end(), [&](double x) { return x >= limite; }) - t.begin();
  // Times are in increasing order, so the old entries form a prefix. The entry just appended is at
  // `agora`, past the limit, so the search finds a survivor.
  t.erase(t.begin(), t.begin() + velhos);
  // Both lists lose the same prefix to keep each rate beside its time; the min stops the erase
  // from running past the end of a shorter value list.
  v.erase(v.begin(), v.begin() + std::min<std::ptrdiff_t>(velhos, std::ssize(v)));
}

TextoCor texto_tendencia(SentidoTaxa sentido) {
  switch (sentido) {
    case SentidoTaxa::subindo:
      return {QStringLiteral("Tendência: ↑ subindo"), COR_LARANJA};
    case SentidoTaxa::caindo:
      return {QStringLiteral("Tendência: ↓ caindo"), COR_AMARELO};
    case SentidoTaxa::estavel:
      break;
  }
  return {QStringLiteral("Tendência: → estável"), COR_TEXTO_SECUNDARIO};
}

MovimentoTaxa calcular_movimento_taxa(const EstadoTaxa& estado,
                                      const std::optional<ConfiguracaoOrientacaoTaxa>& config) {
  const auto& t = estado.historico_taxa_tempo;
  const auto& v = estado.historico_taxa_valor;
  // Direction is the slope of the recorded rates over run time, not of the stress. Until there is
  // enough history the default result, stable with slope 0, is returned.
  const std::size_t n = std::min(t.size(), v.size());
  if (!config || n < 2) return {};
  const double inicio = t[n - 1] - config->janela_movimento_s - EPS_TEMPO;
  std::size_t primeiro = n;
  while (primeiro > 0 && t[primeiro - 1] >= inicio) --primeiro;
  if (n - primeiro < 2) return {};
  // Points bunched in a short span would let the noise of one sample decide the direction.
  if (t[n - 1] - t[primeiro] < config->min_span_movimento_s - EPS_TEMPO) return {};
  const std::vector<double> x(t.begin() + std::ptrdiff_t(primeiro), t.begin() + std::ptrdiff_t(n));
  const std::vector<double> y(v.begin() + std::ptrdiff_t(primeiro), v.begin() + std::ptrdiff_t(n));
  const auto inclinacao = inclinacao_minimos_quadrados(x, y);
  if (!inclinacao) return {};
  // A slope equal to the threshold still counts as stable. With a threshold of 0.012, a rate
  // climbing by 0.02 MPa/s each second is rising, and one climbing by 0.01 is stable.
  if (*inclinacao > config->limiar_movimento) return {SentidoTaxa::subindo, *inclinacao};
  if (*inclinacao < -config->limiar_movimento) return {SentidoTaxa::caindo, *inclinacao};
  return {SentidoTaxa::estavel, *inclinacao};
}

// ---- advice ---------------------------------------------------------------------------------

LimitesOrientacao limites_orientacao(const FaixaTaxa& faixa,
                                     const ConfiguracaoOrientacaoTaxa& config) {
  // For a band of 0.3 to 0.6 with margin 0.03, the strong limits are 0.27 and 0.63, the ideal zone
  // runs from 0.33 to 0.57, and the preventive limits are 0.552 (rising) and 0.348 (falling). The
  // ideal zone is narrower than the band, so 0.31 is within the standard yet still gets a light
  // "increase".
  const double m = config.margem;
  LimitesOrientacao l;
  l.forte_baixo = ajustar_grade(std::max(0.0, faixa.min - m));
  l.ideal_baixo = ajustar_grade(faixa.min + m);
  l.ideal_alto = ajustar_grade(faixa.max - m);
  l.forte_alto = ajustar_grade(faixa.max + m);
  l.preventivo_subindo = ajustar_grade(l.ideal_alto - 0.6 * m);
  l.preventivo_caindo = ajustar_grade(l.ideal_baixo + 0.6 * m);
  return l;
}

OrientacaoTaxa obter_orientacao_operador(double taxa, const std::optional<FaixaTaxa>& faixa,
                                         const std::optional<ConfiguracaoOrientacaoTaxa>& config,
                                         SentidoTaxa sentido) {
  if (!faixa || !config)
    return {QStringLiteral("aguardando"),
            {QStringLiteral("AGUARDANDO CONFIGURAÇÃO"), COR_TEXTO_SECUNDARIO}};
  // The zones are tested from low to high and each test relies on the earlier ones having failed,
  // so their order matters. With the limits for 0.3 to 0.6, a rate of exactly 0.27 or 0.63 gets
  // the light advice, not the strong one.
  const LimitesOrientacao l = limites_orientacao(*faixa, *config);
  const bool subindo = sentido == SentidoTaxa::subindo;
  const bool caindo = sentido == SentidoTaxa::caindo;
  // "Below" is strict, "up to" includes the limit.
  if (taxa < l.forte_baixo)
    return {QStringLiteral("aumente_forte"), {QStringLiteral("↑ AUMENTE O RITMO"), COR_LARANJA}};
  if (taxa < l.ideal_baixo) {
    // A rate already moving towards the ideal zone is told to carry on; a further push could make
    // it overshoot.
    if (subindo)
      return {QStringLiteral("aumentando_ok"),
              {QStringLiteral("↗ SUBINDO · MANTENHA O AUMENTO"), COR_AMARELO}};
    return {QStringLiteral("aumente_leve"), {QStringLiteral("↗ AUMENTE LEVEMENTE"), COR_AMARELO}};
  }
  if (taxa <= l.ideal_alto) {
    // Inside the ideal zone the direction matters only near the edge being approached: at 0.56 and
    // rising the advice is to ease off, at 0.56 and falling it is to hold.
    if (subindo && taxa >= l.preventivo_subindo)
      return {QStringLiteral("alivie_preventivo"),
              {QStringLiteral("↘ TENDÊNCIA SUBINDO · ALIVIE O RITMO"), COR_AMARELO}};
    if (caindo && taxa <= l.preventivo_caindo)
      return {QStringLiteral("aumente_preventivo"),
              {QStringLiteral("↗ TENDÊNCIA CAINDO · AUMENTE LEVE"), COR_AMARELO}};
    return {QStringLiteral("mantenha"), {QStringLiteral("✓ MANTENHA O RITMO"), COR_VERDE}};
  }
  if (taxa <= l.forte_alto) {
    if (caindo)
      return {QStringLiteral("reduzindo_ok"),
              {QStringLiteral("↘ REDUZINDO · MANTENHA ASSIM"), COR_AMARELO}};
    return {QStringLiteral("reduza_leve"), {QStringLiteral("↘ REDUZA LEVEMENTE"), COR_AMARELO}};
  }
  return {QStringLiteral("reduza_forte"), {QStringLiteral("↓ REDUZA O RITMO"), COR_VERMELHO}};
}

TextoCor aplicar_histerese_orientacao(EstadoTaxa& estado, const OrientacaoTaxa& proposta,
                                      double agora,
                                      const std::optional<ConfiguracaoOrientacaoTaxa>& config) {
  const double persistencia = config ? config->persistencia_s : 0.7;
  // Showing an advice also drops any pending candidate, so a return to the advice on screen
  // cancels the wait of the one that tried to replace it.
  auto mostrar = [&] {
    estado.orientacao_taxa_chave_atual = proposta.chave;
    estado.orientacao_taxa_texto_atual = proposta.mensagem.texto;
    estado.orientacao_taxa_cor_atual = proposta.mensagem.cor;
    estado.orientacao_taxa_candidata.reset();
    estado.orientacao_taxa_candidata_desde = 0.0;
  };
  // The two strong advices never wait: the operator is far outside the band.
  const bool forte = proposta.chave == QLatin1String("reduza_forte") ||
                     proposta.chave == QLatin1String("aumente_forte");
  // The first advice has nothing to replace and appears at once. An unchanged key is shown again,
  // which also refreshes its text and colour.
  if (!estado.orientacao_taxa_chave_atual || forte ||
      proposta.chave == *estado.orientacao_taxa_chave_atual) {
    mostrar();
  } else if (estado.orientacao_taxa_candidata != proposta.chave) {
    // A new candidate, or one that interrupted another: its time starts now.
    estado.orientacao_taxa_candidata = proposta.chave;
    // The old advice stays up while the candidate waits. With a persistence of 0.7 s and samples
    // every 0.2 s, a candidate first seen at 10.0 replaces it at 10.8, provided every sample
    // between proposes the same key.
    estado.orientacao_taxa_candidata_desde = agora;
  } else if (agora - estado.orientacao_taxa_candidata_desde >= persistencia - EPS_TEMPO) {
    mostrar();
  }
  return {estado.orientacao_taxa_texto_atual, estado.orientacao_taxa_cor_atual};
}

// ---- statistics and card --------------------------------------------------------------------

void registrar_taxa(EstadoTaxa& estado, double taxa, double dt,
                    const std::optional<FaixaTaxa>& faixa) {
  // Rejecting a zero, negative or NaN interval keeps the monitored time above zero once anything
  // is counted, so the divisions below are defined.
  if (!faixa || !(taxa > TAXA_MINIMA_MONITORADA) || !(dt > 0.0)) return;
  // Weighting by time keeps uneven sample intervals from skewing the mean. A rate of 0.4 for 0.2 s
  // and then 0.7 for 0.6 s gives 0.5 / 0.8 = 0.625 MPa/s, and 25% of the time within a band of 0.3
  // to 0.6.
  estado.soma_taxa_ponderada += taxa * dt;
  estado.tempo_monitorado_taxa += dt;
  // The band itself, limits included: the guidance zones never narrow it.
  if (faixa->min <= taxa && taxa <= faixa->max) estado.tempo_dentro_faixa += dt;
  estado.taxa_media_mpa_s = estado.soma_taxa_ponderada / estado.tempo_monitorado_taxa;
  estado.percentual_tempo_faixa = estado.tempo_dentro_faixa / estado.tempo_monitorado_taxa * 100.0;
}

void atualizar_medidor_taxa(VistaTaxa& vista, EstadoTaxa& estado, const EntradaMedidorTaxa& e) {
  // Only the display is clamped at zero; the tests further down use the raw rate.
  const double taxa_exibida = std::max(0.0, e.taxa);
  vista.medidor_taxa = taxa_exibida;
  // Every other field of the card is rewritten or cleared, so no text or limit of an earlier band
  // remains on it. `estado` is left as it was.
  if (!e.faixa) {
    vista.taxa = QStringLiteral("-- MPa/s");
    vista.faixa = QStringLiteral("Faixa não definida");
    vista.orientacao = {QStringLiteral("AGUARDANDO CONFIGURAÇÃO"), COR_TEXTO_SECUNDARIO};
    vista.media = QStringLiteral("Média: --");
    vista.dentro_faixa = QStringLiteral("Tendência na faixa normativa: --");
    vista.tendencia = {QStringLiteral("Tendência: --"), COR_TEXTO_SECUNDARIO};
    vista.referencia.clear();
    vista.medidor_min.reset();
    vista.medidor_max.reset();
    return;
  }
  const FaixaTaxa& f = *e.faixa;
  vista.taxa = formatar_ponto(taxa_exibida, 2) + QStringLiteral(" MPa/s");
  vista.faixa = QStringLiteral("Faixa: %1 a %2 MPa/s")
                    .arg(formatar_ponto(f.min, 2), formatar_ponto(f.max, 2));
  vista.media = QStringLiteral("Média: %1 MPa/s").arg(formatar_ponto(estado.taxa_media_mpa_s, 2));
  vista.dentro_faixa = QStringLiteral("Tendência na faixa normativa: %1%")
                           .arg(formatar_ponto(estado.percentual_tempo_faixa, 1));
  vista.referencia = f.referencia + QStringLiteral(" · ") + e.tendencia.descricao;
  vista.medidor_min = f.min;
  vista.medidor_max = f.max;

  // Must come before the loading test: an unready window yields a rate of 0.0, which would
  // otherwise be reported as waiting for load.
  if (!e.pronta) {
    vista.orientacao = {QStringLiteral("ESTABILIZANDO LEITURA"), COR_TEXTO_SECUNDARIO};
    vista.tendencia = {QStringLiteral("Tendência: aguardando janela de cálculo"),
                       COR_TEXTO_SECUNDARIO};
    return;
  }
  // Neither early return runs the persistence rule, so the advice remembered in `estado` survives
  // a pause in loading.
  if (!(e.taxa > TAXA_MINIMA_MONITORADA)) {
    vista.orientacao = {QStringLiteral("AGUARDANDO CARREGAMENTO"), COR_TEXTO_SECUNDARIO};
    vista.tendencia = {QStringLiteral("Tendência: --"), COR_TEXTO_SECUNDARIO};
    return;
  }
  // Reads the recorded history, so the current rate influences the direction only if it was
  // registered before this call.
  const MovimentoTaxa mov = calcular_movimento_taxa(estado, e.orientacao);
  const OrientacaoTaxa proposta =
      obter_orientacao_operador(e.taxa, e.faixa, e.orientacao, mov.sentido);
  // Only the advice is held back; the tendency line follows the direction at once, so the two may
  // briefly disagree.
  vista.orientacao = aplicar_histerese_orientacao(estado, proposta, e.agora, e.orientacao);
  vista.tendencia = texto_tendencia(mov.sentido);
}

// ---- the run's monitor ----------------------------------------------------------------------

MonitorTaxaNorma::MonitorTaxaNorma(std::function<QString()> fonte_nome_prensa)
    : fonte_nome_prensa_(std::move(fonte_nome_prensa)) {}

void MonitorTaxaNorma::definir_fonte_nome_prensa(std::function<QString()> fonte) {
  fonte_nome_prensa_ = std::move(fonte);
}

QString MonitorTaxaNorma::nome_prensa() const {
  // Calling an empty std::function would throw, hence the test.
  return fonte_nome_prensa_ ? fonte_nome_prensa_() : QString();
}

bool MonitorTaxaNorma::janela_pronta(const ExecucaoEnsaio& run,
                                     const ConfiguracaoTendenciaTaxa& config) const {
  const EstadoEnsaio& s = run.estado();
  // Rebuilds the window from the same histories and settings as the rate itself, so the readiness
  // flag and the rate agree for a given sample.
  return tendencia_taxa_pronta(
      pontos_janela_taxa(s.historico_tempo, s.historico_mpa_taxa, config.janela_s), config);
}

double MonitorTaxaNorma::calcular_taxa_mpa_s(const ExecucaoEnsaio& run) {
  const EstadoEnsaio& s = run.estado();
  // The namespace is spelled out because the member of the same name hides the free function.
  return korva::calcular_taxa_mpa_s(s.historico_tempo, s.historico_mpa_taxa,
                                    obter_configuracao_tendencia_taxa(nome_prensa()));
}

void MonitorTaxaNorma::registrar_historico_taxa(ExecucaoEnsaio& run, double taxa) {
  // The name is fetched once, so the trend and guidance settings used below belong to the same
  // press.
  const QString prensa = nome_prensa();
  const auto faixa = obter_faixa_taxa(run.tipo_selecionado(), run.dados_ensaio());
  korva::registrar_historico_taxa(run.estado_taxa(), run.estado().tempo_ensaio, taxa,
                                  janela_pronta(run, obter_configuracao_tendencia_taxa(prensa)),
                                  obter_configuracao_orientacao_taxa(faixa, prensa));
}

void MonitorTaxaNorma::registrar_taxa(ExecucaoEnsaio& run, double taxa, double dt) {
  korva::registrar_taxa(run.estado_taxa(), taxa, dt,
                        obter_faixa_taxa(run.tipo_selecionado(), run.dados_ensaio()));
}

void MonitorTaxaNorma::atualizar_medidor_taxa(ExecucaoEnsaio& run, double taxa) {
  const QString prensa = nome_prensa();
  EntradaMedidorTaxa e;
  e.taxa = taxa;
  e.agora = run.estado().tempo_ensaio;
  // Order matters from here: the guidance settings are derived from the band, and readiness from
  // the trend settings.
  e.faixa = obter_faixa_taxa(run.tipo_selecionado(), run.dados_ensaio());
  e.tendencia = obter_configuracao_tendencia_taxa(prensa);
  e.orientacao = obter_configuracao_orientacao_taxa(e.faixa, prensa);
  e.pronta = janela_pronta(run, e.tendencia);
  korva::atualizar_medidor_taxa(run.vista_taxa(), run.estado_taxa(), e);
}

}  // namespace korva
