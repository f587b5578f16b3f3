// The report of 100 and 500 marked tests on a real database in a temporary data folder: three
// sample types, blocks of two lots, two presses; the numbering (registered once, found again
// afterwards) and writing the PDF. The file's size is reported as the counter "bytes_pdf".
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include "base/registro_ensaio.h"
#include "reports/laudo_personalizado.h"
#include "storage/banco.h"
#include "storage/rastreabilidade_equipamento.h"

namespace korva {
namespace {

void BM_LaudoPersonalizado(benchmark::State& state) {
  QTemporaryDir pasta;
  qputenv("KDX_KORVA_DATA_DIR", pasta.path().toUtf8());
  banco::definir_caminho_banco(pasta.filePath("kdx_ensaios.db"));
  banco::criar_banco();
  const int n = int(state.range(0));
  QStringList ids;
  for (int i = 0; i < n; ++i) {
    RegistroSalvar r;
    RegistroEnsaio& e = r.ensaio;
    const bool bloco = i % 3 == 1;
    e.tipo_amostra = bloco ? QStringLiteral("Bloco 14")
                           : (i % 3 ? QStringLiteral("CP 15x30") : QStringLiteral("CP 10x20"));
    e.numero_amostra = QStringLiteral("A-%1").arg(i + 1);
    e.cliente = QStringLiteral("Construtora Alfa");
    e.obra = i % 2 ? QStringLiteral("Obra Sul") : QStringLiteral("Obra Norte");
    e.lote_traco = QStringLiteral("L-0%1").arg(i % 2);
    e.data_ensaio = QStringLiteral("10/12/2026");
    e.idade_dias = 28;
    e.modo_ensaio = QStringLiteral("avancado");
    e.resistencia_mpa = (bloco ? 9.0 : 25.0) + (i % 7) * 0.5;
    e.resistencia_especificada = bloco ? 8.0 : 25.0;
    e.carga_max_tf = *e.resistencia_mpa * 0.8;
    e.forca_max_kn = *e.carga_max_tf * 9.80665;
    e.taxa_media_mpa_s = 0.45;
    e.percentual_tempo_faixa = 91.5;
    const long long id = banco::salvar_ensaio(r);
    ids << QString::number(id);
    rastreabilidade_equipamento::registrar_snapshot_ensaio(
        id, Json{{"fabricante", "KDX"},
                 {"modelo", i % 2 ? "TRL 100t" : "TRL 200t"},
                 {"numero_serie", i % 2 ? "S-100" : "S-200"}});
  }
  QString caminho;
  for (auto _ : state) caminho = laudo::gerar_laudo_personalizado(ids);
  state.counters["bytes_pdf"] = double(QFileInfo(caminho).size());
  banco::definir_caminho_banco({});
  qunsetenv("KDX_KORVA_DATA_DIR");
}
BENCHMARK(BM_LaudoPersonalizado)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korva
