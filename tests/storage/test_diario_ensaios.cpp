// The journal of runs in the test database: the file refuses any change to what was recorded,
// a saved test can still be deleted from the history, and a program killed in the middle of a run
// leaves its entry readable up to the last batch written, closed as abandoned at the next start.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <iostream>

#include "base/formato.h"
#include "base/registro_ensaio.h"
#include "run/diario_execucao.h"
#include "storage/banco.h"
#include "storage/diario_ensaios.h"
#include "storage/gerenciamento_historico.h"

namespace korva {
namespace {

using diario::FimExecucao;
using diario::GravadorDiario;

class DiarioTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    arquivo_ = dir_.filePath("kdx_ensaios.db");
    banco::definir_caminho_banco(arquivo_);
    banco::criar_banco();
  }
  void TearDown() override { banco::definir_caminho_banco({}); }

  // One closed entry with three samples; its id.
  long long entrada_com_amostras(FimExecucao fim, std::optional<long long> ensaio = {}) {
    GravadorDiario g(arquivo_);
    g.abrir({QStringLiteral("CP 10x20"), QStringLiteral("7"), {}, {}, {}, {}, {}},
            QStringLiteral("2027-01-03T10:00:00"));
    for (int i = 1; i <= 3; ++i) g.amostra({i * 0.2, i * 100, i * 1.0});
    g.encerrar(fim, {}, ensaio, QStringLiteral("2027-01-03T10:01:00"));
    g.esvaziar();
    return diario::listar_entradas().front().id;
  }

  QTemporaryDir dir_;
  QString arquivo_;
};

TEST_F(DiarioTeste, OArquivoRecusaAlterarOuApagarOQueFoiRegistrado) {
  const long long id = entrada_com_amostras(FimExecucao::Invalidado);
  sql::Conexao c = banco::conectar();
  const std::string entrada = std::to_string(id);
  const char* const recusados[] = {
      "UPDATE diario_amostras SET carga_tf = 99",
      "UPDATE diario_amostras SET tempo_s = tempo_s + 1 WHERE ordem = 0",
      "DELETE FROM diario_amostras",
      "DELETE FROM diario_execucoes",
      // An end is written once: an invalidated run never turns saved.
      "UPDATE diario_execucoes SET motivo_fim = 'SALVO', ensaio_salvo_id = 5",
      "UPDATE diario_execucoes SET cliente = 'Outro'",
      // No sample joins an entry that has ended.
      "INSERT INTO diario_amostras (execucao_id, ordem, tempo_s, carga_tf) "
      "SELECT id, 50, 9.9, 9.9 FROM diario_execucoes",
  };
  for (const char* sql : recusados) {
    SCOPED_TRACE(sql);
    EXPECT_THROW(c.executar(sql), sql::ErroBanco);
  }
  const auto e = diario::buscar_entrada(id);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->motivo, "INVALIDADO");
  EXPECT_EQ(e->amostras, 3);
  const auto a = diario::buscar_amostras(id);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_DOUBLE_EQ(a[0].carga_tf, 1.0);
  EXPECT_EQ(a[2].registro, 300);
}

TEST_F(DiarioTeste, EnsaioSalvoAindaPodeSerExcluidoDoHistoricoEOdiarioGuardaSuaExecucao) {
  RegistroSalvar dados;
  dados.ensaio.tipo_amostra = QStringLiteral("CP 10x20");
  dados.ensaio.numero_amostra = QStringLiteral("7");
  dados.especificos.cp = DadosCp{7853.98, 1.0};
  const long long ensaio = banco::salvar_ensaio(dados);
  const long long id = entrada_com_amostras(FimExecucao::Salvo, ensaio);
  ASSERT_EQ(diario::buscar_entrada_do_ensaio(ensaio)->id, id);

  gerenciamento_historico::excluir_ensaio_definitivamente(ensaio);
  EXPECT_FALSE(banco::buscar_ensaio(ensaio));
  EXPECT_EQ(diario::buscar_amostras(id).size(), 3u);
}

TEST_F(DiarioTeste, NovoInicioFechaAAnteriorEArquivoSemDiarioLeVazio) {
  {
    GravadorDiario g(arquivo_);
    g.abrir({}, QStringLiteral("2027-01-03T10:00:00"));
    g.amostra({0.2, 1, 0.01});
    g.abrir({}, QStringLiteral("2027-01-03T10:05:00"));
    g.amostra({0.2, 2, 0.02});
    g.encerrar(FimExecucao::Salvo, {}, 3, QStringLiteral("2027-01-03T10:06:00"));
    // Nothing is open any more: a second end changes nothing.
    g.encerrar(FimExecucao::Cancelado, {}, {}, QStringLiteral("2027-01-03T10:07:00"));
    g.esvaziar();
    EXPECT_FALSE(g.ultimo_erro());
  }
  const auto e = diario::listar_entradas();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].motivo, "SALVO");
  EXPECT_EQ(e[0].fim, "2027-01-03T10:06:00");
  EXPECT_EQ(e[1].motivo, "CANCELADO");
  EXPECT_EQ(e[1].fim, "2027-01-03T10:05:00");
  EXPECT_EQ(diario::buscar_amostras(e[0].id).front().registro, 2);
  EXPECT_EQ(diario::buscar_amostras(e[1].id).front().registro, 1);

  // A test database of an older version, without the journal: an empty journal, and the file
  // is left as it was.
  banco::definir_caminho_banco(dir_.filePath("antigo.db"));
  banco::criar_banco();
  EXPECT_TRUE(diario::listar_entradas().empty());
  EXPECT_FALSE(diario::buscar_entrada_do_ensaio(1));
  EXPECT_FALSE(banco::conectar().tabela_existe(QStringLiteral("diario_execucoes")));
}

