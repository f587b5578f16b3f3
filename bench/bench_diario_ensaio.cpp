// The journal of runs' cost on the UI thread: one pass of the test loop that takes a new sample,
// without and with the journal's observer writing to a real database file (temporary folder), and
// the journal's own call for one sample. The worker's writes run on their own thread.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <memory>

#include "run/diario_execucao.h"
#include "run/execucao_ensaio.h"
#include "storage/banco.h"
#include "storage/diario_ensaios.h"

namespace korva {
namespace {

struct PrensaSimulada {
  double agora = 1000.0;
  SnapshotN1500 snap;
  PrensaSimulada() {
    snap.online = true;
    snap.erro = "";
    snap.valor_tf = 0.0;
    snap.bruto_int16 = 0;
    snap.sample_time = agora;
  }
  FontesEnsaio fontes() {
    return {[this] { return agora; }, [this] { return snap; }, {}, {}};
  }
  void nova_leitura(double tf) {
    agora += 0.2;
    ++snap.seq;
    snap.valor_tf = tf;
    snap.bruto_int16 = static_cast<int>(tf * 100);
    snap.sample_time = agora;
  }
};

// Passes with a rising load (the run never ends), restarted every 600 samples so the run stays
// near a two-minute test; with the journal each restart opens a new entry.
void medir(benchmark::State& state, bool com_diario) {
  QTemporaryDir dir;
  banco::definir_caminho_banco(dir.filePath("kdx_ensaios.db"));
  banco::criar_banco();
  PrensaSimulada prensa;
  ExecucaoEnsaio run(prensa.fontes());
  std::unique_ptr<DiarioExecucao> diario_execucao;
  if (com_diario)
    diario_execucao = std::make_unique<DiarioExecucao>(
        run, std::make_unique<diario::GravadorDiario>(banco::caminho_banco()));
  run.definir_ensaio("CP 10x20", DadosEnsaio{});
  double carga = 0.0;
  int amostras = 0;
  for (auto _ : state) {
    if (amostras++ % 600 == 0) {
      state.PauseTiming();
      carga = 0.0;
      run.iniciar_ensaio(false);
      state.ResumeTiming();
    }
    carga += 0.01;
    prensa.nova_leitura(carga);
    run.passo();
  }
  if (!run.estado().ensaio_ativo) state.SkipWithError("o ensaio terminou durante a medição");
  diario_execucao.reset();
  banco::definir_caminho_banco({});
}

void BM_PassoSemDiario(benchmark::State& state) { medir(state, false); }
void BM_PassoComDiario(benchmark::State& state) { medir(state, true); }

// The journal's call alone, as the run makes it for each sample.
void BM_AmostraNoDiario(benchmark::State& state) {
  QTemporaryDir dir;
  banco::definir_caminho_banco(dir.filePath("kdx_ensaios.db"));
  banco::criar_banco();
  {
    diario::GravadorDiario g(banco::caminho_banco());
    g.abrir({}, QStringLiteral("2027-01-03T10:00:00"));
    double t = 0.0;
    for (auto _ : state) {
      t += 0.2;
      g.amostra({t, 123, 1.23});
    }
  }
  banco::definir_caminho_banco({});
}

BENCHMARK(BM_PassoSemDiario)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PassoComDiario)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AmostraNoDiario)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korva

BENCHMARK_MAIN();
