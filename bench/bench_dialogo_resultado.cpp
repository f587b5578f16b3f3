// The dialog after a saved result over a file of 100,000 tests and 10,000 scheduled samples
// (offscreen), with the schedule hooks the main window gives it:
//
// BM_AbrirDialogo: building the dialog (its first listing of the schedule) and showing it, up to
// its first paint.
// BM_AtualizacaoPeriodica/sem_mudanca: one tick of the 1.2 s refresh with nothing changed (the
// schedule's mark alone).
// BM_AtualizacaoPeriodica/sem_marca: the same tick without the mark: the listing at every tick.
// BM_AtualizacaoPeriodica/apos_gravacao: one tick after another connection wrote a sample (the
// mark and the listing it calls for; the write is not timed).
// BM_ListarAgenda: the listing alone, what every tick cost before the mark.
//
// The file is built once per run in a temporary folder under KORVA_BENCH_PASTA (default /tmp).
// Run by hand: build/bench/bench_dialogo_resultado [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>
#include <memory>

#include "arquivo_bench.h"
#include "run/dialogo_resultado_salvo.h"
#include "storage/agenda_amostras.h"
#include "storage/banco.h"

namespace korva {
namespace {

constexpr int ENSAIOS = 100000;
constexpr int AMOSTRAS = 10000;

bool preparar_arquivo() {
  static std::unique_ptr<QTemporaryDir> pasta;
  if (pasta) return true;
  QString base = qEnvironmentVariable("KORVA_BENCH_PASTA");
  if (base.isEmpty()) base = QStringLiteral("/tmp");
  QDir().mkpath(base);
  pasta = std::make_unique<QTemporaryDir>(QDir(base).filePath("kdx_bench_resultado-XXXXXX"));
  if (!pasta->isValid()) return false;
  banco::definir_caminho_banco(pasta->filePath(QStringLiteral("kdx_ensaios.db")));
  bench::montar_ensaios(ENSAIOS);
  bench::montar_agenda(AMOSTRAS);
  return true;
}

ConfigDialogoResultado config() {
  ConfigDialogoResultado c;
  c.resumo = QStringLiteral("Resultado salvo com sucesso!\n\nID do ensaio: 100001");
  c.permitir_grupo = true;
  c.listar_amostras = ler_amostras_agenda;
  c.marca_agenda = agenda_amostras::marca_agenda;
  return c;
}

void BM_AbrirDialogo(benchmark::State& state) {
  if (!preparar_arquivo()) return state.SkipWithError("pasta temporária indisponível");
  int linhas = 0;
  for (auto _ : state) {
    auto d = std::make_unique<DialogoResultadoSalvo>(nullptr, config());
    d->resize(820, 760);
    d->show();
    d->repaint();
    linhas = d->lista()->count();
    state.PauseTiming();
    d.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["linhas"] = linhas;
}
BENCHMARK(BM_AbrirDialogo)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_AtualizacaoPeriodica(benchmark::State& state, bool gravar, bool com_marca) {
  if (!preparar_arquivo()) return state.SkipWithError("pasta temporária indisponível");
  ConfigDialogoResultado c = config();
  if (!com_marca) c.marca_agenda = {};
  DialogoResultadoSalvo d(nullptr, c);
  int leituras = 0, n = 0;
  for (auto _ : state) {
    if (gravar) {
      state.PauseTiming();
      agenda_amostras::EntradaAmostra e;
      e.tipo_amostra = QStringLiteral("CP 10x20");
      e.numero_amostra = QStringLiteral("NOVA-%1").arg(++n);
      e.data_moldagem = QDate::currentDate().addDays(-28).toString("dd/MM/yyyy");
      e.data_prevista = QDate::currentDate().toString("dd/MM/yyyy");
      agenda_amostras::salvar_amostra(e);
      state.ResumeTiming();
    }
    leituras += d.atualizar_se_mudou();
  }
  state.counters["leituras"] = leituras;
  state.counters["linhas"] = d.lista()->count();
}
BENCHMARK_CAPTURE(BM_AtualizacaoPeriodica, sem_mudanca, false, true)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AtualizacaoPeriodica, sem_marca, false, false)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AtualizacaoPeriodica, apos_gravacao, true, true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_ListarAgenda(benchmark::State& state) {
  if (!preparar_arquivo()) return state.SkipWithError("pasta temporária indisponível");
  for (auto _ : state) benchmark::DoNotOptimize(ler_amostras_agenda());
}
BENCHMARK(BM_ListarAgenda)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korva
