// A process killed with SIGKILL while it queues and drains never loses an event it was told was
// queued, never brings back one it deleted, and leaves a sound file: this binary, re-run as a
// child, queues on one thread and drains on another until it is killed at random moments.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

#include "cloud/fila_cloud.h"
#include "storage/sqlite.h"

namespace korva {
namespace {

constexpr char VAR_ARQUIVO[] = "KORVA_TESTE_FILA_QUEDA";

// Runs only in the child: "A id" once adicionar returned, "P id" before concluir, "C id" after.
TEST(FilaCloudQuedaFilho, DISABLED_EnfileiraEEsvaziaAteSerMorto) {
  const QString arquivo = qEnvironmentVariable(VAR_ARQUIVO);
  if (arquivo.isEmpty()) GTEST_SKIP() << "só roda como processo filho";
  FilaCloud fila(arquivo);
  std::mutex saida;
  const auto linha = [&saida](char tipo, const std::string& id) {
    std::lock_guard t(saida);
    std::printf("%c %s\n", tipo, id.c_str());
    std::fflush(stdout);
  };
  std::thread dreno([&] {
    for (;;)
      for (const auto& e : fila.proximos("lab_1", 8)) {
        linha('P', e.event_id);
        fila.concluir(e.event_id);
        linha('C', e.event_id);
      }
  });
  const Json payload = {{"sample", "CP-1"}, {"curva", std::string(2000, 'x')}};
  for (;;) linha('A', fila.adicionar("test.finished", payload, {}, {"lab_1", ""}));
}

TEST(FilaCloudQueda, ProcessoMortoNaoPerdeNemRessuscitaEventos) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString arquivo = dir.filePath("korva_cloud_queue.db");
  const quint32 semente = QRandomGenerator::global()->generate();
  QRandomGenerator sorteio(semente);
  SCOPED_TRACE("semente " + std::to_string(semente));

  std::set<std::string> enfileirados, pegos, concluidos;
  for (int i = 0; i < 30; ++i) {
    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(VAR_ARQUIVO, arquivo);
    filho.setProcessEnvironment(env);
    filho.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=FilaCloudQuedaFilho.*", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(filho.waitForStarted(5000));
    QThread::msleep(sorteio.bounded(100, 400));
    ASSERT_EQ(filho.state(), QProcess::Running)
        << "o filho parou sozinho: " << filho.readAllStandardError().toStdString();
    filho.kill();  // SIGKILL
    ASSERT_TRUE(filho.waitForFinished(5000));
    for (const QByteArray& l : filho.readAllStandardOutput().split('\n')) {
      if (l.size() < 3 || l[1] != ' ') continue;  // a line cut by the kill, or gtest's own
      const std::string id = l.mid(2).toStdString();
      if (l[0] == 'A') enfileirados.insert(id);
      if (l[0] == 'P') pegos.insert(id);
      if (l[0] == 'C') concluidos.insert(id);
    }
  }

  sql::Conexao c(arquivo, 5000);
  sql::Comando integridade(c, "PRAGMA integrity_check");
  ASSERT_TRUE(integridade.passo());
  EXPECT_EQ(integridade.texto(0), QStringLiteral("ok"));
  std::set<std::string> no_arquivo;
  sql::Comando linhas(c, "SELECT event_id FROM cloud_outbox");
  while (linhas.passo()) no_arquivo.insert(linhas.texto(0).toStdString());

  int perdidos = 0, ressuscitados = 0;
  for (const std::string& id : enfileirados)
    if (!pegos.count(id) && !no_arquivo.count(id)) ++perdidos;
  for (const std::string& id : concluidos)
    if (no_arquivo.count(id)) ++ressuscitados;
  EXPECT_EQ(perdidos, 0);
  EXPECT_EQ(ressuscitados, 0);
  EXPECT_GT(enfileirados.size(), 100u);
  EXPECT_GT(concluidos.size(), 0u);
  EXPECT_EQ(FilaCloud(arquivo).quantidade(), static_cast<std::int64_t>(no_arquivo.size()));
  std::cout << enfileirados.size() << " enfileirados, " << concluidos.size() << " concluídos, "
            << no_arquivo.size() << " na fila depois de 30 mortes\n";
}

}  // namespace
}  // namespace korva
