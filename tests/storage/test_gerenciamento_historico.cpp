// Archive and permanent deletion on a real database file holding the test tables, the register
// of reports and tables that refer to tests by `ensaio_id` or `id_ensaio` (one with a name that
// needs quoting). "Nothing changed" is checked against a dump of every table.
#include <gtest/gtest.h>

#include "banco_teste.h"
#include "storage/gerenciamento_historico.h"
#include "storage/rastreabilidade_equipamento.h"
#include "storage/registro_relatorios.h"

namespace korva::gerenciamento_historico {
namespace {

// Builds, for each test case, a fresh database with two tests, A and B, that own the same kinds of
// rows, then runs archiving, restoring and deletion on A while B shows what must stay untouched.
// The cases judge the outcome in two ways: retrato dumps tables as text so that a before and an
// after can be compared, and linhas_do_ensaio counts what still belongs to one id. Reports that
// block a deletion are either written raw through registrar or numbered by the real register.
// Expected refusals go through mensagem_de, which turns the exception into text to compare.
class Historico : public ::testing::Test {
 protected:
  teste::BancoTemporario banco_;
  long long a_ = 0, b_ = 0;

  // Two tests, each with rows in every kind of table that hangs on a test.
  void SetUp() override {
    // The tables differ in how they point at a test: `ensaio_id`, `id_ensaio`, and a name with
    // spaces and double quotes, notas "soltas", which breaks any SQL that pastes it in unquoted.
    // In sem_relacao the column is called `ensaio`, which is neither of the two link names, so its
    // rows must survive a deletion.
    banco_.executar(
        "CREATE TABLE amostras_programadas (id INTEGER PRIMARY KEY, ensaio_id INTEGER, "
        "numero TEXT);"
        "CREATE TABLE medicoes_extras (id_ensaio INTEGER, valor REAL);"
        "CREATE TABLE \"notas \"\"soltas\"\"\" (\"ensaio_id\" INTEGER, nota TEXT);"
        "CREATE TABLE sem_relacao (ensaio INTEGER, texto TEXT);");
    // linhas_do_ensaio queries ensaios_arquivados even in cases that archive nothing, so the table
    // has to exist from the start.
    criar_tabela();
    a_ = banco_.inserir_ensaio("A");
    b_ = banco_.inserir_ensaio("B");
    for (long long id : {a_, b_}) {
      sql::Conexao c = banco::conectar();
      // ?1 appears in both value groups, so one bound id gives two points for the test.
      c.preparar(
           "INSERT INTO pontos_ensaio (ensaio_id, tempo_s, resistencia_mpa) VALUES "
           "(?1, 0.2, 1.5), (?1, 0.4, 3.0)")
          .vincular(1, id)
          .executar();
      c.preparar("INSERT INTO ensaio_cp (ensaio_id, area_mm2) VALUES (?1, 7854)")
          .vincular(1, id)
          .executar();
      c.preparar("INSERT INTO amostras_programadas (ensaio_id, numero) VALUES (?1, 'X')")
          .vincular(1, id)
          .executar();
      c.preparar("INSERT INTO medicoes_extras VALUES (?1, 1.0)").vincular(1, id).executar();
      c.preparar("INSERT INTO \"notas \"\"soltas\"\"\" VALUES (?1, 'n')")
          .vincular(1, id)
          .executar();
      c.preparar("INSERT INTO sem_relacao VALUES (?1, 't')").vincular(1, id).executar();
      rastreabilidade_equipamento::registrar_snapshot_ensaio(
          id, Json{{"modelo", "TRL 100t"}, {"numero_serie", "S-1"}});
    }
  }

