// A group report of 50 cylinder tests on a real database in a temporary data folder: forming the
// group, the tables, the numbering (registered once, found again afterwards) and writing the PDF.
// The file's size is reported as the counter "bytes_pdf".
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "base/registro_ensaio.h"
#include "reports/laudo_conjunto.h"
#include "storage/banco.h"
#include "storage/rastreabilidade_equipamento.h"

namespace korva {
namespace {

void BM_LaudoConjunto(benchmark::State& state) {
  QTemporaryDir pasta;
  qputenv("KDX_KORVA_DATA_DIR", pasta.path().toUtf8());
  banco::definir_caminho_banco(pasta.filePath("kdx_ensaios.db"));
  banco::criar_banco();
  const int n = int(state.range(0));
  long long primeiro = 0;
  for (int i = 0; i < n; ++i) {
    RegistroSalvar r;
    RegistroEnsaio& e = r.ensaio;
    e.tipo_amostra = QStringLiteral("CP 10x20");
    e.numero_amostra = QStringLiteral("CP-%1").arg(i + 1);
    e.cliente = QStringLiteral("Construtora Alfa");
    e.obra = QStringLiteral("Obra Sul");
    e.lote_traco = QStringLiteral("L-07");
    e.data_moldagem = QStringLiteral("12/11/2026");
    e.data_ensaio = QStringLiteral("10/12/2026");
    e.idade_dias = 28;
    e.modo_ensaio = QStringLiteral("avancado");
    e.resistencia_mpa = 25.0 + (i % 7) * 0.5;
    e.carga_max_tf = *e.resistencia_mpa * 0.8;
    e.forca_max_kn = *e.carga_max_tf * 9.80665;
    e.taxa_media_mpa_s = 0.45;
    e.taxa_min_referencia = 0.3;
    e.taxa_max_referencia = 0.8;
    e.percentual_tempo_faixa = 91.5;
    if (i % 10 == 0) e.observacoes = QStringLiteral("Ruptura cônica e cisalhada.");
    r.especificos.cp = DadosCp{7853.98, 1.0};
    const long long id = banco::salvar_ensaio(r);
    if (i == 0) primeiro = id;
    rastreabilidade_equipamento::registrar_snapshot_ensaio(
        id, Json{{"fabricante", "KDX"},
                 {"modelo", i % 2 ? "TRL 100t" : "TRL 200t"},
                 {"numero_serie", i % 2 ? "S-100" : "S-200"}});
  }
  QString caminho;
  for (auto _ : state) caminho = laudo::gerar_laudo_conjunto(primeiro);
  state.counters["bytes_pdf"] = double(QFileInfo(caminho).size());
  banco::definir_caminho_banco({});
  qunsetenv("KDX_KORVA_DATA_DIR");
}
BENCHMARK(BM_LaudoConjunto)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korva
