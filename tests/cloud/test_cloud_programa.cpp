// The program itself, signed in from the environment with an event left in its outbox: it starts
// its cloud worker with the acquisition and delivers it; against a fake cloud that never answers
// an event, closing the window ends the process at once, the worker's request cut, the outbox
// kept.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "apoio_cloud.h"
#include "cloud/cloud_config.h"
#include "cloud/fila_cloud.h"
#include "support/nuvem_falsa.h"

namespace korva {
namespace {

// Runs the program on a data folder signed in from the environment with one event queued, closes
// it after 1.5 s, and returns the outbox's rows left.
std::int64_t rodar_programa(teste::NuvemFalsa& nuvem) {
  QTemporaryDir dados;
  Json c = cloud::config_padrao();
  c["enabled"] = true;
  c["lab_id"] = "lab-1";
  EXPECT_TRUE(gravar_json_atomico(dados.filePath("korva_cloud.json"), c));
  {
    FilaCloud fila(dados.filePath("korva_cloud_queue.db"));
    FilaCloud::Opcoes op;
    op.lab_id = "lab-1";
    fila.adicionar("test.finished", Json{{"n", 1}}, "evt_programa", op);
  }
  // A port that is never there: the acquisition keeps trying it and never searches the machine.
  EXPECT_TRUE(gravar_json_atomico(dados.filePath("comunicacao_n1500.json"),
                                  Json{{"porta", "/dev/korva-teste-sem-porta"}}));
  QProcess programa;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KDX_KORVA_DATA_DIR", dados.path());
  env.insert("KDX_KORVA_CLOUD_URL", nuvem.url_base());
  env.insert("KDX_KORVA_CLOUD_TOKEN", "tok-programa");
  env.insert("KDX_KORVA_CA_FILE", teste::certificados_teste().ca);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  programa.setProcessEnvironment(env);
  programa.setProcessChannelMode(QProcess::MergedChannels);
  QElapsedTimer relogio;
  relogio.start();
  programa.start(KORVA_PROGRAMA, {"--fechar-apos-ms=1500"});
  EXPECT_TRUE(programa.waitForStarted());
  const bool terminou = programa.waitForFinished(30000);
  const QByteArray saida = programa.readAll();
  EXPECT_TRUE(terminou) << saida.toStdString();
  EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit) << saida.toStdString();
  EXPECT_EQ(programa.exitCode(), 0) << saida.toStdString();
  std::printf("programa: %lld ms do inicio ao fim (a janela fecha aos 1500 ms)\n",
              static_cast<long long>(relogio.elapsed()));
  FilaCloud fila(dados.filePath("korva_cloud_queue.db"));
  return fila.recontar();
}

TEST(ProgramaCloud, OProgramaEntregaAFilaDeixadaPelaUltimaVez) {
  ASSERT_TRUE(teste::certificados_teste().ok);
  teste::NuvemFalsa::Conta conta;
  conta.token = "tok-programa";
  teste::NuvemFalsa nuvem(teste::NuvemFalsa::Certificado::Valido, conta);
  ASSERT_TRUE(nuvem.ok());
  EXPECT_EQ(rodar_programa(nuvem), 0);
  ASSERT_EQ(nuvem.eventos().size(), 1u);
  EXPECT_EQ(nuvem.eventos()[0]["event_id"], "evt_programa");
  const auto pedidos = nuvem.pedidos();
  ASSERT_FALSE(pedidos.empty());
  EXPECT_EQ(teste::NuvemFalsa::cabecalho(pedidos[0], "user-agent"), "KDX-Korva/1.2.3");
}

TEST(ProgramaCloud, FecharComOServidorMudoEncerraOProcessoEGuardaAFila) {
  ASSERT_TRUE(teste::certificados_teste().ok);
  teste::NuvemFalsa::Conta conta;
  conta.token = "tok-programa";
  teste::NuvemFalsa nuvem(teste::NuvemFalsa::Certificado::Valido, conta);
  ASSERT_TRUE(nuvem.ok());
  nuvem.definir_modo({{"rota", "/api/v1/events"}, {"comportamento", "silencio"}});
  EXPECT_EQ(rodar_programa(nuvem), 1);
  // The worker was held in its request when the window closed.
  EXPECT_NE(teste::ler_texto(nuvem.pasta_estado() + "/pedidos.jsonl").find("/api/v1/events"),
            std::string::npos);
}

}  // namespace
}  // namespace korva