// ---- kill -9 in the middle of a run ---------------------------------------------------------

constexpr char VAR_ARQUIVO[] = "KORVA_TESTE_DIARIO_QUEDA";

// The load of sample n (from 1) of the child's run, and its raw register.
double carga_da_amostra(long long n) { return 0.05 * static_cast<double>(n); }

// Runs only in the child: a real run fed by a stand-in indicator, one new reading every 10 ms,
// journaled as the program does, until it is killed. Prints each sample it took.
TEST(DiarioQuedaFilho, DISABLED_EnsaiaAteSerMorto) {
  const QString arquivo = qEnvironmentVariable(VAR_ARQUIVO);
  if (arquivo.isEmpty()) GTEST_SKIP() << "só roda como processo filho";
  long long seq = 0;
  FontesEnsaio f;
  f.relogio = relogio_monotonico;
  f.snapshot = [&seq] {
    SnapshotN1500 s;
    s.online = true;
    s.erro.clear();
    s.seq = seq;
    s.valor_tf = carga_da_amostra(seq);
    s.bruto_int16 = static_cast<int>(seq * 5);
    s.sample_time = relogio_monotonico();
    return s;
  };
  ExecucaoEnsaio run(f);
  DadosEnsaio d;
  d.numero = QStringLiteral("QUEDA");
  run.definir_ensaio(QStringLiteral("CP 10x20"), d);
  DiarioExecucao diario_execucao(run, std::make_unique<GravadorDiario>(arquivo));
  run.iniciar_ensaio();
  for (;;) {
    ++seq;
    run.passo();
    std::cout << "amostra " << seq << std::endl;
    QThread::msleep(10);
  }
}

long long contar_amostras(const QString& arquivo) {
  try {
    sql::Conexao c(arquivo, 1000, sql::Conexao::Modo::Leitura);
    if (!c.tabela_existe(QStringLiteral("diario_amostras"))) return 0;
    auto n = c.preparar("SELECT COUNT(*) FROM diario_amostras");
    return n.passo() ? n.inteiro(0) : 0;
  } catch (const sql::ErroBanco&) {
    return 0;
  }
}

TEST_F(DiarioTeste, ProcessoMortoNoMeioDoEnsaioDeixaOdiarioLegivelAteOUltimoLote) {
  QProcess filho;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(VAR_ARQUIVO, arquivo_);
  filho.setProcessEnvironment(env);
  filho.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=DiarioQuedaFilho.*", "--gtest_also_run_disabled_tests"});
  ASSERT_TRUE(filho.waitForStarted(5000));
  // A few batches in the file, then SIGKILL at some moment between two of them.
  long long vistas = 0;
  QElapsedTimer espera;
  espera.start();
  while ((vistas = contar_amostras(arquivo_)) < 60 && espera.elapsed() < 20000) QThread::msleep(37);
  ASSERT_GE(vistas, 60) << "o filho não gravou: " << filho.readAll().toStdString();
  QThread::msleep(230);
  ASSERT_EQ(filho.state(), QProcess::Running);
  filho.kill();
  ASSERT_TRUE(filho.waitForFinished(5000));
  long long tomadas = 0;
  for (const QByteArray& l : filho.readAllStandardOutput().split('\n'))
    if (l.startsWith("amostra ")) tomadas = l.mid(8).toLongLong();

  {
    sql::Conexao c(arquivo_, 1000);
    auto integridade = c.preparar("PRAGMA integrity_check");
    ASSERT_TRUE(integridade.passo());
    EXPECT_EQ(integridade.texto(0), "ok");
  }
  auto entradas = diario::listar_entradas();
  ASSERT_EQ(entradas.size(), 1u);
  EXPECT_TRUE(entradas[0].motivo.isNull());  // still open: nobody closed it
  EXPECT_EQ(entradas[0].identificacao.numero_amostra, "QUEDA");
  const auto amostras = diario::buscar_amostras(entradas[0].id);
  // Every sample up to the last batch, in order and unchanged; only the unwritten tail is lost.
  ASSERT_GE(static_cast<long long>(amostras.size()), vistas);
  ASSERT_LE(static_cast<long long>(amostras.size()), tomadas);
  for (std::size_t i = 0; i < amostras.size(); ++i) {
    const long long n = static_cast<long long>(i) + 1;
    ASSERT_DOUBLE_EQ(amostras[i].carga_tf, carga_da_amostra(n)) << "amostra " << n;
    ASSERT_EQ(amostras[i].registro, n * 5) << "amostra " << n;
  }
  std::cout << "amostras tomadas " << tomadas << ", no diário " << amostras.size() << ", perdidas "
            << tomadas - static_cast<long long>(amostras.size()) << std::endl;

  // The next program's start closes it.
  {
    GravadorDiario proximo(arquivo_);
    proximo.esvaziar();
  }
  entradas = diario::listar_entradas();
  EXPECT_EQ(entradas[0].motivo, "ABANDONADO");
  EXPECT_TRUE(entradas[0].fim.isNull());
  EXPECT_EQ(entradas[0].amostras, static_cast<long long>(amostras.size()));
}

}  // namespace
}  // namespace korva
