// The SQLite layer on real files: values round-trip with their nulls, a transaction left without
// confirmation leaves nothing, and file errors reach the caller in Portuguese.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "storage/sqlite.h"

namespace korva::sql {
namespace {

// Drives the wrapper around SQLite against files in temporary folders: statements are prepared,
// bound, run and reused, transactions are closed with and without confirmation, and failures are
// provoked to compare their text. The folder is declared before the connection in each case, so
// the connection closes before the folder is removed. A statement must be reset before new values
// are bound to it.
TEST(Sqlite, ValoresENulosVoltamComoForamGravados) {
  QTemporaryDir dir;
  Conexao c(dir.filePath("t.db"), 1000);
  c.executar("CREATE TABLE t (i INTEGER, r REAL, s TEXT)");
  auto ins = c.preparar("INSERT INTO t (i, r, s) VALUES (?1, ?2, ?3)");
  ins.vincular_todos(7LL, 2.5, QStringLiteral("ação \"x\"")).executar();
  ins.reiniciar();
  // Empty optionals and a null QString are stored as NULL. The next row stores true as 1 and an
  // empty but non-null QString as empty text, and reading back must keep the two apart.
  ins.vincular_todos(std::optional<long long>(), std::optional<double>(), QString()).executar();
  ins.reiniciar();
  ins.vincular_todos(true, 0.0, QStringLiteral("")).executar();

  auto sel = c.preparar("SELECT i, r, s FROM t ORDER BY rowid");
  ASSERT_TRUE(sel.passo());
  // Column positions count from zero, and an unknown name gives -1 instead of an error.
  EXPECT_EQ(sel.coluna("s"), 2);
  EXPECT_EQ(sel.coluna("nada"), -1);
  EXPECT_EQ(sel.inteiro(0), 7);
  EXPECT_EQ(sel.real(1), 2.5);
  EXPECT_EQ(sel.texto(2), "ação \"x\"");
  ASSERT_TRUE(sel.passo());
  EXPECT_FALSE(sel.inteiro_opt(0));
  EXPECT_FALSE(sel.real_opt(1));
  EXPECT_TRUE(sel.texto(2).isNull());
  ASSERT_TRUE(sel.passo());
  EXPECT_EQ(sel.inteiro(0), 1);
  EXPECT_TRUE(sel.texto(2).isEmpty());
  EXPECT_FALSE(sel.texto(2).isNull());
  EXPECT_FALSE(sel.passo());
}

TEST(Sqlite, TransacaoSemConfirmarNaoDeixaNadaEColunasPorNome) {
  QTemporaryDir dir;
  Conexao c(dir.filePath("t.db"), 1000);
  // In SQL a doubled quote stands for one, so the table is named a"b. The methods below take that
  // plain name and must do the quoting themselves.
  c.executar("CREATE TABLE \"a\"\"b\" (x INTEGER)");
  EXPECT_TRUE(c.tabela_existe("a\"b"));
  EXPECT_FALSE(c.tabela_existe("ab"));
  // SQLite accepts a new NOT NULL column only with a non-null default. The second call must not
  // replace this definition: the L read at the end comes from it.
  c.adicionar_coluna("a\"b", "y", "TEXT NOT NULL DEFAULT 'L'");
  c.adicionar_coluna("a\"b", "y", "TEXT");  // already there: nothing happens
  EXPECT_EQ(c.colunas("a\"b"), (std::vector<QString>{"x", "y"}));
  EXPECT_TRUE(c.colunas("nao_existe").empty());
  {
    // Leaves the block without confirmar, so the destructor must undo the insert of 1.
    Transacao t(c);
    c.executar("INSERT INTO \"a\"\"b\" (x) VALUES (1)");
  }
  {
    Transacao t(c);
    c.executar("INSERT INTO \"a\"\"b\" (x) VALUES (2)");
    t.confirmar();
  }
  auto sel = c.preparar("SELECT x, y FROM \"a\"\"b\"");
  ASSERT_TRUE(sel.passo());
  EXPECT_EQ(sel.inteiro(0), 2);
  EXPECT_EQ(sel.texto(1), "L");
  EXPECT_FALSE(sel.passo());
}

TEST(Sqlite, ErrosDoArquivoChegamEmPortugues) {
  QTemporaryDir dir;
  // A file that is not a database.
  const QString lixo = dir.filePath("lixo.db");
  QFile f(lixo);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Long enough to hold a database header but without SQLite's signature, so reading it reports
  // that it is not a database.
  f.write(QByteArray(4096, 'x'));
  f.close();
  ASSERT_TRUE(QDir().mkpath(dir.filePath("pasta.db")));  // a folder where the file should be
  {
    // A sound database with one table, so the later cases fail on the statement and not on the
    // file.
    Conexao c(dir.filePath("t.db"), 100);
    c.executar("CREATE TABLE ensaios (id INTEGER PRIMARY KEY, cliente TEXT NOT NULL)");
  }
  const QString estrutura =
      "o banco de dados não tem a estrutura esperada (tabela ou coluna ausente)";
  // What the operator reads: a Portuguese cause, never SQLite's English ("no such column: …").
  const struct {
    const char* nome;
    QString arquivo;
    const char* sql;
    QString mensagem;
  } casos[] = {
      {"danificado", lixo, "SELECT * FROM sqlite_master",
       "o arquivo do banco de dados está danificado ou não é um banco válido"},
      {"pasta", dir.filePath("pasta.db"), "CREATE TABLE t (x)",
       "não foi possível abrir o arquivo do banco de dados"},
      {"tabela ausente", dir.filePath("t.db"), "SELECT * FROM amostras", estrutura},
      {"coluna ausente", dir.filePath("t.db"), "SELECT obra FROM ensaios", estrutura},
      {"coluna ausente ao gravar", dir.filePath("t.db"), "INSERT INTO ensaios (obra) VALUES (1)",
       estrutura},
      {"restrição", dir.filePath("t.db"), "INSERT INTO ensaios (cliente) VALUES (NULL)",
       "o registro viola uma restrição do banco de dados"},
      {"sintaxe", dir.filePath("t.db"), "SELEC 1", "erro inesperado do banco de dados (código 1)"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    try {
      // Opening and running are both inside the try because, depending on the case, the error can
      // come from either.
      Conexao con(c.arquivo, 100);
      con.executar(c.sql);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "sem erro";
    } catch (const ErroBanco& e) {
      EXPECT_EQ(e.mensagem(), c.mensagem) << e.what();
    }
  }
}

}  // namespace
}  // namespace korva::sql
