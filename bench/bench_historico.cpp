// The history screen over a file of 100,000 tests (one in ten archived, no curve points: the
// screen never reads them), offscreen:
//
// BM_PrimeiraCarga: building the screen and its first reload (the full list, the archived ids
// and the display rows).
// BM_ListarEnsaios: the database's part of that load alone.
// BM_PrimeiraAberturaNaInterface, BM_ReabrirAposUmEnsaioNaInterface: the same two openings as
// the UI thread sees them (the read runs on a worker): starting the read and taking its rows.
// BM_AbrirHistoricoNaJanela: the real main window's "HISTÓRICO" after a save, the first pass
// being the first opening: the longest hold of the window's thread (the opening, or the arrival
// of the rows).
// BM_ReabrirSemMudanca: opening it again with the file unchanged (the check alone).
// BM_ReabrirAposUmEnsaio: opening it again after a test was saved, up to its rows listed (the
// check and the whole read).
// BM_TeclaBusca: one key of the search field — the text, the key's release handling (the
// in-memory filter) and the table's repaint — cycling through the prefixes of a search so every
// key changes the list.
// BM_FiltroTipo: choosing another type in the type filter, with the repaint.
// BM_Memoria: the process's resident memory with the history loaded (VmRSS, and the peak VmHWM);
// run it alone (--benchmark_filter=Memoria) for the figure of a fresh process.
//
// The file is built once per run in a temporary folder under KORVA_BENCH_PASTA (default /tmp)
// and deleted at exit.
//
// Run by hand: build/bench/bench_historico [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/janela_principal.h"
#include "arquivo_bench.h"
#include "screens/tela_historico.h"
#include "storage/banco.h"
#include "storage/gerenciamento_historico.h"

namespace korva {
namespace {

constexpr int ENSAIOS = 100000;

QString pasta_base() {
  const QString p = qEnvironmentVariable("KORVA_BENCH_PASTA");
  return p.isEmpty() ? QStringLiteral("/tmp") : p;
}

// The file, built on first use in transactions of 1,000 saves.
bool preparar_arquivo() {
  static std::unique_ptr<QTemporaryDir> pasta;
  if (pasta) return true;
  QDir().mkpath(pasta_base());
  pasta =
      std::make_unique<QTemporaryDir>(QDir(pasta_base()).filePath("kdx_bench_historico-XXXXXX"));
  if (!pasta->isValid()) return false;
  banco::definir_caminho_banco(pasta->filePath(QStringLiteral("kdx_ensaios.db")));
  // The main window's settings and reports go there too.
  qputenv("KDX_KORVA_DATA_DIR", pasta->path().toUtf8());
  gerenciamento_historico::criar_tabela();
  QElapsedTimer t;
  t.start();
  bench::montar_ensaios(ENSAIOS);
  sql::Conexao c = banco::conectar();
  c.executar(
      "INSERT INTO ensaios_arquivados (ensaio_id, arquivado_em) "
      "SELECT id, '2026-03-01T10:00:00' FROM ensaios WHERE id % 10 = 0");
  std::fprintf(stderr, "arquivo de %d ensaios montado em %.1f s\n", ENSAIOS, t.elapsed() / 1000.0);
  return true;
}

double memoria_mb(const char* campo) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& linha : f.readAll().split('\n'))
    if (linha.startsWith(campo))
      return linha.mid(int(qstrlen(campo))).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}

// The screen as the window shows it, loaded.
std::unique_ptr<TelaHistorico> tela_carregada() {
  auto tela = std::make_unique<TelaHistorico>(nullptr, GanchosHistorico{});
  tela->resize(1366, 768);
  tela->show();
  QCoreApplication::processEvents();
  tela->recarregar();
  QCoreApplication::processEvents();
  return tela;
}

