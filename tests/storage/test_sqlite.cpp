// The SQLite layer on real files: values round-trip with their nulls, a transaction left without
// confirmation leaves nothing, and file errors reach the caller in Portuguese.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "storage/sqlite.h"

namespace korva::sql {
namespace {

TEST(Sqlite, ValoresENulosVoltamComoForamGravados) {
  QTemporaryDir dir;
  Conexao c(dir.filePath("t.db"), 1000);
  c.executar("CREATE TABLE t (i INTEGER, r REAL, s TEXT)");
  auto ins = c.preparar("INSERT INTO t (i, r, s) VALUES (?1, ?2, ?3)");
  ins.vincular_todos(7LL, 2.5, QStringLiteral("ação \"x\"")).executar();
  // The statement has already run, so it must go back to its start before new values are bound and
  // it runs again.
  ins.reiniciar();
  // Empty optionals and a null QString are stored as NULL. The third row holds an empty but
  // non-null string, which must stay distinct from NULL when read back.
  ins.vincular_todos(std::optional<long long>(), std::optional<double>(), QString()).executar();
  ins.reiniciar();
  ins.vincular_todos(true, 0.0, QStringLiteral("")).executar();

  auto sel = c.preparar("SELECT i, r, s FROM t ORDER BY rowid");
  ASSERT_TRUE(sel.passo());
  EXPECT_EQ(sel.coluna("s"), 2);
  // An unknown column name gives -1 instead of an error.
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
  // The table is really named a"b; SQL doubles the quote inside a quoted name. The methods below
  // take the plain name, so they must do that quoting themselves.
  c.executar("CREATE TABLE \"a\"\"b\" (x INTEGER)");
  EXPECT_TRUE(c.tabela_existe("a\"b"));
  EXPECT_FALSE(c.tabela_existe("ab"));
  c.adicionar_coluna("a\"b", "y", "TEXT NOT NULL DEFAULT 'L'");
  c.adicionar_coluna("a\"b", "y", "TEXT");  // already there: nothing happens
  EXPECT_EQ(c.colunas("a\"b"), (std::vector<QString>{"x", "y"}));
  EXPECT_TRUE(c.colunas("nao_existe").empty());
  {
    // The block ends without confirmar, so the destructor undoes row 1. It must also end the
    // transaction, since SQLite does not nest BEGIN and the next block opens another.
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
  // Only the confirmed row is left, with y filled by the default of the first adicionar_coluna.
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
  f.write(QByteArray(4096, 'x'));
  f.close();
  try {
    Conexao c(lixo, 100);
    // SQLite may leave reading the file header until the first statement, so the query shares the
    // try with the opening.
    c.executar("SELECT * FROM sqlite_master");
    FAIL() << "a damaged file was read";
  } catch (const ErroBanco& e) {
    EXPECT_EQ(e.mensagem(), "o arquivo do banco de dados está danificado ou não é um banco válido");
  }
  // A folder where the file should be.
  ASSERT_TRUE(QDir().mkpath(dir.filePath("pasta.db")));
  EXPECT_THROW(Conexao(dir.filePath("pasta.db"), 100).executar("CREATE TABLE t (x)"), ErroBanco);
  // A syntax error names itself.
  Conexao c(dir.filePath("t.db"), 100);
  // The error comes from preparing alone; passo is not needed.
  EXPECT_THROW(c.preparar("SELEC 1"), ErroBanco);
}

}  // namespace
}  // namespace korva::sql
