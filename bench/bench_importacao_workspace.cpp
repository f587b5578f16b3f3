// The workspace's tests coming into a test database in a temporary folder: 1,000 tests of 600
// points in ten batches of 100, as the sync downloads them (the cloud has their reports, so no PDF
// is made). Counters: "s_por_1000" the import's time; "RSS_MB_lote1" / "RSS_MB_fim" the process's
// resident memory after the first and the last batch, which stay together when the import keeps
// nothing of a batch it has stored.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <string>

#include "cloud/importacao_workspace.h"
#include "storage/banco.h"

namespace korva {
namespace {

double memoria_mb(const char* campo) {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return 0.0;
  for (const QByteArray& linha : f.readAll().split('\n'))
    if (linha.startsWith(campo))
      return linha.mid(int(std::strlen(campo))).trimmed().split(' ').first().toDouble() / 1024.0;
  return 0.0;
}

Json lote(int inicio, int n, int pontos) {
  Json testes = Json::array();
  for (int i = inicio; i < inicio + n; ++i) {
    Json curva = Json::array();
    for (int k = 0; k < pontos; ++k)
      curva.push_back({{"tempo_s", k * 0.1}, {"resistencia_mpa", k * 0.05}});
    testes.push_back(
        {{"id", "ws-" + std::to_string(i)},
         {"updated_at", "2026-03-10T12:00:00Z"},
         {"installation_id", "outra-prensa"},
         {"local_test_id", i + 1},
         {"sample_type", "CP 10x20"},
         {"sample_number", std::to_string(i)},
         {"client_name", "Construtora"},
         {"test_date", "2026-03-10"},
         {"load_tf", 20.0},
         {"report_available", true},
         {"result",
          {{"curve", std::move(curva)},
           {"equipment", {{"modelo", "PS-100"}, {"numero_serie", "SUL-77"}}},
           {"control_data", {{"controle_estatistico", true}, {"numero_exemplar", "E1"}}}}}});
  }
  return {{"tests", std::move(testes)}, {"next_cursor", std::to_string(inicio + n)}};
}

void BM_ImportarWorkspace(benchmark::State& state) {
  const int pontos = int(state.range(0));
  double segundos = 0.0, rss_lote1 = 0.0, rss_fim = 0.0;
  int rodadas = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    banco::definir_caminho_banco(dir.filePath("kdx_ensaios.db"));
    banco::criar_banco();
    int novos = 0;
    double tempo = 0.0;
    for (int b = 0; b < 10; ++b) {
      const Json l = lote(b * 100, 100, pontos);
      state.ResumeTiming();
      const auto t0 = std::chrono::steady_clock::now();
      novos += cloud::importar_testes_workspace(l, "esta-prensa", nullptr).novos;
      tempo += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      state.PauseTiming();
      if (b == 0) rss_lote1 = memoria_mb("VmRSS:");
    }
    rss_fim = memoria_mb("VmRSS:");
    if (novos != 1000) state.SkipWithError("nem todos os ensaios foram importados");
    segundos += tempo;
    ++rodadas;
    banco::definir_caminho_banco({});
    state.ResumeTiming();
  }
  state.counters["s_por_1000"] = segundos / std::max(1, rodadas);
  state.counters["RSS_MB_lote1"] = rss_lote1;
  state.counters["RSS_MB_fim"] = rss_fim;
}
BENCHMARK(BM_ImportarWorkspace)->Arg(600)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace
}  // namespace korva

BENCHMARK_MAIN();
