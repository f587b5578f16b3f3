#pragma once
// The one thin layer over the SQLite C API: a connection, a prepared statement and a transaction,
// each owning its handle. Values always go in as bound parameters; only identifiers from fixed
// lists in the code, or read from the catalogue and quoted with `identificador`, are ever part of
// SQL text.
#include <QString>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace korva::sql {

// A database error, with its SQLite result code and a Portuguese text for the operator.
class ErroBanco : public std::runtime_error {
 public:
  ErroBanco(int codigo, const QString& mensagem);
  int codigo() const { return codigo_; }
  QString mensagem() const { return QString::fromUtf8(what()); }

 private:
  int codigo_;
};

// "nome" with its double quotes doubled, for a table or column name read from the catalogue.
QString identificador(const QString& nome);

class Comando;

// One column of the current row, looked up once. Reading each column of many rows through it
// costs about half of asking the statement for its type and then its value. Valid until the
// statement steps again; only on the thread that uses the connection.
class Valor {
 public:
  bool nulo() const;
  std::optional<double> real_opt() const;
  // The text's UTF-8 bytes as SQLite holds them, none for null.
  std::optional<std::string_view> texto_utf8() const;

 private:
  friend class Comando;
  explicit Valor(sqlite3_value* v) : v_(v) {}
  sqlite3_value* v_;
};

class Conexao {
 public:
  enum class Modo { Escrita, Leitura };
  // Opens the file (creating it when missing), waits up to `espera_ms` for another writer's lock
  // and switches foreign-key enforcement on. `Modo::Leitura` opens an existing file only and never
  // writes to it. Throws ErroBanco.
  Conexao(const QString& caminho, int espera_ms, Modo modo = Modo::Escrita);
  ~Conexao();
  Conexao(const Conexao&) = delete;
  Conexao& operator=(const Conexao&) = delete;

  // Runs statements without parameters (schema, pragmas, transaction control).
  void executar(std::string_view sql);
  Comando preparar(std::string_view sql);
  long long ultimo_id() const;
  int alteracoes() const;

  bool tabela_existe(const QString& tabela);
  // The table's column names in order (empty when the table does not exist).
  std::vector<QString> colunas(const QString& tabela);
  bool coluna_existe(const QString& tabela, const QString& coluna);
  // Adds the column with its type declaration when it does not exist yet. The names and the
  // declaration come from the code, never from outside.
  void adicionar_coluna(const QString& tabela, const QString& coluna, std::string_view tipo);

  sqlite3* handle() const { return db_; }
  [[noreturn]] void falhar(int codigo) const;

 private:
  sqlite3* db_ = nullptr;
};

class Comando {
 public:
  Comando(Conexao& conexao, std::string_view sql);
  ~Comando();
  Comando(Comando&& outro) noexcept;
  Comando& operator=(Comando&&) = delete;
  Comando(const Comando&) = delete;

  // Parameters are numbered from 1. A null QString and an empty optional bind SQL null; a bool
  // binds 1 or 0.
  Comando& vincular(int i, std::nullopt_t);
  Comando& vincular(int i, long long v);
  Comando& vincular(int i, int v) { return vincular(i, static_cast<long long>(v)); }
  Comando& vincular(int i, bool v) { return vincular(i, static_cast<long long>(v ? 1 : 0)); }
  Comando& vincular(int i, double v);
  Comando& vincular(int i, const QString& v);
  Comando& vincular(int i, const char* v) { return vincular(i, QString::fromUtf8(v)); }
  template <typename T>
  Comando& vincular(int i, const std::optional<T>& v) {
    return v ? vincular(i, *v) : vincular(i, std::nullopt);
  }
  // Binds every argument in order, from parameter 1.
  template <typename... A>
  Comando& vincular_todos(const A&... a) {
    int i = 0;
    (vincular(++i, a), ...);
    return *this;
  }

  // One step: true when a row is ready to be read, false when the statement is done.
  bool passo();
  // Steps to the end (a statement that returns no rows).
  void executar();
  // Ready to run again with new parameters.
  void reiniciar();

  int colunas() const;
  // The index of a result column by name, -1 when there is none.
  int coluna(std::string_view nome) const;
  bool nulo(int c) const;
  long long inteiro(int c) const;
  double real(int c) const;
  QString texto(int c) const;  // null gives a null QString
  // The text's UTF-8 bytes as SQLite holds them (valid until the next step), none for null.
  std::optional<std::string_view> texto_utf8(int c) const;
  std::optional<long long> inteiro_opt(int c) const;
  std::optional<double> real_opt(int c) const;
  Valor valor(int c) const;

 private:
  Conexao* conexao_;
  sqlite3_stmt* stmt_ = nullptr;
};

class Transacao {
 public:
  enum class Tipo { Adiada, Imediata };
  // BEGIN (DEFERRED) or BEGIN IMMEDIATE, which takes the write lock at once.
  explicit Transacao(Conexao& conexao, Tipo tipo = Tipo::Imediata);
  // Rolls back unless confirmed; a failing rollback is ignored.
  ~Transacao();
  Transacao(const Transacao&) = delete;
  Transacao& operator=(const Transacao&) = delete;
  void confirmar();

 private:
  Conexao& conexao_;
  bool aberta_ = true;
};

}  // namespace korva::sql
