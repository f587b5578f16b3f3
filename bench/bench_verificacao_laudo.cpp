// Checking a report against a register of 10,000 issued documents (9,000 individual reports, 500
// group reports of four tests, 500 custom reports of six), over 10,000 tests with their equipment
// snapshots:
//
// BM_VerificarCodigo/0: a typed code of the last document issued (every code recomputed until it);
// BM_VerificarCodigo/1: a code no document has (every code recomputed);
// BM_VerificarTextoQr: a pasted QR text (its own fields, then the one document of its number).
//
// Run by hand: build/bench/bench_verificacao_laudo
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "arquivo_bench.h"
#include "reports/laudo_elementos.h"
#include "reports/laudo_individual.h"
#include "reports/laudo_personalizado.h"
#include "reports/verificacao_laudo.h"
#include "storage/rastreabilidade_equipamento.h"
#include "storage/registro_relatorios.h"

namespace korva {
namespace {

constexpr int ENSAIOS = 10000;

struct Arquivo {
  QTemporaryDir pasta;
  QString ultimo_codigo, qr;
  Arquivo() {
    qputenv("KDX_KORVA_DATA_DIR", pasta.filePath(QStringLiteral("dados")).toUtf8());
    banco::definir_caminho_banco(pasta.filePath(QStringLiteral("kdx_ensaios.db")));
    bench::montar_ensaios(ENSAIOS);
    registro_relatorios::criar_tabela();
    rastreabilidade_equipamento::criar_tabela();
    sql::Conexao c = banco::conectar();
    sql::Transacao t(c);
    // Written as the register would: ids 1..9000 individually, then 500 groups of four tests and
    // 500 selections of six, numbered in that order.
    c.preparar(
         "INSERT INTO relatorios_emitidos (chave_documento, tipo_relatorio, ano_emissao, "
         "sequencial_ano, numero_relatorio, ids_ensaios, criado_em) "
         "SELECT 'INDIVIDUAL:' || id, 'INDIVIDUAL', 2026, id, printf('REL-2026-%06d', id), id, "
         "'2026-03-01T10:00:07' FROM ensaios WHERE id <= 9000")
        .executar();
    sql::Comando ins = c.preparar(
        "INSERT INTO relatorios_emitidos (chave_documento, tipo_relatorio, ano_emissao, "
        "sequencial_ano, numero_relatorio, ids_ensaios, criado_em) "
        "VALUES (?1 || ':' || ?2, ?1, 2026, ?3, printf('REL-2026-%06d', ?3), ?2, "
        "'2026-03-02T11:20:41')");
    for (int k = 0; k < 1000; ++k) {
      const bool grupo = k < 500;
      QStringList ids;
      for (int j = 0; j < (grupo ? 4 : 6); ++j) ids << QString::number(1 + (k * 7 + j) % ENSAIOS);
      ins.reiniciar();
      ins.vincular_todos(grupo ? QStringLiteral("CONJUNTO") : QStringLiteral("PERSONALIZADO"),
                         ids.join(','), 9001 + k);
      ins.executar();
    }
    c.preparar(
         "INSERT INTO equipamento_ensaio (ensaio_id, fabricante, modelo, capacidade_tf, "
         "numero_serie, registrado_em) SELECT id, 'Prensas Brasil', 'PB-100', 100, 'SN-2024-0042', "
         "'2026-03-01T10:00:00' FROM ensaios")
        .executar();
    t.confirmar();
    // The last individual report's code and QR text, as its document bears them.
    const auto r = *registro_relatorios::buscar_numero(QStringLiteral("REL-2026-009000"));
    const RegistroEnsaio e = *banco::buscar_ensaio(9000);
    const Json emissor = laudo::carregar_dados_emissor();
    const auto eq = laudo::obter_equipamento(9000);
    const auto codigo =
        laudo::gerar_codigo_verificacao(r, laudo::TIPO_INDIVIDUAL, emissor, {e.numero_amostra}, eq);
    qr = laudo::montar_payload_qr(
        laudo::identidade_documento(r, laudo::TIPO_INDIVIDUAL, {e.numero_amostra}), emissor, eq,
        codigo);
    // The last document numbered is a custom one: found only after every other code.
    const auto ultimo = *registro_relatorios::buscar_numero(QStringLiteral("REL-2026-010000"));
    std::vector<RegistroEnsaio> selecao;
    for (const QString& id : ultimo.ids_ensaios.split(','))
      selecao.push_back(*banco::buscar_ensaio(id.toLongLong()));
    ultimo_codigo = laudo::codigo_personalizado(ultimo, selecao, emissor).codigo;
  }
};

Arquivo& arquivo() {
  static Arquivo a;
  return a;
}

void BM_VerificarCodigo(benchmark::State& state) {
  Arquivo& a = arquivo();
  const QString codigo =
      state.range(0) == 0 ? a.ultimo_codigo : QStringLiteral("0000-1111-2222-3333");
  const auto esperado = state.range(0) == 0 ? verificacao_laudo::Situacao::Autentico
                                            : verificacao_laudo::Situacao::NaoEncontrado;
  for (auto _ : state) {
    const verificacao_laudo::Resultado r = verificacao_laudo::verificar(codigo);
    if (r.situacao != esperado) state.SkipWithError("resposta inesperada");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_VerificarCodigo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_VerificarTextoQr(benchmark::State& state) {
  Arquivo& a = arquivo();
  for (auto _ : state) {
    const verificacao_laudo::Resultado r = verificacao_laudo::verificar(a.qr);
    if (r.situacao != verificacao_laudo::Situacao::Autentico)
      state.SkipWithError("resposta inesperada");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_VerificarTextoQr)->Unit(benchmark::kMillisecond);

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
