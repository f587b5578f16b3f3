// The updater's heavy steps, with their peak memory:
// - the consistent copy of a large test database (KORVA_BENCH_BANCO_MB, 1024 by default, built
//   once in a temporary folder) against `sqlite3 db ".backup x"` on the same file, and the whole
//   backup ZIP of a data folder holding it;
// - the installer download from the fake update server for 16, 64 and 256 MiB: memory must stay
//   flat whatever the size.
// "memoria_extra_mib" is the process's peak resident memory during the step minus its resident
// memory before it (Linux: VmHWM and VmRSS, the peak reset before each step).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "base/caminhos.h"
#include "cloud/cliente_http.h"
#include "service/atualizador.h"
#include "support/nuvem_falsa.h"

namespace korva {
namespace {

namespace at = atualizador;
constexpr qint64 MIB = 1024 * 1024;

long kib_de(const char* campo) {
  std::ifstream f("/proc/self/status");
  std::string linha;
  while (std::getline(f, linha))
    if (linha.rfind(campo, 0) == 0) return std::stol(linha.substr(std::string(campo).size()));
  return -1;
}

// Resets the peak (Linux: writing 5 to clear_refs) and returns the resident memory now, in KiB.
long inicio_medida() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return kib_de("VmRSS:");
}
double extra_mib(long antes_kib) { return (kib_de("VmHWM:") - antes_kib) / 1024.0; }

const QTemporaryDir& raiz() {
  static QTemporaryDir r(QDir::temp().filePath("kdx_bench_atualizador_XXXXXX"));
  return r;
}

int banco_mb() {
  const int n = qEnvironmentVariableIntValue("KORVA_BENCH_BANCO_MB");
  return n > 0 ? n : 1024;
}

// The test database in the data folder: curve points of many tests, about banco_mb() MB.
const QString& banco() {
  static const QString caminho = [] {
    const QString c = caminhos::PASTA_DADOS() + "/kdx_ensaios.db";
    QDir().mkpath(caminhos::PASTA_DADOS());
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(c).constData(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=DELETE; CREATE TABLE pontos_ensaio(id INTEGER PRIMARY KEY, "
                 "ensaio_id INTEGER, t REAL, carga_tf REAL, mpa REAL, obs TEXT);",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO pontos_ensaio(ensaio_id, t, carga_tf, mpa, obs) "
                       "VALUES(?, ?, ?, ?, ?)",
                       -1, &s, nullptr);
    const long long linhas = static_cast<long long>(banco_mb()) * MIB / 62;
    for (long long i = 0; i < linhas; ++i) {
      sqlite3_bind_int64(s, 1, i / 3000);
      sqlite3_bind_double(s, 2, (i % 3000) * 0.2);
      sqlite3_bind_double(s, 3, (i % 3000) * 0.037 + (i % 13) * 0.001);
      sqlite3_bind_double(s, 4, (i % 3000) * 0.011);
      sqlite3_bind_text(s, 5, "ponto de curva do ensaio", -1, SQLITE_STATIC);
      sqlite3_step(s);
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return c;
  }();
  return caminho;
}

void informar_banco(benchmark::State& state, double segundos) {
  const double mb = QFileInfo(banco()).size() / double(MIB);
  state.counters["banco_mib"] = mb;
  state.counters["mib_por_s"] = mb / segundos;
}

void BM_CopiaConsistenteDoBanco(benchmark::State& state) {
  banco();
  const QString destino = raiz().filePath("copia.db");
  for (auto _ : state) {
    QFile::remove(destino);
    const long antes = inicio_medida();
    QElapsedTimer t;
    t.start();
    at::copiar_banco_consistente(banco(), destino);
    const double s = t.nsecsElapsed() / 1e9;
    state.SetIterationTime(s);
    state.counters["memoria_extra_mib"] = extra_mib(antes);
    informar_banco(state, s);
  }
  QFile::remove(destino);
}
BENCHMARK(BM_CopiaConsistenteDoBanco)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Sqlite3CliBackup(benchmark::State& state) {
  banco();
  const QString destino = raiz().filePath("copia_cli.db");
  for (auto _ : state) {
    QFile::remove(destino);
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start("sqlite3", {banco(), ".backup '" + destino + "'"});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
      state.SkipWithError("sqlite3 não fez a cópia");
      return;
    }
    const double s = t.nsecsElapsed() / 1e9;
    state.SetIterationTime(s);
    informar_banco(state, s);
  }
  QFile::remove(destino);
}
BENCHMARK(BM_Sqlite3CliBackup)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BackupZipDaPastaDeDados(benchmark::State& state) {
  banco();
  int n = 0;
  for (auto _ : state) {
    const long antes = inicio_medida();
    QElapsedTimer t;
    t.start();
    const QString zip = at::criar_backup_dados("1.2.3", QStringLiteral("1.3.%1").arg(n++));
    const double s = t.nsecsElapsed() / 1e9;
    state.SetIterationTime(s);
    state.counters["memoria_extra_mib"] = extra_mib(antes);
    state.counters["zip_mib"] = QFileInfo(zip).size() / double(MIB);
    informar_banco(state, s);
    QFile::remove(zip);
  }
}
BENCHMARK(BM_BackupZipDaPastaDeDados)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

struct Servidor {
  teste::VariavelAmbiente ca{http::VARIAVEL_CA, teste::certificados_teste().ca};
  teste::NuvemFalsa nuvem;
};
Servidor& servidor() {
  static Servidor s;
  return s;
}

void BM_DownloadDoInstalador(benchmark::State& state) {
  if (!servidor().nuvem.ok()) {
    state.SkipWithError("o servidor falso não iniciou");
    return;
  }
  const qint64 tamanho = state.range(0) * MIB;
  const QString nome = QStringLiteral("KDX_Korva_Setup_9.0.%1.exe").arg(state.range(0));
  const QString arquivo = servidor().nuvem.pasta_estado() + "/atualizacao/" + nome;
  QDir().mkpath(QFileInfo(arquivo).absolutePath());
  QCryptographicHash h(QCryptographicHash::Sha256);
  {
    QFile f(arquivo);
    f.open(QIODevice::WriteOnly);
    QByteArray bloco(MIB, '\0');
    for (qint64 i = 0; i < state.range(0); ++i) {
      for (qsizetype k = 0; k < bloco.size(); k += 4096) bloco[k] = char(i + k / 4096);
      f.write(bloco);
      h.addData(bloco);
    }
  }
  at::ManifestoAtualizacao m;
  m.versao = QStringLiteral("9.0.%1").arg(state.range(0));
  m.instalador_url = servidor().nuvem.url_base() + "/updates/instaladores/" + nome;
  m.sha256 = QString::fromLatin1(h.result().toHex());
  m.tamanho_bytes = tamanho;
  for (auto _ : state) {
    QFile::remove(at::pasta_atualizacoes() + "/KDX_Korva_Setup_" + m.versao + ".exe");
    const long antes = inicio_medida();
    QElapsedTimer t;
    t.start();
    const QString baixado = at::baixar_instalador(m);
    const double s = t.nsecsElapsed() / 1e9;
    state.SetIterationTime(s);
    state.counters["memoria_extra_mib"] = extra_mib(antes);
    state.counters["mib_por_s"] = state.range(0) / s;
    QFile::remove(baixado);
  }
  QFile::remove(arquivo);
}
BENCHMARK(BM_DownloadDoInstalador)
    ->Arg(16)
    ->Arg(64)
    ->Arg(256)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korva

int main(int argc, char** argv) {
  // The data folder is read once: it goes in the temporary folder before anything asks.
  qputenv("KDX_KORVA_DATA_DIR", korva::raiz().filePath("app/dados").toUtf8());
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
