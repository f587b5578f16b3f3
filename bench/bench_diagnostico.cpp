// The diagnostics window against the simulated indicator (kdx-n1500-sim) on a pty line: the round
// trip of its PV requests (last, median, 95th percentile, from the window's own counters) and the
// longest stall of the window's thread, seen as the largest gap between the ticks of a 10 ms
// timer, while it reads continuously, while a test waits on a silent indicator and while a
// continuous reading loses it. Prints the figures; asserts nothing.
//
// Run by hand (offscreen): build/bench/bench_diagnostico [--simulador PATH] [--leituras N]
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "base/formato.h"
#include "screens/diagnostico_n1500.h"

namespace {

using namespace korva;
using namespace korva::diagnostico_n1500;

bool esperar(const std::function<bool()>& condicao, int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    if (condicao()) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return condicao();
}

// The largest gap between the ticks of a 10 ms timer on this thread while it runs.
class Vigia {
 public:
  Vigia() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 agora = relogio_.nsecsElapsed();
      if (ultimo_ >= 0) maior_ns_ = std::max(maior_ns_, agora - ultimo_);
      ultimo_ = agora;
      ++ticks_;
    });
    timer_.setTimerType(Qt::PreciseTimer);
  }
  void iniciar() {
    maior_ns_ = 0;
    ultimo_ = -1;
    ticks_ = 0;
    relogio_.start();
    timer_.start(10);
  }
  void parar() { timer_.stop(); }
  double maior_ms() const { return double(maior_ns_) / 1e6; }
  int ticks() const { return ticks_; }

 private:
  QTimer timer_;
  QElapsedTimer relogio_;
  qint64 ultimo_ = -1, maior_ns_ = 0;
  int ticks_ = 0;
};

QString ms(std::optional<double> v) { return v ? formatar_ponto(*v, 1) + " ms" : "-"; }

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QString simulador = QStringLiteral(KORVA_SIM_PATH);
  int leituras = 100;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "--simulador") simulador = args[i + 1];
    if (args[i] == "--leituras") leituras = std::max(1, args[i + 1].toInt());
  }

  QTemporaryDir dir;
  const QString a = dir.filePath("a"), b = dir.filePath("b");
  QProcess socat, sim;
  socat.start("socat", {"-d", "-d", QString("pty,raw,echo=0,link=%1").arg(a),
                        QString("pty,raw,echo=0,link=%1").arg(b)});
  if (!socat.waitForStarted(5000) ||
      !esperar([&] { return QFileInfo::exists(a) && QFileInfo::exists(b); }, 5000)) {
    std::fprintf(stderr, "socat não iniciou\n");
    return 1;
  }
  sim.setProcessChannelMode(QProcess::MergedChannels);
  sim.start(simulador, {"--porta", b, "--perfil", "constante", "--carga", "40"});
  QByteArray saida;
  if (!sim.waitForStarted(5000) || !esperar(
                                       [&] {
                                         saida += sim.readAll();
                                         return saida.contains("pronto");
                                       },
                                       10000)) {
    std::fprintf(stderr, "simulador não iniciou: %s\n", saida.constData());
    return 1;
  }

  DependenciasDiagnostico dep;
  dep.caminho_config = dir.filePath("comunicacao_n1500.json");
  dep.listador = [a] {
    PortaSerialInfo p;
    p.device = a;
    return std::vector<PortaSerialInfo>{p};
  };
  auto* janela = new QWidget(nullptr, Qt::Window);
  auto* diag = new DiagnosticoN1500App(janela, {}, dep);
  janela->resize(1040, 760);
  janela->show();
  diag->combo_porta()->setCurrentText(a);
  diag->campo_timeout()->setText("1.0");

  Vigia vigia;
  // 1. Continuous reading against an answering indicator.
  vigia.iniciar();
  diag->iniciar_leitura();
  QElapsedTimer relogio;
  relogio.start();
  esperar([&] { return diag->contadores().leituras() >= leituras; }, leituras * 1000);
  const double duracao_s = relogio.elapsed() / 1000.0;
  diag->parar_leitura();
  vigia.parar();
  const ContadoresLink c = diag->contadores();
  std::printf("leitura contínua: %d leituras em %.1f s (%.2f Hz)\n", c.leituras(), duracao_s,
              c.leituras() / duracao_s);
  std::printf("ida e volta: última %s · mediana %s · p95 %s\n", qPrintable(ms(c.ultima_ms())),
              qPrintable(ms(c.mediana_ms())), qPrintable(ms(c.p95_ms())));
  std::printf("maior intervalo entre ticks de 10 ms (lendo): %.1f ms (%d ticks)\n",
              vigia.maior_ms(), vigia.ticks());

  // 2. A test while the indicator is silent (another unit address: nobody answers).
  diag->campo_endereco()->setText("7");
  vigia.iniciar();
  relogio.restart();
  diag->testar_conexao();
  esperar([&] { return !diag->teste_em_curso(); }, 10000);
  vigia.parar();
  std::printf(
      "teste com indicador mudo: %s em %.2f s; maior intervalo entre ticks: %.1f ms (%d "
      "ticks)\n",
      qPrintable(diag->texto_badge()), relogio.elapsed() / 1000.0, vigia.maior_ms(), vigia.ticks());

  // 3. A continuous reading that loses the indicator.
  vigia.iniciar();
  relogio.restart();
  diag->iniciar_leitura();
  esperar([&] { return diag->texto_badge() == "COMUNICAÇÃO PERDIDA"; }, 10000);
  vigia.parar();
  std::printf(
      "leitura contínua com indicador mudo: %s em %.2f s; maior intervalo entre ticks: "
      "%.1f ms (%d ticks)\n",
      qPrintable(diag->texto_badge()), relogio.elapsed() / 1000.0, vigia.maior_ms(), vigia.ticks());

  bool fechou = false;
  QObject::connect(janela, &QObject::destroyed, [&] { fechou = true; });
  diag->fechar();
  esperar([&] { return fechou; }, 5000);
  for (QProcess* p : {&sim, &socat}) {
    p->terminate();
    if (!p->waitForFinished(2000)) p->kill();
    p->waitForFinished(1000);
  }
  return 0;
}
