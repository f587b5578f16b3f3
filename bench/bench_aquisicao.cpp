// Acquisition efficiency over a pty serial line against the stand-in indicator
// (tests/peers/n1500_peer.py): the round-trip time of one PV request, and the service's achieved
// sample rate against the ideal 1 / (reading interval + request time), with the CPU the worker
// thread uses while online.
//
// Run by hand: build-<dir>/bench/bench_aquisicao [--simulador PATH] [--benchmark_filter=...]
// With --simulador the project's simulated indicator (kdx-n1500-sim, constant 40 tf) answers
// instead of the pymodbus peer.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "base/arquivo_json.h"
#include "base/formato.h"
#include "press/comunicacao_n1500.h"
#include "press/hardware_n1500.h"

namespace {

using namespace korva;

QString g_simulador;  // empty: the pymodbus peer

// socat pty pair plus the peer on its far end, made once for the whole run.
class Linha {
 public:
  Linha() {
    a_ = dir_.filePath("a");
    b_ = dir_.filePath("b");
    socat_.start("socat", {"-d", "-d", QString("pty,raw,echo=0,link=%1").arg(a_),
                           QString("pty,raw,echo=0,link=%1").arg(b_)});
    if (!socat_.waitForStarted(5000)) return;
    if (!esperar([&] { return QFileInfo::exists(a_) && QFileInfo::exists(b_); })) return;
    peer_.setProcessChannelMode(QProcess::MergedChannels);
    if (g_simulador.isEmpty()) {
      peer_.start("/usr/bin/python3",
                  {QStringLiteral(KORVA_SOURCE_DIR "/tests/peers/n1500_peer.py"), "--porta", b_,
                   "--valor", "4000"});
    } else {
      peer_.start(g_simulador, {"--porta", b_, "--perfil", "constante", "--carga", "40"});
    }
    if (!peer_.waitForStarted(5000)) return;
    QByteArray saida;
    ok_ = esperar([&] {
      peer_.waitForReadyRead(20);
      saida += peer_.readAll();
      return saida.contains("PRONTO") || saida.contains("pronto");
    });
  }
  ~Linha() {
    for (QProcess* p : {&peer_, &socat_}) {
      p->terminate();
      if (!p->waitForFinished(2000)) p->kill();
      p->waitForFinished(1000);
    }
  }
  bool ok() const { return ok_; }
  QString porta() const { return a_; }
  QString caminho_config() const { return dir_.filePath("comunicacao_n1500.json"); }

 private:
  template <class F>
  static bool esperar(F f) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
      if (f()) return true;
      QThread::msleep(20);
    }
    return false;
  }
  QTemporaryDir dir_;
  QProcess socat_, peer_;
  QString a_, b_;
  bool ok_ = false;
};

Linha& linha() {
  static Linha l;
  return l;
}

ConfigN1500 config() {
  ConfigN1500 c;
  c.porta = linha().porta();
  return c;
}

// CPU seconds (user + system) of the thread named "KDX-N1500", from /proc.
std::optional<double> cpu_worker_s() {
  const QDir tarefas("/proc/self/task");
  for (const QString& tid : tarefas.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tarefas.filePath(tid + "/comm"));
    if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "KDX-N1500") continue;
    std::ifstream stat((tarefas.filePath(tid + "/stat")).toStdString());
    std::string linha_stat;
    std::getline(stat, linha_stat);
    // Fields after the parenthesised command name; utime and stime are the 14th and 15th.
    std::istringstream campos(linha_stat.substr(linha_stat.rfind(')') + 2));
    std::string campo;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && campos >> campo; ++i) {
      if (i == 14) utime = std::stoll(campo);
      if (i == 15) stime = std::stoll(campo);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
  }
  return std::nullopt;
}

// One FC3 request of register 0 and its answer, over the pty.
void BM_RequisicaoPV(benchmark::State& state) {
  if (!linha().ok()) return state.SkipWithError("socat or the peer did not start");
  N1500Client cliente(config());
  if (!cliente.conectar()) return state.SkipWithError("could not open the pty");
  for (auto _ : state) {
    auto l = cliente.ler_pv();
    if (!l) return state.SkipWithError(cliente.ultimo_erro().toStdString().c_str());
    benchmark::DoNotOptimize(l);
  }
}
BENCHMARK(BM_RequisicaoPV)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The service with the production intervals, online for `state.range(0)` seconds.
void BM_AquisicaoServico(benchmark::State& state) {
  if (!linha().ok()) return state.SkipWithError("socat or the peer did not start");
  const double duracao_s = double(state.range(0));
  double requisicao_s = 0.0, amostras_por_s = 0.0, cpu_pct = 0.0;
  for (auto _ : state) {
    {
      N1500Client cliente(config());
      if (!cliente.conectar()) return state.SkipWithError("could not open the pty");
      constexpr int N = 50;
      const double t0 = relogio_monotonico();
      for (int i = 0; i < N; ++i) cliente.ler_pv();
      requisicao_s = (relogio_monotonico() - t0) / N;
    }
    gravar_json_atomico(linha().caminho_config(), Json{{"porta", linha().porta().toStdString()}});
    DependenciasN1500 dep;
    dep.caminho_config = linha().caminho_config();
    dep.listador = [] { return std::vector<PortaSerialInfo>{}; };
    N1500HardwareService servico({}, dep);
    servico.start();
    while (!servico.snapshot().online) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    const long long seq0 = servico.snapshot().seq;
    const double t0 = relogio_monotonico();
    const std::optional<double> cpu0 = cpu_worker_s();
    std::this_thread::sleep_for(std::chrono::duration<double>(duracao_s));
    const std::optional<double> cpu1 = cpu_worker_s();
    const SnapshotN1500 fim = servico.snapshot();
    const double t1 = relogio_monotonico();
    servico.stop();
    if (!fim.online) return state.SkipWithError("the service went offline during the run");

    amostras_por_s = double(fim.seq - seq0) / (t1 - t0);
    if (cpu0 && cpu1) cpu_pct = 100.0 * (*cpu1 - *cpu0) / (t1 - t0);
  }
  const double ideal = 1.0 / (0.2 + requisicao_s);
  state.counters["requisicao_ms"] = requisicao_s * 1000.0;
  state.counters["amostras_por_s"] = amostras_por_s;
  state.counters["ideal_por_s"] = ideal;
  state.counters["eficiencia_pct"] = 100.0 * amostras_por_s / ideal;
  state.counters["cpu_worker_pct"] = cpu_pct;
}
BENCHMARK(BM_AquisicaoServico)->Arg(20)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Our own option, taken out before the benchmark library sees the arguments.
  int n = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--simulador" && i + 1 < argc) {
      g_simulador = QString::fromLocal8Bit(argv[++i]);
    } else {
      argv[n++] = argv[i];
    }
  }
  argc = n;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
