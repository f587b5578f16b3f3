// What publishing to the cloud adds to the test loop on the UI thread, beside bench_loop_ensaio:
// whole tests of 600 samples (start, rising load, rupture, 1.5 s of tail) run sample by sample,
// with the run's cloud publisher wired to a service signed in to the fake cloud peer (its worker
// sending the live slot and the events over HTTPS meanwhile), and without it. Every call of the
// run (the start and each sample) is timed on its own: counters media_us (mean per sample),
// p50_us, p99_us and max_us. The difference of the two means is the cost per sample; max_us is
// the longest stall, the start and the rupture (which queue an event) included.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "app/publicacao_cloud.h"
#include "base/arquivo_json.h"
#include "cloud/cloud_config.h"
#include "cloud/cloud_sync.h"
#include "cloud/cofre_segredos.h"
#include "run/execucao_ensaio.h"
#include "support/nuvem_falsa.h"

namespace korva {
namespace {

using Relogio = std::chrono::steady_clock;
constexpr const char* TOKEN = "tok-bench";
constexpr int AMOSTRAS = 600;

class CofreNenhum : public CofreSegredos {
 public:
  std::optional<std::string> proteger(const std::string&) override { return std::nullopt; }
  std::optional<std::string> ler(const std::string&) override { return std::nullopt; }
  void apagar(const std::string&) override {}
};

// A service signed in to the fake cloud, its worker running.
struct Nuvem {
  QTemporaryDir pasta;
  CofreNenhum cofre;
  std::unique_ptr<teste::NuvemFalsa> nuvem;
  std::unique_ptr<teste::VariavelAmbiente> ca;
  std::unique_ptr<KorvaCloudService> servico;

  bool preparar() {
    if (!teste::certificados_teste().ok) return false;
    ca = std::make_unique<teste::VariavelAmbiente>(http::VARIAVEL_CA,
                                                   teste::certificados_teste().ca);
    teste::NuvemFalsa::Conta conta;
    conta.token = TOKEN;
    nuvem = std::make_unique<teste::NuvemFalsa>(teste::NuvemFalsa::Certificado::Valido, conta);
    if (!nuvem->ok()) return false;
    Json c = cloud::config_padrao();
    c["enabled"] = true;
    c["lab_id"] = "lab-1";
    c["installation_id"] = "inst_bench";
    if (!gravar_json_atomico(pasta.filePath("korva_cloud.json"), c)) return false;
    KorvaCloudService::Dependencias d;
    d.pasta_dados = pasta.path();
    d.cofre = &cofre;
    d.installation_id = [] { return std::string("inst_bench"); };
    const QString url = nuvem->url_base();
    d.ambiente = [url](const char* nome) {
      if (std::string(nome) == VARIAVEL_URL) return url;
      if (std::string(nome) == VARIAVEL_TOKEN) return QString(TOKEN);
      return QString();
    };
    servico = std::make_unique<KorvaCloudService>("bench", d);
    if (!servico->autenticado()) return false;
    servico->iniciar();
    return true;
  }
  ~Nuvem() {
    if (servico) servico->parar(2.0);
  }
};

// Times every call of one whole test, in microseconds: the start, then each sample.
void ensaio(ExecucaoEnsaio& run, double& agora, std::vector<double>& tempos) {
  const auto medir = [&](auto&& f) {
    const auto t0 = Relogio::now();
    f();
    tempos.push_back(std::chrono::duration<double, std::micro>(Relogio::now() - t0).count());
  };
  medir([&] { run.iniciar_ensaio(false); });
  // Rising to 30 tf, then the drop that marks the rupture and the tail until the run ends.
  for (int i = 1; i <= AMOSTRAS && run.estado().ensaio_ativo; ++i) {
    const double carga = i < AMOSTRAS - 10 ? 30.0 * i / (AMOSTRAS - 10) : 20.0;
    agora += 0.2;
    medir([&] { run.registrar_amostra_ensaio(carga, 0.2); });
  }
}

void medir_ensaios(benchmark::State& state, bool com_nuvem) {
  Nuvem nuvem;
  if (com_nuvem && !nuvem.preparar()) {
    state.SkipWithError("nuvem falsa indisponível");
    return;
  }
  double agora = 1000.0;
  SnapshotN1500 snap;
  snap.online = true;
  snap.erro = "";
  snap.seq = 1;
  snap.valor_tf = 0.0;
  FontesEnsaio fontes;
  fontes.relogio = [&] { return agora; };
  fontes.snapshot = [&] {
    snap.sample_time = agora;
    return snap;
  };
  ExecucaoEnsaio run(fontes);
  run.definir_ensaio("CP 10x20", DadosEnsaio{});
  if (com_nuvem) {
    FontesPublicacaoCloud f;
    f.equipamento = [] { return Json{{"modelo", "TRL 100t"}, {"numero_serie", "B-1"}}; };
    f.empresa = [] { return Json{{"nome_fantasia", "Lab"}}; };
    f.prensa_online = [] { return true; };
    run.definir_publicador(criar_publicador_cloud(*nuvem.servico, f));
  }
  std::vector<double> tempos;
  for (auto _ : state) ensaio(run, agora, tempos);
  if (tempos.empty()) return;
  std::vector<double> ordenados = tempos;
  std::sort(ordenados.begin(), ordenados.end());
  state.counters["media_us"] =
      std::accumulate(tempos.begin(), tempos.end(), 0.0) / double(tempos.size());
  state.counters["p50_us"] = ordenados[ordenados.size() / 2];
  state.counters["p99_us"] = ordenados[ordenados.size() * 99 / 100];
  state.counters["max_us"] = ordenados.back();
  state.counters["chamadas"] = double(tempos.size());
}

void BM_EnsaioSemNuvem(benchmark::State& state) { medir_ensaios(state, false); }
void BM_EnsaioComNuvem(benchmark::State& state) { medir_ensaios(state, true); }

BENCHMARK(BM_EnsaioSemNuvem)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnsaioComNuvem)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korva
