// A process killed while it imports the cloud's workspace never leaves a test without its cloud
// identifier, its equipment snapshot or its control entry, and the next import makes no second
// copy: this binary, re-run as a child, imports the same endless list of tests (from the first
// again on every start) until it is killed with SIGKILL at random moments.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <iostream>

#include "storage/banco.h"
#include "storage/controle_cp_banco.h"
#include "storage/rastreabilidade_equipamento.h"

namespace korva {
namespace {

constexpr int PONTOS = 600;
constexpr char VAR_ARQUIVO[] = "KORVA_TESTE_IMPORTACAO_QUEDA";

Json ensaio_nuvem(int i) {
  Json curva = Json::array();
  for (int k = 0; k < PONTOS; ++k)
    curva.push_back({{"tempo_s", k * 0.1}, {"resistencia_mpa", k * 0.05}});
  return {{"id", "nuvem-" + std::to_string(i)},
          {"updated_at", "2026-03-10T12:00:00Z"},
          {"installation_id", "outra-prensa"},
          {"local_test_id", i + 1},
          {"sample_type", "CP 10x20"},
          {"sample_number", std::to_string(i)},
          {"test_date", "2026-03-10"},
          {"load_tf", 20.0 + i * 0.01},
          {"result",
           {{"curve", curva},
            {"equipment", {{"modelo", "PS-100"}, {"numero_serie", "SUL-77"}}},
            {"control_data",
             {{"controle_estatistico", true}, {"numero_exemplar", "E" + std::to_string(i)}}}}}};
}

TEST(ImportacaoQuedaFilho, DISABLED_ImportaAteSerMorto) {
  const QString arquivo = qEnvironmentVariable(VAR_ARQUIVO);
  if (arquivo.isEmpty()) GTEST_SKIP() << "só roda como processo filho";
  banco::definir_caminho_banco(arquivo);
  for (int i = 0;; ++i) banco::importar_ensaio_cloud(ensaio_nuvem(i), "esta-prensa");
}

TEST(ImportacaoQueda, ProcessoMortoNuncaDeixaEnsaioIncompletoNemDuplicado) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString arquivo = dir.filePath("kdx_ensaios.db");
  banco::definir_caminho_banco(arquivo);
  struct Restaura {
    ~Restaura() { banco::definir_caminho_banco({}); }
  } restaura;
  banco::criar_banco();
  rastreabilidade_equipamento::criar_tabela();
  controle_cp::criar_tabela();

  const quint32 semente = QRandomGenerator::global()->generate();
  QRandomGenerator sorteio(semente);
  SCOPED_TRACE("semente " + std::to_string(semente));
  auto verificar = [&](const char* quando) -> long long {
    SCOPED_TRACE(quando);
    sql::Conexao c = banco::conectar();
    sql::Comando integridade = c.preparar("PRAGMA integrity_check");
    EXPECT_TRUE(integridade.passo());
    EXPECT_EQ(integridade.texto(0), "ok");
    sql::Comando incompletos = c.preparar(
        "SELECT COUNT(*) FROM ensaios e WHERE e.cloud_test_id IS NULL OR e.origem <> 'CLOUD' "
        "OR NOT EXISTS (SELECT 1 FROM equipamento_ensaio q WHERE q.ensaio_id = e.id) "
        "OR NOT EXISTS (SELECT 1 FROM cp_exemplar x WHERE x.ensaio_id = e.id) "
        "OR (SELECT COUNT(*) FROM pontos_ensaio p WHERE p.ensaio_id = e.id) <> 600");
    EXPECT_TRUE(incompletos.passo());
    EXPECT_EQ(incompletos.inteiro(0), 0);
    sql::Comando contagem = c.preparar(
        "SELECT COUNT(*), COUNT(DISTINCT cloud_test_id), COUNT(DISTINCT numero_amostra) "
        "FROM ensaios");
    EXPECT_TRUE(contagem.passo());
    EXPECT_EQ(contagem.inteiro(0), contagem.inteiro(1));
    EXPECT_EQ(contagem.inteiro(0), contagem.inteiro(2));
    return contagem.inteiro(0);
  };

  long long antes = 0;
  for (int i = 0; i < 50; ++i) {
    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(VAR_ARQUIVO, arquivo);
    filho.setProcessEnvironment(env);
    filho.setProcessChannelMode(QProcess::MergedChannels);
    filho.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=ImportacaoQuedaFilho.*", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(filho.waitForStarted(5000));
    QThread::msleep(sorteio.bounded(100, 500));
    ASSERT_EQ(filho.state(), QProcess::Running)
        << "o filho parou sozinho: " << filho.readAll().toStdString();
    filho.kill();  // SIGKILL
    ASSERT_TRUE(filho.waitForFinished(5000));
    const long long agora = verificar("depois de uma morte");
    EXPECT_GE(agora, antes);  // a run that starts over adds, never repeats
    antes = agora;
  }
  ASSERT_GT(antes, 0);

  // The next run over the same tests, in this process: nothing new, nothing doubled.
  for (int i = 0; i < antes; ++i) {
    const auto r = banco::importar_ensaio_cloud(ensaio_nuvem(i), "esta-prensa");
    EXPECT_FALSE(r.novo) << i;
  }
  EXPECT_EQ(verificar("na sincronização seguinte"), antes);
  std::cout << antes << " ensaios importados ao longo de 50 mortes\n";
}

}  // namespace
}  // namespace korva
