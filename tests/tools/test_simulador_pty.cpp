// The simulated N1500 on a socat pty pair, read by mbpoll, a Modbus master that shares no code
// with the project.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <optional>

#include "support/pty_par.h"

namespace korva::teste {
namespace {

// `valor` stays empty whenever no register came back, so a reading of 0 can't be confused with
// silence; `saida` then tells a timeout from a Modbus exception.
struct Leitura {
  std::optional<int> valor;  // register as unsigned, when it answered
  QString saida;             // everything mbpoll printed, for messages and exceptions
};

// One read of holding register 0 (zero-based) with mbpoll.
Leitura ler_com_mbpoll(const QString& porta, int endereco = 1, int baud = 9600,
                       double timeout_s = 1.0) {
  QProcess mbpoll;
  // Errors and values land in the same text, which lets the tests search `saida` for messages such
  // as "timed out".
  mbpoll.setProcessChannelMode(QProcess::MergedChannels);
  // `-t 4` selects 16-bit holding registers, `-0` makes the reference zero-based, `-1` polls once
  // and exits, and `-o` is the answer timeout in seconds.
  mbpoll.start("mbpoll", {"-m", "rtu", "-a", QString::number(endereco), "-b", QString::number(baud),
                          "-P", "none", "-t", "4", "-r", "0", "-c", "1", "-0", "-1", "-o",
                          QString::number(timeout_s, 'f', 2), porta});
  Leitura r;
  // The process gets 5 s more than the Modbus timeout, so mbpoll reports its own timeout before
  // this wait gives up.
  if (!mbpoll.waitForStarted(5000) || !mbpoll.waitForFinished(int(timeout_s * 1000) + 5000)) {
    r.saida = "mbpoll não executou";
    return r;
  }
  r.saida = QString::fromUtf8(mbpoll.readAll());
  // Captures only the digits right after "[0]:", so "[0]: 4000" gives 4000 and anything printed
  // after the number is ignored.
  static const QRegularExpression valor(R"(\[0\]:\s+(\d+))");
  const auto m = valor.match(r.saida);
  // Both a zero exit status and a matching line are required; otherwise `valor` stays empty.
  if (mbpoll.exitCode() == 0 && m.hasMatch()) r.valor = m.captured(1).toInt();
  return r;
}

// Members are destroyed in reverse order, so `sim_` goes before `par_` and the pty pair outlives
// the simulator that has it open.
class SimuladorPty : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp() keeps the test body from running, so a missing tool shows up as
    // one clear message rather than as failed reads.
    ASSERT_FALSE(QStandardPaths::findExecutable("mbpoll").isEmpty())
        << "mbpoll não instalado (pacote mbpoll)";
    ASSERT_TRUE(par_.ok()) << "socat não criou o par de ptys";
  }

  // Starts the simulator on the peer's end and waits for it to be ready.
  void iniciar(QStringList args) {
    // The value goes in first and the option second, so the list ends up starting with `--porta
    // <lado_b>`.
    args.prepend(par_.lado_b());
    args.prepend("--porta");
    sim_ = std::make_unique<Processo>(caminho_simulador(), args);
    ASSERT_TRUE(sim_->iniciado());
    ASSERT_TRUE(sim_->esperar_saida("pronto", 5000)) << sim_->saida().toStdString();
    // The clock starts when the test sees "pronto", slightly after the simulator printed it, so
    // timed checks need some margin around each instant.
    pronto_.start();
  }

  // Sleeps until `t_s` seconds after the simulator said it was ready.
  void ate(double t_s) {
    // The target is absolute, so time already spent in reads is deducted: ate(1.2) called at 0.3 s
    // sleeps 900 ms, and a moment already past doesn't sleep.
    const qint64 falta = qint64(t_s * 1000) - pronto_.elapsed();
    if (falta > 0) QThread::msleep(falta);
  }

  ParPty par_;
  std::unique_ptr<Processo> sim_;
  QElapsedTimer pronto_;
};

