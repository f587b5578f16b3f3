// One check of the administrative password at the real iteration count (310,000 rounds of
// PBKDF2-HMAC-SHA256), file read included: what the operator waits for after "ENTRAR".
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "settings/admin_seguranca.h"

namespace korva {
namespace {

void BM_VerificarSenha(benchmark::State& state) {
  QTemporaryDir pasta;
  admin_seguranca::definir_caminho_arquivo(pasta.filePath("admin_seguranca.json"));
  admin_seguranca::definir_senha(QStringLiteral("senha-de-medida"));
  for (auto _ : state) {
    const bool ok = admin_seguranca::verificar_senha(QStringLiteral("senha-de-medida"));
    if (!ok) state.SkipWithError("a senha não conferiu");
    benchmark::DoNotOptimize(ok);
  }
  admin_seguranca::definir_caminho_arquivo({});
}
BENCHMARK(BM_VerificarSenha)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace korva

BENCHMARK_MAIN();
