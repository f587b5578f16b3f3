/*
 * Tests the automatic start from its settings file up to the dialog that edits it. The lower
 * layers use hand-moved clocks: the detector takes each time as an argument, while the bench and
 * the screen fixture add 0.1 s per reading and pass a snapshot to the run. A confirmed load does
 * not start the run at once. The start is queued, and the tests let the window go idle to see it
 * run, be refused or be dropped. The order is to prepare a new test, feed zero for the re-arm
 * time, then load past the trigger for the confirmation time.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "base/numeros.h"
#include "base/paleta.h"
#include "run/automacao_ensaio.h"
#include "run/controle_inicio_automatico.h"
#include "run/dialogo_automacao.h"
#include "run/tela_ensaio.h"
#include "support/impressao_qt.h"
#include "widgets/botao_arredondado.h"

namespace korva {

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// printed type. Moved into the unnamed namespace below, it would not be found for these types.
void PrintTo(const ConfigAutomacaoEnsaio& c, std::ostream* os) { *os << para_json(c).dump(); }
void PrintTo(const EstadoDetector& e, std::ostream* os) {
  *os << '{' << nome_estado(e.estado) << ", " << e.disparar << ", " << e.restante_s << '}';
}

namespace {

// The default settings with just the flag turned on. The expected values in this file lean on
// that, so a changed default shows up in the trigger texts and reading counts too.
ConfigAutomacaoEnsaio ligado() {
  ConfigAutomacaoEnsaio c;
  c.inicio_automatico_ativo = true;
  return c;
}

// Positional initialisation: the arguments must follow the declaration order of the fields, which
// are flag, trigger, confirmation, zero band, re-arm. Four of them are doubles, so a swapped pair
// would still compile.
ConfigAutomacaoEnsaio config(bool ativo, double disparo, double confirmacao, double zero,
                             double rearme) {
  return {ativo, disparo, confirmacao, zero, rearme};
}

// ASSERT_TRUE needs a function returning void, and its failure leaves just this helper; the
// calling test carries on. The file is closed when f goes out of scope, so the caller can read it
// back right away.
void gravar_texto(const QString& caminho, const std::string& texto) {
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(texto.data(), qint64(texto.size()));
}

// ---- settings file ---------------------------------------------------------------------------

TEST(ConfiguracaoAutomacao, CarregaSobreOPadraoELimita) {
  struct Caso {
    const char* nome;
    std::optional<std::string> conteudo;  // nothing: no file
    ConfigAutomacaoEnsaio esperado;
  };
  const ConfigAutomacaoEnsaio p = CONFIG_PADRAO_AUTOMACAO;
  // Each field falls back or is limited by itself. Out of range goes to the nearest bound: 9
  // becomes 5.0, 0.01 becomes 0.2, -1 becomes 0.0 and 30 becomes 10.0. Unusable values take the
  // field's default, and a boolean in a numeric field is not read as 1. The zero band must end
  // below the trigger: with "0,01" raised to 0.05, a band of 0.05 would equal it, so 0.0125 is
  // expected, a quarter of the trigger.
  const std::vector<Caso> casos = {
      {"ausente", std::nullopt, p},
      {"json quebrado", R"({"carga_disparo_tf": )", p},
      {"lista em vez de objeto", "[1, 2]", p},
      {"vazio", "", p},
      {"fora dos limites",
       R"({"inicio_automatico_ativo": true, "carga_disparo_tf": 9, "tempo_confirmacao_s": 0.01,
           "carga_zero_tf": -1, "tempo_rearme_s": 30})",
       config(true, 5.0, 0.2, 0.0, 10.0)},
      {"texto com vírgula, texto inválido, nulo e booleano",
       R"({"carga_disparo_tf": "0,5", "tempo_confirmacao_s": "abc", "carga_zero_tf": null,
           "tempo_rearme_s": true})",
       config(false, 0.5, 0.8, 0.05, 1.5)},
      {"faixa de zero acima do disparo", R"({"carga_zero_tf": 0.3, "carga_disparo_tf": 0.2})",
       config(false, 0.2, 0.8, 0.05, 1.5)},
      {"faixa de zero igual ao disparo mínimo",
       R"({"carga_zero_tf": 0.05, "carga_disparo_tf": "0,01"})",
       config(false, 0.05, 0.8, 0.0125, 1.5)},
      {"infinito e NaN em texto", R"({"carga_disparo_tf": "inf", "tempo_rearme_s": "nan"})", p},
      {"sinalizador em texto que diz não", R"({"inicio_automatico_ativo": "false"})", p},
      {"sinalizador em número", R"({"inicio_automatico_ativo": 1})", ligado()},
  };
  for (const Caso& c : casos) {
    // A new folder per case keeps a file written by one case from being found by the next, which
    // matters most to the case that expects no file.
    QTemporaryDir dir;
    const QString caminho = dir.filePath("automacao_ensaio.json");
    if (c.conteudo) gravar_texto(caminho, *c.conteudo);
    EXPECT_EQ(carregar_configuracao(caminho), c.esperado) << c.nome;
  }
}

// Saving applies the same limits as loading and returns what was really kept, so the caller can go
// on with 5.0 and 10.0 in place of 8.0 and 30.0.
TEST(ConfiguracaoAutomacao, GravaOsCincoCamposInteirosEmTrocaAtomica) {
  QTemporaryDir dir;
  const QString caminho = dir.filePath("dados/automacao_ensaio.json");  // folder made on save
  const auto r = salvar_configuracao(config(true, 8.0, 0.8, 0.05, 30.0), caminho);
  EXPECT_TRUE(r.gravado);
  EXPECT_EQ(r.config, config(true, 5.0, 0.8, 0.05, 10.0));
  // The temporary name must be gone after a successful save; a leftover would mean the new content
  // was not moved into place.
  EXPECT_FALSE(QFile::exists(caminho + ".tmp"));

  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const Json j = Json::parse(f.readAll().toStdString());
  std::vector<std::string> chaves;
  for (const auto& [k, v] : j.items()) chaves.push_back(k);
  // The comparison depends on order as well as on names: the five keys must come out in this
  // sequence, which is not alphabetical. An extra key in the file would fail it too.
  EXPECT_EQ(chaves,
            (std::vector<std::string>{"inicio_automatico_ativo", "carga_disparo_tf",
                                      "tempo_confirmacao_s", "carga_zero_tf", "tempo_rearme_s"}));
  EXPECT_EQ(j["carga_disparo_tf"], 5.0);
  EXPECT_EQ(carregar_configuracao(caminho), r.config);

  // A folder that cannot be made: nothing written, the caller is told.
  gravar_texto(dir.filePath("arquivo"), "x");
  // "arquivo" was just written as a plain file, so no folder of that name can be created and the
  // save has to fail on any platform.
  const auto falha = salvar_configuracao(ligado(), dir.filePath("arquivo/automacao_ensaio.json"));
  EXPECT_FALSE(falha.gravado);
  // The settings come back even when the write fails, which lets the session use them without a
  // file.
  EXPECT_EQ(falha.config, ligado());

  // Over a file that cannot be read, the original is kept beside the new one first.
  gravar_texto(caminho, "{\"inicio_automatico_ativo\": true,");
  ASSERT_TRUE(salvar_configuracao(ligado(), caminho).gravado);
  const QStringList copias = QDir(QFileInfo(caminho).path()).entryList({"*.corrompido"});
  // Fatal on purpose: the next line indexes the list, which would be out of range if no copy had
  // been made.
  ASSERT_EQ(copias.size(), 1);
  QFile copia(QFileInfo(caminho).dir().filePath(copias[0]));
  ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
  EXPECT_EQ(copia.readAll(), "{\"inicio_automatico_ativo\": true,");
  EXPECT_EQ(carregar_configuracao(caminho), ligado());
}

// ---- detector alone --------------------------------------------------------------------------

TEST(DetectorInicioAutomatico, PassoAPassoComODisparoERearmeDepois) {
  // One detector goes through the whole table, so each row depends on the state left by the rows
  // before it; inserting or moving a row changes what the later ones should expect.
  DetectorInicioAutomatico d;  // defaults: trigger 0.2, confirmation 0.8, zero 0.05, re-arm 1.5
  using enum EstadoDeteccao;
  struct Passo {
    double t, tf;
    EstadoDetector esperado;
  };
  // Zero is first seen at t=0.2, so arming comes 1.5 s later, at 1.7. The load at 1.9 starts the
  // confirmation, 0.19 at 2.5 cancels it after 0.6 s, and the new one begun at 2.6 fires at 3.4,
  // 0.8 s on. The trigger value itself counts as load. The firing flag is true for a single step.
  const std::vector<Passo> passos = {
      {0.0, 3.0, {aguardando_zero, false, 0.0}},
      {0.2, 0.05, {rearmando, false, 1.5}},  // the zero band includes its edge
      {1.2, 0.0, {rearmando, false, 0.5}},
      {1.7, 0.0, {armado, false, 0.0}},
      {1.8, 0.1, {armado, false, 0.0}},  // between zero and trigger: still armed
      {1.9, 0.2, {confirmando, false, 0.8}},
      {2.5, 0.19, {armado, false, 0.0}},  // dropped: the confirmation starts again
      {2.6, 0.3, {confirmando, false, 0.8}},
      {3.4, 0.3, {disparado, true, 0.0}},
      {3.5, 0.3, {aguardando_zero, false, 0.0}},  // fired: must see zero again
      {3.6, 0.0, {rearmando, false, 1.5}},
  };
  for (const Passo& p : passos) {
    EstadoDetector r = d.processar(p.tf, p.t);
    // Differences such as 1.2 - 0.2 are not exact in binary, and the expected states are compared
    // with ==, so the remaining time is rounded to six decimals first.
    r.restante_s = std::round(r.restante_s * 1e6) / 1e6;
    EXPECT_EQ(r, p.esperado) << "t=" << p.t << " -> " << nome_estado(r.estado) << " "
                             << r.restante_s;
  }
}

// ---- the glue, on a real run -----------------------------------------------------------------

enum class Tipo { nova, repetida, offline };
// One step of input. A new reading changes sequence number, value and sample time; a repeated one
// leaves all three alone while the clock moves on, so it ages; an offline one also clears the
// online flag. The load given for the last two is not used.
struct Leitura {
  double tf;
  Tipo tipo = Tipo::nova;
};

// n equal readings are n - 1 intervals of 0.1 s: 16 zeros span 1.5 s and 9 loads span 0.8 s, just
// enough for the default re-arm and confirmation times.
std::vector<Leitura> serie(double tf, int n, Tipo tipo = Tipo::nova) {
  return std::vector<Leitura>(n, Leitura{tf, tipo});
}

std::vector<Leitura> juntar(std::initializer_list<std::vector<Leitura>> partes) {
  std::vector<Leitura> r;
  for (const auto& p : partes) r.insert(r.end(), p.begin(), p.end());
  return r;
}

// Collects the titles of the errors the run reports, so a test can tell a refused start from one
// that was never tried.
struct ErrosGravados : ObservadorEnsaio {
  std::vector<QString> titulos;
  void erro_ensaio(const QString& t, const QString&) override { titulos.push_back(t); }
};

// A run fed by a snapshot the test controls, the clock the test moves, and starts that wait in a
// queue until the test lets the "window" go idle.
class Banca {
 public:
  // The body repeats the application's order: the run gets its test type, then the manager, then
  // the panel is cleared, and only then is the automatic start allowed. agora can be read here
  // because members with initialisers are set before the body runs.
  explicit Banca(const ConfigAutomacaoEnsaio& cfg = ligado()) {
    snap.online = true;
    snap.erro = "";
    snap.seq = 0;
    snap.valor_tf = 0.0;
    snap.sample_time = agora;
    run = std::make_unique<ExecucaoEnsaio>(
        FontesEnsaio{[this] { return agora; }, [this] { return snap; }, {}, {}});
    run->definir_ensaio("CP 10x20", DadosEnsaio{});
    run->adicionar_observador(&erros);
    // The third source stands in for the window's idle callback. Starts are put in fila and do not
    // run until ocioso() is called, which lets a test act between firing and starting.
    gestor = std::make_shared<GestorInicioAutomatico>(
        *run, cfg,
        FontesInicioAutomatico{[this] { return agora; }, [this] { return tela_visivel; },
                               [this](std::function<void()> f) { fila.push_back(std::move(f)); }});
    run->definir_inicio_automatico(gestor);
    // What the new-test form does.
    run->zerar_painel_para_novo_ensaio(cfg.inicio_automatico_ativo);
    gestor->resetar_inicio_automatico(true);
  }
  // The lambdas given to the run and the manager hold this. A copied bench would have them reading
  // the clock and snapshot of the first one; declaring this also rules out moving.
  Banca(const Banca&) = delete;

  // One pass of the loop 0.1 s later.
  void passo(const Leitura& l, bool ficar_ocioso = true) {
    // The clock moves before the snapshot is filled, and for all three kinds of reading. That is
    // how a repeated reading grows old: after 16 of them the sample is 1.6 s behind.
    agora += 0.1;
    snap.online = l.tipo != Tipo::offline;
    if (l.tipo == Tipo::nova) {
      snap.seq++;
      snap.valor_tf = l.tf;
      snap.sample_time = agora;
    }
    run->passo();
    if (ficar_ocioso) ocioso();
  }
  // Index of the reading after which the run was active, or -1.
  int alimentar(const std::vector<Leitura>& leituras) {
    // Stops at the first reading that leaves the run active, so the later ones are not fed. The
    // index counts from 0 across the joined series.
    for (size_t i = 0; i < leituras.size(); ++i) {
      passo(leituras[i]);
      if (run->estado().ensaio_ativo) return int(i);
    }
    return -1;
  }
  void ocioso() {
    // The queue is emptied before its entries run. A start queued by one of them then waits for
    // the next idle moment, and the loop does not walk a vector that is growing.
    auto f = std::move(fila);
    fila.clear();
    for (auto& g : f) g();
  }
  const TextoCor& status_auto() const { return run->vista().status_inicio_automatico; }

  // Declaration order matters from here down: the clock, snapshot, queue and error list come
  // before the run and the manager, whose callbacks and observer refer to them, and so are
  // destroyed after them.
  double agora = 1000.0;
  SnapshotN1500 snap;
  bool tela_visivel = true;
  std::vector<std::function<void()>> fila;
  ErrosGravados erros;
  std::unique_ptr<ExecucaoEnsaio> run;
  std::shared_ptr<GestorInicioAutomatico> gestor;
};

TEST(InicioAutomatico, SequenciasDeCarga) {
  struct Caso {
    const char* nome;
    // Readings are numbered from 0 in the expected index. In the first case 20 loaded and 16 zero
    // readings put the first 0.2 at 36, and eight intervals later, at 44, the run starts.
    std::vector<Leitura> leituras;  // one every 0.1 s
    int inicio;                     // reading that started the run, -1: none
    TextoCor status;                // automatic-start line after the last reading
  };
  const TextoCor iniciado{"AUTO · ENSAIO INICIADO", COR_VERDE};
  const TextoCor retire{"AUTO · RETIRE A CARGA PARA ARMAR", COR_LARANJA};
  // Fifteen zeros make 1.4 s and leave the start unarmed. The dip to 0.19 at reading 21 moves the
  // confirmation to 22, hence 30. Fourteen repeats leave the countdown at 0,8s, since no new
  // sample arrived, while sixteen make the reading stale. After the offline step, twelve readings
  // at 0.5 would be enough to confirm if the start were still armed.
  const std::vector<Caso> casos = {
      {"carregado no preparo: zera 1,5 s, depois 0,8 s acima do disparo",
       juntar({serie(3.0, 20), serie(0.0, 16), serie(0.2, 9)}), 44, iniciado},
      {"carregado no preparo: zero de 1,4 s não arma",
       juntar({serie(3.0, 20), serie(0.0, 15), serie(0.2, 20)}), -1, retire},
      {"0,1 tf mantém armado; 0,2 tf exato confirma",
       juntar({serie(0.0, 16), serie(0.1, 5), serie(0.2, 9)}), 29, iniciado},
      {"queda abaixo do disparo recomeça a confirmação",
       juntar({serie(0.0, 16), serie(0.5, 5), serie(0.19, 1), serie(0.5, 9)}), 30, iniciado},
      {"leitura congelada não confirma",
       juntar({serie(0.0, 16), serie(0.5, 1), serie(0.5, 14, Tipo::repetida)}),
       -1,
       {"AUTO · CARGA DETECTADA (0,8s)", COR_AMARELO}},
      {"leitura que envelhece mostra o motivo",
       juntar({serie(0.0, 5), serie(0.0, 16, Tipo::repetida)}),
       -1,
       {"AUTO · N1500 INDISPONÍVEL: A última leitura do N1500 está desatualizada (1.6 s).",
        COR_LARANJA}},
      {"offline mostra o motivo",
       juntar({serie(0.0, 16), serie(0.0, 2, Tipo::offline)}),
       -1,
       {"AUTO · N1500 INDISPONÍVEL: N1500 offline.", COR_LARANJA}},
      {"offline desarma: carga na volta não inicia",
       juntar({serie(0.0, 16), serie(0.0, 1, Tipo::offline), serie(0.5, 12)}), -1, retire},
  };
  for (const Caso& c : casos) {
    // A new bench per case: detector state, clock and queue must not carry over from the previous
    // sequence.
    Banca b;
    EXPECT_EQ(b.alimentar(c.leituras), c.inicio) << c.nome;
    EXPECT_EQ(b.status_auto(), c.status) << c.nome;
    EXPECT_TRUE(b.erros.titulos.empty()) << c.nome;
  }
}

TEST(InicioAutomatico, TextosDoStatusAteOInicioAutomatico) {
  Banca b;
  EXPECT_EQ(b.status_auto(), (TextoCor{"AUTO · AGUARDANDO A PRENSA ZERADA", COR_AMARELO}));
  EXPECT_EQ(b.run->vista().status, (TextoCor{"AGUARDANDO ATIVIDADE NA PRENSA", COR_AMARELO}));

  b.passo({3.0});
  EXPECT_EQ(b.status_auto(), (TextoCor{"AUTO · RETIRE A CARGA PARA ARMAR", COR_LARANJA}));
  // The reading that first shows zero starts the count, so the full 1,5s is still displayed. With
  // the second zero and the 14 in the loop there are 16 zeros, or 15 intervals, which is when it
  // arms.
  b.passo({0.0});
  EXPECT_EQ(b.status_auto(), (TextoCor{"AUTO · CONFIRMANDO ZERO (1,5s)", COR_AMARELO}));
  b.passo({0.0});
  EXPECT_EQ(b.status_auto(), (TextoCor{"AUTO · CONFIRMANDO ZERO (1,4s)", COR_AMARELO}));
  for (int i = 0; i < 14; ++i) b.passo({0.0});
  EXPECT_EQ(b.status_auto(), (TextoCor{"AUTO ARMADO · INICIA ACIMA DE 0,20 tf", COR_VERDE}));
  b.passo({0.3});
  EXPECT_EQ(b.status_auto(), (TextoCor{"AUTO · CARGA DETECTADA (0,8s)", COR_AMARELO}));
  // The first 0.3 began the confirmation and seven more make 0.7 s, leaving 0,1s. The next reading
  // fires.
  for (int i = 0; i < 7; ++i) b.passo({0.3});
  EXPECT_EQ(b.status_auto(), (TextoCor{"AUTO · CARGA DETECTADA (0,1s)", COR_AMARELO}));

  // Fired: the start waits for the window to be idle.
  b.passo({0.3}, /*ficar_ocioso=*/false);
  EXPECT_EQ(b.status_auto(), (TextoCor{"AUTO · INICIANDO ENSAIO", COR_VERDE}));
  EXPECT_FALSE(b.run->estado().ensaio_ativo);
  // Permission is withdrawn as soon as the start is queued, not when it runs, so further loaded
  // readings in between cannot queue a second one.
  EXPECT_FALSE(b.gestor->permitido());
  ASSERT_EQ(b.fila.size(), 1u);
  b.ocioso();
  EXPECT_TRUE(b.run->estado().ensaio_ativo);
  EXPECT_EQ(b.run->vista().status, (TextoCor{"ENSAIO EM ANDAMENTO · N1500 ONLINE", COR_VERDE}));
  EXPECT_EQ(
      b.run->vista().linha_resultado,
      QStringLiteral("Iniciado automaticamente após confirmação de carga · aquisição real ativa"));
  EXPECT_EQ(b.status_auto(), (TextoCor{"AUTO · ENSAIO INICIADO", COR_VERDE}));
}

