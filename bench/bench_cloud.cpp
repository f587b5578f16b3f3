// The cloud worker against the fake cloud peer on the loopback (HTTPS, tests/peers/nuvem_falsa.py):
//   BM_DrenarFila: a backlog of 1,000 events delivered by the worker; counters eventos_s and
//     pct_ritmo (against the pacing of 8 events per pass and 0.35 s between passes, 22.9 events/s).
//   BM_EnfileirarDuranteEntrega: the UI thread's cost of queuing one event while the worker
//     delivers a backlog, one event every 20 ms; counters p50_ms, p99_ms and max_ms.
// One iteration each: a drain takes tens of seconds.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "base/arquivo_json.h"
#include "cloud/cloud_config.h"
#include "cloud/cloud_sync.h"
#include "cloud/cofre_segredos.h"
#include "cloud/fila_cloud.h"
#include "support/nuvem_falsa.h"

namespace korva {
namespace {

using Relogio = std::chrono::steady_clock;
// Both ends use this one token: the peer's account is created with it and the service reads it
// through the environment hook, so the two always match.
constexpr const char* TOKEN = "tok-bench";

// Nothing is protected here: the token comes from the environment.
class CofreNenhum : public CofreSegredos {
 public:
  std::optional<std::string> proteger(const std::string&) override { return std::nullopt; }
  std::optional<std::string> ler(const std::string&) override { return std::nullopt; }
  void apagar(const std::string&) override {}
};

// Member order matters because destruction runs in reverse: the service goes first, while the
// vault it was given by pointer, the peer and the data folder still exist.
struct Cenario {
  QTemporaryDir pasta;
  CofreNenhum cofre;
  std::unique_ptr<teste::NuvemFalsa> nuvem;
  std::unique_ptr<teste::VariavelAmbiente> ca;
  std::unique_ptr<KorvaCloudService> servico;

  // Returns false at the first step that fails, and the benchmarks then skip. The configuration
  // file has to be in the folder before the service is built on that same folder.
  bool preparar() {
    if (!teste::certificados_teste().ok) return false;
    // Held by a member rather than a local, so it lasts as long as the scenario and not just this
    // call.
    ca = std::make_unique<teste::VariavelAmbiente>(http::VARIAVEL_CA,
                                                   teste::certificados_teste().ca);
    teste::NuvemFalsa::Conta conta;
    conta.token = TOKEN;
    nuvem = std::make_unique<teste::NuvemFalsa>(teste::NuvemFalsa::Certificado::Valido, conta);
    if (!nuvem->ok()) return false;
    Json c = cloud::config_padrao();
    c["enabled"] = true;
    c["lab_id"] = "lab-1";
    c["installation_id"] = "inst_bench";
    if (!gravar_json_atomico(pasta.filePath("korva_cloud.json"), c)) return false;
    KorvaCloudService::Dependencias d;
    d.pasta_dados = pasta.path();
    d.cofre = &cofre;
    d.installation_id = [] { return std::string("inst_bench"); };
    const QString url = nuvem->url_base();
    // The address is captured by value because the local is gone once this function returns. Names
    // other than these two yield a null string.
    d.ambiente = [url](const char* nome) {
      if (std::string(nome) == VARIAVEL_URL) return url;
      if (std::string(nome) == VARIAVEL_TOKEN) return QString(TOKEN);
      return QString();
    };
    servico = std::make_unique<KorvaCloudService>("bench", d);
    return servico->autenticado();
  }
  // Goes through the service's own queuing call. Both benchmarks call it before iniciar, so the
  // backlog is in place when the worker starts.
  void encher(int n) {
    for (int i = 0; i < n; ++i)
      servico->enfileirar_evento("test.sample", Json{{"i", i}, {"carga_tf", 12.5 + i}});
  }
  // Polls every 20 ms, so the measured drain can run over by about one poll, little against a
  // drain of tens of seconds.
  bool esperar_vazia(double segundos) {
    const auto fim = Relogio::now() + std::chrono::duration<double>(segundos);
    while (Relogio::now() < fim) {
      if (servico->fila()->quantidade() == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
};

void BM_DrenarFila(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Cenario c;
    if (!c.preparar()) {
      state.SkipWithError("a nuvem falsa não iniciou");
      return;
    }
    c.encher(n);
    state.ResumeTiming();
    const auto t0 = Relogio::now();
    c.servico->iniciar();
    // At 22.9 events/s, 1,000 events need about 44 s, so 600 s is reached only when delivery
    // stalls.
    if (!c.esperar_vazia(600)) {
      state.SkipWithError("a fila não esvaziou");
      return;
    }
    // Read before parar, so stopping the worker does not count as delivery time.
    const double s = std::chrono::duration<double>(Relogio::now() - t0).count();
    state.PauseTiming();
    c.servico->parar(PARADA_CLOUD_S);
    const double ritmo = EVENTOS_POR_PASSADA / INTERVALO_IDLE_S;
    state.counters["eventos_s"] = n / s;
    // Example: 1,000 events in 50 s are 20 events/s, 87.5% of the pacing.
    state.counters["pct_ritmo"] = 100.0 * (n / s) / ritmo;
    state.counters["recebidos"] = static_cast<double>(c.nuvem->eventos().size());
    // The library stops the timer itself when the loop ends, so it must be running again by then.
    state.ResumeTiming();
  }
}
// Real time, because this thread mostly sleeps while the worker delivers and its CPU time would
// say little.
BENCHMARK(BM_DrenarFila)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_EnfileirarDuranteEntrega(benchmark::State& state) {
  for (auto _ : state) {
    // The timer stays paused for the whole body: the result is in the counters, not in the
    // reported time.
    state.PauseTiming();
    Cenario c;
    if (!c.preparar()) {
      state.SkipWithError("a nuvem falsa não iniciou");
      return;
    }
    // The 300 events alone last about 13 s at the pacing, and the loop below adds up to 50 per
    // second for at least 10 s, so the queue does not run dry while sampling.
    c.encher(300);
    c.servico->iniciar();
    std::vector<double> ms;
    for (int i = 0; i < 500; ++i) {
      const auto t0 = Relogio::now();
      c.servico->enfileirar_evento("test.sample", Json{{"amostra", i}});
      ms.push_back(std::chrono::duration<double, std::milli>(Relogio::now() - t0).count());
      // Outside the timed interval, which closed on the line above.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    c.servico->parar(PARADA_CLOUD_S);
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    // With 500 sorted samples this is index 495, leaving four slower ones above it; the median is
    // index 250.
    state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
    state.counters["max_ms"] = ms.back();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EnfileirarDuranteEntrega)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace korva

// The Qt application is created first and outlives the benchmarks and the services they build.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