TEST_F(SimuladorPty, RepousoLeZeroEOutroEnderecoNaoResponde) {
  iniciar({});
  auto r = ler_com_mbpoll(par_.lado_a());
  // An empty optional never equals 0, so this also fails when nothing answered.
  EXPECT_EQ(r.valor, 0) << r.saida.toStdString();

  r = ler_com_mbpoll(par_.lado_a(), 2, 9600, 0.5);
  EXPECT_FALSE(r.valor.has_value()) << r.saida.toStdString();
  EXPECT_TRUE(r.saida.contains("timed out")) << r.saida.toStdString();

  // The frame for the other unit left nothing behind on the line.
  r = ler_com_mbpoll(par_.lado_a());
  EXPECT_EQ(r.valor, 0) << r.saida.toStdString();
  EXPECT_TRUE(sim_->esperar_saida("repouso", 2000)) << sim_->saida().toStdString();
}

TEST_F(SimuladorPty, ConstanteNoRegistradorComEnderecoCasasEVelocidade) {
  // The register holds the load times ten to the number of decimals, as 16 bits: 40 with the
  // default two gives 4000, 12.3 with one gives 123, and -0.01 gives -1, read as 65535.
  struct Caso {
    QStringList args;
    int endereco;
    int baud;
    int registro;
  };
  const Caso casos[] = {
      {{"--perfil", "constante", "--carga", "40"}, 1, 9600, 4000},
      {{"--perfil", "constante", "--carga", "-0.01"}, 1, 9600, 65535},  // two's complement
      {{"--perfil", "constante", "--carga", "35", "--casas", "0"}, 1, 9600, 35},
      {{"--perfil", "constante", "--carga", "12.3", "--casas", "1", "--endereco", "17", "--baud",
        "19200"},
       17,
       19200,
       123},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    iniciar(c.args);
    const auto r = ler_com_mbpoll(par_.lado_a(), c.endereco, c.baud);
    EXPECT_EQ(r.valor, c.registro) << r.saida.toStdString();
    // iniciar() constructs the new Processo before its assignment drops the old one, so without
    // this reset two of them would overlap on the same port.
    sim_.reset();
  }
}

TEST_F(SimuladorPty, ExcecaoModbusAPartirDoInstanteDado) {
  iniciar({"--perfil", "constante", "--carga", "5", "--excecao-apos", "1.0"});
  auto r = ler_com_mbpoll(par_.lado_a());
  EXPECT_EQ(r.valor, 500) << r.saida.toStdString();
  // 0.2 s beyond the configured 1.0 s, which absorbs the lag between the simulator's clock and the
  // test's.
  ate(1.2);
  r = ler_com_mbpoll(par_.lado_a());
  EXPECT_FALSE(r.valor.has_value());
  EXPECT_TRUE(r.saida.contains("Illegal data address")) << r.saida.toStdString();
  EXPECT_TRUE(sim_->esperar_saida("exceção Modbus 2", 2000)) << sim_->saida().toStdString();

  sim_.reset();
  // Here the exception applies from the first request and the code is given; the run above shows
  // that the default code is 2.
  iniciar({"--excecao", "--excecao-codigo", "4"});
  r = ler_com_mbpoll(par_.lado_a());
  EXPECT_TRUE(r.saida.contains("Slave device or server failure")) << r.saida.toStdString();
}

TEST_F(SimuladorPty, SilencioEVoltaAResponder) {
  iniciar(
      {"--perfil", "constante", "--carga", "1", "--silencio-apos", "1.0", "--silencio-por", "1.5"});
  auto r = ler_com_mbpoll(par_.lado_a());
  EXPECT_EQ(r.valor, 100) << r.saida.toStdString();
  // Silence lasts from 1.0 s to 2.5 s. This read starts at 1.2 s and gives up about 0.5 s later,
  // well inside it; the next one waits until 2.8 s, after it has ended.
  ate(1.2);
  r = ler_com_mbpoll(par_.lado_a(), 1, 9600, 0.5);
  EXPECT_FALSE(r.valor.has_value());
  EXPECT_TRUE(r.saida.contains("timed out")) << r.saida.toStdString();
  ate(2.8);
  r = ler_com_mbpoll(par_.lado_a());
  EXPECT_EQ(r.valor, 100) << r.saida.toStdString();
  EXPECT_TRUE(sim_->esperar_saida("silêncio", 2000)) << sim_->saida().toStdString();
  EXPECT_TRUE(sim_->esperar_saida("respondendo normalmente", 2000)) << sim_->saida().toStdString();
}