// The sequence fed to every case would start a run on an allowed bench at reading 24. Here one
// condition is missing each time, and the status must stay as the preparation left it, with no
// countdown shown.
TEST(InicioAutomatico, NadaAconteceQuandoNaoCabe) {
  struct Caso {
    const char* nome;
    ConfigAutomacaoEnsaio cfg;
    // Runs after the bench is fully built and allowed, so it takes away one condition from a state
    // that would otherwise start.
    std::function<void(Banca&)> preparar;
    TextoCor status;  // the line is left as it was
  };
  const TextoCor aguardando{"AUTO · AGUARDANDO A PRENSA ZERADA", COR_AMARELO};
  const std::vector<Caso> casos = {
      {"desligado",
       CONFIG_PADRAO_AUTOMACAO,
       [](Banca&) {},
       {"AUTO DESATIVADO", COR_TEXTO_SECUNDARIO}},
      {"não permitido",
       ligado(),
       [](Banca& b) { b.gestor->resetar_inicio_automatico(false); },
       {"AUTO · PREPARE UM NOVO ENSAIO", COR_TEXTO_SECUNDARIO}},
      {"tela de ensaio escondida", ligado(), [](Banca& b) { b.tela_visivel = false; }, aguardando},
      {"ensaio já salvo", ligado(), [](Banca& b) { b.run->marcar_salvo(7); }, aguardando},
  };
  for (const Caso& c : casos) {
    Banca b(c.cfg);
    c.preparar(b);
    EXPECT_EQ(b.alimentar(juntar({serie(0.0, 16), serie(0.5, 12)})), -1) << c.nome;
    EXPECT_EQ(b.status_auto(), c.status) << c.nome;
  }
}

