/*
 * Exercises the loading-rate monitor of a compression test from its pure rules up to its drawing.
 * A specimen type and its specified strength select a rate band; the band and the press name
 * select the trend and advice settings; rate, band and direction of movement then give the
 * operator's advice, which a hysteresis step may hold back. The per-run memory (shown and
 * candidate advice, rate history, accumulated statistics) sits in one EstadoTaxa, so calls on the
 * same state depend on their order and on rising times. The fixture tests drive the chain through
 * a full run, one stress sample at a time, and read the resulting card. The last tests check the
 * gauge's geometry and then its pixels.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <limits>

#include "base/paleta.h"
#include "base/tipos_ensaio.h"
#include "rules/blocos.h"
#include "run/medidor_taxa.h"
#include "run/monitor_taxa.h"
#include "support/impressao_qt.h"

namespace korva {
namespace {

// ---- band and settings ----------------------------------------------------------------------

TEST(FaixaTaxa, PorTipoEResistenciaEspecificada) {
  // NaN fails every ordered comparison, so a strength check written as "reject if <= 0" would let
  // it through; the table expects no band for it, just as for zero, negative and absent strengths.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Caso {
    const char* tipo;
    std::optional<double> fbk;
    std::optional<FaixaTaxa> esperada;
  };
  const FaixaTaxa cp{0.3, 0.6, "NBR 5739:2018"};
  const FaixaTaxa bloco_alto{0.12, 0.18, "ABNT NBR 6136-2:2026 · C.6 · fbk ≥ 8 MPa"};
  const FaixaTaxa bloco_baixo{0.04, 0.06, "ABNT NBR 6136-2:2026 · C.6 · fbk < 8 MPa"};
  // Cylinders and pavers get their band whatever the strength, while a block needs a positive one.
  // The split at 8 MPa is inclusive upwards: 8.0 gives 0.12 to 0.18 and 7.99 gives 0.04 to 0.06.
  // Empty and unlisted types give no band even with a valid strength.
  const Caso casos[] = {
      {"CP 5x10", {}, cp},
      {"CP 15x30", 3.0, cp},
      {"Piso intertravado", {}, FaixaTaxa{0.35, 0.75, "NBR 9781-2:2026"}},
      {"Bloco 14", 8.0, bloco_alto},
      {"Bloco 19", 14.0, bloco_alto},
      {"Bloco 9", 7.99, bloco_baixo},
      {"Bloco 9", 0.5, bloco_baixo},
      {"Bloco 14", {}, std::nullopt},
      {"Bloco 14", 0.0, std::nullopt},
      {"Bloco 14", -4.0, std::nullopt},
      {"Bloco 14", nan, std::nullopt},
      {"", 8.0, std::nullopt},
      {"Prisma", 8.0, std::nullopt},
  };
  for (const auto& c : casos) {
    DadosEnsaio d;
    d.resistencia_especificada = c.fbk;
    const auto f = obter_faixa_taxa(c.tipo, d);
    SCOPED_TRACE(std::string(c.tipo) + " fbk=" + (c.fbk ? std::to_string(*c.fbk) : "-"));
    // Must be an ASSERT: once both sides agree on having a value, the dereference of the expected
    // band below cannot hit an empty optional.
    ASSERT_EQ(f.has_value(), c.esperada.has_value());
    if (f) {
      EXPECT_EQ(*f, *c.esperada);
    }
  }
}

// The monitor's band for a block is the block rule's, minus the target.
TEST(FaixaTaxa, DoBlocoEADaRegraDosBlocos) {
  // The inputs cover both sides of the 8 MPa split and each kind of unusable strength, so the two
  // functions are compared on when they return nothing as well as on the numbers they return.
  for (const std::optional<double> fbk :
       {std::optional<double>(8.0), std::optional<double>(7.99), std::optional<double>(20.0),
        std::optional<double>(0.5), std::optional<double>(), std::optional<double>(0.0),
        std::optional<double>(-8.0),
        std::optional<double>(std::numeric_limits<double>::quiet_NaN())}) {
    // -999 just labels the absent strength in failure messages; it is not passed to either
    // function.
    SCOPED_TRACE(fbk ? *fbk : -999);
    const auto regra = blocos::faixa_taxa(fbk);
    const auto monitor = faixa_taxa_bloco(fbk);
    ASSERT_EQ(monitor.has_value(), regra.has_value());
    if (monitor) {
      EXPECT_EQ(*monitor, (FaixaTaxa{regra->min, regra->max, regra->referencia}));
    }
  }
}

// The press family is recognised at the start of the name, after trimming and without regard to
// case: "  trv 100 " counts as TRV, but "X TRV" falls back to the default settings, as does an
// empty name.
TEST(ConfiguracaoTaxa, PorFamiliaDaPrensa) {
  struct Caso {
    const char* nome;
    double janela, span;
    const char* descricao;
    double janela_mov, span_mov, persistencia;
  };
  const Caso casos[] = {
      {"  trv 100 ", 5.0, 3.0, "Tendência 5,0 s · prensa manual", 2.5, 1.4, 0.8},
      {"TRL-200", 2.5, 1.5, "Tendência 2,5 s · prensa elétrica", 1.8, 1.0, 0.6},
      {"PRENSA 100t", 2.0, 1.5, "Tendência 2,0 s", 2.0, 1.0, 0.7},
      {"", 2.0, 1.5, "Tendência 2,0 s", 2.0, 1.0, 0.7},
      {"X TRV", 2.0, 1.5, "Tendência 2,0 s", 2.0, 1.0, 0.7},
  };
  const FaixaTaxa cp{0.3, 0.6, "NBR 5739:2018"};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto t = obter_configuracao_tendencia_taxa(c.nome);
    EXPECT_EQ(t.janela_s, c.janela);
    EXPECT_EQ(t.min_span_s, c.span);
    EXPECT_EQ(t.descricao, QString(c.descricao));
    const auto o = obter_configuracao_orientacao_taxa(cp, c.nome);
    // The settings are optional because they derive from the band; the check at the end of the
    // loop confirms that without a band there are none, for each press name.
    ASSERT_TRUE(o);
    EXPECT_EQ(o->janela_movimento_s, c.janela_mov);
    EXPECT_EQ(o->min_span_movimento_s, c.span_mov);
    EXPECT_EQ(o->persistencia_s, c.persistencia);
    EXPECT_FALSE(obter_configuracao_orientacao_taxa(std::nullopt, c.nome));
  }
  // Margin and movement threshold follow the band width, with their floors on narrow bands.
  const auto cilindro = obter_configuracao_orientacao_taxa(cp, "TRV");
  // The cylinder band is 0.3 wide: 0.03 is a tenth of that and 0.012 is 4%.
  EXPECT_DOUBLE_EQ(cilindro->margem, 0.03);
  EXPECT_DOUBLE_EQ(cilindro->limiar_movimento, 0.012);
  const auto bloco = obter_configuracao_orientacao_taxa(faixa_taxa_bloco(5.0), "TRV");
  // The low block band is 0.02 wide. A tenth of it is 0.002, but 4% would be just 0.0008, so the
  // movement threshold of 0.003 here comes from its floor.
  EXPECT_DOUBLE_EQ(bloco->margem, 0.002);
  EXPECT_DOUBLE_EQ(bloco->limiar_movimento, 0.003);
}

// ---- advice ---------------------------------------------------------------------------------

TEST(OrientacaoTaxa, ZonasDoCilindro) {
  const FaixaTaxa faixa{0.3, 0.6, "NBR 5739:2018"};
  const auto config = obter_configuracao_orientacao_taxa(faixa, "TRL");
  const auto l = limites_orientacao(faixa, *config);
  // The margin of 0.03 is applied on both sides of each band limit: 0.3 gives 0.27 and 0.33, 0.6
  // gives 0.57 and 0.63. The preventive limits lie 0.018 further inside the ideal zone: 0.57 -
  // 0.018 = 0.552 and 0.33 + 0.018 = 0.348.
  EXPECT_DOUBLE_EQ(l.forte_baixo, 0.27);
  EXPECT_DOUBLE_EQ(l.ideal_baixo, 0.33);
  EXPECT_DOUBLE_EQ(l.ideal_alto, 0.57);
  EXPECT_DOUBLE_EQ(l.forte_alto, 0.63);
  EXPECT_DOUBLE_EQ(l.preventivo_subindo, 0.552);
  EXPECT_DOUBLE_EQ(l.preventivo_caindo, 0.348);

  struct Caso {
    double taxa;
    SentidoTaxa sentido;
    const char* chave;
    const char* texto;
    const char* cor;
  };
  // "Below" is strict and "up to" includes the limit, so each limit is tried on both sides.
  const Caso casos[] = {
      {0.0, SentidoTaxa::estavel, "aumente_forte", "↑ AUMENTE O RITMO", COR_LARANJA},
      {0.2699, SentidoTaxa::subindo, "aumente_forte", "↑ AUMENTE O RITMO", COR_LARANJA},
      {0.27, SentidoTaxa::estavel, "aumente_leve", "↗ AUMENTE LEVEMENTE", COR_AMARELO},
      {0.32, SentidoTaxa::caindo, "aumente_leve", "↗ AUMENTE LEVEMENTE", COR_AMARELO},
      {0.3299, SentidoTaxa::subindo, "aumentando_ok", "↗ SUBINDO · MANTENHA O AUMENTO",
       COR_AMARELO},
      {0.33, SentidoTaxa::subindo, "mantenha", "✓ MANTENHA O RITMO", COR_VERDE},
      {0.33, SentidoTaxa::caindo, "aumente_preventivo", "↗ TENDÊNCIA CAINDO · AUMENTE LEVE",
       COR_AMARELO},
      {0.348, SentidoTaxa::caindo, "aumente_preventivo", "↗ TENDÊNCIA CAINDO · AUMENTE LEVE",
       COR_AMARELO},
      {0.3481, SentidoTaxa::caindo, "mantenha", "✓ MANTENHA O RITMO", COR_VERDE},
      {0.45, SentidoTaxa::estavel, "mantenha", "✓ MANTENHA O RITMO", COR_VERDE},
      {0.5519, SentidoTaxa::subindo, "mantenha", "✓ MANTENHA O RITMO", COR_VERDE},
      {0.552, SentidoTaxa::subindo, "alivie_preventivo", "↘ TENDÊNCIA SUBINDO · ALIVIE O RITMO",
       COR_AMARELO},
      {0.57, SentidoTaxa::subindo, "alivie_preventivo", "↘ TENDÊNCIA SUBINDO · ALIVIE O RITMO",
       COR_AMARELO},
      {0.57, SentidoTaxa::estavel, "mantenha", "✓ MANTENHA O RITMO", COR_VERDE},
      {0.5701, SentidoTaxa::estavel, "reduza_leve", "↘ REDUZA LEVEMENTE", COR_AMARELO},
      {0.6, SentidoTaxa::subindo, "reduza_leve", "↘ REDUZA LEVEMENTE", COR_AMARELO},
      {0.6, SentidoTaxa::caindo, "reduzindo_ok", "↘ REDUZINDO · MANTENHA ASSIM", COR_AMARELO},
      {0.63, SentidoTaxa::estavel, "reduza_leve", "↘ REDUZA LEVEMENTE", COR_AMARELO},
      {0.6301, SentidoTaxa::caindo, "reduza_forte", "↓ REDUZA O RITMO", COR_VERMELHO},
  };
  // Direction matters differently by zone. Below 0.27 and above 0.63 the strong advice is given
  // even if the rate is already moving the right way. Between those limits and the ideal zone, a
  // helpful movement turns the correction into "keep doing that". Inside the ideal zone, movement
  // towards the near edge triggers preventive advice, so 0.57 reads "mantenha" when stable but
  // "alivie_preventivo" when rising.
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.taxa) + " " + texto_tendencia(c.sentido).texto.toStdString());
    EXPECT_EQ(obter_orientacao_operador(c.taxa, faixa, config, c.sentido),
              (OrientacaoTaxa{c.chave, {c.texto, c.cor}}));
  }
  // Without a band there is nothing to judge against, so even a rate that suits a cylinder yields
  // the waiting message.
  EXPECT_EQ(obter_orientacao_operador(0.45, std::nullopt, std::nullopt, SentidoTaxa::estavel),
            (OrientacaoTaxa{"aguardando", {"AGUARDANDO CONFIGURAÇÃO", COR_TEXTO_SECUNDARIO}}));
}

// With a margin of 0.002 the four limits are 0.038, 0.042, 0.058 and 0.062. They are close enough
// together that a rounding error in the last binary digit could move a rate sitting on a limit
// into the neighbouring zone.
TEST(OrientacaoTaxa, LimitesExatosNaFaixaEstreitaDoBloco) {
  // 0.06 - 0.002 is not 0.058 in binary; a rate of exactly 0.058 still sits in the ideal zone.
  const auto faixa = faixa_taxa_bloco(5.0);
  const auto config = obter_configuracao_orientacao_taxa(faixa, "TRV");
  auto chave = [&](double t) {
    return obter_orientacao_operador(t, faixa, config, SentidoTaxa::estavel).chave;
  };
  EXPECT_EQ(chave(0.0379), "aumente_forte");
  EXPECT_EQ(chave(0.038), "aumente_leve");
  EXPECT_EQ(chave(0.042), "mantenha");
  EXPECT_EQ(chave(0.058), "mantenha");
  EXPECT_EQ(chave(0.062), "reduza_leve");
  EXPECT_EQ(chave(0.0621), "reduza_forte");
}

// Covers the rule that a new piece of advice replaces the shown one after being proposed without
// interruption for the persistence time, while strong advice replaces it at once.
TEST(OrientacaoTaxa, CandidataInterrompidaRecomecaEForteNaoEspera) {
  const FaixaTaxa faixa{0.3, 0.6, "NBR 5739:2018"};
  const auto config = obter_configuracao_orientacao_taxa(faixa, "TRL");  // 0.6 s
  const OrientacaoTaxa mantenha{"mantenha", {"✓ MANTENHA O RITMO", COR_VERDE}};
  const OrientacaoTaxa leve{"reduza_leve", {"↘ REDUZA LEVEMENTE", COR_AMARELO}};
  const OrientacaoTaxa alivie{"alivie_preventivo",
                              {"↘ TENDÊNCIA SUBINDO · ALIVIE O RITMO", COR_AMARELO}};
  const OrientacaoTaxa forte{"reduza_forte", {"↓ REDUZA O RITMO", COR_VERMELHO}};
  EstadoTaxa e;
  // Each call changes e, so the expectations below form one timeline: they cannot be reordered,
  // and each depends on the candidate left by the call before.
  auto mostrado = [&](const OrientacaoTaxa& o, double t) {
    return aplicar_histerese_orientacao(e, o, t, config).texto;
  };
  EXPECT_EQ(mostrado(leve, 1.0), leve.mensagem.texto);  // nothing shown yet: at once
  EXPECT_EQ(mostrado(mantenha, 1.2), leve.mensagem.texto);
  EXPECT_EQ(mostrado(mantenha, 1.7), leve.mensagem.texto);
  EXPECT_EQ(mostrado(mantenha, 1.8), mantenha.mensagem.texto);  // 0.6 s after it was first proposed
  EXPECT_FALSE(e.orientacao_taxa_candidata);
  EXPECT_EQ(mostrado(leve, 2.0), mantenha.mensagem.texto);
  EXPECT_EQ(mostrado(alivie, 2.4), mantenha.mensagem.texto);  // interrupts: the time starts again
  // 0.6 s have passed since "leve" was first proposed at 2.0, yet it is not shown: "alivie" at 2.4
  // took its place as candidate, so the count for "leve" begins again here and ends at 3.2.
  EXPECT_EQ(mostrado(leve, 2.6), mantenha.mensagem.texto);
  EXPECT_EQ(mostrado(leve, 3.0), mantenha.mensagem.texto);
  EXPECT_EQ(mostrado(leve, 3.2), leve.mensagem.texto);
  // Leaves "mantenha" pending, so that the next step can show the strong advice discarding a
  // candidate that is still waiting.
  EXPECT_EQ(mostrado(mantenha, 3.3), leve.mensagem.texto);
  EXPECT_EQ(mostrado(forte, 3.4), forte.mensagem.texto);  // never waits, and drops the candidate
  EXPECT_FALSE(e.orientacao_taxa_candidata);
  EXPECT_EQ(e.orientacao_taxa_cor_atual, COR_VERMELHO);
}

// ---- movement and statistics ----------------------------------------------------------------

TEST(MovimentoTaxa, SubindoCaindoEstavelEJanela) {
  const FaixaTaxa faixa{0.3, 0.6, "NBR 5739:2018"};
  const auto config = obter_configuracao_orientacao_taxa(faixa, "TRL");  // 1.8 s, span 1.0
  // Feeds a fresh state with a straight line starting at 0.45 and sampled each 0.2 s, so the slope
  // to be recovered is known exactly. Times start at 10 rather than zero, so the result must not
  // depend on the origin.
  auto movimento = [&](double inclinacao, double span) {
    EstadoTaxa e;
    // The small tolerance keeps the last point when repeated additions of 0.2 land slightly above
    // 10 + span; losing it would shorten the recorded span.
    for (double t = 10.0; t <= 10.0 + span + 1e-9; t += 0.2)
      registrar_historico_taxa(e, t, 0.45 + inclinacao * (t - 10.0), true, config);
    return calcular_movimento_taxa(e, config);
  };
  EXPECT_EQ(movimento(0.05, 2.0).sentido, SentidoTaxa::subindo);
  EXPECT_NEAR(movimento(0.05, 2.0).inclinacao, 0.05, 1e-9);
  EXPECT_EQ(movimento(-0.05, 2.0).sentido, SentidoTaxa::caindo);
  EXPECT_EQ(movimento(0.011, 2.0).sentido, SentidoTaxa::estavel);  // inside the 0.012 threshold
  EXPECT_NEAR(movimento(0.011, 2.0).inclinacao, 0.011, 1e-9);
  EXPECT_EQ(movimento(0.05, 0.8).sentido, SentidoTaxa::estavel);  // span below 1.0 s
  EXPECT_EQ(movimento(0.05, 0.8).inclinacao, 0.0);
  EstadoTaxa e;
  registrar_historico_taxa(e, 1.0, 0.45, true, config);
  // Without settings there is no window or threshold to apply, so the direction falls back to
  // stable.
  EXPECT_EQ(calcular_movimento_taxa(e, std::nullopt).sentido, SentidoTaxa::estavel);

  // The card's tendency line, one per direction.
  EXPECT_EQ(texto_tendencia(SentidoTaxa::subindo), (TextoCor{"Tendência: ↑ subindo", COR_LARANJA}));
  EXPECT_EQ(texto_tendencia(SentidoTaxa::caindo), (TextoCor{"Tendência: ↓ caindo", COR_AMARELO}));
  EXPECT_EQ(texto_tendencia(SentidoTaxa::estavel),
            (TextoCor{"Tendência: → estável", COR_TEXTO_SECUNDARIO}));

  // Nothing is recorded before the window is ready or without loading; the history keeps the
  // last max(8 s, 3 × movement window) of run time.
  EstadoTaxa h;
  // Two separate reasons to skip a point: here the window is not ready although the rate is good,
  // and in the next call the window is ready but 0.01 MPa/s is too low to count as loading.
  registrar_historico_taxa(h, 0.5, 0.45, false, config);
  registrar_historico_taxa(h, 0.6, 0.01, true, config);
  EXPECT_TRUE(h.historico_taxa_tempo.empty());
  for (int t = 0; t <= 20; ++t) registrar_historico_taxa(h, t, 0.45, true, config);
  // Three movement windows of 1.8 s make 5.4 s, so the 8 s minimum applies: after the point at 20
  // s the oldest one kept is at 20 - 8 = 12, the cut-off itself included.
  EXPECT_EQ(h.historico_taxa_tempo.front(), 12.0);
  // Times and values are parallel lists, so trimming has to remove the same number of entries from
  // both.
  EXPECT_EQ(h.historico_taxa_tempo.size(), h.historico_taxa_valor.size());
}

// Each rate is weighted by the time it lasted, not counted as one sample. Points without loading
// or without a band add to neither the total nor the time inside.
TEST(EstatisticaTaxa, FaixaComLimitesIncluidosEMediaPonderadaNoTempo) {
  const FaixaTaxa faixa{0.3, 0.6, "NBR 5739:2018"};
  EstadoTaxa e;
  registrar_taxa(e, 0.6, 1.0, faixa);   // the band's top counts as inside ...
  registrar_taxa(e, 0.3, 0.5, faixa);   // ... and so does its bottom
  registrar_taxa(e, 0.61, 0.5, faixa);  // outside
  registrar_taxa(e, 0.01, 5.0, faixa);  // no loading: not counted
  registrar_taxa(e, 0.45, 1.0, std::nullopt);
  // Counted time is 1.0 + 0.5 + 0.5 = 2.0 s, of which 1.5 s are inside the band, hence 75%. The
  // mean is (0.6 × 1.0 + 0.3 × 0.5 + 0.61 × 0.5) / 2.0 = 0.5275; a plain average of the three
  // rates would give about 0.503.
  EXPECT_DOUBLE_EQ(e.tempo_monitorado_taxa, 2.0);
  EXPECT_DOUBLE_EQ(e.tempo_dentro_faixa, 1.5);
  EXPECT_DOUBLE_EQ(e.taxa_media_mpa_s, (0.6 + 0.15 + 0.305) / 2.0);
  EXPECT_DOUBLE_EQ(e.percentual_tempo_faixa, 75.0);
  // Inside the band for the statistics, yet outside the ideal zone for the advice.
  EXPECT_EQ(obter_orientacao_operador(0.6, faixa, obter_configuracao_orientacao_taxa(faixa, ""),
                                      SentidoTaxa::estavel)
                .mensagem.texto,
            "↘ REDUZA LEVEMENTE");
}

// ---- the monitor in a run -------------------------------------------------------------------

// A cylinder run fed sample by sample, with the standard's monitor wired in.
class MonitorNoEnsaio : public ::testing::Test {
 protected:
  // The clock stays at 500 throughout; run time advances through the dt given with each sample.
  // The callbacks below read these members through `this`, so they are declared before the run and
  // the monitor and outlive both.
  double agora = 500.0;
  SnapshotN1500 snap;
  QString prensa = "TRL 100";
  ExecucaoEnsaio run{FontesEnsaio{[this] { return agora; }, [this] { return snap; }, {}, {}}};
  // The press name is supplied by a callback rather than stored, which lets a test assign `prensa`
  // and have it apply to the run it prepares next.
  std::shared_ptr<MonitorTaxaNorma> monitor =
      std::make_shared<MonitorTaxaNorma>([this] { return prensa; });
  double mpa = 0.0;  // stress without factor of the last sample

  // The reading is online, at zero load and stamped with the current clock before the run starts,
  // and the monitor is attached before the first start so that it takes part from the first
  // sample.
  void SetUp() override {
    snap.online = true;
    snap.valor_tf = 0.0;
    snap.sample_time = agora;
    run.definir_monitor_taxa(monitor);
    preparar("CP 10x20");
  }
  // Also restarts a run already in progress, which the looping tests rely on. The stress ramp goes
  // back to zero with it, otherwise the new run would open with a jump. A failed ASSERT in here
  // leaves this helper but not the calling test.
  void preparar(const QString& tipo, DadosEnsaio d = {}) {
    run.definir_ensaio(tipo, d);
    run.iniciar_ensaio();
    ASSERT_TRUE(run.estado().ensaio_ativo);
    mpa = 0.0;
  }
  // One sample `dt` later with the stress risen by `taxa` × `dt`.
  void amostra(double taxa, double dt) {
    // Stress accumulates from call to call, so changing `taxa` bends the ramp without a step. The
    // load comes from the area: 1 MPa on 1 dm² is 10 kN, and 10 / 9.80665 equals 1 / 0.980665
    // tonnes-force.
    mpa += taxa * dt;
    const auto* t = tipo_ensaio(run.tipo_selecionado().toStdString());
    run.registrar_amostra_ensaio(mpa * t->area_dm2 / 0.980665, dt);
  }
  const VistaTaxa& card() { return run.vista().taxa; }
  const EstadoTaxa& taxa() { return run.estado().taxa; }
  double tempo() { return run.estado().tempo_ensaio; }
};

TEST_F(MonitorNoEnsaio, JanelaSoContaPontosCarregadosPorFamilia) {
  struct Caso {
    const char* prensa;
    double pronta_em;  // loading starts at 3.0 s; its first point above 0.10 MPa is at 3.25 s
    const char* referencia;
  };
  // Ready times are the first loaded point plus the family's least span. At 0.45 MPa/s the first
  // 0.25 s step reaches 0.1125 MPa, above 0.10, at 3.25 s; adding 1.5 s gives 4.75 and adding 3.0
  // s for the manual press gives 6.25.
  const Caso casos[] = {
      {"TRL 100", 4.75, "NBR 5739:2018 · Tendência 2,5 s · prensa elétrica"},
      {"PRENSA 100t", 4.75, "NBR 5739:2018 · Tendência 2,0 s"},
      {"TRV 100", 6.25, "NBR 5739:2018 · Tendência 5,0 s · prensa manual"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.prensa);
    prensa = c.prensa;
    preparar("CP 10x20");
    EXPECT_EQ(card().orientacao, (TextoCor{"ESTABILIZANDO LEITURA", COR_TEXTO_SECUNDARIO}));
    // Idle press: the window's time span grows, but none of its points is loaded.
    while (tempo() < 3.0 - 1e-9) amostra(0.0, 0.25);
    // Steps of 0.25 s are exact in binary, so the span reaches its least value exactly.
    while (tempo() < c.pronta_em - 0.25 - 1e-9) {
      // While the window is still too short the rate is reported as zero, and the card says it is
      // stabilising instead of advising a faster pace, which is what a real rate of 0.0 would
      // trigger.
      amostra(0.45, 0.25);
      EXPECT_EQ(taxa().taxa_mpa_s_atual, 0.0) << tempo();
      EXPECT_EQ(card().taxa, "0.00 MPa/s");
      EXPECT_EQ(card().orientacao, (TextoCor{"ESTABILIZANDO LEITURA", COR_TEXTO_SECUNDARIO}));
      EXPECT_EQ(card().tendencia,
                (TextoCor{"Tendência: aguardando janela de cálculo", COR_TEXTO_SECUNDARIO}));
    }
    // This single sample completes the least span, and the rate, its text and the advice all
    // switch over together with no persistence delay, as no earlier advice is being shown.
    amostra(0.45, 0.25);
    EXPECT_EQ(tempo(), c.pronta_em);
    EXPECT_NEAR(taxa().taxa_mpa_s_atual, 0.45, 1e-9);
    EXPECT_EQ(card().taxa, "0.45 MPa/s");
    EXPECT_EQ(card().orientacao, (TextoCor{"✓ MANTENHA O RITMO", COR_VERDE}));
    EXPECT_EQ(card().faixa, "Faixa: 0.30 a 0.60 MPa/s");
    EXPECT_EQ(card().referencia, c.referencia);
  }
}

TEST_F(MonitorNoEnsaio, TaxaConstanteDaMediaECemPorCentoNaFaixa) {
  for (int i = 0; i < 100; ++i) amostra(0.45, 0.2);  // 20 s at 0.45 MPa/s
  // The ramp-up has no effect on the mean: samples taken before the window is ready are left out,
  // not averaged in as zeros.
  EXPECT_NEAR(taxa().taxa_media_mpa_s, 0.45, 1e-9);
  EXPECT_DOUBLE_EQ(taxa().percentual_tempo_faixa, 100.0);
  // Monitored from 2.0 s on: the first loaded point is at 0.4 s and 1.8 s spans only 1.4 s.
  EXPECT_NEAR(taxa().tempo_monitorado_taxa, 20.0 - 1.8, 1e-9);
  EXPECT_EQ(card().media, "Média: 0.45 MPa/s");
  EXPECT_EQ(card().dentro_faixa, "Tendência na faixa normativa: 100.0%");
  EXPECT_EQ(card().tendencia, (TextoCor{"Tendência: → estável", COR_TEXTO_SECUNDARIO}));
  // The gauge receives the unrounded rate, while the card's text shows two decimals.
  EXPECT_EQ(card().medidor_taxa, taxa().taxa_mpa_s_atual);
  EXPECT_EQ(card().medidor_min, 0.3);
  EXPECT_EQ(card().medidor_max, 0.6);

  // A new start clears every trace of the previous run's rate.
  snap.sample_time = agora;
  run.iniciar_ensaio();
  EXPECT_EQ(taxa().tempo_monitorado_taxa, 0.0);
  EXPECT_EQ(taxa().taxa_media_mpa_s, 0.0);
  EXPECT_TRUE(taxa().historico_taxa_tempo.empty());
  // If the shown advice survived the restart, the first advice of the new run would have to wait
  // out the persistence time instead of appearing at once.
  EXPECT_FALSE(taxa().orientacao_taxa_chave_atual);
  EXPECT_EQ(card().taxa, "0.00 MPa/s");
  EXPECT_EQ(card().media, "Média: 0.00 MPa/s");
  EXPECT_EQ(card().dentro_faixa, "Tendência na faixa normativa: 0.0%");
  EXPECT_EQ(card().orientacao, (TextoCor{"ESTABILIZANDO LEITURA", COR_TEXTO_SECUNDARIO}));
}

TEST_F(MonitorNoEnsaio, SaltoForteApareceJaELeveEsperaAPersistencia) {
  struct Caso {
    const char* prensa;
    double persistencia;
  };
  for (const auto& c : {Caso{"TRV 50", 0.8}, Caso{"TRL 100", 0.6}, Caso{"PRENSA 100t", 0.7}}) {
    SCOPED_TRACE(c.prensa);
    prensa = c.prensa;
    // 0.45 then 0.59 MPa/s: the advice to ease off waits for the family's persistence.
    preparar("CP 10x20");
    while (tempo() < 8.0) amostra(0.45, 0.1);
    ASSERT_EQ(card().orientacao.texto, "✓ MANTENHA O RITMO");
    std::optional<double> acima_ideal, mostrado;
    // The 16 s bound ends the loop if the advice never appears, so the test fails at the assertion
    // after it rather than running forever.
    while (tempo() < 16.0 && !mostrado) {
      amostra(0.59, 0.1);
      // The wait for "reduza leve" is measured from 0.57, the top of the ideal zone. Between 0.552
      // and 0.57 a rising rate can propose the preventive advice, which is a different candidate
      // and so does not count towards this one.
      if (!acima_ideal && taxa().taxa_mpa_s_atual > 0.57) acima_ideal = tempo();
      if (card().orientacao.texto == "↘ REDUZA LEVEMENTE") mostrado = tempo();
    }
    ASSERT_TRUE(acima_ideal && mostrado);
    // The three persistence times are whole multiples of the 0.1 s sample step, so the delay
    // should match them up to rounding error.
    EXPECT_NEAR(*mostrado - *acima_ideal, c.persistencia, 1e-6);

    // 0.45 then 0.70 MPa/s: shown on the very sample whose rate passes 0.63.
    preparar("CP 10x20");
    while (tempo() < 8.0) amostra(0.45, 0.1);
    while (taxa().taxa_mpa_s_atual <= 0.63) amostra(0.70, 0.1);
    EXPECT_EQ(card().orientacao, (TextoCor{"↓ REDUZA O RITMO", COR_VERMELHO}));
    // The window still holds points from the 0.45 stretch, so the computed rate is climbing
    // towards 0.70 when the limit is passed.
    EXPECT_EQ(card().tendencia, (TextoCor{"Tendência: ↑ subindo", COR_LARANJA}));
  }
}

TEST_F(MonitorNoEnsaio, BlocoSemResistenciaNaoTemFaixa) {
  preparar("Bloco 14");
  // Six seconds of steady loading, enough for the window to fill, so the dashes on the card come
  // from the band being undefined and not from a rate that is not ready.
  for (int i = 0; i < 30; ++i) amostra(0.15, 0.2);
  EXPECT_GT(taxa().taxa_mpa_s_atual, 0.1);       // the rate is still computed ...
  EXPECT_EQ(taxa().tempo_monitorado_taxa, 0.0);  // ... but nothing is accounted
  EXPECT_EQ(card().taxa, "-- MPa/s");
  EXPECT_EQ(card().faixa, "Faixa não definida");
  EXPECT_EQ(card().orientacao, (TextoCor{"AGUARDANDO CONFIGURAÇÃO", COR_TEXTO_SECUNDARIO}));
  EXPECT_EQ(card().media, "Média: --");
  EXPECT_EQ(card().dentro_faixa, "Tendência na faixa normativa: --");
  EXPECT_EQ(card().tendencia, (TextoCor{"Tendência: --", COR_TEXTO_SECUNDARIO}));
  EXPECT_EQ(card().referencia, "");
  EXPECT_FALSE(card().medidor_min);

  // The strength typed later takes effect at the next sample.
  run.dados_ensaio().resistencia_especificada = 6.0;
  amostra(0.15, 0.2);
  EXPECT_EQ(card().faixa, "Faixa: 0.04 a 0.06 MPa/s");
  EXPECT_EQ(card().orientacao, (TextoCor{"↓ REDUZA O RITMO", COR_VERMELHO}));
  // Just this one 0.2 s sample is counted; the six seconds loaded before the strength was known
  // are not added afterwards.
  EXPECT_DOUBLE_EQ(taxa().tempo_monitorado_taxa, 0.2);
  EXPECT_EQ(card().dentro_faixa, "Tendência na faixa normativa: 0.0%");
}

// ---- the gauge ------------------------------------------------------------------------------

TEST(MedidorTaxa, Escala) {
  // Cylinder band, rate 1.0: scale maximum 1.2, tick at five sixths of the 300 px bar.
  auto g = geometria_medidor_taxa(330, 28, 1.0, 0.3, 0.6);
  // The bar keeps 15 px free at each end, so 330 px leave 300. On a scale of 1.2 the rate 1.0
  // falls at 15 + 250 = 265, and the band from 0.3 to 0.6 runs from 90 to 165.
  EXPECT_DOUBLE_EQ(g.escala_max, 1.2);
  EXPECT_DOUBLE_EQ(g.x_taxa, 15 + 300 * 5.0 / 6.0);
  EXPECT_DOUBLE_EQ(g.x_min, 15 + 300 * 0.25);
  EXPECT_DOUBLE_EQ(g.x_max, 15 + 300 * 0.5);
  EXPECT_DOUBLE_EQ(g.y, 14.0);
  // The scale never drops below 1.0 and widens for a wide band.
  EXPECT_DOUBLE_EQ(geometria_medidor_taxa(330, 28, 0.45, 0.3, 0.6).escala_max, 1.0);
  EXPECT_DOUBLE_EQ(geometria_medidor_taxa(330, 28, 0.45, 0.35, 0.75).escala_max, 1.2);
  // A negative rate sits at the start; an unlaid-out canvas is drawn as 300 x 35.
  g = geometria_medidor_taxa(1, 1, -0.2, 0.04, 0.06);
  // The substitute size also feeds the positions: the bar of a 300 px canvas ends at 300 - 15 =
  // 285, and the negative rate is held at the left end, 15, instead of falling outside it.
  EXPECT_EQ(g.largura, 300);
  EXPECT_EQ(g.altura, 35);
  EXPECT_DOUBLE_EQ(g.x_taxa, 15.0);
  EXPECT_DOUBLE_EQ(g.x_fim, 285.0);
  EXPECT_FALSE(geometria_medidor_taxa(330, 28, 0.5, std::nullopt, std::nullopt).com_faixa);
}

TEST(MedidorTaxa, DesenhoTrilhoFaixaEMarca) {
  struct Caso {
    const char* nome;
    double taxa;
    std::optional<double> min, max;
  };
  const Caso casos[] = {{"cilindro_045", 0.45, 0.3, 0.6},
                        {"cilindro_100", 1.0, 0.3, 0.6},
                        {"sem_faixa", 0.45, std::nullopt, std::nullopt}};
  // When the variable names a folder, each drawing is also saved there as a PNG for viewing by
  // eye; the checks below do not depend on it.
  const QString pasta = qEnvironmentVariable("KORVA_SHOTS_TAXA");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    QImage img(330, 28, QImage::Format_RGB32);
    // Magenta is none of the colours expected below, so a pixel the drawing fails to cover makes a
    // check fail.
    img.fill(Qt::magenta);
    {
      // The inner scope ends the painter before the image is saved and read, since painting must
      // be finished by then.
      QPainter p(&img);
      desenhar_barra_taxa(p, img.rect(), c.taxa, c.min, c.max);
    }
    if (!pasta.isEmpty()) img.save(QDir(pasta).filePath(QString(c.nome) + ".png"));
    const auto g = geometria_medidor_taxa(330, 28, c.taxa, c.min, c.max);
    // Column 5 lies left of the bar, which starts at 15. Column 300 lies inside the bar but right
    // of both bands, which end at 195 on the 1.0 scale and at 165 on the 1.2 scale.
    EXPECT_EQ(img.pixelColor(5, 14), QColor(COR_CARD));  // cleared outside the bar
    EXPECT_EQ(img.pixelColor(5, 2), QColor(COR_CARD));
    EXPECT_EQ(img.pixelColor(300, 14), QColor(COR_BORDA));  // track beyond the band
    EXPECT_EQ(img.pixelColor(300, 9), QColor(COR_CARD));    // 7 px thick: rows 11..16
    if (!g.com_faixa) {
      // Column 120 would be green with the cylinder band, which covers 105 to 195 at this rate, so
      // finding the track colour shows that no band was painted.
      EXPECT_EQ(img.pixelColor(120, 14), QColor(COR_BORDA));
      continue;
    }
    // Sampled 3 px inside the band's left edge to keep clear of the boundary, where rounding to
    // whole pixels could pick the track instead.
    EXPECT_EQ(img.pixelColor(int(g.x_min) + 3, 14), QColor(COR_VERDE));
    // A 22 px tick centred on row 14 reaches row 5, well above the track, so yellow there can come
    // from the tick alone; 4 px to the right the background must be back, which limits its width.
    EXPECT_EQ(img.pixelColor(int(g.x_taxa), 5), QColor(COR_AMARELO));  // 22 px tall tick
    EXPECT_EQ(img.pixelColor(int(g.x_taxa), 14), QColor(COR_AMARELO));
    EXPECT_EQ(img.pixelColor(int(g.x_taxa) + 4, 5), QColor(COR_CARD));
  }
}

}  // namespace
}  // namespace korva