TEST_F(SimuladorPty, RespostaAtrasada) {
  iniciar({"--perfil", "constante", "--carga", "2", "--atraso-ms", "600"});
  // The 0.3 s timeout is shorter than the 600 ms delay, so the read must fail; the 2.0 s one
  // further down leaves room for the same delay.
  auto r = ler_com_mbpoll(par_.lado_a(), 1, 9600, 0.3);
  EXPECT_FALSE(r.valor.has_value()) << r.saida.toStdString();
  QThread::msleep(800);  // let the late answer to the abandoned request pass by
  r = ler_com_mbpoll(par_.lado_a(), 1, 9600, 2.0);
  EXPECT_EQ(r.valor, 200) << r.saida.toStdString();
}

// A whole fast test: the phases are announced in order, the load read on the line rises, and
// SIGTERM ends the simulator cleanly.
TEST_F(SimuladorPty, FasesDoEnsaioEEncerramentoLimpo) {
  QProcess sim;
  sim.setProcessChannelMode(QProcess::MergedChannels);
  sim.start(caminho_simulador(), {"--porta", par_.lado_b(), "--perfil", "prensa", "--taxa", "4",
                                  "--pico", "8", "--repouso-inicial", "0.5"});
  ASSERT_TRUE(sim.waitForStarted(5000));
  QByteArray saida;
  QElapsedTimer t;
  t.start();
  int anterior = -1, subidas = 0;
  // Each turn drains the output for up to 50 ms and, during loading only, takes one reading. The 8
  // s limit ends the loop if unloading is never announced.
  while (t.elapsed() < 8000 && !saida.contains("descarregando")) {
    sim.waitForReadyRead(50);
    saida += sim.readAll();
    if (saida.contains("carregando 4.00 MPa/s") && !saida.contains("ruptura")) {
      const auto r = ler_com_mbpoll(par_.lado_a());
      // Values from 0x8000 up are negative loads; taking 65535 (-0.01) as a large load would count
      // a false rise.
      if (r.valor && *r.valor < 0x8000) {
        // -1 means no reading yet, so the first one sets the baseline without counting as a rise.
        if (anterior >= 0 && *r.valor > anterior) ++subidas;
        anterior = *r.valor;
      }
    }
  }
  EXPECT_GE(subidas, 1) << "a carga lida não subiu durante o carregamento";
  sim.terminate();
  ASSERT_TRUE(sim.waitForFinished(3000));
  // The closing message is printed after SIGTERM, so the rest of the output is collected once the
  // process has ended.
  saida += sim.readAll();
  EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(sim.exitCode(), 0);
  qsizetype pos = 0;
  for (const char* fase : {"pronto", "repouso", "carregando 4.00 MPa/s", "pico 8.00 tf", "ruptura",
                           "descarregando", "encerrado"}) {
    // Each search starts where the previous phase was found, which enforces the order. A missing
    // phase leaves `pos` alone, so the later ones are still checked.
    const qsizetype achou = saida.indexOf(fase, pos);
    EXPECT_GE(achou, 0) << "faltou \"" << fase << "\" em:\n" << saida.toStdString();
    if (achou >= 0) pos = achou;
  }
}

// Bad arguments exit with 2 and a port that can't be opened with 1. The fixture isn't needed, as
// no case reaches a working port.
TEST(SimuladorLinhaDeComando, ErrosSaemComMensagemEStatus) {
  struct Caso {
    QStringList args;
    int status;
    const char* mensagem;
  };
  const Caso casos[] = {
      {{"--porta", "/tmp/x", "--perfil", "foo"}, 2, "perfil desconhecido"},
      {{}, 2, "informe a porta serial"},
      {{"--porta", "/nao/existe/porta"}, 1, "não foi possível abrir a porta serial"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    QProcess sim;
    sim.start(caminho_simulador(), c.args);
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitCode(), c.status);
    // The channels aren't merged here, so the test can require the message on standard error and
    // nothing on standard output.
    const QString erro = QString::fromUtf8(sim.readAllStandardError());
    EXPECT_TRUE(erro.contains(QString::fromUtf8(c.mensagem))) << erro.toStdString();
    EXPECT_TRUE(sim.readAllStandardOutput().isEmpty());
  }
}

}  // namespace
}  // namespace korva::teste