// A start refused at the idle moment must not use up the permission. The closing sequence shows
// the full cycle is needed again: three loaded readings do nothing, zeros fill 3 to 18, the load
// begins at 19, and eight intervals later the run starts at 27.
TEST(InicioAutomatico, InicioRecusadoRearma) {
  Banca b;
  // Eight loaded readings are 0.7 s, one short of firing. The ninth is fed separately so that its
  // start stays in the queue.
  for (const Leitura& l : juntar({serie(0.0, 16), serie(0.5, 8)})) b.passo(l);
  b.passo({0.5}, /*ficar_ocioso=*/false);  // fired
  b.snap.online = false;                   // and the indicator drops before the start runs
  b.ocioso();
  EXPECT_FALSE(b.run->estado().ensaio_ativo);
  EXPECT_EQ(b.erros.titulos, std::vector<QString>{"N1500 indisponível"});
  EXPECT_EQ(b.run->vista().status, (TextoCor{"AGUARDANDO N1500 ONLINE", COR_VERMELHO}));
  // Unlike the moment after firing, permission is back once the start has been refused.
  EXPECT_TRUE(b.gestor->permitido());
  EXPECT_EQ(b.status_auto(), (TextoCor{"AUTO · AGUARDANDO A PRENSA ZERADA", COR_AMARELO}));

  // Back online: zero for the re-arm time again, then the load starts the run.
  EXPECT_EQ(b.alimentar(juntar({serie(0.5, 3), serie(0.0, 16), serie(0.5, 9)})), 27);
}

