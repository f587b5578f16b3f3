// What the schedule's cloud sync costs the UI thread while the test screen keeps sampling every
// 100 ms: 300 samples and a workspace of 250 tests of 600 points (three batches of 100, 100, 50,
// one run each, every fiftieth test lacking its report), over a scripted cloud and a real database
// in /tmp. A 100 ms timer stands for the test loop; counters: atraso_max_ms (the longest a tick
// came late), conclusao_max_ms (the longest completion on the UI thread) and total_s (the three
// runs). The target is a stall of at most 50 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "app/sincronizacao_agenda.h"
#include "cloud/apoio_cloud.h"
#include "cloud/cloud_sync.h"
#include "run/controlador_ensaio.h"
#include "run/sessao.h"
#include "storage/agenda_amostras.h"
#include "storage/banco.h"
#include "storage/sqlite.h"

namespace korva {
namespace {

using teste::TransporteRoteiro;

constexpr int PONTOS = 600;
constexpr int TESTES = 250;

Json amostra(int i) {
  return Json{{"id", "s-" + std::to_string(i)},
              {"sample_code", "CP-" + std::to_string(i)},
              {"molded_at", "2026-02-10"},
              {"rupture_date", "2026-03-10"},
              {"sample_type", "cp"},
              {"subtype", "10x20"},
              {"status", "scheduled"}};
}

Json ensaio(int i) {
  Json curva = Json::array();
  for (int k = 0; k < PONTOS; ++k)
    curva.push_back({{"tempo_s", k * 0.1}, {"carga_tf", k * 0.03}, {"resistencia_mpa", k * 0.04}});
  return {{"id", "ws-" + std::to_string(i)},
          {"updated_at", "2026-03-10T12:00:00Z"},
          {"installation_id", "outra-prensa"},
          {"local_test_id", i + 1},
          {"sample_type", "CP 10x20"},
          {"sample_number", "N" + std::to_string(i)},
          {"client_name", "Construtora"},
          {"test_date", "2026-03-10"},
          {"load_tf", 20.0 + i * 0.01},
          {"resistance_mpa", 25.0},
          {"report_available", i % 50 != 7},
          {"result",
           {{"curve", curva}, {"equipment", {{"modelo", "PS-100"}, {"numero_serie", "SUL-1"}}}}}};
}

// The batch after `since` ("" = the first): 100 tests each, the cursor naming the next start.
std::string lote_apos(const std::string& url) {
  int inicio = 0;
  if (const auto p = url.find("since="); p != std::string::npos)
    inicio = std::stoi(url.substr(p + 6));
  Json lote{{"tests", Json::array()}, {"next_cursor", std::to_string(inicio + 100)}};
  for (int i = inicio; i < std::min(TESTES, inicio + 100); ++i) lote["tests"].push_back(ensaio(i));
  return lote.dump();
}

void BM_SincronizacaoAgendaUi(benchmark::State& state) {
  QTemporaryDir pasta;
  qputenv("KDX_KORVA_DATA_DIR", pasta.filePath("dados").toUtf8());
  QDir().mkpath(pasta.filePath("dados"));
  banco::definir_caminho_banco(pasta.filePath("kdx_ensaios.db"));
  banco::criar_banco();
  Json amostras = Json::array();
  for (int i = 0; i < 300; ++i) amostras.push_back(amostra(i));
  const std::string corpo_amostras = Json{{"samples", amostras}}.dump();

  TransporteRoteiro transporte;
  transporte.definir([&](const http::Pedido& p) {
    if (p.url.find("/api/v1/samples") != std::string::npos)
      return TransporteRoteiro::responder(200, corpo_amostras);
    return TransporteRoteiro::responder(200, lote_apos(p.url));
  });
  teste::CofreMemoria cofre;
  Json c = Json::object();
  c["enabled"] = true;
  c["lab_id"] = "lab-1";
  c["installation_id"] = "inst_bench";
  c["api_base_url"] = "https://nuvem.teste";
  gravar_json_atomico(pasta.filePath("korva_cloud.json"), c);
  KorvaCloudService::Dependencias d;
  d.pasta_dados = pasta.path();
  d.transporte = &transporte;
  d.cofre = &cofre;
  d.installation_id = [] { return std::string("inst_bench"); };
  d.ambiente = [](const char* nome) {
    return std::strcmp(nome, VARIAVEL_TOKEN) == 0 ? QStringLiteral("tok") : QString();
  };
  KorvaCloudService cloud("1.2.3", d);
  Sessao sessao;
  sessao.recarregar();
  // The completion starts by enabling the button again: from there to its end is its length.
  QElapsedTimer conclusao;
  SincronizacaoAgenda::Ganchos g;
  g.botao = [&conclusao](bool sincronizando) {
    if (!sincronizando) conclusao.start();
  };
  SincronizacaoAgenda sinc(cloud, sessao, std::move(g));

  for (auto _ : state) {
    double atraso_max = 0, conclusao_max = 0;
    QElapsedTimer relogio;
    relogio.start();
    qint64 anterior = relogio.elapsed();
    QTimer amostragem;
    amostragem.setTimerType(Qt::PreciseTimer);
    QObject::connect(&amostragem, &QTimer::timeout, [&] {
      const qint64 agora = relogio.elapsed();
      atraso_max = std::max(atraso_max, double(agora - anterior - 100));
      anterior = agora;
    });
    QEventLoop laco;
    QObject::connect(&sinc, &SincronizacaoAgenda::concluida, &laco, [&] {
      conclusao_max = std::max(conclusao_max, double(conclusao.nsecsElapsed()) / 1e6);
      laco.quit();
    });
    amostragem.start(100);
    for (int run = 0; run < 3; ++run) {
      if (!sinc.sincronizar_agenda_cloud(true, false)) {
        state.SkipWithError("a run did not start");
        break;
      }
      laco.exec();
    }
    amostragem.stop();
    state.counters["atraso_max_ms"] = atraso_max;
    state.counters["total_s"] = double(relogio.elapsed()) / 1000.0;
    state.counters["conclusao_max_ms"] = conclusao_max;
    sql::Conexao con = banco::conectar();
    sql::Comando n = con.preparar("SELECT COUNT(*) FROM ensaios WHERE cloud_test_id IS NOT NULL");
    state.counters["ensaios"] = n.passo() ? double(n.inteiro(0)) : -1;
    state.counters["amostras"] = double(agenda_amostras::listar_amostras().size());
  }
  banco::definir_caminho_banco({});
}
BENCHMARK(BM_SincronizacaoAgendaUi)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korva
