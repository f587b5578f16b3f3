// Cost on the UI thread of one new sample on the test screen: the run takes the sample (stress,
// peaks, loading rate through the real rate monitor, panel texts) and the curve canvas is painted
// at once. Runs of 600 points (a two-minute test) and 6,000 points (a very long one), in windows
// of 1024 x 600, 1360 x 860 and 1920 x 1040, to show the cost does not grow with the window.
//
// BM_AmostraCurva: the sample and a synchronous repaint of the curve canvas.
// BM_AmostraTela: the sample and one pass of the event loop, which paints every region the
// sample made dirty (curve, rate card, result boxes), as the next frame does.
// BM_SoAmostra and BM_SoDesenho: the two parts alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <memory>

#include "run/monitor_taxa.h"
#include "run/tela_ensaio.h"

namespace korva {
namespace {

struct Bancada {
  double agora = 1000.0;
  SnapshotN1500 snap;
  std::unique_ptr<ControladorEnsaio> controlador;
  std::unique_ptr<TelaEnsaio> tela;
  double carga = 0.0;

  Bancada(int largura, int altura) {
    snap.online = true;
    snap.erro = "";
    snap.seq = 1;
    snap.valor_tf = 0.0;
    snap.sample_time = agora;
    ConfigControladorEnsaio config;
    config.nome_prensa = [] { return QStringLiteral("TRV 100"); };
    controlador = std::make_unique<ControladorEnsaio>(
        FontesEnsaio{[this] { return agora; }, [this] { return snap; }, {}, {}}, config);
    tela = std::make_unique<TelaEnsaio>(
        nullptr, *controlador, [] {}, std::function<void(QLabel*)>{});
    controlador->execucao().definir_ensaio("CP 10x20", DadosEnsaio{});
    tela->setMinimumSize(640, 440);
    tela->resize(largura, altura);
    tela->show();
    QApplication::processEvents();
  }

  // A fresh run holding `pontos` samples of a hand-pumped, steadily rising load (no rupture).
  void preparar(int pontos) {
    snap.sample_time = agora;
    controlador->execucao().iniciar_ensaio(false);
    carga = 0.0;
    for (int i = 0; i < pontos; ++i) amostra();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
  }

  bool amostra() {
    carga += 0.004 + 0.003 * ((controlador->execucao().estado().historico_tempo.size() % 5) == 0);
    return controlador->execucao().registrar_amostra_ensaio(carga, 0.2);
  }
};

template <typename Passo>
void medir(benchmark::State& state, Passo passo) {
  const int pontos = int(state.range(0));
  Bancada b(int(state.range(1)), int(state.range(2)));
  b.preparar(pontos);
  int desde_recarga = 0;
  for (auto _ : state) {
    // Refilled every 100 samples, so the run stays near its nominal size.
    if (++desde_recarga == 100) {
      state.PauseTiming();
      b.preparar(pontos);
      desde_recarga = 0;
      state.ResumeTiming();
    }
    b.amostra();
    passo(b);
  }
  if (!b.controlador->execucao().estado().ensaio_ativo)
    state.SkipWithError("o ensaio terminou durante a medição");
  state.counters["pontos"] = double(b.controlador->execucao().estado().historico_tempo.size());
  state.counters["curva_px"] = double(b.tela->canvas_curva()->width());
}

void BM_AmostraCurva(benchmark::State& state) {
  medir(state, [](Bancada& b) { b.tela->canvas_curva()->repaint(); });
}

void BM_AmostraTela(benchmark::State& state) {
  medir(state, [](Bancada&) { QApplication::processEvents(); });
}

// The parts alone: the sample without any painting, and the chart painted into an image of the
// canvas's size.
void BM_SoAmostra(benchmark::State& state) {
  medir(state, [](Bancada&) {});
}

void BM_SoDesenho(benchmark::State& state) {
  Bancada b(int(state.range(1)), int(state.range(2)));
  b.preparar(int(state.range(0)));
  const EstadoEnsaio& e = b.controlador->execucao().estado();
  QImage imagem(b.tela->canvas_curva()->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&imagem);
    desenhar_grafico_ensaio(p, imagem.size(), e.historico_tempo, e.historico_mpa,
                            TITULO_GRAFICO_ENSAIO);
  }
  state.counters["curva_px"] = double(imagem.width());
}

void tamanhos(benchmark::internal::Benchmark* b) {
  for (int pontos : {600, 6000})
    for (auto [w, h] : {std::pair{1024, 600}, std::pair{1360, 860}, std::pair{1920, 1040}})
      b->Args({pontos, w, h});
  b->ArgNames({"pontos", "largura", "altura"});
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_AmostraCurva)->Apply(tamanhos);
BENCHMARK(BM_AmostraTela)->Apply(tamanhos);
BENCHMARK(BM_SoAmostra)->Apply(tamanhos);
BENCHMARK(BM_SoDesenho)->Apply(tamanhos);

}  // namespace
}  // namespace korva
