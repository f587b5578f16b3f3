#include <gtest/gtest.h>

#include <QRegularExpression>
#include <stdexcept>

#include "base/formato.h"
#include "base/paleta.h"
#include "run/execucao_ensaio.h"
#include "support/impressao_qt.h"

namespace korva {
namespace {

// Records every cloud call in order, as "evento <tipo>" / "estado <status>".
struct PublicadorGravador : PublicadorEnsaio {
  // Events and states share this list so their relative order can be checked. The payloads go to
  // separate lists: eventos[1] is the second event, not the second call.
  std::vector<QString> registro;
  std::vector<Json> eventos;
  std::vector<std::optional<double>> cargas;  // load passed with each live state
  // When set, both hooks throw before recording anything, as a broken queue would.
  bool falhar = false;
  void evento(const ExecucaoEnsaio&, const QString& tipo, const Json& dados) override {
    if (falhar) throw std::runtime_error("fila indisponível");
    registro.push_back("evento " + tipo);
    eventos.push_back(dados);
  }
  // An absent load is kept as nullopt, distinct from 0.0, because a manual end is expected to send
  // no load. The other two optional values are ignored.
  void estado_ao_vivo(const ExecucaoEnsaio&, const QString& status, std::optional<double> carga,
                      std::optional<double>, std::optional<double>) override {
    if (falhar) throw std::runtime_error("fila indisponível");
    registro.push_back("estado " + status);
    cargas.push_back(carga);
  }
  Json snapshot_equipamento() override { return Json{{"modelo", "TRV 100"}}; }
  // The two path keys are here to be dropped: the start event is expected to carry razao_social
  // alone.
  Json snapshot_empresa() override {
    return Json{{"razao_social", "Lab"}, {"logo_path", "/l.png"}, {"signature_path", "/a.png"}};
  }
};

// Counts accumulate over a whole test, so the checks compare with a value read just before the
// step, or clear erros first. Each entry of erros is a dialog's title and body.
struct ObservadorGravador : ObservadorEnsaio {
  int paineis = 0, curvas = 0, conexoes = 0;
  std::vector<std::pair<QString, QString>> erros;
  void painel_alterado() override { ++paineis; }
  void curva_alterada() override { ++curvas; }
  void status_conexao_solicitado() override { ++conexoes; }
  void erro_ensaio(const QString& t, const QString& x) override { erros.emplace_back(t, x); }
};

struct InicioGravador : InicioAutomaticoEnsaio {
  std::vector<std::string> chamadas;
  // The seq is kept with the call to show which reading the loop handed over.
  void avaliar(ExecucaoEnsaio&, const SnapshotN1500& s) override {
    chamadas.push_back("avaliar " + std::to_string(s.seq));
  }
  void desarmar() override { chamadas.push_back("desarmar"); }
  void rearmar() override { chamadas.push_back("rearmar"); }
};

// Six decimals with a point, whatever the C locale (std::to_string follows it).
std::string seis_casas(double v) { return formatar_ponto(v, 6).toStdString(); }

// Answers with a fixed rate and logs each call with its argument, so a test sees both the order of
// the calls and that the calculated rate is the one passed on to the others.
struct MonitorGravador : MonitorTaxaEnsaio {
  std::vector<std::string> chamadas;
  double taxa = 0.42;
  double calcular_taxa_mpa_s(const ExecucaoEnsaio&) override {
    chamadas.push_back("calcular");
    return taxa;
  }
  void registrar_historico_taxa(ExecucaoEnsaio&, double t) override {
    chamadas.push_back("historico " + seis_casas(t));
  }
  void registrar_taxa(ExecucaoEnsaio&, double, double dt) override {
    chamadas.push_back("registrar dt=" + seis_casas(dt));
  }
  void atualizar_medidor_taxa(ExecucaoEnsaio& e, double t) override {
    chamadas.push_back("medidor " + seis_casas(t));
    // Writes into the run's own view; finding this text there after a start shows that the start
    // does not overwrite what the monitor put on the panel.
    e.vista_taxa().taxa = QStringLiteral("medida");
  }
};

class Ensaio : public ::testing::Test {
 protected:
  double agora = 1000.0;
  int casas = 2;
  SnapshotN1500 snap;
  // In order: the monotonic clock, the indicator snapshot, the decimal places of the load text,
  // and the UTC timestamp for the cloud, fixed here so that payloads can be compared exactly.
  ExecucaoEnsaio run{FontesEnsaio{[this] { return agora; }, [this] { return snap; },
                                  [this] { return casas; },
                                  [] { return QStringLiteral("2026-05-04T13:22:10Z"); }}};
  std::shared_ptr<PublicadorGravador> pub = std::make_shared<PublicadorGravador>();
  std::shared_ptr<InicioGravador> auto_ = std::make_shared<InicioGravador>();
  ObservadorGravador obs;

