// A process delivering a backlog to the fake cloud, killed (SIGKILL) at random moments a hundred
// times and started again on the same files: the outbox file is whole after every kill, and in
// the end every queued event reached the server at least once; a duplicate is only an event sent
// again because the kill came between the server's answer and the row's removal.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "apoio_cloud.h"
#include "cloud/cloud_config.h"
#include "cloud/cloud_sync.h"
#include "cloud/fila_cloud.h"
#include "support/nuvem_falsa.h"

namespace korva {
namespace {

constexpr const char* TOKEN = "tok-queda-0001";
constexpr int EVENTOS = 400;
constexpr int QUEDAS = 100;

std::string integridade(const QString& arquivo) {
  sqlite3* db = nullptr;
  std::string r = "(não abriu)";
  if (sqlite3_open_v2(arquivo.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      r = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return r;
}

TEST(QuedaCloud, KillNoMeioDaEntregaNaoPerdeEventoNemEstragaAFila) {
  ASSERT_TRUE(teste::certificados_teste().ok);
  teste::VariavelAmbiente ca(http::VARIAVEL_CA, teste::certificados_teste().ca);
  teste::NuvemFalsa::Conta conta;
  conta.token = TOKEN;
  teste::NuvemFalsa nuvem(teste::NuvemFalsa::Certificado::Valido, conta);
  ASSERT_TRUE(nuvem.ok());
  // Each event is logged by the server 30 ms before its answer: a kill there sends it again.
  nuvem.definir_modo({{"rota", "/api/v1/events"}, {"comportamento", "lento"}, {"segundos", 0.03}});
  QTemporaryDir pasta;
  Json c = cloud::config_padrao();
  c["enabled"] = true;
  c["lab_id"] = "lab-1";
  ASSERT_TRUE(gravar_json_atomico(pasta.filePath("korva_cloud.json"), c));
  const QString arquivo_fila = pasta.filePath(ARQUIVO_FILA);
  std::set<std::string> ids;
  {
    FilaCloud fila(arquivo_fila);
    FilaCloud::Opcoes op;
    op.lab_id = "lab-1";
    for (int i = 0; i < EVENTOS; ++i)
      ids.insert(
          fila.adicionar("test.sample", Json{{"i", i}, {"texto", std::string(200, 'q')}}, {}, op));
  }
  ASSERT_EQ(ids.size(), static_cast<std::size_t>(EVENTOS));

  const unsigned semente = std::random_device{}();
  std::printf("semente %u\n", semente);
  std::mt19937 rng(semente);
  std::uniform_int_distribution<int> vida_ms(30, 450);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KORVA_QUEDA_PASTA", pasta.path());
  env.insert(VARIAVEL_URL, nuvem.url_base());
  env.insert(VARIAVEL_TOKEN, TOKEN);
  for (int k = 0; k < QUEDAS; ++k) {
    QProcess filho;
    filho.setProcessEnvironment(env);
    filho.setProcessChannelMode(QProcess::MergedChannels);
    filho.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=QuedaFilho.EntregarAteSerMorto"});
    ASSERT_TRUE(filho.waitForStarted());
    std::this_thread::sleep_for(std::chrono::milliseconds(vida_ms(rng)));
    filho.kill();  // SIGKILL
    ASSERT_TRUE(filho.waitForFinished(10000));
    ASSERT_EQ(integridade(arquivo_fila), "ok") << "depois da queda " << k + 1;
  }
  const std::size_t durante = nuvem.eventos().size();

  // A last start delivers what is left.
  {
    KorvaCloudService::Dependencias d;
    d.pasta_dados = pasta.path();
    d.ambiente = [&](const char* nome) { return env.value(nome); };
    KorvaCloudService s("1.2.3", d);
    ASSERT_TRUE(s.autenticado());
    s.iniciar();
    ASSERT_TRUE(teste::esperar_ate([&] { return s.fila()->quantidade() == 0; }, 180));
    s.parar(PARADA_CLOUD_S);
  }
  ASSERT_EQ(integridade(arquivo_fila), "ok");
  std::map<std::string, int> recebidos;
  for (const auto& e : nuvem.eventos()) ++recebidos[e.value("event_id", "")];
  int repetidos = 0;
  for (const auto& [id, n] : recebidos) {
    EXPECT_TRUE(ids.count(id)) << "evento desconhecido " << id;
    repetidos += n - 1;
  }
  for (const auto& id : ids) EXPECT_TRUE(recebidos.count(id)) << "nunca chegou: " << id;
  std::printf("%d quedas; %zu entregas durante as quedas; %d eventos enviados de novo\n", QUEDAS,
              durante, repetidos);
}

// The child of the test above: delivers until it is killed (skipped when run on its own).
TEST(QuedaFilho, EntregarAteSerMorto) {
  const QString pasta = qEnvironmentVariable("KORVA_QUEDA_PASTA");
  if (pasta.isEmpty()) GTEST_SKIP() << "parte do teste KillNoMeioDaEntregaNaoPerdeEvento";
  KorvaCloudService::Dependencias d;
  d.pasta_dados = pasta;
  KorvaCloudService s("1.2.3", d);
  s.iniciar();
  std::this_thread::sleep_for(std::chrono::seconds(120));
}

}  // namespace
}  // namespace korva
