// The CSV export of the history over a file of 100,000 tests:
//
// BM_ExportarCsv/0: every test, none with an issued report;
// BM_ExportarCsv/10: every test, one in ten with its individual report (number and verification
// code looked up and computed);
// BM_ExportarCsv/100: every test with its individual report, as in a lab that issues one for each.
// Every test has its equipment snapshot.
//
// Counters: the file's size, and the process's resident memory after the export (RSS_MB) and at
// its peak (pico_MB, VmHWM) with the growth during the first run (cresc_MB).
//
// Run by hand: build/bench/bench_exportacao_csv
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "arquivo_bench.h"
#include "reports/exportacao_csv.h"
#include "storage/rastreabilidade_equipamento.h"
#include "storage/registro_relatorios.h"

namespace korva {
namespace {

constexpr int ENSAIOS = 100000;

double memoria_mb(const char* campo) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& linha : f.readAll().split('\n'))
    if (linha.startsWith(campo))
      return linha.mid(int(qstrlen(campo))).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}

struct Arquivo {
  QTemporaryDir pasta;
  std::vector<long long> ids;
  Arquivo() {
    qputenv("KDX_KORVA_DATA_DIR", pasta.filePath(QStringLiteral("dados")).toUtf8());
    banco::definir_caminho_banco(pasta.filePath(QStringLiteral("kdx_ensaios.db")));
    bench::montar_ensaios(ENSAIOS);
    registro_relatorios::criar_tabela();
    rastreabilidade_equipamento::criar_tabela();
    sql::Conexao c = banco::conectar();
    sql::Transacao t(c);
    // Every test with its individual report, written as the register would; the cases with fewer
    // hide the others under a key no lookup finds.
    c.preparar(
         "INSERT INTO relatorios_emitidos (chave_documento, tipo_relatorio, ano_emissao, "
         "sequencial_ano, numero_relatorio, ids_ensaios, criado_em) "
         "SELECT 'INDIVIDUAL:' || id, 'INDIVIDUAL', 2026, id, printf('REL-2026-%06d', id), id, "
         "'2026-03-01T10:00:00' FROM ensaios")
        .executar();
    c.preparar(
         "INSERT INTO equipamento_ensaio (ensaio_id, fabricante, modelo, capacidade_tf, "
         "numero_serie, registrado_em) SELECT id, 'Prensas Brasil', 'PB-100', 100, 'SN-2024-0042', "
         "'2026-03-01T10:00:00' FROM ensaios")
        .executar();
    t.confirmar();
    sql::Comando sel = c.preparar("SELECT id FROM ensaios ORDER BY id DESC");
    while (sel.passo()) ids.push_back(sel.inteiro(0));
  }
};

Arquivo& arquivo() {
  static Arquivo a;
  return a;
}

void BM_ExportarCsv(benchmark::State& state) {
  Arquivo& a = arquivo();
  const int por_cento = int(state.range(0));
  {
    // Reports of the tests outside the share are kept under a key of another kind.
    sql::Conexao c = banco::conectar();
    sql::Comando upd = c.preparar(
        "UPDATE relatorios_emitidos SET chave_documento = "
        "CASE WHEN ?1 > 0 AND (id * ?1) % 100 < ?1 THEN 'INDIVIDUAL:' ELSE 'OCULTO:' END "
        "|| ids_ensaios");
    upd.vincular(1, por_cento);
    upd.executar();
  }
  const QString caminho = a.pasta.filePath(QStringLiteral("ensaios.csv"));
  const double antes = memoria_mb("VmRSS:");
  double crescimento = -1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(exportacao_csv::exportar_ensaios(caminho, a.ids));
    if (crescimento < 0) crescimento = memoria_mb("VmHWM:") - antes;
  }
  state.counters["arquivo_MB"] = double(QFileInfo(caminho).size()) / (1024.0 * 1024.0);
  state.counters["RSS_MB"] = memoria_mb("VmRSS:");
  state.counters["pico_MB"] = memoria_mb("VmHWM:");
  state.counters["cresc_MB"] = crescimento;
}
BENCHMARK(BM_ExportarCsv)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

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