  // Leaves a fresh, valid zero reading, so a start is accepted at once. InvalidacaoPorSnapshotRuim
  // also calls this directly between its cases, so it has to stay repeatable on the same run.
  void SetUp() override {
    snap.online = true;
    snap.erro = "";
    snap.porta = "/dev/ttyUSB0";
    snap.seq = 7;
    snap.valor_tf = 0.0;
    snap.sample_time = agora;
    DadosEnsaio d;
    d.numero = "CP-01";
    d.cliente = "Construtora X";
    run.definir_ensaio("CP 10x20", d);
    run.definir_publicador(pub);
    run.definir_inicio_automatico(auto_);
    run.adicionar_observador(&obs);
  }

  // A new reading arriving `dt` seconds after the previous one, then one pass of the loop.
  void leitura(double tf, double dt = 0.2) {
    agora += dt;
    // The run takes a sample only when seq changes; without this step the pass would see the old
    // reading again and add no point.
    snap.seq++;
    snap.valor_tf = tf;
    snap.sample_time = agora;
    run.passo();
  }
  // Starts over whatever the run was doing, even a run still active. ASSERT_TRUE returns from this
  // helper alone: on a refused start the calling test carries on with the failure recorded.
  void iniciar(bool automatico = false) {
    // Restamps the current reading as taken now. A test that moved the clock by more than 1.5 s
    // would otherwise have its start refused as out of date.
    snap.sample_time = agora;
    run.iniciar_ensaio(automatico);
    ASSERT_TRUE(run.estado().ensaio_ativo);
  }
  // A run that reaches `pico` and drops to 80 % of it, then takes the tail at 1 s spacing.
  void romper(double pico) {
    // The peak must exceed 5 tf, or no rupture is detected and the loop below does not end. With
    // 10.0 the readings are 5, 10 and 8, where 8 is under 85 % of 10, then 5 twice: two seconds of
    // tail pass the 1.5 s needed.
    iniciar();
    leitura(pico / 2);
    leitura(pico);
    leitura(pico * 0.8);
    while (run.estado().ensaio_ativo) leitura(pico * 0.5, 1.0);
  }
  const VistaEnsaio& v() const { return run.vista(); }
};

// Rupture needs a peak above 5 tf and a load at or below 85 % of it. For a peak of 20 the limit is
// 17.0, so 17.01 is still no rupture; for 5.01 it is about 4.26, so 4.2 is one.
TEST_F(Ensaio, LimiarDeRupturaE5tfDeArme) {
  struct Caso {
    std::vector<double> cargas;
    bool ruptura;
  } casos[] = {
      {{10, 20, 17.0}, true},                         // exactly 85 % of the peak
      {{10, 20, 17.01}, false}, {{5.0, 0.0}, false},  // the peak must exceed 5 tf
      {{4.9, 0.0, 0.0}, false}, {{5.01, 4.2}, true},
  };
  for (const auto& c : casos) {
    iniciar();
    for (double carga : c.cargas) run.registrar_amostra_ensaio(carga, 0.2);
    EXPECT_EQ(run.estado().ruptura_detectada, c.ruptura) << c.cargas.back();
    // Detection alone does not end the run; the tail still has to be recorded.
    EXPECT_TRUE(run.estado().ensaio_ativo);
  }
}

// The tail lasts until 1.5 s of test time have passed since detection, not a fixed number of
// samples. At 0.5 s spacing that takes 3 samples and at 0.25 s it takes 6; at 3 s each gap counts
// as 1 s, so 2 samples are needed, the same as at 1 s.
TEST_F(Ensaio, CaudaDe15sDeTempoDeEnsaio) {
  // Spacing of the readings -> samples taken after the one that detected the rupture.
  const std::pair<double, int> casos[] = {{1.0, 2}, {3.0, 2}, {0.5, 3}, {0.25, 6}};
  for (const auto& [dt, esperadas] : casos) {
    iniciar();
    leitura(10.0, dt);
    leitura(8.0, dt);
    ASSERT_TRUE(run.estado().ruptura_detectada);
    EXPECT_EQ(v().status.texto, "ROMPIMENTO DETECTADO · REGISTRANDO QUEDA");
    int depois = 0;
    // The bound of 20 turns a run that fails to end into a failed count instead of an endless
    // loop.
    while (run.estado().ensaio_ativo && depois < 20) {
      leitura(1.0, dt);
      ++depois;
    }
    EXPECT_EQ(depois, esperadas) << dt;
    EXPECT_GE(run.estado().tempo_ensaio - *run.estado().tempo_ruptura_detectada, 1.5);
  }
  // The view still shows the last case of the loop: ended by itself, savable, and with no reports
  // until it is saved.
  EXPECT_EQ(v().status, (TextoCor{"ROMPIMENTO REGISTRADO", COR_VERMELHO}));
  EXPECT_EQ(v().linha_resultado,
            "Ensaio finalizado automaticamente - resultado pronto para salvar");
  EXPECT_EQ(v().taxa.orientacao.texto, "ROMPIMENTO — MEDIÇÃO ENCERRADA");
  EXPECT_TRUE(v().salvar_habilitado);
  EXPECT_FALSE(v().relatorios_habilitados);
}

TEST_F(Ensaio, PicoSobeDepoisDaRupturaSemDesfazerARuptura) {
  iniciar();
  // The 8.0 is 80 % of the peak of 10 and comes at 0.4 s, which fixes the rupture time. The later
  // 12.0 raises the maximum but neither clears the detection nor moves that time.
  for (double c : {10.0, 8.0, 12.0}) run.registrar_amostra_ensaio(c, 0.2);
  EXPECT_TRUE(run.estado().ruptura_detectada);
  EXPECT_DOUBLE_EQ(run.estado().carga_maxima_tf, 12.0);
  EXPECT_DOUBLE_EQ(*run.estado().tempo_ruptura_detectada, 0.4);
}

// Test time advances by the difference between the sample times, held between 0.02 s and 1 s. Here
// the gaps first reading, 3.0, 0.005 and 0.3 count as 0.2, 1.0, 0.02 and 0.3, giving 0.2, 1.2,
// 1.22 and 1.52.
TEST_F(Ensaio, IntervaloMedidoPeloIndicadorComLimites) {
  iniciar();
  agora += 5.0;  // the first reading counts 0.2 s whatever came before it
  leitura(1.0, 0.7);
  leitura(1.0, 3.0);    // a gap counts at most 1 s
  leitura(1.0, 0.005);  // two close readings count at least 0.02 s
  leitura(1.0, 0.3);
  const std::vector<double> esperado{0.0, 0.2, 1.2, 1.22, 1.52};
  ASSERT_EQ(run.estado().historico_tempo.size(), esperado.size());
  for (size_t i = 0; i < esperado.size(); ++i)
    EXPECT_NEAR(run.estado().historico_tempo[i], esperado[i], 1e-9) << i;
  EXPECT_EQ(run.estado().ultimo_seq_hardware, snap.seq);
  // This holds the sample's real time, not the limited one, so a capped gap does not carry over
  // into the next interval.
  EXPECT_DOUBLE_EQ(*run.estado().ultimo_tempo_amostra_hardware, agora);
  // Direct samples: load below zero enters as 0.0, the interval never below 1 ms.
  run.registrar_amostra_ensaio(-3.0, 0.0);
  EXPECT_DOUBLE_EQ(run.estado().historico_mpa.back(), 0.0);
  EXPECT_NEAR(run.estado().historico_tempo.back(), 1.521, 1e-9);
}

// A repeated seq adds no point, and the run lives on until the reading is more than 1.5 s old: an
// age of exactly 1.5 s is still accepted, 1.6 s invalidates.
TEST_F(Ensaio, MesmaLeituraNaoViraPontoAteEnvelhecerEInvalidar) {
  iniciar();
  leitura(2.0);
  const double chegada = agora;
  for (int i = 0; i < 14; ++i) {  // 1.4 s of passes over the same "seq"
    agora += 0.1;
    run.passo();
  }
  // Set from the arrival time instead of by one more step, which keeps the rounding of the
  // repeated 0.1 additions out of the check at the limit.
  agora = chegada + 1.5;
  run.passo();
  EXPECT_EQ(run.estado().historico_tempo.size(), 2u);
  EXPECT_TRUE(run.estado().ensaio_ativo);
  agora = chegada + 1.6;
  run.passo();
  EXPECT_FALSE(run.estado().ensaio_ativo);
  EXPECT_TRUE(run.estado().ensaio_invalidado);
  EXPECT_EQ(run.estado().motivo_invalidacao_ensaio,
            "A última leitura do N1500 está desatualizada (1.6 s).");
  EXPECT_EQ(run.estado().historico_tempo.size(), 2u);  // nothing filled in
  ASSERT_EQ(pub->eventos.size(), 2u);
  EXPECT_EQ(pub->eventos[1]["reason"], "A última leitura do N1500 está desatualizada (1.6 s).");
  // The elapsed time sent is that of the last sample, 0.2 s, and not the 1.6 s spent waiting.
  EXPECT_DOUBLE_EQ(pub->eventos[1]["elapsed_s"].get<double>(), 0.2);
}

TEST_F(Ensaio, InvalidacaoPorSnapshotRuim) {
  struct Caso {
    std::function<void(SnapshotN1500&)> estragar;
    QString motivo;
  } casos[] = {
      {[](SnapshotN1500& s) {
         s.online = false;
         s.erro = "Porta /dev/ttyUSB0 desconectada.";
       },
       "Porta /dev/ttyUSB0 desconectada."},
      {[](SnapshotN1500& s) {
         s.online = false;
         s.erro = "";
       },
       "N1500 offline."},
      {[](SnapshotN1500& s) { s.valor_tf.reset(); },
       "N1500 online, mas ainda sem leitura válida de carga."},
  };
  for (const auto& c : casos) {
    // Brings back a good reading after the previous case spoiled it. SetUp registers obs again on
    // the same run, yet the checks below expect one dialog and one connection request per loss, so
    // a repeated registration must not double the notices.
    snap = {};
    SetUp();
    obs.erros.clear();
    pub->registro.clear();
    iniciar();
    leitura(6.0);
    // A direct sample, which leaves the snapshot alone: with the point 0 and the 6.0 reading it
    // makes the three points expected at the end.
    run.registrar_amostra_ensaio(12.0, 0.2);
    const int conexoes = obs.conexoes;
    // An offline snapshot gives its own erro as the reason, or "N1500 offline." when that is
    // empty. Being online without a load value is a loss too, with its own reason.
    c.estragar(snap);
    run.passo();
    run.passo();  // once per run: a second bad pass shows no second dialog
    EXPECT_EQ(v().status, (TextoCor{"ENSAIO INVALIDADO · COMUNICAÇÃO PERDIDA", COR_VERMELHO}));
    EXPECT_EQ(v().linha_resultado,
              "Aquisição interrompida. Este ensaio não pode ser salvo. Aguarde o N1500 voltar "
              "ONLINE e inicie um novo ensaio.");
    EXPECT_EQ(v().taxa.orientacao,
              (TextoCor{"MEDIÇÃO INVALIDADA — VERIFIQUE N1500 / RS-485", COR_VERMELHO}));
    EXPECT_FALSE(v().salvar_habilitado);
    EXPECT_FALSE(v().relatorios_habilitados);
    EXPECT_EQ(obs.conexoes, conexoes + 1);
    ASSERT_EQ(obs.erros.size(), 1u);
    EXPECT_EQ(obs.erros[0].first, "Ensaio real interrompido");
    EXPECT_EQ(obs.erros[0].second,
              "A comunicação com o N1500 foi perdida durante o ensaio.\n\nMotivo: " + c.motivo +
                  "\n\nPor segurança metrológica, o Korva não completa o ensaio com "
                  "preenchimento artificial e não permite salvar o resultado parcial.\n\n"
                  "Verifique a conexão, aguarde o equipamento voltar ONLINE e inicie um novo "
                  "ensaio.");
    EXPECT_EQ(pub->registro.back(), "estado invalidated");
    // The event goes out before the live state, so the state is the last entry.
    EXPECT_EQ(pub->registro[pub->registro.size() - 2], "evento test.invalidated");
    EXPECT_EQ(run.estado().historico_tempo.size(), 3u);  // the points taken stay

    // "■ FINALIZAR" afterwards: never savable, nothing sent.
    const auto enviados = pub->registro.size();
    run.finalizar_ensaio();
    EXPECT_EQ(v().status, (TextoCor{"ENSAIO INVALIDADO · NÃO SALVÁVEL", COR_VERMELHO}));
    EXPECT_EQ(v().linha_resultado,
              "Este ensaio foi interrompido por falha de comunicação. Aguarde o N1500 voltar "
              "ONLINE e inicie um novo ensaio.");
    EXPECT_FALSE(v().salvar_habilitado);
    EXPECT_EQ(pub->registro.size(), enviados);
  }
}

// The load text uses a decimal comma and the configured decimal places; force and strength use a
// point and fixed places. For 12.35 tf the force is 12.35 × 9.80665 = 121.1 kN and the strength
// 12.35 × 0.980665 / 0.785 = 15.43 MPa. The lower readings that follow leave the peaks in place.
TEST_F(Ensaio, TextosDosPicos) {
  iniciar();
  leitura(12.35);
  leitura(3.0);
  EXPECT_EQ(v().carga_maxima, "12,35 tf");
  EXPECT_EQ(v().forca_maxima, "121.1 kN");
  EXPECT_EQ(v().resistencia_maxima, "15.43 MPa");
  // The next sample rewrites the peak text with the new number of places although the peak itself
  // has not changed. It falls within the tail, so the run is still active.
  casas = 3;
  leitura(1.0);
  EXPECT_EQ(v().carga_maxima, "12,350 tf");

  // 10 tf on a CP 10x20 without measured area: 10 × 0.980665 / 0.785.
  iniciar();
  EXPECT_EQ(v().carga_maxima, "0,000 tf");
  EXPECT_EQ(v().forca_maxima, "0.0 kN");
  EXPECT_EQ(v().resistencia_maxima, "0.00 MPa");
  leitura(10.0);
  EXPECT_NEAR(run.estado().historico_mpa.back(), 12.4925, 5e-5);
  EXPECT_NEAR(run.estado().resistencia_maxima_mpa, 12.492547770700637, 1e-12);
}

// The specimen's factor of 0.9 applies to the curve and the maximum, giving about 11.243 MPa,
// while the series used for the rate keeps the uncorrected 12.4925 MPa.
TEST_F(Ensaio, TensaoCorrigidaNaCurvaESemFatorNaTaxa) {
  DadosEnsaio d;
  d.cp = DadosCp{std::nullopt, 0.9};
  run.definir_ensaio("CP 10x20", d);
  iniciar();
  leitura(10.0);
  EXPECT_NEAR(run.estado().historico_mpa_taxa.back(), 12.4925477707, 1e-9);
  EXPECT_NEAR(run.estado().historico_mpa.back(), 12.4925477707 * 0.9, 1e-9);
  EXPECT_NEAR(run.estado().resistencia_maxima_mpa, 12.4925477707 * 0.9, 1e-9);
}

// A manual end needs no rupture, but the result can be saved only if some load was applied: 0.3 tf
// is enough, 0.0 is not.
TEST_F(Ensaio, FinalizarManualmente) {
  struct Caso {
    double carga;
    bool salvar;
  } casos[] = {{0.0, false}, {0.3, true}};
  for (const auto& c : casos) {
    iniciar();
    leitura(c.carga);
    pub->registro.clear();
    run.finalizar_ensaio();
    EXPECT_FALSE(run.estado().ensaio_ativo);
    EXPECT_EQ(v().status, (TextoCor{"ENSAIO FINALIZADO MANUALMENTE", COR_TEXTO_SECUNDARIO}));
    EXPECT_EQ(v().linha_resultado, "Finalizado manualmente pelo operador");
    EXPECT_EQ(v().taxa.orientacao, (TextoCor{"MEDIÇÃO ENCERRADA", COR_TEXTO_SECUNDARIO}));
    EXPECT_EQ(v().salvar_habilitado, c.salvar) << c.carga;
    EXPECT_EQ(pub->registro, (std::vector<QString>{"evento test.finished_pending_save",
                                                   "estado finished_pending_save"}));
    EXPECT_EQ(pub->cargas.back(), std::nullopt);  // the peaks stand in
    EXPECT_DOUBLE_EQ(pub->eventos.back()["max_load_tf"].get<double>(), c.carga);
  }
}

TEST_F(Ensaio, EnsaioSalvoNaoVoltaASerSalvavel) {
  romper(20.0);
  ASSERT_TRUE(v().salvar_habilitado);
  run.marcar_salvo(42);
  EXPECT_EQ(run.estado().id_ensaio_salvo, 42);
  EXPECT_FALSE(v().salvar_habilitado);
  EXPECT_TRUE(v().relatorios_habilitados);
  run.definir_status_painel({"ENSAIO SALVO", COR_VERDE}, "Registro 42");
  pub->registro.clear();

  // Finishing a run already saved changes nothing: the saved status stays on the panel and nothing
  // goes to the cloud.
  run.finalizar_ensaio();
  EXPECT_FALSE(v().salvar_habilitado);  // a second save would duplicate the test
  EXPECT_TRUE(v().relatorios_habilitados);
  EXPECT_EQ(v().status.texto, "ENSAIO SALVO");
  EXPECT_TRUE(pub->registro.empty());

  // A new start makes the panel savable again only through a new run.
  iniciar();
  EXPECT_FALSE(run.estado().ensaio_salvo);
  EXPECT_FALSE(run.estado().id_ensaio_salvo);
  EXPECT_FALSE(v().relatorios_habilitados);
}

// Going back cancels, and tells the cloud, only while a run is active. With no run or with one
// that ended by rupture it sends nothing.
TEST_F(Ensaio, VoltarNovoEnsaio) {
  run.voltar_novo_ensaio();  // nothing active: nothing sent
  EXPECT_TRUE(pub->registro.empty());
  romper(10.0);  // ended by rupture: no longer active
  pub->registro.clear();
  run.voltar_novo_ensaio();
  EXPECT_TRUE(pub->registro.empty());

  iniciar();
  leitura(3.0);
  // Copied before going back because that call clears the id, while the cancellation event must
  // still carry it.
  const QString id = *run.estado().id_ensaio_cloud;
  pub->registro.clear();
  auto_->chamadas.clear();
  run.voltar_novo_ensaio();
  EXPECT_EQ(pub->registro, (std::vector<QString>{"evento test.cancelled", "estado cancelled"}));
  EXPECT_EQ(pub->eventos.back()["reason"], "Operador voltou ao cadastro antes da conclusao.");
  EXPECT_EQ(pub->eventos.back()["test_id"], id.toStdString());
  EXPECT_FALSE(run.estado().ensaio_ativo);
  EXPECT_FALSE(run.estado().id_ensaio_cloud);
  EXPECT_EQ(auto_->chamadas, std::vector<std::string>{"desarmar"});
}

// A refused start reports the reason on the panel and in one dialog, sends nothing to the cloud
// and keeps the previous run's id. The old result does stop being savable.
TEST_F(Ensaio, InicioRecusadoSemAquisicao) {
  romper(10.0);
  ASSERT_TRUE(v().salvar_habilitado);
  const QString id = *run.estado().id_ensaio_cloud;
  agora += 2.0;  // the last reading is now 2 s old
  pub->registro.clear();
  auto_->chamadas.clear();
  for (bool automatico : {false, true}) {
    obs.erros.clear();
    run.iniciar_ensaio(automatico);
    EXPECT_FALSE(run.estado().ensaio_ativo);
    EXPECT_EQ(v().status, (TextoCor{"AGUARDANDO N1500 ONLINE", COR_VERMELHO}));
    EXPECT_EQ(v().linha_resultado, "Ensaio bloqueado até existir comunicação válida com o N1500.");
    EXPECT_FALSE(v().salvar_habilitado);
    ASSERT_EQ(obs.erros.size(), 1u);
    EXPECT_EQ(obs.erros[0].first, "N1500 indisponível");
    // Compared as QString: Qt 6.4's QString == const char* misjudges some long UTF-8 texts.
    EXPECT_EQ(obs.erros[0].second,
              QStringLiteral(
                  "O KDX Korva oficial realiza somente AQUISIÇÃO REAL e o N1500 não está pronto "
                  "para iniciar.\n\nMotivo: A última leitura do N1500 está desatualizada (2.0 "
                  "s).\n\nVerifique o cabo USB/RS-485, a porta COM e aguarde o status ficar "
                  "ONLINE antes de iniciar o ensaio."));
  }
  // Both refusals disarm the automatic start, but only the automatic attempt arms it again
  // afterwards; a refused manual start leaves it disarmed.
  EXPECT_EQ(auto_->chamadas, (std::vector<std::string>{"desarmar", "desarmar", "rearmar"}));
  EXPECT_TRUE(pub->registro.empty());
  EXPECT_EQ(run.estado().id_ensaio_cloud, id);  // nothing else changed

  // Without an acquisition service, or with one that fails, the reason says so.
  ExecucaoEnsaio sem_servico;
  ObservadorGravador o2;
  sem_servico.adicionar_observador(&o2);
  sem_servico.iniciar_ensaio();
  ASSERT_EQ(o2.erros.size(), 1u);
  EXPECT_TRUE(o2.erros[0].second.contains("Motivo: Serviço N1500 não inicializado."));
  // With no source, the snapshot carries seq -1, the same value a newly started run holds as its
  // last seq.
  EXPECT_EQ(sem_servico.snapshot_hardware_n1500().seq, -1);
  // An exception from the source must not escape the start: its text becomes the reason shown to
  // the operator.
  sem_servico.definir_fonte_snapshot([]() -> SnapshotN1500 { throw std::runtime_error("travou"); });
  sem_servico.iniciar_ensaio();
  EXPECT_TRUE(o2.erros.back().second.contains("Motivo: travou"));
}

// A start over an ended run must carry nothing over: each of the three histories goes back to a
// single zero point, the last hardware seq and sample time are cleared, and a new cloud id is
// drawn.
TEST_F(Ensaio, InicioRecomecaTudo) {
  DadosEnsaio d;
  d.modo_ensaio = "avancado";
  run.definir_ensaio("CP 10x20", d);
  romper(10.0);
  const QString id_antigo = *run.estado().id_ensaio_cloud;
  auto_->chamadas.clear();
  iniciar(true);
  const auto& e = run.estado();
  EXPECT_TRUE(e.ensaio_ativo);
  EXPECT_FALSE(e.ruptura_detectada || e.ensaio_invalidado || e.ensaio_salvo);
  EXPECT_EQ(e.historico_tempo, std::vector<double>{0.0});
  EXPECT_EQ(e.historico_mpa, std::vector<double>{0.0});
  EXPECT_EQ(e.historico_mpa_taxa, std::vector<double>{0.0});
  EXPECT_EQ(e.carga_maxima_tf, 0.0);
  EXPECT_EQ(e.ultimo_seq_hardware, -1);
  EXPECT_FALSE(e.ultimo_tempo_amostra_hardware);
  EXPECT_TRUE(QRegularExpression("^test_[0-9a-f]{32}$").match(*e.id_ensaio_cloud).hasMatch());
  EXPECT_NE(*e.id_ensaio_cloud, id_antigo);
  EXPECT_EQ(v().status, (TextoCor{"ENSAIO EM ANDAMENTO · N1500 ONLINE", COR_VERDE}));
  EXPECT_EQ(v().linha_resultado,
            "Iniciado automaticamente após confirmação de carga · aquisição real ativa");
  EXPECT_EQ(v().status_inicio_automatico, (TextoCor{"AUTO · ENSAIO INICIADO", COR_VERDE}));
  EXPECT_EQ(v().legenda_relatorio_grupo, "LAUDO TÉCNICO DO GRUPO");
  EXPECT_FALSE(v().salvar_habilitado || v().relatorios_habilitados);
  EXPECT_EQ(v().carga_maxima, "0,00 tf");
  EXPECT_EQ(auto_->chamadas, std::vector<std::string>{"desarmar"});

  // Changed in place, without definir_ensaio: the start reads the mode again, so the caption of
  // the group report follows it.
  run.dados_ensaio().modo_ensaio = "rapido";
  iniciar(false);
  EXPECT_EQ(v().linha_resultado, "Aquisição real ativa · leitura da PV diretamente em tf");
  EXPECT_EQ(v().status_inicio_automatico,
            (TextoCor{"AUTO · PAUSADO DURANTE O ENSAIO", COR_TEXTO_SECUNDARIO}));
  EXPECT_EQ(v().legenda_relatorio_grupo, "RELATÓRIO DO GRUPO");
}

// Idle passes offer the snapshot to the automatic start and passes of an active run do not. The
// idle pass at seq 7 is offered, the start disarms, the reading at seq 8 goes to the run, and seq
// 8 is offered once the run has ended.
TEST_F(Ensaio, LacoEntregaOSnapshotAoInicioAutomaticoSoSemEnsaio) {
  run.passo();
  iniciar();
  leitura(1.0);
  run.finalizar_ensaio();
  run.passo();
  EXPECT_EQ(auto_->chamadas, (std::vector<std::string>{"avaliar 7", "desarmar", "avaliar 8"}));
}

TEST_F(Ensaio, PreparaNovoEnsaio) {
  romper(10.0);
  run.marcar_salvo(3);
  // The argument says whether the automatic start is on and changes only the status and the line
  // below it; the cleared state is the same for both values.
  for (bool ligado : {true, false}) {
    run.zerar_painel_para_novo_ensaio(ligado);
    const auto& e = run.estado();
    EXPECT_FALSE(e.ensaio_ativo || e.ensaio_salvo || e.ruptura_detectada);
    EXPECT_FALSE(e.id_ensaio_salvo || e.id_ensaio_cloud);
    EXPECT_EQ(e.historico_tempo.size(), 1u);
    EXPECT_FALSE(v().salvar_habilitado || v().relatorios_habilitados);
    EXPECT_EQ(v().carga_maxima, "0,00 tf");
    EXPECT_EQ(v().resistencia_maxima, "0.00 MPa");
    EXPECT_EQ(v().taxa.orientacao.texto, "AGUARDANDO");
    if (ligado) {
      EXPECT_EQ(v().status, (TextoCor{"AGUARDANDO ATIVIDADE NA PRENSA", COR_AMARELO}));
      EXPECT_EQ(v().linha_resultado,
                "Novo ensaio preparado · retire a carga para armar o início automático.");
    } else {
      EXPECT_EQ(v().status, (TextoCor{"AGUARDANDO INÍCIO DO ENSAIO", COR_TEXTO_SECUNDARIO}));
      EXPECT_EQ(v().linha_resultado,
                "Novo ensaio preparado · clique em Iniciar quando estiver pronto.");
    }
  }
  // Leaving the screen stops a run without a word.
  iniciar();
  pub->registro.clear();
  // A copy, since auto drops the reference returned by v(); a reference would compare the view
  // with itself.
  const auto antes = v();
  run.parar_silenciosamente();
  EXPECT_FALSE(run.estado().ensaio_ativo);
  EXPECT_TRUE(pub->registro.empty());
  EXPECT_EQ(v().status, antes.status);
}

// The monitor gets one gauge call at the start and four calls per monitored sample, in the order
// checked below. The 10.0 and the 8.0 that detects the rupture give 4 + 4 = 8; the sample with
// monitoring off and the 7.0 after the rupture add none.
TEST_F(Ensaio, MonitorDeTaxaSoAntesDaRuptura) {
  auto monitor = std::make_shared<MonitorGravador>();
  run.definir_monitor_taxa(monitor);
  iniciar();
  EXPECT_EQ(monitor->chamadas, std::vector<std::string>{"medidor 0.000000"});
  EXPECT_EQ(v().taxa.taxa, "medida");
  monitor->chamadas.clear();
  leitura(10.0, 0.25);
  // The interval passed is 0.2 although the reading came 0.25 s after the previous one, because a
  // run's first reading counts as 0.2 s.
  EXPECT_EQ(monitor->chamadas,
            (std::vector<std::string>{"calcular", "historico 0.420000", "registrar dt=0.200000",
                                      "medidor 0.420000"}));
  EXPECT_DOUBLE_EQ(run.estado().taxa.taxa_mpa_s_atual, 0.42);
  run.registrar_amostra_ensaio(10.0, 0.2, false);  // monitoring switched off for this sample
  leitura(8.0);  // detects the rupture: the monitor still hears this sample, none after it
  leitura(7.0, 1.0);
  EXPECT_EQ(monitor->chamadas.size(), 8u);
}

// Each sample sends one live state, and a change of phase adds its own after it. So the 8.0 sends
// "running", then the rupture event and "rupture_detected", and the last 4.0 sends
// "capturing_drop" and then "rupture_recorded".
TEST_F(Ensaio, SequenciaDeEventosEEstadosDaNuvem) {
  iniciar();
  leitura(4.0);
  leitura(10.0);
  leitura(8.0);       // rupture
  leitura(6.0, 1.0);  // tail
  leitura(4.0, 1.0);  // end
  EXPECT_FALSE(run.estado().ensaio_ativo);
  const std::vector<QString> esperado{"evento test.started",     "estado running",
                                      "estado running",          "estado running",
                                      "estado running",          "evento test.rupture_detected",
                                      "estado rupture_detected", "estado capturing_drop",
                                      "estado capturing_drop",   "estado rupture_recorded"};
  EXPECT_EQ(pub->registro, esperado);
  EXPECT_EQ(pub->cargas.front(), 0.0);
  EXPECT_EQ(pub->cargas.back(), 4.0);

  const Json& inicio = pub->eventos[0];
  EXPECT_EQ(inicio["test_id"], run.estado().id_ensaio_cloud->toStdString());
  EXPECT_EQ(inicio["sample_type"], "CP 10x20");
  EXPECT_EQ(inicio["sample_number"], "CP-01");
  EXPECT_EQ(inicio["client"], "Construtora X");
  // The fixture leaves the work unset, and an unset field goes out as null, not as an empty
  // string.
  EXPECT_TRUE(inicio["work"].is_null());
  EXPECT_EQ(inicio["started_at"], "2026-05-04T13:22:10Z");
  EXPECT_EQ(inicio["equipment"]["modelo"], "TRV 100");
  EXPECT_EQ(inicio["company"], (Json{{"razao_social", "Lab"}}));
  const Json& ruptura = pub->eventos[1];
  EXPECT_EQ(ruptura["finished_at"], "2026-05-04T13:22:10Z");
  EXPECT_DOUBLE_EQ(ruptura["max_load_tf"].get<double>(), 10.0);
  EXPECT_DOUBLE_EQ(ruptura["max_force_kn"].get<double>(), 98.0665);
  EXPECT_NEAR(ruptura["max_resistance_mpa"].get<double>(), 12.4925477707, 1e-9);

  // Without a cloud id the hooks are never called.
  pub->registro.clear();
  // Clearing the panel drops the cloud id, so neither the sample nor the finish that follow reach
  // the publisher.
  run.zerar_painel_para_novo_ensaio(false);
  run.registrar_amostra_ensaio(3.0, 0.2);
  run.finalizar_ensaio();
  EXPECT_TRUE(pub->registro.empty());
}

// Both hooks throw at each call, yet the run must go through rupture and tail and end savable. The
// failures are reported on stdout with separate texts for events and for live states, which is why
// the output is captured around the run.
TEST_F(Ensaio, FalhaNaNuvemNaoAtrapalhaOEnsaio) {
  pub->falhar = true;
  testing::internal::CaptureStdout();
  romper(10.0);
  const std::string saida = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(v().salvar_habilitado);
  EXPECT_NE(saida.find("Aviso Korva Cloud: evento mantido somente no fluxo local: fila "
                       "indisponível\n"),
            std::string::npos);
  EXPECT_NE(saida.find("Aviso Korva Cloud: telemetria ignorada sem afetar o ensaio: fila "
                       "indisponível\n"),
            std::string::npos);
}

TEST_F(Ensaio, UmaNotificacaoPorAmostra) {
  iniciar();
  leitura(10.0);
  // Taken after the start and the first sample, so that only the notices of the next sample are
  // measured. That sample changes peaks, status and rupture state together and must still redraw
  // the panel and the curve once each.
  const int paineis = obs.paineis, curvas = obs.curvas;
  leitura(8.0);  // the sample that detects the rupture
  EXPECT_EQ(obs.paineis, paineis + 1);
  EXPECT_EQ(obs.curvas, curvas + 1);
}

}  // namespace
}  // namespace korva
