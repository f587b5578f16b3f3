// The test database on a real file with the default journal and synchronous settings:
//
// BM_SalvarEnsaio/N: one save of an advanced cylinder test with N curve points (3,000 is a long
// test, 6,000 a very long one), commit and its syncs included.
// BM_ListarEnsaios: the full list over a file of 100,000 tests of 600 points each (a plain
// reader: no screen lists every column of every test);
// BM_ListarEnsaiosHistorico: the history's columns of the same rows, visited.
// BM_BuscarMesmoGrupo: one group lookup in that file (groups of six tests).
// BM_BuscarPontos: the 600-point curve of one test in that file.
//
// The large file is built once in KORVA_BENCH_PASTA (default /tmp/kdx_bench_banco; about 2.5 GB)
// and reused by later runs; delete the folder when done. Its size is reported as a counter.
//
// Run by hand: build/bench/bench_banco [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

#include "storage/banco.h"

namespace korva {
namespace {

constexpr int ENSAIOS_GRANDE = 100000;
constexpr int PONTOS_GRANDE = 600;
constexpr int TAMANHO_GRUPO = 6;

const char* const TIPOS[] = {"CP 10x20", "CP 15x30", "Bloco 14"};

RegistroSalvar registro(int i) {
  const int grupo = i / TAMANHO_GRUPO;
  RegistroSalvar r;
  RegistroEnsaio& e = r.ensaio;
  e.tipo_amostra = QString::fromLatin1(TIPOS[grupo % 3]);
  e.numero_amostra = QString::number(i % TAMANHO_GRUPO + 1);
  e.cliente = QStringLiteral("Construtora Exemplo %1 Ltda.").arg(grupo % 97);
  e.obra = QStringLiteral("Residencial Parque das Árvores, bloco %1").arg(grupo % 13);
  e.lote_traco = QStringLiteral("L%1").arg(grupo);
  e.numero_nf = QStringLiteral("NF %1").arg(10000 + grupo);
  e.data_moldagem = QStringLiteral("%1/02/2026").arg(1 + grupo % 28, 2, 10, QLatin1Char('0'));
  e.data_ensaio = QStringLiteral("%1/03/2026").arg(1 + grupo % 28, 2, 10, QLatin1Char('0'));
  e.idade_dias = 28;
  e.resistencia_especificada = 30.0;
  e.operador = QStringLiteral("Operador de Prensa");
  e.observacoes = QStringLiteral("Ruptura cônica, sem anomalias.");
  e.area_dm2 = 0.785398;
  e.pressao_max_bar = 312.5;
  e.carga_max_tf = 25.25;
  e.forca_max_kn = 247.62;
  e.resistencia_mpa = 31.53;
  e.status = QStringLiteral("ROMPIMENTO DETECTADO");
  e.capacidade_prensa_tf = 100.0;
  e.taxa_media_mpa_s = 0.45;
  e.percentual_tempo_faixa = 92.5;
  e.taxa_min_referencia = 0.3;
  e.taxa_max_referencia = 0.8;
  e.referencia_taxa = QStringLiteral("ABNT NBR 5739");
  e.modo_ensaio = QStringLiteral("avancado");
  if (grupo % 3 != 2) {
    DadosCp cp{7853.98, 0.97};
    cp.diametro_1_mm = 100.1;
    cp.diametro_2_mm = 99.9;
    cp.diametro_medio_mm = 100.0;
    cp.altura_medida_mm = 200.0;
    cp.origem_dimensoes = QStringLiteral("medida");
    cp.medidas_informadas = true;
    cp.tipo_ruptura = QStringLiteral("A");
    cp.referencia_norma = QStringLiteral("ABNT NBR 5739:2018");
    cp.dados_avancados_completos = true;
    r.especificos.cp = cp;
  }
  return r;
}

// A rising curve sampled every 0.2 s, as the run records it.
std::vector<PontoCurva> curva(int n) {
  std::vector<PontoCurva> p;
  p.reserve(n);
  for (int i = 0; i < n; ++i) p.push_back({i * 0.2, 31.53 * i / n + 0.001 * (i % 7)});
  return p;
}

QString pasta_grande() {
  const QString p = qEnvironmentVariable("KORVA_BENCH_PASTA");
  return p.isEmpty() ? QStringLiteral("/tmp/kdx_bench_banco") : p;
}

// The file of 100,000 tests, built on first use. Built in transactions of 1,000 saves through the
// same writes as salvar_ensaio (one commit per test would take an hour of syncs).
QString arquivo_grande() {
  static const QString arquivo = [] {
    QDir().mkpath(pasta_grande());
    const QString a = QDir(pasta_grande()).filePath(QStringLiteral("kdx_ensaios.db"));
    banco::definir_caminho_banco(a);
    banco::criar_banco();
    long long existentes = 0;
    {
      sql::Conexao c = banco::conectar();
      sql::Comando n = c.preparar("SELECT COUNT(*) FROM ensaios");
      if (n.passo()) existentes = n.inteiro(0);
    }
    if (existentes < ENSAIOS_GRANDE) {
      QElapsedTimer t;
      t.start();
      const std::vector<PontoCurva> pontos = curva(PONTOS_GRANDE);
      sql::Conexao c = banco::conectar();
      for (long long i = existentes; i < ENSAIOS_GRANDE;) {
        sql::Transacao tr(c);
        for (int k = 0; k < 1000 && i < ENSAIOS_GRANDE; ++k, ++i)
          banco::gravar_ensaio(c, registro(int(i)), pontos);
        tr.confirmar();
      }
      // Saved in a burst, the tests share their save time; in a real file every one differs.
      c.executar(
          "UPDATE ensaios SET criado_em = printf('%02d/%02d/2026 %02d:%02d:%02d', 1 + id % 28, "
          "1 + (id / 28) % 12, (id / 3600) % 24, (id / 60) % 60, id % 60)");
      std::fprintf(stderr, "arquivo de %d ensaios montado em %.0f s\n", ENSAIOS_GRANDE,
                   t.elapsed() / 1000.0);
    }
    return a;
  }();
  banco::definir_caminho_banco(arquivo);
  return arquivo;
}

void contadores_arquivo(benchmark::State& state, const QString& arquivo) {
  state.counters["arquivo_MB"] = double(QFileInfo(arquivo).size()) / (1024.0 * 1024.0);
}

void BM_SalvarEnsaio(benchmark::State& state) {
  // On the same disk as the large file: the commit's syncs are part of the cost.
  QDir().mkpath(pasta_grande());
  QTemporaryDir dir(QDir(pasta_grande()).filePath(QStringLiteral("salvar-XXXXXX")));
  if (!dir.isValid()) {
    state.SkipWithError("pasta temporária indisponível");
    return;
  }
  banco::definir_caminho_banco(dir.filePath(QStringLiteral("kdx_ensaios.db")));
  banco::criar_banco();
  const RegistroSalvar dados = registro(0);
  const std::vector<PontoCurva> pontos = curva(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(banco::salvar_ensaio(dados, pontos));
  state.counters["pontos"] = double(pontos.size());
  banco::definir_caminho_banco({});
}
BENCHMARK(BM_SalvarEnsaio)
    ->Arg(3000)
    ->Arg(6000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

void BM_ListarEnsaios(benchmark::State& state) {
  const QString a = arquivo_grande();
  std::size_t n = 0;
  for (auto _ : state) {
    std::vector<RegistroEnsaio> lista = banco::listar_ensaios();
    n = lista.size();
    // Freeing the list is the caller's business, not part of reading it.
    state.PauseTiming();
    lista = {};
    state.ResumeTiming();
  }
  state.counters["ensaios"] = double(n);
  contadores_arquivo(state, a);
}
BENCHMARK(BM_ListarEnsaios)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// What the history screen reads: the listed and searched columns only.
void BM_ListarEnsaiosHistorico(benchmark::State& state) {
  const QString a = arquivo_grande();
  std::size_t n = 0;
  for (auto _ : state) {
    n = 0;
    banco::percorrer_ensaios_historico({}, [&](const banco::LinhaHistoricoBanco&) { ++n; });
  }
  state.counters["ensaios"] = double(n);
  contadores_arquivo(state, a);
}
BENCHMARK(BM_ListarEnsaiosHistorico)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_BuscarMesmoGrupo(benchmark::State& state) {
  const QString a = arquivo_grande();
  const RegistroEnsaio e = registro(ENSAIOS_GRANDE / 2).ensaio;
  std::size_t n = 0;
  for (auto _ : state)
    n = banco::buscar_mesmo_grupo(e.cliente, e.obra, e.lote_traco, e.tipo_amostra, e.data_ensaio,
                                  e.modo_ensaio)
            .size();
  state.counters["grupo"] = double(n);
  contadores_arquivo(state, a);
}
BENCHMARK(BM_BuscarMesmoGrupo)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BuscarPontos(benchmark::State& state) {
  arquivo_grande();
  std::size_t n = 0;
  for (auto _ : state) n = banco::buscar_pontos_ensaio(ENSAIOS_GRANDE / 2).size();
  state.counters["pontos"] = double(n);
}
BENCHMARK(BM_BuscarPontos)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
