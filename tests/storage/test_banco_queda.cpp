// A process killed while it saves never leaves a damaged file nor a test with part of its curve:
// this binary, re-run as a child, saves tests of 3,000 points until it is killed with SIGKILL at
// random moments; then the file is checked.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <iostream>

#include "storage/banco.h"

namespace korva {
namespace {

constexpr int PONTOS = 3000;
constexpr char VAR_ARQUIVO[] = "KORVA_TESTE_BANCO_QUEDA";

// Runs only in the child (the parent passes the file in the environment and asks for disabled
// tests): saves until killed.
TEST(BancoQuedaFilho, DISABLED_SalvaAteSerMorto) {
  const QString arquivo = qEnvironmentVariable(VAR_ARQUIVO);
  if (arquivo.isEmpty()) GTEST_SKIP() << "só roda como processo filho";
  banco::definir_caminho_banco(arquivo);
  RegistroSalvar dados;
  dados.ensaio.tipo_amostra = QStringLiteral("CP 10x20");
  dados.ensaio.numero_amostra = QStringLiteral("1");
  dados.especificos.cp = DadosCp{7853.98, 1.0};
  std::vector<PontoCurva> pontos;
  for (int i = 0; i < PONTOS; ++i) pontos.push_back({i * 0.2, i * 0.01});
  for (;;) banco::salvar_ensaio(dados, pontos);
}

TEST(BancoQueda, ProcessoMortoDuranteAGravacaoNaoDeixaEnsaioPelaMetade) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString arquivo = dir.filePath("kdx_ensaios.db");
  banco::definir_caminho_banco(arquivo);
  struct Restaura {
    ~Restaura() { banco::definir_caminho_banco({}); }
  } restaura;
  banco::criar_banco();

  const quint32 semente = QRandomGenerator::global()->generate();
  QRandomGenerator sorteio(semente);
  SCOPED_TRACE("semente " + std::to_string(semente));
  int mortes_no_meio = 0;  // kills that left a journal behind: inside a write transaction
  for (int i = 0; i < 50; ++i) {
    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(VAR_ARQUIVO, arquivo);
    filho.setProcessEnvironment(env);
    filho.setProcessChannelMode(QProcess::MergedChannels);
    filho.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=BancoQuedaFilho.*", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(filho.waitForStarted(5000));
    QThread::msleep(sorteio.bounded(150, 700));
    ASSERT_EQ(filho.state(), QProcess::Running)
        << "o filho parou sozinho: " << filho.readAll().toStdString();
    filho.kill();  // SIGKILL
    ASSERT_TRUE(filho.waitForFinished(5000));
    if (QFileInfo(arquivo + "-journal").size() > 0) ++mortes_no_meio;
  }

  // The next connection rolls the interrupted transaction back.
  sql::Conexao c = banco::conectar();
  sql::Comando integridade = c.preparar("PRAGMA integrity_check");
  ASSERT_TRUE(integridade.passo());
  EXPECT_EQ(integridade.texto(0), "ok");

  sql::Comando contagem = c.preparar(
      "SELECT e.id, (SELECT COUNT(*) FROM pontos_ensaio p WHERE p.ensaio_id = e.id), "
      "(SELECT COUNT(*) FROM ensaio_cp f WHERE f.ensaio_id = e.id) FROM ensaios e");
  int ensaios = 0;
  while (contagem.passo()) {
    ++ensaios;
    EXPECT_EQ(contagem.inteiro(1), PONTOS) << "ensaio " << contagem.inteiro(0);
    EXPECT_EQ(contagem.inteiro(2), 1) << "ensaio " << contagem.inteiro(0);
  }
  sql::Comando orfaos = c.preparar(
      "SELECT COUNT(*) FROM pontos_ensaio WHERE ensaio_id NOT IN (SELECT id FROM ensaios)");
  ASSERT_TRUE(orfaos.passo());
  EXPECT_EQ(orfaos.inteiro(0), 0);

  EXPECT_GT(ensaios, 0);
  EXPECT_GT(mortes_no_meio, 0) << "nenhuma morte caiu durante uma gravação";
  std::cout << ensaios << " ensaios gravados; " << mortes_no_meio
            << " de 50 mortes durante uma gravação\n";
}

}  // namespace
}  // namespace korva
