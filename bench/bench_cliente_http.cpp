// Cost of one request of the HTTPS client against the fake cloud on the loopback: an event of
// about 2 KB posted with a bearer, as the outbox sends them, and a GET with a small answer. The
// client keeps one handle per thread, so after the first request the connection and its TLS
// session are reused; argument 1 asks for "Connection: close", which makes every request connect
// and shake hands again (what a client without reuse pays each time).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <nlohmann/json.hpp>

#include "cloud/cliente_http.h"
#include "support/nuvem_falsa.h"

namespace korva {
namespace {

struct Ambiente {
  teste::VariavelAmbiente ca{http::VARIAVEL_CA, teste::certificados_teste().ca};
  teste::NuvemFalsa nuvem{teste::NuvemFalsa::Certificado::Valido,
                          {"operador@laboratorio.test", "senha-de-teste", "tok-bench", "lab-1"}};
};

Ambiente& ambiente() {
  static Ambiente a;
  return a;
}

http::Pedido pedido(const std::string& caminho, const std::string& metodo, bool fechar) {
  http::Pedido p;
  p.metodo = metodo;
  p.url = (ambiente().nuvem.url_base() + QString::fromStdString(caminho)).toStdString();
  p.user_agent = "KDX-Korva/bench";
  p.cabecalhos = {{"Accept", "application/json"},
                  {"X-Installation-ID", "KDX-BENCH-0001"},
                  {"Authorization", "Bearer tok-bench"}};
  if (fechar) p.cabecalhos.emplace_back("Connection", "close");
  return p;
}

void BM_PostarEvento(benchmark::State& state) {
  if (!ambiente().nuvem.ok()) {
    state.SkipWithError("a nuvem falsa não iniciou");
    return;
  }
  auto p = pedido("/api/v1/events", "POST", state.range(0) == 1);
  p.cabecalhos.emplace_back("Content-Type", "application/json; charset=utf-8");
  long n = 0;
  for (auto _ : state) {
    nlohmann::json ev = {
        {"event_id", "bench-" + std::to_string(state.range(0)) + "-" + std::to_string(n++)},
        {"payload", {{"texto", std::string(2000, 'x')}}}};
    p.corpo = ev.dump();
    if (http::transporte_padrao().enviar(p).status != 200) state.SkipWithError("HTTP != 200");
  }
}
BENCHMARK(BM_PostarEvento)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Get(benchmark::State& state) {
  if (!ambiente().nuvem.ok()) {
    state.SkipWithError("a nuvem falsa não iniciou");
    return;
  }
  const auto p = pedido("/api/v1/samples?limit=10", "GET", state.range(0) == 1);
  for (auto _ : state)
    if (http::transporte_padrao().enviar(p).status != 200) state.SkipWithError("HTTP != 200");
}
BENCHMARK(BM_Get)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korva

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
