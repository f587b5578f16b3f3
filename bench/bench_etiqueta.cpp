// One sample label, from the sample's mapping to the written PDF (text QR of twelve lines, the
// longest the label carries), in a temporary data folder. The counter "bytes" is the file's size.
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "reports/etiquetas.h"

namespace korva {
namespace {

QTemporaryDir& pasta_dados() {
  static QTemporaryDir pasta;
  return pasta;
}

void BM_Etiqueta(benchmark::State& state) {
  agenda_amostras::ItemAgenda item;
  item.numero_amostra = QStringLiteral("CP 10/2");
  item.tipo_amostra = QStringLiteral("CP 10x20");
  item.cliente = QStringLiteral("Construtora Horizonte Ação");
  item.obra = QStringLiteral("Edifício Aurora — Torre Sul");
  item.lote_traco = QStringLiteral("L-07");
  item.numero_nf = QStringLiteral("4512");
  item.data_moldagem = QStringLiteral("01/12/2026");
  item.data_prevista = QStringLiteral("29/12/2026");
  item.resistencia_especificada = 30;
  const Json amostra = etiquetas::amostra_de_item(item);
  const QString destino = pasta_dados().filePath(QStringLiteral("etiqueta.pdf"));
  QString caminho = etiquetas::gerar_etiqueta(amostra, destino);  // fonts loaded outside the timing
  for (auto _ : state) {
    caminho = etiquetas::gerar_etiqueta(amostra, destino);
    benchmark::DoNotOptimize(caminho);
  }
  state.counters["bytes"] = static_cast<double>(QFileInfo(caminho).size());
}
BENCHMARK(BM_Etiqueta)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace korva

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("KDX_KORVA_DATA_DIR", korva::pasta_dados().path().toUtf8());
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
