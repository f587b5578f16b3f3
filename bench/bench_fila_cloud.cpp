// The UI thread's cost of queuing a cloud event on a real outbox file in a temporary folder.
// Argument 0: the payload's size in bytes (300: a run's event; 40,000: a result with its
// 400-point curve, which goes in even past the outbox's ceiling). Argument 1: 0 alone; 1 while
// another thread drains as fast as it can (the next 8 due rows, each deleted, in a loop: far
// busier than the worker); 2 while it drains at a network's pace (1 ms per event, 5 ms between
// passes). Each call is timed on its own; the counters p50_us, p99_us and max_us are the
// percentiles of those times. The file's disk matters: set TMPDIR to compare with a tmpfs.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "cloud/fila_cloud.h"

namespace korva {
namespace {

void BM_AdicionarEnquantoDrena(benchmark::State& state) {
  QTemporaryDir pasta;
  FilaCloud fila(pasta.filePath("korva_cloud_queue.db"));
  const Json payload = {{"sample", "CP-1234"},
                        {"obra", "Residencial Parque das Árvores"},
                        {"dados", std::string(static_cast<std::size_t>(state.range(0)), 'x')}};
  const FilaCloud::Opcoes opcoes{"lab_bench", ""};
  // A result is never dropped at the ceiling: the large case goes over it, as a long week
  // offline would.
  const char* tipo = state.range(0) > 1000 ? "test.finished" : "test.started";
  std::atomic<bool> parar{false};
  std::atomic<long long> drenados{0};
  std::thread dreno;
  if (state.range(1) >= 1) {
    const bool com_rede = state.range(1) == 2;
    dreno = std::thread([&, com_rede] {
      while (!parar.load()) {
        for (const auto& e : fila.proximos("lab_bench", 8)) {
          // 2: a millisecond per event stands for its POST to a loopback peer.
          if (com_rede) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          fila.concluir(e.event_id);
          ++drenados;
        }
        if (com_rede) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  std::vector<double> tempos;
  tempos.reserve(100000);
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(fila.adicionar(tipo, payload, {}, opcoes));
    const auto t1 = std::chrono::steady_clock::now();
    tempos.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  parar = true;
  if (dreno.joinable()) dreno.join();
  std::sort(tempos.begin(), tempos.end());
  const auto percentil = [&tempos](double p) {
    if (tempos.empty()) return 0.0;
    const auto i = static_cast<std::size_t>(p * static_cast<double>(tempos.size() - 1));
    return tempos[i];
  };
  state.counters["p50_us"] = percentil(0.50);
  state.counters["p99_us"] = percentil(0.99);
  state.counters["max_us"] = tempos.empty() ? 0.0 : tempos.back();
  state.counters["drenados"] = static_cast<double>(drenados.load());
}
BENCHMARK(BM_AdicionarEnquantoDrena)
    ->Args({300, 0})
    ->Args({300, 1})
    ->Args({300, 2})
    ->Args({40000, 0})
    ->Args({40000, 1})
    ->Args({40000, 2})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0)
    ->UseRealTime();

}  // namespace
}  // namespace korva

BENCHMARK_MAIN();
