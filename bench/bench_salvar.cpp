// One press of "SALVAR" from a finished run to the result dialog (answered at once): the record,
// its curve of 600 or 3,000 points and the records beside it written to a test database in a
// temporary folder, read back, classified and counted in its group. No PDF: that has its own
// benchmark. Each save is of a test of its own group, so the file only grows.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "run/controlador_ensaio.h"
#include "run/dialogo_resultado_salvo.h"
#include "run/salvar_resultado.h"
#include "storage/banco.h"

namespace korva {
namespace {

void BM_SalvarResultado(benchmark::State& state) {
  QTemporaryDir dir;
  qputenv("KDX_KORVA_DATA_DIR", dir.path().toUtf8());
  banco::definir_caminho_banco(dir.filePath("kdx_ensaios.db"));
  banco::criar_banco();
  definir_apresentador_resultado(
      [](QWidget*, const ConfigDialogoResultado&) { return EscolhaResultado{}; });
  double agora = 1000.0;
  SnapshotN1500 snap;
  snap.online = true;
  snap.erro = "";
  snap.seq = 0;
  snap.sample_time = agora;
  FontesEnsaio fontes{[&] { return agora; }, [&] { return snap; }, {}, {}};
  ConfigControladorEnsaio cfg;
  cfg.caminho_automacao = dir.filePath("automacao_ensaio.json");
  ControladorEnsaio controlador(fontes, cfg);
  Sessao sessao;
  GanchosSalvar ganchos;
  ganchos.escrever_linha = [](const QString&) {};
  const int pontos = int(state.range(0));
  long long n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    DadosEnsaio d;
    d.tipo = "CP 10x20";
    d.numero = "1";
    d.cliente = QStringLiteral("Cliente %1").arg(++n);
    d.rompimento = "15/12/2026";
    controlador.abrir_ensaio(d, d.numero);
    snap.sample_time = agora;
    controlador.iniciar_ensaio();
    for (int i = 0; i < pontos; ++i)
      controlador.execucao().registrar_amostra_ensaio(1.0 + 0.01 * i, 0.2);
    controlador.finalizar_ensaio();
    state.ResumeTiming();
    const ResultadoSalvar r = salvar_resultado_ensaio(controlador, sessao, ganchos);
    if (!r.concluido) state.SkipWithError("o ensaio não foi salvo");
  }
  banco::definir_caminho_banco({});
}
BENCHMARK(BM_SalvarResultado)
    ->Arg(600)
    ->Arg(3000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace
}  // namespace korva