void BM_PrimeiraCarga(benchmark::State& state) {
  if (!preparar_arquivo()) return state.SkipWithError("pasta temporária indisponível");
  int linhas = 0;
  for (auto _ : state) {
    auto tela = std::make_unique<TelaHistorico>(nullptr, GanchosHistorico{});
    tela->recarregar();
    linhas = tela->modelo()->rowCount();
    state.PauseTiming();
    tela.reset();
    state.ResumeTiming();
  }
  state.counters["linhas"] = linhas;
}
BENCHMARK(BM_PrimeiraCarga)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The database's part of that load: the rows visited without building anything.
void BM_ListarEnsaios(benchmark::State& state) {
  if (!preparar_arquivo()) return state.SkipWithError("pasta temporária indisponível");
  for (auto _ : state) {
    std::size_t n = 0;
    banco::percorrer_ensaios_historico({}, [&](const banco::LinhaHistoricoBanco&) { ++n; });
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_ListarEnsaios)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// What the UI thread spends on a read, now that the file is read on a worker: starting it (the
// check and the thread) and taking its rows when they arrive (the model's reset and the filter).
// The worker's own time is not counted.
void medir_na_interface(benchmark::State& state, TelaHistorico& tela) {
  QElapsedTimer inicio;
  inicio.start();
  tela.recarregar_se_mudou();
  const double ms_inicio = inicio.nsecsElapsed() / 1e6;
  state.PauseTiming();
  QThread::msleep(400);  // the worker is done by then; its rows are taken below, timed
  state.ResumeTiming();
  QElapsedTimer chegada;
  chegada.start();
  tela.esperar_carga();
  state.counters["inicio_ms"] = ms_inicio;
  state.counters["chegada_ms"] = chegada.nsecsElapsed() / 1e6;
}

void BM_PrimeiraAberturaNaInterface(benchmark::State& state) {
  if (!preparar_arquivo()) return state.SkipWithError("pasta temporária indisponível");
  for (auto _ : state) {
    state.PauseTiming();
    auto tela = std::make_unique<TelaHistorico>(nullptr, GanchosHistorico{});
    state.ResumeTiming();
    medir_na_interface(state, *tela);
    state.PauseTiming();
    tela.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PrimeiraAberturaNaInterface)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_ReabrirAposUmEnsaioNaInterface(benchmark::State& state) {
  if (!preparar_arquivo()) return state.SkipWithError("pasta temporária indisponível");
  auto tela = tela_carregada();
  for (auto _ : state) {
    state.PauseTiming();
    banco::salvar_ensaio(bench::registro(ENSAIOS));
    state.ResumeTiming();
    medir_na_interface(state, *tela);
  }
}
BENCHMARK(BM_ReabrirAposUmEnsaioNaInterface)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The real main window's "HISTÓRICO" after one test was saved (the first pass is the first
// opening): the longest the window's thread is held, by the opening itself or by the arrival of
// the rows (the event loop's pass that lists and paints them).
void BM_AbrirHistoricoNaJanela(benchmark::State& state) {
  if (!preparar_arquivo()) return state.SkipWithError("pasta temporária indisponível");
  JanelaPrincipal janela(nullptr);
  janela.resize(1366, 768);
  janela.show();
  QCoreApplication::processEvents();
  double pior_ms = 0, primeira_ms = 0;
  int vez = 0;
  for (auto _ : state) {
    state.PauseTiming();
    janela.abrir_inicio();
    if (vez > 0) banco::salvar_ensaio(bench::registro(ENSAIOS));
    QCoreApplication::processEvents();
    state.ResumeTiming();
    QElapsedTimer t;
    t.start();
    janela.abrir_historico();
    double ms = t.nsecsElapsed() / 1e6;
    state.PauseTiming();
    QThread::msleep(400);
    state.ResumeTiming();
    t.restart();
    QCoreApplication::processEvents();
    ms = std::max(ms, t.nsecsElapsed() / 1e6);
    if (vez++ == 0) primeira_ms = ms;
    pior_ms = std::max(pior_ms, ms);
  }
  state.counters["primeira_abertura_ms"] = primeira_ms;
  state.counters["pior_ms"] = pior_ms;
  state.counters["linhas"] = janela.tela_historico()->modelo()->rowCount();
}
BENCHMARK(BM_AbrirHistoricoNaJanela)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Opening the screen again with the file unchanged: the check that finds nothing to read.
void BM_ReabrirSemMudanca(benchmark::State& state) {
  if (!preparar_arquivo()) return state.SkipWithError("pasta temporária indisponível");
  auto tela = tela_carregada();
  int leituras = 0;
  for (auto _ : state) leituras += tela->recarregar_se_mudou();
  state.counters["leituras"] = leituras;
}
BENCHMARK(BM_ReabrirSemMudanca)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Opening it again after one test was saved (timed: the check and the read it calls for).
void BM_ReabrirAposUmEnsaio(benchmark::State& state) {
  if (!preparar_arquivo()) return state.SkipWithError("pasta temporária indisponível");
  auto tela = tela_carregada();
  int leituras = 0;
  for (auto _ : state) {
    state.PauseTiming();
    banco::salvar_ensaio(bench::registro(ENSAIOS));
    state.ResumeTiming();
    leituras += tela->recarregar_se_mudou();
    tela->esperar_carga();
  }
  state.counters["leituras"] = leituras;
}
BENCHMARK(BM_ReabrirAposUmEnsaio)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TeclaBusca(benchmark::State& state) {
  if (!preparar_arquivo()) return state.SkipWithError("pasta temporária indisponível");
  auto tela = tela_carregada();
  const QString busca = QStringLiteral("construtora exemplo 4");
  int i = 0;
  for (auto _ : state) {
    // "c", "co", ... up to the whole search, then empty again.
    const int n = i++ % (int(busca.size()) + 1);
    tela->busca()->setText(busca.left(n));
    QKeyEvent solta(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(tela->busca(), &solta);
    tela->tabela()->viewport()->repaint();
  }
  state.counters["linhas_ultima"] = tela->modelo()->rowCount();
}
BENCHMARK(BM_TeclaBusca)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FiltroTipo(benchmark::State& state) {
  if (!preparar_arquivo()) return state.SkipWithError("pasta temporária indisponível");
  auto tela = tela_carregada();
  int i = 0;
  for (auto _ : state) {
    tela->combo_tipo()->setCurrentIndex(++i % tela->combo_tipo()->count());
    tela->tabela()->viewport()->repaint();
  }
}
BENCHMARK(BM_FiltroTipo)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Memoria(benchmark::State& state) {
  if (!preparar_arquivo()) return state.SkipWithError("pasta temporária indisponível");
  const double antes = memoria_mb("VmRSS:");
  std::unique_ptr<TelaHistorico> tela;
  for (auto _ : state) tela = tela_carregada();
  state.counters["RSS_antes_MB"] = antes;
  state.counters["RSS_MB"] = memoria_mb("VmRSS:");
  state.counters["pico_MB"] = memoria_mb("VmHWM:");
  state.counters["linhas"] = tela->modelo()->rowCount();
}
BENCHMARK(BM_Memoria)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace korva
