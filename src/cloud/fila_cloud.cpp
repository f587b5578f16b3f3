#include "cloud/fila_cloud.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

#include "base/causas_erro.h"
#include "cloud/cloud_util.h"
#include "storage/sqlite.h"

namespace korva {

namespace {

// The UI thread queues with this short wait: the worker's writes are single short statements,
// so a lock held longer than this is a fault to report, not a reason to freeze the test screen.
constexpr int ESPERA_INSERCAO_MS = 250;
// The worker (and the other background callers) may wait longer.
constexpr int ESPERA_TRABALHO_MS = 10000;
// The UI connection checkpoints the log only when it has grown well past the worker's own
// threshold (SQLite's default, 1000 pages): while the worker runs, it does that work.
constexpr int CHECKPOINT_INSERCAO_PAGINAS = 4000;

constexpr std::size_t MAX_ERRO_CARACTERES = 500;

// Events that only tell the cloud how a run is going: once a result exists they are history, so
// they are the ones that give way when the outbox is full.
bool descartavel(const std::string& tipo) {
  static const char* const tipos[] = {"test.started", "test.rupture_detected",
                                      "test.finished_pending_save", "test.invalidated",
                                      "test.cancelled"};
  return std::any_of(std::begin(tipos), std::end(tipos), [&](const char* t) { return tipo == t; });
}

QString q(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string texto(const sql::Comando& c, int col) {
  const auto t = c.texto_utf8(col);
  return t ? std::string(*t) : std::string();
}

double agora_epoch() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string aparar(const std::string& s) {
  const auto ini = s.find_first_not_of(" \t\r\n\f\v");
  if (ini == std::string::npos) return {};
  const auto fim = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(ini, fim - ini + 1);
}

// Trimmed and cut to 500 characters (code points, never half of one).
QString mensagem_falha(const std::string& mensagem) {
  const QString t = q(mensagem).trimmed();
  QList<uint> pontos = t.toUcs4();
  if (static_cast<std::size_t>(pontos.size()) <= MAX_ERRO_CARACTERES) return t;
  pontos.resize(static_cast<qsizetype>(MAX_ERRO_CARACTERES));
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(pontos.constData()), pontos.size())
      .trimmed();
}

[[noreturn]] void falha(const QString& acao, const sql::ErroBanco& e) {
  throw FilaErro(QStringLiteral("%1: %2.").arg(acao, e.mensagem()).toStdString());
}

const QString ACAO_GRAVAR =
    QStringLiteral("Não foi possível guardar o evento na fila do Korva Cloud");
const QString ACAO_LER = QStringLiteral("Não foi possível ler a fila do Korva Cloud");
const QString ACAO_ATUALIZAR = QStringLiteral("Não foi possível atualizar a fila do Korva Cloud");

constexpr std::string_view SQL_TABELA =
    "CREATE TABLE IF NOT EXISTS cloud_outbox ("
    " event_id TEXT PRIMARY KEY,"
    " event_type TEXT NOT NULL,"
    " payload_json TEXT NOT NULL,"
    " created_at TEXT NOT NULL,"
    " attempts INTEGER NOT NULL DEFAULT 0,"
    " next_attempt_at REAL NOT NULL DEFAULT 0,"
    " last_error TEXT,"
    " lab_id TEXT NOT NULL DEFAULT '',"
    " pdf_path TEXT NOT NULL DEFAULT '',"
    " tamanho INTEGER NOT NULL DEFAULT 0,"
    " descartavel INTEGER NOT NULL DEFAULT 0)";

// The queue insert's wait for the write lock: SQLite's own busy timeout sleeps a millisecond and
// more between tries, longer than the worker's single-row statements hold the lock; this one
// tries again every few tens of microseconds, up to ESPERA_INSERCAO_MS.
int esperar_trava(void* contexto, int tentativas) {
  using relogio = std::chrono::steady_clock;
  auto* inicio = static_cast<relogio::time_point*>(contexto);
  const relogio::time_point agora = relogio::now();
  if (tentativas == 0) *inicio = agora;
  if (agora - *inicio >= std::chrono::milliseconds(ESPERA_INSERCAO_MS)) return 0;
  std::this_thread::sleep_for(std::chrono::microseconds(tentativas < 100 ? 20 : 500));
  return 1;
}

void configurar(sql::Conexao& c, int paginas_checkpoint) {
  // Each commit is whole in the log, so a killed process leaves the last commit or the one
  // before; NORMAL syncs the log at checkpoints only, which keeps a queue insert off the disk.
  c.executar("PRAGMA synchronous=NORMAL");
  c.executar("PRAGMA wal_autocheckpoint=" + std::to_string(paginas_checkpoint));
}

}  // namespace

struct FilaCloud::Estado {
  std::int64_t limite_bytes = MAX_FILA_BYTES;
  // Two connections, each with its own lock, so that a queue insert never waits for the
  // worker's statements inside this process; SQLite's own lock is held only for single statements.
  std::mutex mutex_insercao;
  std::unique_ptr<sql::Conexao> insercao;
  std::mutex mutex_trabalho;
  std::unique_ptr<sql::Conexao> trabalho;
  // Rows and their bytes, changed after each commit: read without a query.
  std::atomic<std::int64_t> linhas{0};
  std::atomic<std::int64_t> bytes{0};
  std::chrono::steady_clock::time_point inicio_espera;  // of the insert's wait for the lock
  std::atomic<bool> avisou_cheia{false};

