// The individual report of a test with a 3,000-point curve, on a real database file in a
// temporary data folder with a company profile (logo and signature): reading, numbering (issued
// again, so the lookup only), layout and writing. The counter "bytes" is the file's size, fonts
// embedded as subsets.
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "base/arquivo_json.h"
#include "reports/laudo_individual.h"
#include "settings/perfil_empresa.h"
#include "storage/banco.h"
#include "storage/rastreabilidade_equipamento.h"

namespace korva {
namespace {

// The folder is created on the first call and deleted at process exit. main makes that first call,
// so the data-folder variable and the database path name the same directory.
QTemporaryDir& pasta_dados() {
  static QTemporaryDir pasta;
  return pasta;
}

// Google Benchmark may enter the benchmark function several times while it settles the iteration
// count, so this can run again on the same folder. Each run saves another test and returns that
// test's id.
long long preparar() {
  banco::definir_caminho_banco(pasta_dados().filePath("kdx_ensaios.db"));
  banco::criar_banco();
  perfil_empresa::garantir_pastas();
  QImage logo(600, 240, QImage::Format_ARGB32);
  logo.fill(Qt::transparent);
  // The painter is a temporary, so it has finished with the image by the end of this statement,
  // before the save below.
  QPainter(&logo).fillRect(20, 20, 560, 200, QColor(0x1F, 0x4E, 0x9A));
  // QImage::save creates no folders, so "assets" must already exist here. The profile's logo_path
  // names this same file relative to the data folder.
  logo.save(pasta_dados().filePath("assets/logo_empresa.png"));
  gravar_json_atomico(perfil_empresa::caminho_perfil(),
                      Json{{"nome_fantasia", "Laboratório Ação"},
                           {"cnpj", "11.222.333/0001-81"},
                           {"cidade", "São Paulo"},
                           {"uf", "SP"},
                           {"responsavel", "Eng. João"},
                           {"logo_path", "assets/logo_empresa.png"}});
  RegistroSalvar r;
  r.ensaio.tipo_amostra = QStringLiteral("CP 10x20");
  r.ensaio.numero_amostra = QStringLiteral("CP 10/2");
  r.ensaio.cliente = QStringLiteral("Construtora Horizonte");
  r.ensaio.modo_ensaio = QStringLiteral("avancado");
  // The figures agree closely: 20.3 tf x 9.80665 is about 199.1 kN, and 199,200 N over 7,854 mm²
  // is about 25.36 MPa. Change them together.
  r.ensaio.carga_max_tf = 20.3;
  r.ensaio.forca_max_kn = 199.2;
  r.ensaio.resistencia_mpa = 25.37;
  r.ensaio.taxa_media_mpa_s = 0.45;
  r.ensaio.observacoes = QStringLiteral("Ruptura cônica.");
  DadosCp cp;
  cp.area_mm2 = 7854.0;
  cp.fator_correcao_hd = 1.0;
  r.especificos.cp = cp;
  std::vector<PontoCurva> pontos;
  for (int i = 0; i < 3000; ++i) {
    const double f = i / 2999.0;
    // Rises linearly to 25.37 at 90% of the points, then drops to 80% of that (20.3). The modulo
    // adds a repeatable ripple of 0 to 0.5, e.g. 0.5 at i = 1.
    pontos.push_back(
        {i * 0.1, (f < 0.9 ? f / 0.9 : 1 - (f - 0.9) * 2) * 25.37 + 0.05 * ((i * 7919) % 11)});
  }
  const long long id = banco::salvar_ensaio(r, pontos);
  rastreabilidade_equipamento::registrar_snapshot_ensaio(id);
  return id;
}

void BM_LaudoIndividual3000Pontos(benchmark::State& state) {
  const long long id = preparar();
  QString caminho = laudo::gerar_laudo_individual(id);  // numbered once, outside the timing
  for (auto _ : state) {
    caminho = laudo::gerar_laudo_individual(id);
    benchmark::DoNotOptimize(caminho);
  }
  state.counters["bytes"] = static_cast<double>(QFileInfo(caminho).size());
}
BENCHMARK(BM_LaudoIndividual3000Pontos)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
}  // namespace korva

int main(int argc, char** argv) {
  // Qt reads the platform when the application object is built, so this comes first; a value
  // already set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("KDX_KORVA_DATA_DIR", korva::pasta_dados().path().toUtf8());
  // Qt takes its own options out of argv here, and Initialize then takes the benchmark's, so
  // whatever is left is unknown and ends the run with 1.
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
