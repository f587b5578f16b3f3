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

#include "base/data_hora.h"
#include "storage/agenda_amostras.h"
#include "storage/banco.h"

namespace korva {
namespace {

constexpr int AMOSTRAS = 10000;

const char* const TIPOS[] = {"CP 10x20", "CP 15x30", "Bloco 14", "Piso intertravado"};

// Written in one transaction with plain SQL: 10,000 saves with a commit each would be minutes of
// syncs, and only the reading is measured.
void montar_agenda() {
  agenda_amostras::criar_tabela();
  const QDate hoje = QDate::currentDate();
  const QString agora = agora_iso_local();
  sql::Conexao c = banco::conectar(agenda_amostras::ESPERA_BLOQUEIO_MS);
  sql::Transacao t(c);
  sql::Comando ins = c.preparar(
      "INSERT INTO amostras_programadas (tipo_amostra, numero_amostra, cliente, obra, lote_traco, "
      "numero_nf, data_moldagem, data_prevista, resistencia_especificada, observacoes, status, "
      "ensaio_id, criado_em, atualizado_em) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?13)");
  for (int i = 0; i < AMOSTRAS; ++i) {
    const int idade = (i % 3 == 0) ? 7 : 28;
    const QDate prevista = hoje.addDays(i % 365 - 182);  // every day of a year around today
    const QDate moldagem = prevista.addDays(-idade);
    const int r = i % 10;
    const char* status = r < 7   ? agenda_amostras::STATUS_PENDENTE
                         : r < 9 ? agenda_amostras::STATUS_REALIZADO
                                 : agenda_amostras::STATUS_CANCELADO;
    ins.vincular_todos(QString::fromLatin1(TIPOS[i % 4]),
                       QStringLiteral("CP-%1").arg(i + 1, 5, 10, QLatin1Char('0')),
                       QStringLiteral("Construtora %1 Ltda.").arg(i % 97),
                       QStringLiteral("Residencial Parque das Árvores, bloco %1").arg(i % 13),
                       QStringLiteral("L%1").arg(i / 6), QStringLiteral("NF %1").arg(20000 + i / 6),
                       moldagem.toString(Qt::ISODate), prevista.toString(Qt::ISODate), 30.0,
                       QStringLiteral("Recebido em caixa térmica."), status,
                       r >= 7 && r < 9 ? std::optional<long long>(i) : std::nullopt, agora);
    ins.executar();
    ins.reiniciar();
  }
  t.confirmar();
}

struct Agenda {
  QTemporaryDir pasta;
  Agenda() {
    banco::definir_caminho_banco(pasta.filePath(QStringLiteral("kdx_ensaios.db")));
    montar_agenda();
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
