// The schedule screen's reload (`listar_com_resumo`) over a schedule of 10,000 samples on a real
// file, planned over the year around today: 70 % pending (so some late and some due today), 20 %
// done, the rest cancelled.
//
// BM_ListarComResumo/Pendentes: the filter the screen opens with, no search.
// BM_ListarComResumo/Todos: every item built.
// BM_ListarComResumoBusca/<texto>: a search typed in the box, over all rows ("15/03" is a date
// text, "construtora 17" a client, "hoje" the display status).
// BM_Resumo: the home screen's summary.
//
// The file is built fresh in a temporary folder for each run.
// Run by hand: build/bench/bench_agenda [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>
#include <cstdio>

#include "arquivo_bench.h"
#include "storage/agenda_amostras.h"
#include "storage/banco.h"

namespace korva {
namespace {

constexpr int AMOSTRAS = 10000;

struct Agenda {
  QTemporaryDir pasta;
  Agenda() {
    banco::definir_caminho_banco(pasta.filePath(QStringLiteral("kdx_ensaios.db")));
    bench::montar_agenda(AMOSTRAS);
  }
};

Agenda& agenda() {
  static Agenda a;
  return a;
}

void contadores(benchmark::State& state, const agenda_amostras::ListaAgenda& l) {
  state.counters["itens"] = double(l.itens.size());
  state.counters["total"] = double(l.resumo.total);
}

void BM_ListarComResumo(benchmark::State& state, const char* filtro) {
  agenda();
  agenda_amostras::ListaAgenda l;
  for (auto _ : state) {
    l = agenda_amostras::listar_com_resumo(QString::fromLatin1(filtro), {});
    benchmark::DoNotOptimize(l.itens.data());
  }
  contadores(state, l);
}
BENCHMARK_CAPTURE(BM_ListarComResumo, Pendentes, "Pendentes")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListarComResumo, Todos, "Todos")->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ListarComResumoBusca(benchmark::State& state, const char* filtro, const char* busca) {
  agenda();
  agenda_amostras::ListaAgenda l;
  for (auto _ : state) {
    l = agenda_amostras::listar_com_resumo(QString::fromLatin1(filtro), QString::fromUtf8(busca));
    benchmark::DoNotOptimize(l.itens.data());
  }
  contadores(state, l);
}
BENCHMARK_CAPTURE(BM_ListarComResumoBusca, Pendentes_data, "Pendentes", "15/03")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListarComResumoBusca, Pendentes_cliente, "Pendentes", "construtora 17")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListarComResumoBusca, Todos_hoje, "Todos", "hoje")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListarComResumoBusca, Todos_nada, "Todos", "sem resultado")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_Resumo(benchmark::State& state) {
  agenda();
  agenda_amostras::ResumoAgenda r;
  for (auto _ : state) benchmark::DoNotOptimize(r = agenda_amostras::resumo());
  state.counters["total"] = double(r.total);
}
BENCHMARK(BM_Resumo)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korva

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
