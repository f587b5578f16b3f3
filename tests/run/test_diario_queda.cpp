// A program killed with SIGKILL in the middle of a run leaves its journal entry readable up to
// the last batch written, the file whole, and the next start closes the entry as abandoned. This
// binary, re-run as a child, runs a real test fed by a stand-in indicator until it is killed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <iostream>

#include "base/formato.h"
#include "run/diario_execucao.h"
#include "storage/banco.h"
#include "storage/diario_ensaios.h"

namespace korva {
namespace {

using diario::GravadorDiario;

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

TEST(DiarioQueda, ProcessoMortoNoMeioDoEnsaioDeixaOdiarioLegivelAteOUltimoLote) {
  QTemporaryDir dir_;
  ASSERT_TRUE(dir_.isValid());
  const QString arquivo_ = dir_.filePath("kdx_ensaios.db");
  banco::definir_caminho_banco(arquivo_);
  struct Restaura {
    ~Restaura() { banco::definir_caminho_banco({}); }
  } restaura;
  banco::criar_banco();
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
