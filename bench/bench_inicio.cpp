// The home dashboard's cost (offscreen unless a platform is chosen):
//
// BM_QuadroAnimacao: one tick of the press picture's animation — the next frame painted — on the
// home at 1920 x 1080 with a 4000 x 3000 press photograph. The photograph is resampled once for
// the canvas size, before the timing; a frame only paints what is kept.
// BM_ReamostrarFoto: the one Lanczos resampling a new canvas size costs.
// BM_CarregarFoto: loading the 4000 x 3000 photograph: cropped and brought once to twice the
// largest size the canvas shows it at.
// BM_ProgramaOciosoNoInicio: the whole program (main window, its periodic tasks, the animation)
// idle on the home for 10 s; the counter "cpu_pct" is the process's CPU time (user + system) as a
// share of one core over that time.
//
// Run by hand: build/bench/bench_inicio
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include "app/janela_principal.h"
#include "base/reamostragem.h"
#include "screens/canvas_prensa_home.h"
#include "screens/tela_inicio.h"
#include "storage/banco.h"

namespace korva {
namespace {

QImage foto_grande() {
  QImage foto(4000, 3000, QImage::Format_ARGB32);
  foto.fill(Qt::transparent);
  for (int y = 300; y < 2800; ++y) {
    auto* linha = reinterpret_cast<QRgb*>(foto.scanLine(y));
    for (int x = 800; x < 3200; ++x) linha[x] = qRgba(60 + x % 120, 70 + y % 110, 90, 255);
  }
  return foto;
}

void processar() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TelaInicio* inicio_1920(std::unique_ptr<TelaInicio>& dono) {
  dono = std::make_unique<TelaInicio>(nullptr, Navegacao{});
  dono->resize(1920, 1080);
  dono->show();
  processar();
  dono->canvas_prensa()->definir_imagem(foto_grande());
  return dono.get();
}

void BM_QuadroAnimacao(benchmark::State& state) {
  std::unique_ptr<TelaInicio> dono;
  CanvasPrensaHome* canvas = inicio_1920(dono)->canvas_prensa();
  canvas->repaint();  // the one resampling for this size
  for (auto _ : state) {
    canvas->avancar_quadro();
    canvas->repaint();
  }
  state.counters["canvas_w"] = canvas->width();
  state.counters["reamostragens"] = canvas->reamostragens();
}
BENCHMARK(BM_QuadroAnimacao)->Unit(benchmark::kMillisecond);

void BM_ReamostrarFoto(benchmark::State& state) {
  std::unique_ptr<TelaInicio> dono;
  CanvasPrensaHome* canvas = inicio_1920(dono)->canvas_prensa();
  int largura = 700;
  for (auto _ : state) benchmark::DoNotOptimize(canvas->imagem_escalada({largura++, 260}));
}
// Loading the photograph: cropped, then brought once to the canvas's largest need.
void BM_CarregarFoto(benchmark::State& state) {
  const QImage foto = foto_grande();
  CanvasPrensaHome canvas;
  for (auto _ : state) canvas.definir_imagem(recortar_area_opaca(foto));
}
BENCHMARK(BM_CarregarFoto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReamostrarFoto)->Unit(benchmark::kMillisecond);

double cpu_s() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_ProgramaOciosoNoInicio(benchmark::State& state) {
  QTemporaryDir dados;
  qputenv("KDX_KORVA_DATA_DIR", dados.path().toUtf8());
  // The silent update check asks a closed local port, never the maker's server.
  qputenv("KDX_KORVA_UPDATE_URL", "https://127.0.0.1:9/updates/stable");
  banco::definir_caminho_banco(dados.filePath("kdx_ensaios.db"));
  JanelaPrincipal janela(nullptr);
  janela.iniciar();
  janela.resize(1920, 1080);
  janela.tela_inicio()->canvas_prensa()->definir_imagem(foto_grande());
  // Past the start-up's one-off work (the first tasks, the first resampling).
  QEventLoop espera;
  QTimer::singleShot(2000, &espera, &QEventLoop::quit);
  espera.exec();
  double pct = 0;
  for (auto _ : state) {
    const double antes = cpu_s();
    QElapsedTimer relogio;
    relogio.start();
    QTimer::singleShot(10000, &espera, &QEventLoop::quit);
    espera.exec();
    pct = 100.0 * (cpu_s() - antes) / (relogio.nsecsElapsed() / 1e9);
  }
  state.counters["cpu_pct"] = pct;
  state.counters["quadros"] = static_cast<double>(janela.tela_inicio()->canvas_prensa()->quadro());
  janela.close();
  banco::definir_caminho_banco({});
}
BENCHMARK(BM_ProgramaOciosoNoInicio)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace korva