// Whether a queued start still applies is judged when it runs. The result line tells who started
// the run: after a manual start it must keep the manual text, which a second, automatic start
// would have replaced.
TEST(InicioAutomatico, InicioPendenteDescartadoSeAlgoMudouAntes) {
  struct Caso {
    const char* nome;
    std::function<void(Banca&)> entre;  // between firing and the idle moment
    bool ativo;
    QString linha_resultado;
  };
  const std::vector<Caso> casos = {
      {"nada", [](Banca&) {}, true,
       "Iniciado automaticamente após confirmação de carga · aquisição real ativa"},
      {"← NOVO", [](Banca& b) { b.run->voltar_novo_ensaio(); }, false,
       "Novo ensaio preparado · retire a carga para armar o início automático."},
      {"▶ INICIAR manual", [](Banca& b) { b.run->iniciar_ensaio(false); }, true,
       "Aquisição real ativa · leitura da PV diretamente em tf"},
      {"saiu da tela", [](Banca& b) { b.tela_visivel = false; }, false,
       "Novo ensaio preparado · retire a carga para armar o início automático."},
  };
  for (const Caso& c : casos) {
    Banca b;
    for (const Leitura& l : juntar({serie(0.0, 16), serie(0.5, 8)})) b.passo(l);
    b.passo({0.5}, false);
    // Makes sure there is a pending start to discard; without it the cases expecting no run would
    // pass for the wrong reason.
    ASSERT_EQ(b.fila.size(), 1u) << c.nome;
    c.entre(b);
    b.ocioso();
    EXPECT_EQ(b.run->estado().ensaio_ativo, c.ativo) << c.nome;
    EXPECT_EQ(b.run->vista().linha_resultado, c.linha_resultado) << c.nome;
  }
}