  // Once per process: at the ceiling every insert would say it again.
  void avisar_cheia(const QString& detalhe) {
    if (!avisou_cheia.exchange(true))
      registrar_detalhe(QStringLiteral("Fila do Korva Cloud cheia"), detalhe);
  }

  // Rows and bytes as the file holds them. Callers hold both locks, so no insert or delete is
  // between its commit and its count.
  void contar() {
    sql::Comando c(*trabalho, "SELECT count(*), coalesce(sum(tamanho), 0) FROM cloud_outbox");
    c.passo();
    linhas = c.inteiro(0);
    bytes = c.inteiro(1);
  }
};

FilaCloud::FilaCloud(QString caminho) : FilaCloud(std::move(caminho), MAX_FILA_BYTES) {}

FilaCloud::FilaCloud(QString caminho, std::int64_t limite_bytes)
    : caminho_(std::move(caminho)), estado_(new Estado) {
  estado_->limite_bytes = limite_bytes;
  const QString nome = QDir::toNativeSeparators(caminho_);
  try {
    const QString pasta = QFileInfo(caminho_).absolutePath();
    if (!QDir().mkpath(pasta))
      throw FilaErro(QStringLiteral("Não foi possível criar a pasta da fila do Korva Cloud (%1).")
                         .arg(QDir::toNativeSeparators(pasta))
                         .toStdString());
    auto trabalho = std::make_unique<sql::Conexao>(caminho_, ESPERA_TRABALHO_MS);
    // Read before anything is written: a file that is not a database fails here, untouched.
    trabalho->executar("SELECT count(*) FROM sqlite_master");
    trabalho->executar("PRAGMA journal_mode=WAL");
    configurar(*trabalho, 1000);
    {
      sql::Transacao t(*trabalho);
      trabalho->executar(SQL_TABELA);
      // A file made before these columns existed: the rows it holds keep their place.
      trabalho->adicionar_coluna("cloud_outbox", "lab_id", "TEXT NOT NULL DEFAULT ''");
      trabalho->adicionar_coluna("cloud_outbox", "pdf_path", "TEXT NOT NULL DEFAULT ''");
      if (!trabalho->coluna_existe("cloud_outbox", "tamanho")) {
        trabalho->adicionar_coluna("cloud_outbox", "tamanho", "INTEGER NOT NULL DEFAULT 0");
        trabalho->executar(
            "UPDATE cloud_outbox SET tamanho = length(CAST(payload_json AS BLOB)) + "
            "length(CAST(event_id AS BLOB)) + length(CAST(pdf_path AS BLOB))");
      }
      if (!trabalho->coluna_existe("cloud_outbox", "descartavel")) {
        trabalho->adicionar_coluna("cloud_outbox", "descartavel", "INTEGER NOT NULL DEFAULT 0");
        trabalho->executar(
            "UPDATE cloud_outbox SET descartavel = 1 WHERE event_type IN ('test.started', "
            "'test.rupture_detected', 'test.finished_pending_save', 'test.invalidated', "
            "'test.cancelled')");
      }
      // The live-only events in queue order: at the ceiling only those are read, never the
      // results before them.
      trabalho->executar(
          "CREATE INDEX IF NOT EXISTS idx_cloud_outbox_descartaveis "
          "ON cloud_outbox(created_at) WHERE descartavel = 1");
      trabalho->executar(
          "CREATE INDEX IF NOT EXISTS idx_cloud_outbox_retry "
          "ON cloud_outbox(next_attempt_at, created_at)");
      // A laboratory's rows in queue order (created_at, then the rowid the index carries): the
      // next due rows are read without sorting a long backlog.
      trabalho->executar(
          "CREATE INDEX IF NOT EXISTS idx_cloud_outbox_lab ON cloud_outbox(lab_id, created_at)");
      t.confirmar();
    }
    auto insercao = std::make_unique<sql::Conexao>(caminho_, ESPERA_INSERCAO_MS);
    configurar(*insercao, CHECKPOINT_INSERCAO_PAGINAS);
    sqlite3_busy_handler(insercao->handle(), esperar_trava, &estado_->inicio_espera);
    estado_->trabalho = std::move(trabalho);
    estado_->insercao = std::move(insercao);
    estado_->contar();
  } catch (const sql::ErroBanco& e) {
    delete estado_;
    falha(QStringLiteral("Não foi possível abrir a fila do Korva Cloud (%1)").arg(nome), e);
  } catch (...) {
    delete estado_;
    throw;
  }
}

FilaCloud::~FilaCloud() { delete estado_; }

std::string FilaCloud::adicionar(const std::string& event_type, const Json& payload,
                                 const std::string& event_id, const Opcoes& opcoes) {
  std::string id = aparar(event_id);
  if (id.empty()) id = cloud::novo_id_evento();
  const std::string ocorrido = cloud::agora_iso();
  Json envelope = Json::object();
  envelope["event_id"] = id;
  envelope["event_type"] = event_type;
  envelope["occurred_at"] = ocorrido;
  envelope["payload"] = payload;
  const std::string corpo = envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
  const std::int64_t tamanho =
      static_cast<std::int64_t>(corpo.size() + id.size() + opcoes.pdf_path.size());

  Estado& e = *estado_;
  std::lock_guard trava(e.mutex_insercao);
  try {
    sql::Conexao& c = *e.insercao;
    sql::Transacao t(c);
    std::int64_t liberadas = 0, liberados = 0;
    const std::int64_t excesso = e.bytes.load() + tamanho - e.limite_bytes;
    if (excesso > 0) {
      // Oldest live-only events first, until the new one fits.
      sql::Comando busca(c,
                         "SELECT event_id, tamanho FROM cloud_outbox "
                         "WHERE descartavel = 1 ORDER BY created_at, rowid");
      std::vector<std::string> apagar;
      while (liberados < excesso && busca.passo()) {
        apagar.push_back(texto(busca, 0));
        liberados += busca.inteiro(1);
      }
      if (liberados < excesso && descartavel(event_type)) {
        // Even every older live-only event would not make room: this one is the one left out.
        e.avisar_cheia(QStringLiteral("evento %1 (%2) não guardado").arg(q(id), q(event_type)));
        return id;
      }
      sql::Comando del(c, "DELETE FROM cloud_outbox WHERE event_id = ?1");
      for (const std::string& a : apagar) {
        del.reiniciar();
        del.vincular(1, q(a)).executar();
        liberadas += c.alteracoes();
      }
      if (!apagar.empty())
        e.avisar_cheia(
            QStringLiteral("os eventos de andamento mais antigos estão sendo descartados"));
    }
    sql::Comando ins(c,
                     "INSERT OR IGNORE INTO cloud_outbox (event_id, event_type, payload_json, "
                     "created_at, attempts, next_attempt_at, last_error, lab_id, pdf_path, "
                     "tamanho, descartavel) VALUES (?1, ?2, ?3, ?4, 0, 0, '', ?5, ?6, ?7, ?8)");
    ins.vincular_todos(q(id), q(event_type), q(corpo), q(ocorrido), q(opcoes.lab_id),
                       q(opcoes.pdf_path), static_cast<long long>(tamanho),
                       descartavel(event_type));
    ins.executar();
    const bool inserida = c.alteracoes() == 1;
    t.confirmar();
    e.linhas -= liberadas;
    e.bytes -= liberados;
    if (inserida) {
      ++e.linhas;
      e.bytes += tamanho;
    }
  } catch (const sql::ErroBanco& x) {
    falha(ACAO_GRAVAR, x);
  }
  return id;
}

std::vector<FilaCloud::Evento> FilaCloud::proximos(const std::string& lab_id, int limite) {
  limite = std::clamp(limite, 1, 25);
  Estado& e = *estado_;
  std::lock_guard trava(e.mutex_trabalho);
  std::vector<Evento> r;
  try {
    sql::Comando c(*e.trabalho,
                   "SELECT event_id, event_type, payload_json, created_at, attempts, "
                   "next_attempt_at, last_error, lab_id, pdf_path FROM cloud_outbox "
                   "WHERE lab_id = ?1 AND next_attempt_at <= ?2 "
                   "ORDER BY created_at, rowid LIMIT ?3");
    c.vincular_todos(q(lab_id), agora_epoch(), limite);
    while (c.passo()) {
      Evento ev;
      ev.event_id = texto(c, 0);
      ev.event_type = texto(c, 1);
      ev.payload_json = texto(c, 2);
      ev.created_at = texto(c, 3);
      ev.attempts = static_cast<int>(c.inteiro(4));
      ev.next_attempt_at = c.real(5);
      ev.last_error = texto(c, 6);
      ev.lab_id = texto(c, 7);
      ev.pdf_path = texto(c, 8);
      r.push_back(std::move(ev));
    }
  } catch (const sql::ErroBanco& x) {
    falha(ACAO_LER, x);
  }
  return r;
}

void FilaCloud::concluir(const std::string& event_id) {
  Estado& e = *estado_;
  std::lock_guard trava(e.mutex_trabalho);
  try {
    sql::Comando c(*e.trabalho, "DELETE FROM cloud_outbox WHERE event_id = ?1 RETURNING tamanho");
    c.vincular(1, q(event_id));
    std::int64_t linhas = 0, bytes = 0;
    while (c.passo()) {
      ++linhas;
      bytes += c.inteiro(0);
    }
    e.linhas -= linhas;
    e.bytes -= bytes;
  } catch (const sql::ErroBanco& x) {
    falha(ACAO_ATUALIZAR, x);
  }
}

void FilaCloud::falhar(const std::string& event_id, int attempts, const std::string& mensagem) {
  falhar(event_id, attempts, mensagem, std::ldexp(1.0, std::min(std::max(1, attempts), 9)));
}

void FilaCloud::adiar_lab(const std::string& lab_id, double atraso_s) {
  Estado& e = *estado_;
  std::lock_guard trava(e.mutex_trabalho);
  try {
    sql::Comando c(*e.trabalho,
                   "UPDATE cloud_outbox SET next_attempt_at = MAX(next_attempt_at, ?1) "
                   "WHERE lab_id = ?2");
    c.vincular_todos(agora_epoch() + std::max(0.0, atraso_s), q(lab_id));
    c.executar();
  } catch (const sql::ErroBanco& x) {
    falha(ACAO_ATUALIZAR, x);
  }
}

void FilaCloud::falhar(const std::string& event_id, int attempts, const std::string& mensagem,
                       double atraso_s) {
  const int tentativas = std::max(1, attempts);
  const double atraso = std::max(0.0, atraso_s);
  Estado& e = *estado_;
  std::lock_guard trava(e.mutex_trabalho);
  try {
    sql::Comando c(*e.trabalho,
                   "UPDATE cloud_outbox SET attempts = ?1, next_attempt_at = ?2, last_error = ?3 "
                   "WHERE event_id = ?4");
    c.vincular_todos(tentativas, agora_epoch() + atraso, mensagem_falha(mensagem), q(event_id));
    c.executar();
  } catch (const sql::ErroBanco& x) {
    falha(ACAO_ATUALIZAR, x);
  }
}

std::int64_t FilaCloud::quantidade() const { return estado_->linhas.load(); }

std::int64_t FilaCloud::recontar() {
  Estado& e = *estado_;
  std::scoped_lock trava(e.mutex_trabalho, e.mutex_insercao);
  try {
    e.contar();
  } catch (const sql::ErroBanco& x) {
    falha(ACAO_LER, x);
  }
  return e.linhas.load();
}

void FilaCloud::limpar() {
  Estado& e = *estado_;
  std::scoped_lock trava(e.mutex_trabalho, e.mutex_insercao);
  try {
    e.trabalho->executar("DELETE FROM cloud_outbox");
    e.linhas = 0;
    e.bytes = 0;
  } catch (const sql::ErroBanco& x) {
    falha(ACAO_ATUALIZAR, x);
  }
}

}  // namespace korva
