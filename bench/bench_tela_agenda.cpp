// The schedule screen's reload over 10,000 scheduled samples (offscreen, shown at 1366 x 768):
//
// BM_CarregarAgenda/filtro: one `carregar_agenda_amostras` — the store's listing and summary,
// the table's model reset, the count line — and the events it leaves (the table's repaint), with
// the filter "Todos" (every row shown) and "Hoje" (a few).
//
// The file is built in a temporary folder for each run (one transaction, a few seconds).
// Run by hand: build/bench/bench_tela_agenda
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include "screens/tela_agenda.h"
#include "storage/agenda_amostras.h"
#include "storage/banco.h"

namespace korva {
namespace {

namespace aa = agenda_amostras;

constexpr int AMOSTRAS = 10000;
const char* const TIPOS[] = {"CP 10x20", "CP 15x30", "Bloco 14", "Piso intertravado"};
const char* const STATUS[] = {"PENDENTE", "PENDENTE", "PENDENTE", "REALIZADO", "CANCELADO"};

// Samples spread over a year around today, in one transaction.
void preparar_banco() {
  aa::criar_tabela();
  sql::Conexao c = banco::conectar();
  sql::Transacao t(c);
  sql::Comando ins = c.preparar(
      "INSERT INTO amostras_programadas (tipo_amostra, numero_amostra, cliente, obra, lote_traco, "
      "numero_nf, data_moldagem, data_prevista, resistencia_especificada, observacoes, status, "
      "criado_em, atualizado_em, origem) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
      "?12, ?12, 'LOCAL')");
  const QDate hoje = QDate::currentDate();
  for (int i = 0; i < AMOSTRAS; ++i) {
    const QDate prevista = hoje.addDays(i % 365 - 182);
    ins.vincular_todos(QString::fromLatin1(TIPOS[i % 4]),
                       QStringLiteral("CP-%1").arg(i, 5, 10, QLatin1Char('0')),
                       QStringLiteral("Construtora Exemplo %1 Ltda.").arg(i % 97),
                       QStringLiteral("Residencial Parque, bloco %1").arg(i % 13),
                       QStringLiteral("L%1").arg(i / 6), QStringLiteral("NF %1").arg(10000 + i),
                       prevista.addDays(-28).toString(Qt::ISODate), prevista.toString(Qt::ISODate),
                       30.0, QStringLiteral("Sem observações."), QString::fromLatin1(STATUS[i % 5]),
                       QStringLiteral("2026-01-01T08:00:00"));
    ins.executar();
    ins.reiniciar();
  }
  t.confirmar();
}

void BM_CarregarAgenda(benchmark::State& estado, const char* filtro) {
  QTemporaryDir pasta;
  banco::definir_caminho_banco(pasta.filePath("kdx_ensaios.db"));
  preparar_banco();
  TelaAgenda tela(nullptr, GanchosAgenda{});
  tela.resize(1366, 768);
  tela.show();
  tela.combo_filtro()->setCurrentText(QString::fromLatin1(filtro));
  QCoreApplication::processEvents();
  for (auto _ : estado) {
    tela.carregar_agenda_amostras();
    QCoreApplication::processEvents();
  }
  estado.counters["linhas"] = tela.modelo()->rowCount();
  banco::definir_caminho_banco({});
}

BENCHMARK_CAPTURE(BM_CarregarAgenda, todos, "Todos")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CarregarAgenda, hoje, "Hoje")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korva