// ---- the controller on the real test screen ------------------------------------------------

QColor cor(QLabel* l) { return l->palette().color(QPalette::WindowText); }

// Fixture for the real screen and controller. The queued start goes through Qt's event loop here,
// so a test calls processEvents() where the bench would call ocioso().
class Controle : public ::testing::Test {
 public:
  QTemporaryDir dir;
  QString caminho;
  double agora = 500.0;
  SnapshotN1500 snap;
  std::vector<std::pair<QString, QString>> avisos;
  std::unique_ptr<ControladorEnsaio> ctl;  // outlives the screen, which is a view of it
  std::unique_ptr<TelaEnsaio> tela;
  // Owned by the screen through its Qt parent. It is deleted with the screen, and montar() points
  // this at the new one.
  ControleInicioAutomatico* controle = nullptr;

  void SetUp() override {
    caminho = dir.filePath("automacao_ensaio.json");
    snap.online = true;
    snap.erro = "";
    snap.seq = 1;
    snap.valor_tf = 0.0;
    snap.sample_time = agora;
  }

  // Can be called again within a test to reopen the screen. The settings file and caminho must be
  // as wanted before the call, because the controller receives the path here and the box shows
  // what was loaded.
  void montar() {
    // The old screen goes first: it is a view of the controller that is replaced below and must
    // not outlive it.
    tela.reset();
    ConfigControladorEnsaio config;
    config.caminho_automacao = caminho;
    // The controller is built before the screen, so the callback may be asked while tela is still
    // null; that counts as not visible.
    config.tela_visivel = [this] { return tela && tela->isVisible(); };
    ctl = std::make_unique<ControladorEnsaio>(
        FontesEnsaio{[this] { return agora; }, [this] { return snap; }, {}, {}}, config);
    tela = std::make_unique<TelaEnsaio>(
        nullptr, *ctl, [] {}, [](QLabel*) {});
    // Replaces the error presenter with one that does nothing, so that an error cannot leave a
    // message box waiting for someone to close it.
    tela->definir_apresentador_erro([](const QString&, const QString&) {});
    ctl->execucao().definir_ensaio("CP 10x20", DadosEnsaio{});
    controle = new ControleInicioAutomatico(tela.get());
    controle->definir_apresentador_aviso(
        [this](const QString& t, const QString& x) { avisos.emplace_back(t, x); });
    tela->resize(1280, 860);
    // The screen must really be shown, since visibility is one of the conditions for allowing and
    // running an automatic start.
    tela->show();
    QCoreApplication::processEvents();
  }

  // What the new-test form does when it opens the screen.
  void preparar() {
    ctl->execucao().zerar_painel_para_novo_ensaio(ctl->inicio_automatico_ligado());
    ctl->armar_inicio_automatico();
  }

  // The counterpart of the bench's step with a new reading, except that it does not let the window
  // go idle: a start it triggers stays queued until the events are processed.
  void leitura(double tf) {
    agora += 0.1;
    snap.seq++;
    snap.valor_tf = tf;
    snap.sample_time = agora;
    ctl->execucao().passo();
  }

