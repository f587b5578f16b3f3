/*
 * Wraps the SQLite C API in objects that close the connection, finalise the statement and roll
 * back an unconfirmed transaction when they are destroyed. Failures pass through texto_erro, which
 * logs SQLite's own text, and are thrown as ErroBanco with a text for the operator. A Comando is
 * used in a fixed order: bind parameters from 1, step, read columns from 0, and reset before
 * binding again. Comando and Transacao go on using the Conexao they were made with, so it must
 * outlive them.
 */
#include "storage/sqlite.h"

#include <sqlite3.h>

#include <QByteArray>

#include "base/causas_erro.h"

namespace korva::sql {

namespace {

// The operator's text for a result code. SQLite's own message is English and names tables and
// columns; it goes to the console only.
QString texto_erro(int codigo, const char* detalhe) {
  // The generic text for the code stands in when there is no connection to ask for a message.
  const QString d = QString::fromUtf8(detalhe ? detalhe : sqlite3_errstr(codigo));
  registrar_detalhe(QStringLiteral("SQLite (código %1)").arg(codigo), d);
  // Connections report extended codes, whose low byte is the primary code: 266, a failed read, &
  // 0xFF is 10, SQLITE_IOERR. Without the mask such codes would fall to the default.
  switch (codigo & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return QStringLiteral(
          "o banco de dados está em uso por outra operação e não liberou a tempo");
    case SQLITE_READONLY:
      return QStringLiteral("o arquivo do banco de dados não pode ser gravado (somente leitura)");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return QStringLiteral("o arquivo do banco de dados está danificado ou não é um banco válido");
    case SQLITE_FULL:
      return QStringLiteral("não há espaço livre no disco para gravar o banco de dados");
    case SQLITE_CANTOPEN:
      return QStringLiteral("não foi possível abrir o arquivo do banco de dados");
    case SQLITE_IOERR:
      return QStringLiteral("falha de leitura ou gravação no arquivo do banco de dados");
    case SQLITE_CONSTRAINT:
      return QStringLiteral("o registro viola uma restrição do banco de dados");
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return QStringLiteral("sem permissão de acesso ao arquivo do banco de dados");
    case SQLITE_ERROR:
      // A table or column missing or different: the file was made or changed by another program.
      if (d.startsWith(QLatin1String("no such table")) ||
          d.startsWith(QLatin1String("no such column")) ||
          d.contains(QLatin1String("has no column")) || d.contains(QLatin1String("columns but")))
        return QStringLiteral(
            "o banco de dados não tem a estrutura esperada (tabela ou coluna ausente)");
      return QStringLiteral("erro inesperado do banco de dados (código %1)").arg(codigo);
    default:
      return QStringLiteral("erro inesperado do banco de dados (código %1)").arg(codigo);
  }
}

}  // namespace

ErroBanco::ErroBanco(int codigo, const QString& mensagem)
    : std::runtime_error(mensagem.toStdString()), codigo_(codigo) {}

QString identificador(const QString& nome) {
  QString q = nome;
  // Names cannot be bound as parameters, so they are quoted; doubling an inner quote keeps it from
  // ending the name: a"b becomes "a""b".
  q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

// ---- Conexao -------------------------------------------------------------------------------

Conexao::Conexao(const QString& caminho, int espera_ms, Modo modo) {
  // Only the writing mode creates a missing file; Leitura fails on it.
  const int abertura =
      modo == Modo::Leitura ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  const int r =
      sqlite3_open_v2(caminho.toUtf8().constData(), &db_, abertura | SQLITE_OPEN_NOMUTEX, nullptr);
  if (r != SQLITE_OK) {
    // A failed open usually still hands back a handle that has to be closed. The message belongs
    // to that handle, so it is copied first.
    const QString msg = texto_erro(r, db_ ? sqlite3_errmsg(db_) : nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
    throw ErroBanco(r, msg);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, espera_ms);
  // SQLite keeps foreign key enforcement per connection, so it is set on each one. The destructor
  // does not run when a constructor throws, hence the close in the catch.
  try {
    executar("PRAGMA foreign_keys=ON");
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

Conexao::~Conexao() {
  // Unlike sqlite3_close, the v2 form accepts statements that are not yet finalised and frees the
  // connection after the last of them.
  if (db_) sqlite3_close_v2(db_);
}

void Conexao::falhar(int codigo) const {
  throw ErroBanco(codigo, texto_erro(codigo, sqlite3_errmsg(db_)));
}

void Conexao::executar(std::string_view sql) {
  // sqlite3_exec needs a terminating zero, which a string_view does not promise.
  const std::string texto(sql);
  const int r = sqlite3_exec(db_, texto.c_str(), nullptr, nullptr, nullptr);
  if (r != SQLITE_OK) falhar(r);
}

Comando Conexao::preparar(std::string_view sql) { return Comando(*this, sql); }

long long Conexao::ultimo_id() const { return sqlite3_last_insert_rowid(db_); }

int Conexao::alteracoes() const { return sqlite3_changes(db_); }

bool Conexao::tabela_existe(const QString& tabela) {
  // The name is compared exactly, case included, although SQLite itself ignores case in table
  // names; pass it as it was created.
  Comando c(*this, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
  c.vincular(1, tabela);
  return c.passo();
}

std::vector<QString> Conexao::colunas(const QString& tabela) {
  // pragma_table_info takes the name as a bound value: nothing of it reaches the SQL text.
  Comando c(*this, "SELECT name FROM pragma_table_info(?1)");
  c.vincular(1, tabela);
  std::vector<QString> nomes;
  while (c.passo()) nomes.push_back(c.texto(0));
  return nomes;
}

bool Conexao::coluna_existe(const QString& tabela, const QString& coluna) {
  for (const QString& c : colunas(tabela))
    if (c == coluna) return true;
  return false;
}

void Conexao::adicionar_coluna(const QString& tabela, const QString& coluna,
                               std::string_view tipo) {
  // ADD COLUMN has no IF NOT EXISTS and fails on a repeated name; this check lets the call be
  // repeated at each start.
  if (coluna_existe(tabela, coluna)) return;
  // One arg() call with all three texts fills the markers in a single pass, so a "%2" inside a
  // name is not replaced. `tipo` goes in as SQL, unquoted.
  const QString sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                          .arg(identificador(tabela), identificador(coluna),
                               QString::fromUtf8(tipo.data(), qsizetype(tipo.size())));
  executar(sql.toStdString());
}

// ---- Comando -------------------------------------------------------------------------------

Comando::Comando(Conexao& conexao, std::string_view sql) : conexao_(&conexao) {
  // The length is passed, so the view needs no terminating zero. Only the first statement in the
  // text is compiled. On failure `stmt_` stays null, so the throw leaks nothing.
  const int r = sqlite3_prepare_v2(conexao.handle(), sql.data(), int(sql.size()), &stmt_, nullptr);
  if (r != SQLITE_OK) conexao.falhar(r);
}

Comando::~Comando() {
  if (stmt_) sqlite3_finalize(stmt_);
}

// The source is left with a null statement, so its destructor does not finalise the one now owned
// here.
Comando::Comando(Comando&& outro) noexcept
    : conexao_(outro.conexao_), stmt_(std::exchange(outro.stmt_, nullptr)) {}

Comando& Comando::vincular(int i, std::nullopt_t) {
  const int r = sqlite3_bind_null(stmt_, i);
  if (r != SQLITE_OK) conexao_->falhar(r);
  return *this;
}

Comando& Comando::vincular(int i, long long v) {
  const int r = sqlite3_bind_int64(stmt_, i, v);
  if (r != SQLITE_OK) conexao_->falhar(r);
  return *this;
}

Comando& Comando::vincular(int i, double v) {
  const int r = sqlite3_bind_double(stmt_, i, v);
  if (r != SQLITE_OK) conexao_->falhar(r);
  return *this;
}

Comando& Comando::vincular(int i, const QString& v) {
  // A null QString is stored as NULL and an empty one as empty text; texto() keeps the same
  // distinction when reading.
  if (v.isNull()) return vincular(i, std::nullopt);
  const QByteArray u = v.toUtf8();
  // SQLITE_TRANSIENT makes SQLite copy the bytes, since `u` is gone when this function returns.
  // The length is in bytes, not characters: "não" has 3 characters and 4 bytes.
  const int r = sqlite3_bind_text(stmt_, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
  if (r != SQLITE_OK) conexao_->falhar(r);
  return *this;
}

// False means only that the rows have ended: any code but ROW and DONE throws, and falhar does not
// return.
bool Comando::passo() {
  const int r = sqlite3_step(stmt_);
  if (r == SQLITE_ROW) return true;
  if (r == SQLITE_DONE) return false;
  conexao_->falhar(r);
}

void Comando::executar() {
  while (passo()) {
  }
}

void Comando::reiniciar() {
  // The result is ignored because it repeats an error of the last step, which passo() has already
  // thrown. A reset keeps the bindings, so they are cleared too; a parameter not bound again is
  // then NULL, not the previous value.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int Comando::colunas() const { return sqlite3_column_count(stmt_); }

// Gives -1 when no column has exactly this name, and the first one when a name occurs twice, as a
// join can produce.
int Comando::coluna(std::string_view nome) const {
  const int n = sqlite3_column_count(stmt_);
  for (int c = 0; c < n; ++c) {
    const char* nc = sqlite3_column_name(stmt_, c);
    if (nc && std::string_view(nc) == nome) return c;
  }
  return -1;
}

bool Comando::nulo(int c) const { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }

// NULL reads as 0 here and in real(); use the `_opt` forms where the difference matters.
long long Comando::inteiro(int c) const { return sqlite3_column_int64(stmt_, c); }

double Comando::real(int c) const { return sqlite3_column_double(stmt_, c); }

QString Comando::texto(int c) const {
  // The text is asked for before its length, because the call may convert the value to UTF-8 and
  // change the byte count.
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
  if (!t) return {};
  const int n = sqlite3_column_bytes(stmt_, c);
  return n == 0 ? QString(QLatin1String("")) : QString::fromUtf8(t, n);
}

// The view points into SQLite's memory and lasts only until the next step, reset or conversion of
// this column; copy it to keep it.
std::optional<std::string_view> Comando::texto_utf8(int c) const {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
  if (!t) return std::nullopt;
  return std::string_view(t, std::size_t(sqlite3_column_bytes(stmt_, c)));
}

std::optional<long long> Comando::inteiro_opt(int c) const {
  if (nulo(c)) return std::nullopt;
  return inteiro(c);
}

std::optional<double> Comando::real_opt(int c) const {
  if (nulo(c)) return std::nullopt;
  return real(c);
}

// Each connection is used by one thread (opened without SQLite's own mutex), so the column's
// value may be read through the value functions without the statement's lock.
Valor Comando::valor(int c) const { return Valor(sqlite3_column_value(stmt_, c)); }

// ---- Valor ---------------------------------------------------------------------------------

bool Valor::nulo() const { return sqlite3_value_type(v_) == SQLITE_NULL; }

std::optional<double> Valor::real_opt() const {
  if (nulo()) return std::nullopt;
  return sqlite3_value_double(v_);
}

// The view is borrowed here too, and the text is again fetched before its length.
std::optional<std::string_view> Valor::texto_utf8() const {
  const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v_));
  if (!t) return std::nullopt;
  return std::string_view(t, std::size_t(sqlite3_value_bytes(v_)));
}

// ---- Transacao -----------------------------------------------------------------------------

Transacao::Transacao(Conexao& conexao, Tipo tipo) : conexao_(conexao) {
  // IMMEDIATE takes the write lock at once, waiting up to the connection's busy timeout. A plain
  // BEGIN takes no lock until its first statement, so another writer can get in before it.
  conexao_.executar(tipo == Tipo::Imediata ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transacao::~Transacao() {
  // Calls SQLite directly, since executar() could throw from a destructor. The result is dropped:
  // after some errors SQLite has already rolled back by itself.
  if (aberta_) sqlite3_exec(conexao_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transacao::confirmar() {
  conexao_.executar("COMMIT");
  // Reached only when COMMIT succeeded; if it throws, `aberta_` stays true and the destructor
  // rolls back.
  aberta_ = false;
}

}  // namespace korva::sql