  // Every table's rows, in catalogue order, as text (the archive table left out when asked).
  QString retrato(bool com_arquivo = true, bool com_registro = true) {
    sql::Conexao c = banco::conectar();
    std::vector<QString> tabelas;
    {
      // The names are collected before any table is dumped, and ordering them by name keeps two
      // dumps comparable.
      auto sel = c.preparar("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
      while (sel.passo()) tabelas.push_back(sel.texto(0));
    }
    QString r;
    for (const QString& t : tabelas) {
      if (t.startsWith("sqlite_")) continue;  // the engine's own bookkeeping
      if (!com_arquivo && t == "ensaios_arquivados") continue;
      // Left out by the case that creates the register in the middle of a deletion, where its
      // appearance is expected and would hide the real comparison.
      if (!com_registro && t == "relatorios_emitidos") continue;
      r += t + ":\n";
      // Quoting the name is what lets the table with quotes in its name be read; rowid order makes
      // equal contents give equal text.
      auto sel =
          c.preparar(("SELECT * FROM " + sql::identificador(t) + " ORDER BY rowid").toStdString());
      while (sel.passo()) {
        for (int i = 0; i < sel.colunas(); ++i) r += sel.texto(i) + '|';
        r += '\n';
      }
    }
    return r;
  }

  // Writes a register row directly instead of asking for a number, so a case can store padded,
  // blank or partly unreadable text. The table is created first because some cases have just
  // dropped it.
  void registrar(const char* numero, const char* tipo, const char* ids) {
    registro_relatorios::criar_tabela();
    sql::Conexao c = banco::conectar();
    // Static, so it goes on counting across cases: the key (K1, K2, ...) and the yearly sequence
    // stay distinct whatever number text is passed.
    static int n = 0;
    ++n;
    c.preparar(
         "INSERT INTO relatorios_emitidos (chave_documento, tipo_relatorio, ano_emissao, "
         "sequencial_ano, numero_relatorio, ids_ensaios, criado_em) "
         "VALUES (?1, ?2, 2026, ?3, ?4, ?5, '2026-01-01T00:00:00')")
        .vincular_todos(QStringLiteral("K%1").arg(n), tipo, n, numero, ids)
        .executar();
  }

  // Counts the rows tied to one id. SetUp's dependent rows give 7: two points and one each in
  // ensaio_cp, amostras_programadas, equipamento_ensaio, the quoted notes and medicoes_extras. The
  // row in ensaios adds one, and so does the archive row once the test is archived. sem_relacao is
  // not counted.
  long long linhas_do_ensaio(long long id) {
    // The names go into the SQL as they stand, so the last one already carries its quotes.
    const char* tabelas[] = {"pontos_ensaio",        "ensaio_cp",
                             "amostras_programadas", "equipamento_ensaio",
                             "ensaios_arquivados",   "\"notas \"\"soltas\"\"\""};
    long long n = 0;
    for (const char* t : tabelas)
      n += banco_.contar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ensaio_id = %2")
                             .arg(QString::fromUtf8(t))
                             .arg(id));
    n += banco_.contar(
        QStringLiteral("SELECT COUNT(*) FROM medicoes_extras WHERE id_ensaio = %1").arg(id));
    n += banco_.contar(QStringLiteral("SELECT COUNT(*) FROM ensaios WHERE id = %1").arg(id));
    return n;
  }
};

// Returns the text of an ErroHistorico, or "(sem erro)" when nothing was thrown, so a missing
// refusal shows up as a text mismatch. Other exception types pass through and fail the case.
template <typename F>
QString mensagem_de(F&& f) {
  try {
    f();
  } catch (const ErroHistorico& e) {
    return e.mensagem();
  }
  return QStringLiteral("(sem erro)");
}

TEST_F(Historico, ArquivarERestaurarNaoMudamMaisNada) {
  const QString antes = retrato(false);
  arquivar_ensaio(a_);
  arquivar_ensaio(a_);  // again: still one row
  EXPECT_TRUE(esta_arquivado(a_));
  EXPECT_FALSE(esta_arquivado(b_));
  EXPECT_EQ(listar_ids_arquivados(), (std::set<long long>{a_}));
  EXPECT_EQ(banco_.contar("SELECT COUNT(*) FROM ensaios_arquivados"), 1);

  // 99 is in no table, yet it stays in the result: the filter drops archived ids and does not
  // check that the others exist. The order of the input is kept.
  std::vector<RegistroEnsaio> lista(3);
  lista[0].id = b_;
  lista[1].id = a_;
  lista[2].id = 99;
  const auto ativos = filtrar_ativos(lista);
  ASSERT_EQ(ativos.size(), 2u);
  EXPECT_EQ(ativos[0].id, b_);
  EXPECT_EQ(ativos[1].id, 99);

  restaurar_ensaio(a_);
  restaurar_ensaio(a_);  // an active test: nothing happens
  EXPECT_FALSE(esta_arquivado(a_));
  EXPECT_TRUE(listar_ids_arquivados().empty());
  EXPECT_EQ(retrato(false), antes);

  EXPECT_EQ(mensagem_de([] { arquivar_ensaio(999); }), "Ensaio não encontrado.");
  EXPECT_FALSE(esta_arquivado(999));
}

TEST_F(Historico, IdsDoRegistroLidosPecaAPeca) {
  struct Caso {
    const char* texto;
    std::vector<long long> ids;
  } casos[] = {
      {"12, 7,abc,30", {12, 7, 30}}, {"13,23", {13, 23}}, {"", {}}, {" 5 ,,3.0, 6", {5, 6}}};
  // Each piece between commas is read alone: " 5 " gives 5, while the empty piece and "3.0" are
  // skipped without spoiling the rest.
  for (const auto& c : casos) EXPECT_EQ(ids_listados(c.texto), c.ids) << c.texto;

  registrar(" REL-2026-000002 ", " conjunto ", "12, 7,abc,30");
  registrar("REL-2026-000003", "INDIVIDUAL", "13,23");
  registrar("REL-2026-000004", "INDIVIDUAL", "7");
  // The match is on whole ids, and the number and type come back trimmed but with their case
  // unchanged.
  EXPECT_EQ(buscar_relatorios_do_ensaio(7),
            (std::vector<RelatorioVinculado>{{"REL-2026-000002", "conjunto"},
                                             {"REL-2026-000004", "INDIVIDUAL"}}));
  // 3 occurs as a digit in "30", "13,23" and "REL-2026-000003", so a text search would wrongly
  // report a link here.
  EXPECT_TRUE(buscar_relatorios_do_ensaio(3).empty());
  EXPECT_EQ(pode_excluir_definitivamente(3),
            (std::pair<bool, std::vector<RelatorioVinculado>>{true, {}}));
  // 30 comes after the unreadable "abc" in its list, and must still block.
  EXPECT_FALSE(pode_excluir_definitivamente(30).first);
}

TEST_F(Historico, SemRegistroUtilizavelTudoPodeSerExcluido) {
  // No register table exists yet; the plain CREATE TABLE below would fail otherwise.
  EXPECT_EQ(pode_excluir_definitivamente(a_).first, true);
  // A register table without the columns read is as good as none.
  banco_.executar(
      "CREATE TABLE relatorios_emitidos (id INTEGER PRIMARY KEY, numero TEXT, ids TEXT);"
      "INSERT INTO relatorios_emitidos (numero, ids) VALUES ('REL-1', '1,2')");
  EXPECT_TRUE(buscar_relatorios_do_ensaio(a_).empty());
  excluir_ensaio_definitivamente(a_);
  EXPECT_EQ(linhas_do_ensaio(a_), 0);
}

TEST_F(Historico, ExclusaoLevaTodasAsLinhasDoEnsaioEDeixaAsOutras) {
  arquivar_ensaio(a_);
  arquivar_ensaio(b_);
  // A report that lists only B: it must not block the deletion of A, and its row must outlive it.
  registro_relatorios::obter_ou_criar_numero("INDIVIDUAL", std::vector<long long>{b_});
  const long long linhas_b = linhas_do_ensaio(b_);
  const long long sem_relacao = banco_.contar("SELECT COUNT(*) FROM sem_relacao");
  // Both tests start with the same count, archive row included, so the zero for A below means rows
  // were really removed.
  ASSERT_EQ(linhas_do_ensaio(a_), linhas_b);

  excluir_ensaio_definitivamente(a_);
  EXPECT_EQ(linhas_do_ensaio(a_), 0);
  EXPECT_EQ(linhas_do_ensaio(b_), linhas_b);
  EXPECT_EQ(banco_.contar("SELECT COUNT(*) FROM sem_relacao"), sem_relacao);
  EXPECT_EQ(banco_.contar("SELECT COUNT(*) FROM relatorios_emitidos"), 1);

  EXPECT_EQ(mensagem_de([&] { excluir_ensaio_definitivamente(a_); }), "Ensaio não encontrado.");
}

TEST_F(Historico, ExclusaoBloqueadaPorRelatorioNaoMudaNada) {
  // Numbers are trimmed and joined with ", " in the message. A blank number still blocks, but then
  // the message ends without a list.
  struct Caso {
    std::vector<const char*> numeros;  // register rows listing test A
    const char* mensagem;
  } casos[] = {
      {{"REL-2026-000001", " REL-2026-000003 "},
       "Este ensaio está vinculado a relatório oficial: REL-2026-000001, REL-2026-000003"},
      {{"  "}, "Este ensaio está vinculado a relatório oficial."},
  };
  for (const auto& c : casos) {
    // Each case starts without the rows of the one before; registrar creates the table again.
    banco_.executar("DROP TABLE IF EXISTS relatorios_emitidos");
    for (const char* n : c.numeros)
      registrar(n, "INDIVIDUAL", QString::number(a_).toUtf8().constData());
    const QString antes = retrato();
    EXPECT_EQ(mensagem_de([&] { excluir_ensaio_definitivamente(a_); }),
              QString::fromUtf8(c.mensagem));
    EXPECT_EQ(retrato(), antes);
  }
}

TEST_F(Historico, RelatorioRegistradoDepoisDaPrimeiraVerificacaoBloqueia) {
  // The wording "Exclusão bloqueada" differs from the refusal in the previous case, which shows
  // that a later check caught the report, not the first one.
  struct Caso {
    bool numero_vazio;
    QString mensagem;
  } casos[] = {
      {false, QStringLiteral("Exclusão bloqueada: o ensaio está vinculado ao relatório oficial "
                             "REL-%1-000001.")
                  .arg(QDate::currentDate().year())},
      {true, "Exclusão bloqueada: o ensaio está vinculado ao relatório oficial registrado."},
  };
  for (const auto& c : casos) {
    banco_.executar("DROP TABLE IF EXISTS relatorios_emitidos");
    const QString antes = retrato(true, false);
    const QString msg = mensagem_de([&] {
      // The second argument is called once the first check has found no report, and registers one
      // at that point. The deletion has to look again before removing anything.
      excluir_ensaio_definitivamente(a_, [&] {
        if (c.numero_vazio)
          registrar("", "INDIVIDUAL", QString::number(a_).toUtf8().constData());
        else
          registro_relatorios::obter_ou_criar_numero("INDIVIDUAL", std::vector<long long>{a_});
      });
    });
    EXPECT_EQ(msg, c.mensagem);
    EXPECT_EQ(retrato(true, false), antes);
  }
}

TEST_F(Historico, FalhaNoMeioDaExclusaoDesfazTudo) {
  // The last dependent table refuses the delete, after the others were already emptied.
  ASSERT_EQ(a_, 1);
  // RAISE(ABORT) undoes just the statement that failed. Rows deleted by earlier statements come
  // back only if the surrounding transaction is rolled back, which the final comparison demands.
  banco_.executar(
      "CREATE TABLE por_ultimo (ensaio_id INTEGER);"
      "INSERT INTO por_ultimo VALUES (1);"
      "CREATE TRIGGER recusa BEFORE DELETE ON por_ultimo BEGIN SELECT RAISE(ABORT, 'recusado'); "
      "END");
  const QString antes = retrato();
  EXPECT_THROW(excluir_ensaio_definitivamente(a_), sql::ErroBanco);
  EXPECT_EQ(retrato(), antes);
}

}  // namespace
}  // namespace korva::gerenciamento_historico