  // A run started by hand that breaks at 8 tf and ends by itself, its result waiting for "SALVAR".
  void romper() {
    // Four readings climb to 8.0 and begin to fall, then 1.6 s at 1.0 lets the run end by itself.
    // The assertions check that state, but a failure returns from this helper only, not from the
    // calling test.
    ctl->execucao().iniciar_ensaio(false);
    for (double tf : {2.0, 5.0, 8.0, 6.5}) leitura(tf);
    for (int i = 0; i < 16; ++i) leitura(1.0);
    ASSERT_FALSE(ctl->execucao().estado().ensaio_ativo);
    ASSERT_TRUE(ctl->execucao().estado().ruptura_detectada);
    ASSERT_TRUE(ctl->execucao().vista().salvar_habilitado);
  }

  // Sends just the button release, straight to the label, without a press before it. The event is
  // delivered before the function returns, so the dialog can be checked on the next line.
  void clicar_ajustar() {
    QLabel* link = tela->link_ajustar();
    QMouseEvent solta(QEvent::MouseButtonRelease, QPointF(3, 3), link->mapToGlobal(QPointF(3, 3)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(link, &solta);
  }
};

// An enabled box is not yet permission: on a screen just opened the status asks for a new test to
// be prepared. An unreadable file gives the defaults, so the reopened box is off.
TEST_F(Controle, CaixaComecaComOArquivoEStatusDaTelaNova) {
  gravar_texto(caminho, R"({"inicio_automatico_ativo": true})");
  montar();
  EXPECT_TRUE(tela->check_inicio_automatico()->isChecked());
  EXPECT_EQ(tela->label_status_auto()->text(), QStringLiteral("AUTO · PREPARE UM NOVO ENSAIO"));
  EXPECT_EQ(cor(tela->label_status_auto()), QColor(COR_AMARELO));

  gravar_texto(caminho, "quebrado");
  montar();
  EXPECT_FALSE(tela->check_inicio_automatico()->isChecked());
  EXPECT_EQ(tela->label_status_auto()->text(), QStringLiteral("AUTO DESATIVADO"));
}

// The setting is saved in every case, but the start is allowed only where nothing would be lost:
// on a prepared screen, or after a run that ended without load. A result waiting to be saved, an
// active run, a saved test and a hidden screen all hold it back.
TEST_F(Controle, CaixaGravaOArquivoEPermiteConformeAEstadoDaTela) {
  struct Caso {
    const char* nome;
    std::function<void(Controle&)> antes;
    QString status;
  };
  const std::vector<Caso> casos = {
      {"tela preparada", [](Controle&) {}, "AUTO · AGUARDANDO A PRENSA ZERADA"},
      {"ensaio finalizado sem carga, nada a salvar",
       [](Controle& t) {
         t.ctl->execucao().iniciar_ensaio(false);
         t.ctl->execucao().finalizar_ensaio();
       },
       "AUTO · AGUARDANDO A PRENSA ZERADA"},
      {"ensaio rompido esperando salvar", [](Controle& t) { t.romper(); },
       "AUTO · PREPARE UM NOVO ENSAIO"},
      {"ensaio em andamento", [](Controle& t) { t.ctl->execucao().iniciar_ensaio(false); },
       "AUTO · PREPARE UM NOVO ENSAIO"},
      {"ensaio salvo", [](Controle& t) { t.ctl->execucao().marcar_salvo(3); },
       "AUTO · PREPARE UM NOVO ENSAIO"},
      {"tela escondida", [](Controle& t) { t.tela->hide(); }, "AUTO · PREPARE UM NOVO ENSAIO"},
  };
  for (const Caso& c : casos) {
    // Without the file the box opens unchecked, so the click below is sure to turn it on instead
    // of toggling what the previous case saved.
    QFile::remove(caminho);
    montar();
    preparar();
    c.antes(*this);
    tela->check_inicio_automatico()->click();
    EXPECT_TRUE(ctl->inicio_automatico_ligado()) << c.nome;
    EXPECT_EQ(carregar_configuracao(caminho), ligado()) << c.nome;
    EXPECT_EQ(tela->label_status_auto()->text(), c.status) << c.nome;
  }

  tela->check_inicio_automatico()->click();  // off again
  EXPECT_EQ(carregar_configuracao(caminho), CONFIG_PADRAO_AUTOMACAO);
  EXPECT_EQ(tela->label_status_auto()->text(), QStringLiteral("AUTO DESATIVADO"));
  EXPECT_TRUE(avisos.empty());
}

// With a broken specimen's result not yet saved, switching the automatic start on (by the box or
// by "AJUSTAR") and loading the next specimen leaves the result as it is; once it is given up
// ("← NOVO" and a new test prepared) the automatic start works again.
TEST_F(Controle, ResultadoPorSalvarNuncaEDescartadoPeloInicioAutomatico) {
  const struct {
    const char* nome;
    std::function<void(Controle&)> ligar;
  } modos[] = {
      {"caixa", [](Controle& t) { t.tela->check_inicio_automatico()->click(); }},
      {"ajustar",
       [](Controle& t) {
         // setChecked() does not emit clicked(), unlike the click() used in the other mode, so
         // this path relies on the dialog's save.
         t.tela->check_inicio_automatico()->setChecked(true);  // the flag the dialog takes
         t.clicar_ajustar();
         ASSERT_NE(t.controle->dialogo(), nullptr);
         t.controle->dialogo()->botao_salvar()->click();
       }},
  };
  for (const auto& m : modos) {
    SCOPED_TRACE(m.nome);
    QFile::remove(caminho);
    montar();
    preparar();
    romper();
    // Taken before the automatic start is switched on, to be compared after the next specimen has
    // been loaded.
    const double pico = ctl->execucao().estado().carga_maxima_tf;
    const auto cloud = ctl->execucao().estado().id_ensaio_cloud;
    m.ligar(*this);
    ASSERT_TRUE(ctl->inicio_automatico_ligado());
    EXPECT_FALSE(ctl->inicio_automatico().permitido());
    EXPECT_EQ(tela->label_status_auto()->text(), QStringLiteral("AUTO · PREPARE UM NOVO ENSAIO"));

    // The next specimen: the press unloaded, then loaded past the trigger.
    for (int i = 0; i < 16; ++i) leitura(0.0);
    // Sixteen zeros and nine readings above the trigger are exactly what starts an allowed run, so
    // the checks below show it was held back and not merely short of time.
    for (int i = 0; i < 9; ++i) leitura(0.4);
    // Gives a wrongly queued start the chance to run before the state is checked.
    QCoreApplication::processEvents();
    const EstadoEnsaio& e = ctl->execucao().estado();
    EXPECT_FALSE(e.ensaio_ativo);
    EXPECT_DOUBLE_EQ(e.carga_maxima_tf, pico);
    EXPECT_EQ(e.id_ensaio_cloud, cloud);
    EXPECT_TRUE(ctl->execucao().vista().salvar_habilitado);
    EXPECT_EQ(tela->label_status()->text(), QStringLiteral("ROMPIMENTO REGISTRADO"));

    // Given up on purpose: a new test is prepared and starts by itself again.
    ctl->voltar_novo_ensaio();
    preparar();
    EXPECT_EQ(tela->label_status_auto()->text(),
              QStringLiteral("AUTO · AGUARDANDO A PRENSA ZERADA"));
    for (int i = 0; i < 16; ++i) leitura(0.0);
    for (int i = 0; i < 9; ++i) leitura(0.4);
    // The same 25 readings that did nothing before now start a run, because the new test was
    // prepared in between; the queued start needs this call.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ctl->execucao().estado().ensaio_ativo);
  }
  EXPECT_TRUE(avisos.empty());
}

TEST_F(Controle, InicioConfirmadoComecaOEnsaioQuandoAJanelaFicaOciosa) {
  gravar_texto(caminho, R"({"inicio_automatico_ativo": true})");
  montar();
  preparar();
  for (int i = 0; i < 16; ++i) leitura(0.0);
  EXPECT_EQ(tela->label_status_auto()->text(),
            QStringLiteral("AUTO ARMADO · INICIA ACIMA DE 0,20 tf"));
  for (int i = 0; i < 9; ++i) leitura(0.4);
  EXPECT_FALSE(ctl->execucao().estado().ensaio_ativo);  // queued, not yet run
  QCoreApplication::processEvents();
  EXPECT_TRUE(ctl->execucao().estado().ensaio_ativo);
  EXPECT_EQ(tela->label_status()->text(), QStringLiteral("ENSAIO EM ANDAMENTO · N1500 ONLINE"));
  EXPECT_EQ(tela->label_status_auto()->text(), QStringLiteral("AUTO · ENSAIO INICIADO"));
  EXPECT_EQ(cor(tela->label_status_auto()), QColor(COR_VERDE));
}

// Covers both ways out of the dialog. Cancelling leaves no file behind, while saving limits the
// values and brings the file, the controller and the working detector to the same settings.
TEST_F(Controle, AjustarSalvaComLimitesECancelarNaoMuda) {
  montar();
  preparar();
  clicar_ajustar();
  DialogoAutomacao* d = controle->dialogo();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(d->isModal());
  EXPECT_EQ(d->windowTitle(), QStringLiteral("KDX Korva · Início automático"));
  EXPECT_EQ(d->campo_carga_disparo()->text(), QStringLiteral("0,2"));
  EXPECT_EQ(d->campo_tempo_confirmacao()->text(), QStringLiteral("0,8"));
  EXPECT_EQ(d->campo_carga_zero()->text(), QStringLiteral("0,05"));
  EXPECT_EQ(d->campo_tempo_rearme()->text(), QStringLiteral("1,5"));
  clicar_ajustar();  // a second click brings the same dialog forward
  EXPECT_EQ(controle->dialogo(), d);

  d->botao_cancelar()->click();
  // The closed dialog is deleted through a deferred-delete event, which processEvents() does not
  // handle, so it is sent explicitly before checking that the pointer was cleared.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(controle->dialogo(), nullptr);
  EXPECT_FALSE(QFile::exists(caminho));

  tela->check_inicio_automatico()->click();  // on: the dialog keeps the box's flag
  clicar_ajustar();
  d = controle->dialogo();
  ASSERT_NE(d, nullptr);
  d->campo_carga_disparo()->setText("8");
  d->campo_tempo_rearme()->setText("2,5");
  d->botao_salvar()->click();
  EXPECT_FALSE(d->isVisible());
  // The typed 8 is reduced to the upper bound of 5.0, and "2,5" is read with its decimal comma.
  // The fields left alone keep their values.
  EXPECT_EQ(carregar_configuracao(caminho), config(true, 5.0, 0.8, 0.05, 2.5));
  EXPECT_EQ(ctl->configuracao_automacao(), config(true, 5.0, 0.8, 0.05, 2.5));
  EXPECT_EQ(ctl->inicio_automatico().detector().configuracao(), config(true, 5.0, 0.8, 0.05, 2.5));
  EXPECT_EQ(tela->label_status_auto()->text(), QStringLiteral("AUTO · AGUARDANDO A PRENSA ZERADA"));
  EXPECT_TRUE(avisos.empty());
}

TEST_F(Controle, FalhaAoGravarAvisaEValeNaSessao) {
  gravar_texto(dir.filePath("arquivo"), "x");
  // Has to change before montar(), which hands the path to the controller. The parent is a plain
  // file, so each save will fail.
  caminho = dir.filePath("arquivo/automacao_ensaio.json");
  montar();
  preparar();
  tela->check_inicio_automatico()->click();
  // A failed write costs persistence only: the automatic start is on and waiting for zero, and the
  // operator gets a single warning.
  EXPECT_TRUE(ctl->inicio_automatico_ligado());
  EXPECT_EQ(tela->label_status_auto()->text(), QStringLiteral("AUTO · AGUARDANDO A PRENSA ZERADA"));
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_EQ(avisos[0].first, QStringLiteral("Início automático"));
  // Only the beginning is compared, leaving the rest of the message free to change.
  EXPECT_TRUE(avisos[0].second.startsWith(
      QStringLiteral("Não foi possível gravar a configuração do início automático")));
}

// ---- the dialog's checks ---------------------------------------------------------------------

TEST(DialogoAutomacao, ValidacaoDosCampos) {
  const QString numericos = QStringLiteral("Informe somente valores numéricos.");
  const QString faixa =
      QStringLiteral("A faixa de zero deve ser menor que a carga mínima de início.");
  struct Caso {
    const char* disparo;
    const char* confirmacao;
    const char* zero;
    const char* rearme;
    QString aviso;  // empty: accepted
  };
  // The dialog is stricter than the file: a negative zero band is refused here but raised to 0 on
  // loading. "1.000,5" is refused because thousands separators are not read, and "0" with "0"
  // because the band must be strictly smaller. Both decimal signs and outer blanks are accepted.
  const std::vector<Caso> casos = {
      {"abc", "0,8", "0,05", "1,5", numericos},
      {"0,2", "", "0,05", "1,5", numericos},
      {"0,2", "0,8", "0,05", "1,5s", numericos},
      {"inf", "0,8", "0,05", "1,5", numericos},
      {"1.000,5", "0,8", "0,05", "1,5", numericos},
      {"0,2", "0,8", "0,2", "1,5", faixa},
      {"0", "0,8", "0", "1,5", faixa},
      {"0,2", "0,8", "-0,01", "1,5", faixa},
      {"0,3", "0,8", "0,5", "1,5", faixa},
      {"8", "0,8", "0,05", "1,5", {}},  // bounds are the save's business
      {" 0,5 ", "1.2", "0", "30", {}},
  };
  for (const Caso& c : casos) {
    std::vector<std::pair<QString, QString>> avisos;
    DialogoAutomacao d(nullptr, ligado(),
                       [&](const QString& t, const QString& x) { avisos.emplace_back(t, x); });
    // open() shows the dialog and returns at once; exec() would block here and the fields could
    // not be filled in.
    d.open();
    d.campo_carga_disparo()->setText(c.disparo);
    d.campo_tempo_confirmacao()->setText(c.confirmacao);
    d.campo_carga_zero()->setText(c.zero);
    d.campo_tempo_rearme()->setText(c.rearme);
    d.botao_salvar()->click();
    const std::string nome =
        std::string(c.disparo) + " | " + c.confirmacao + " | " + c.zero + " | " + c.rearme;
    if (c.aviso.isEmpty()) {
      EXPECT_TRUE(avisos.empty()) << nome;
      EXPECT_EQ(d.result(), QDialog::Accepted) << nome;
      EXPECT_FALSE(d.isVisible()) << nome;
      // The values come back as typed, not yet limited: the case with "8" expects 8 here, not 5.0.
      EXPECT_EQ(d.valores().carga_disparo_tf, ler_numero(QString(c.disparo))) << nome;
      EXPECT_TRUE(d.valores().inicio_automatico_ativo) << nome;
    } else {
      // Fatal, because avisos[0] is read next. It also requires that a bad form gives one warning,
      // not one per field.
      ASSERT_EQ(avisos.size(), 1u) << nome;
      EXPECT_EQ(avisos[0], std::make_pair(QStringLiteral("Início automático"), c.aviso)) << nome;
      EXPECT_TRUE(d.isVisible()) << nome;  // stays open for a correction
    }
  }
}

TEST(DialogoAutomacao, AparenciaEGeometria) {
  ConfigAutomacaoEnsaio c = ligado();
  c.tempo_rearme_s = 10.0;
  DialogoAutomacao d(nullptr, c, [](const QString&, const QString&) {});
  d.open();
  QCoreApplication::processEvents();
  // A whole number keeps one decimal: 10.0 is shown as "10,0", not "10".
  EXPECT_EQ(d.campo_tempo_rearme()->text(), QStringLiteral("10,0"));
  EXPECT_EQ(d.minimumSize(), d.maximumSize());  // not resizable
  EXPECT_GE(d.width(), 500);
  EXPECT_GE(d.height(), 420);
  for (const char* t : {"INÍCIO AUTOMÁTICO EXPERIMENTAL", "CARGA MÍNIMA PARA INICIAR (TF)",
                        "TEMPO CONFIRMANDO CARGA (S)", "FAIXA CONSIDERADA ZERO (TF)",
                        "TEMPO ZERADA PARA ARMAR (S)"}) {
    bool achou = false;
    // Searches by visible text, so the labels can be moved or nested differently without breaking
    // the test.
    for (auto* l : d.findChildren<QLabel*>()) achou = achou || l->text() == QString::fromUtf8(t);
    EXPECT_TRUE(achou) << t;
  }
  EXPECT_EQ(d.botao_salvar()->text(), QStringLiteral("SALVAR"));
  EXPECT_EQ(d.botao_cancelar()->text(), QStringLiteral("CANCELAR"));
  // Saves a picture of the dialog only when the environment variable names a folder; an ordinary
  // run writes nothing.
  if (const QByteArray pasta = qgetenv("KORVA_CAPTURAS"); !pasta.isEmpty()) {
    QDir().mkpath(QString::fromLocal8Bit(pasta));
    d.grab().save(QString::fromLocal8Bit(pasta) + "/dialogo_automacao.png");
  }
}

}  // namespace
}  // namespace korva
