// Cost of numbering a report on a real database file in a temporary folder: a document issued
// for the first time (the immediate transaction, the insert and its commit to disk) and one
// issued again (the lookup only), on a register already holding 5,000 documents. The first is
// bound by the disk's flushes (the rollback journal's commit flushes several times); argument 1
// runs it on a file in write-ahead-log mode, where the commit flushes once but closing the only
// connection checkpoints the log, so it gains nothing with a connection per operation.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "storage/banco.h"
#include "storage/registro_relatorios.h"

namespace korva {
namespace {

struct Registro {
  QTemporaryDir pasta;
  long long proximo = 1;
  explicit Registro(bool wal = false) {
    banco::definir_caminho_banco(pasta.filePath("kdx_ensaios.db"));
    banco::criar_banco();
    if (wal) banco::conectar().executar("PRAGMA journal_mode=WAL");
    registro_relatorios::criar_tabela();
    sql::Conexao c = banco::conectar();
    sql::Transacao t(c);
    auto ins = c.preparar(
        "INSERT INTO relatorios_emitidos (chave_documento, tipo_relatorio, ano_emissao, "
        "sequencial_ano, numero_relatorio, ids_ensaios, criado_em) "
        "VALUES (?1, 'INDIVIDUAL', 2025, ?2, ?3, ?4, '2025-06-01T10:00:00')");
    for (int i = 1; i <= 5000; ++i) {
      ins.vincular_todos(QStringLiteral("INDIVIDUAL:%1").arg(i), i,
                         QStringLiteral("REL-2025-%1").arg(i, 6, 10, QLatin1Char('0')),
                         QString::number(i));
      ins.executar();
      ins.reiniciar();
    }
    t.confirmar();
    proximo = 100000;
  }
  ~Registro() { banco::definir_caminho_banco({}); }
};

void BM_NumeroNovo(benchmark::State& state) {
  Registro r(state.range(0) == 1);
  for (auto _ : state) {
    auto reg = registro_relatorios::obter_ou_criar_numero(
        QStringLiteral("CONJUNTO"),
        std::vector<long long>{r.proximo, r.proximo + 1, r.proximo + 2});
    r.proximo += 3;
    benchmark::DoNotOptimize(reg);
  }
}
BENCHMARK(BM_NumeroNovo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_NumeroExistente(benchmark::State& state) {
  Registro r;
  long long i = 1;
  for (auto _ : state) {
    auto reg = registro_relatorios::obter_ou_criar_numero(QStringLiteral("INDIVIDUAL"),
                                                          std::vector<long long>{i});
    i = i % 5000 + 1;
    benchmark::DoNotOptimize(reg);
  }
}
BENCHMARK(BM_NumeroExistente)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace korva

BENCHMARK_MAIN();
