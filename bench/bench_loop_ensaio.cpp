// Cost on the UI thread of one pass of the 100 ms test loop: the run's step alone, and the step
// followed by the screen's refresh (labels and curve canvas painted offscreen), with a run that
// already holds 600 points (a two-minute test) or 6,000 points (a very long one).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "run/execucao_ensaio.h"
#include "run/tela_ensaio.h"

namespace korva {
namespace {

// A press whose readings the benchmark advances by hand; the clock follows the readings so no
// sample ever goes stale.
struct PrensaSimulada {
  double agora = 1000.0;
  SnapshotN1500 snap;
  PrensaSimulada() {
    snap.online = true;
    snap.erro = "";
    snap.seq = 0;
    snap.valor_tf = 0.0;
    snap.sample_time = agora;
  }
  FontesEnsaio fontes() {
    return {[this] { return agora; }, [this] { return snap; }, {}, {}};
  }
  void nova_leitura(double tf) {
    agora += 0.2;
    ++snap.seq;
    snap.valor_tf = tf;
    snap.sample_time = agora;
  }
};

// Starts a run and fills it with `pontos` samples of a steadily rising load (no rupture).
void preparar(ExecucaoEnsaio& run, PrensaSimulada& prensa, int pontos) {
  run.definir_ensaio("CP 10x20", DadosEnsaio{});
  prensa.snap.sample_time = prensa.agora;
  run.iniciar_ensaio(false);
  for (int i = 0; i < pontos; ++i) run.registrar_amostra_ensaio(0.01 * i, 0.2);
}

// Every pass takes a new reading (rising, so the run never ends); the run is refilled every 100
// passes so its size stays near the nominal one.
template <typename Passo>
void medir(benchmark::State& state, ExecucaoEnsaio& run, PrensaSimulada& prensa, Passo passo) {
  const int pontos = int(state.range(0));
  preparar(run, prensa, pontos);
  double carga = 0.01 * pontos;
  int desde_recarga = 0;
  for (auto _ : state) {
    if (++desde_recarga == 100) {
      state.PauseTiming();
      preparar(run, prensa, pontos);
      carga = 0.01 * pontos;
      desde_recarga = 0;
      state.ResumeTiming();
    }
    carga += 0.01;
    prensa.nova_leitura(carga);
    passo();
  }
  if (!run.estado().ensaio_ativo) state.SkipWithError("o ensaio terminou durante a medição");
  state.counters["pontos"] = double(run.estado().historico_tempo.size());
}

void BM_PassoSemTela(benchmark::State& state) {
  PrensaSimulada prensa;
  ExecucaoEnsaio run(prensa.fontes());
  medir(state, run, prensa, [&] { run.passo(); });
}

void BM_PassoComTela(benchmark::State& state) {
  PrensaSimulada prensa;
  ControladorEnsaio controlador(prensa.fontes());
  TelaEnsaio tela(nullptr, controlador, [] {}, {});
  tela.resize(1280, 860);
  tela.show();
  QApplication::processEvents();
  ExecucaoEnsaio& run = controlador.execucao();
  medir(state, run, prensa, [&] {
    run.passo();
    QApplication::processEvents();  // the labels and the canvas are repainted here
  });
}

// Half of the passes see no new reading (100 ms loop, 200 ms readings): the cheap case.
void BM_PassoSemLeituraNova(benchmark::State& state) {
  PrensaSimulada prensa;
  ExecucaoEnsaio run(prensa.fontes());
  preparar(run, prensa, int(state.range(0)));
  prensa.nova_leitura(1.0);
  run.passo();
  for (auto _ : state) run.passo();
}

// Before a run: every pass shows the load on the press now (a new reading each time, so the load
// box changes and is repainted).
void BM_PassoAntesDoEnsaioComTela(benchmark::State& state) {
  PrensaSimulada prensa;
  ControladorEnsaio controlador(prensa.fontes());
  TelaEnsaio tela(nullptr, controlador, [] {}, {});
  tela.resize(1280, 860);
  tela.show();
  controlador.abrir_ensaio(DadosEnsaio{}, QStringLiteral("CP 10x20"));
  QApplication::processEvents();
  ExecucaoEnsaio& run = controlador.execucao();
  double carga = 0.0;
  for (auto _ : state) {
    carga = carga > 5.0 ? 0.0 : carga + 0.01;
    prensa.nova_leitura(carga);
    run.passo();
    QApplication::processEvents();
  }
  if (run.estado().ensaio_ativo) state.SkipWithError("um ensaio começou durante a medição");
}

BENCHMARK(BM_PassoAntesDoEnsaioComTela)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PassoSemTela)->Arg(600)->Arg(6000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PassoComTela)->Arg(600)->Arg(6000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PassoSemLeituraNova)->Arg(600)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korva
