// The statistical control's table on a real test database: registration, the control data of a
// test, the new specimen's check against its group and the calculations reading the table.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <stdexcept>

#include "storage/banco.h"
#include "storage/controle_cp_banco.h"
#include "storage/sqlite.h"

namespace korva::controle_cp {
namespace {

// Gives each test its own database in a temporary folder and two helpers that must agree on one
// group: inserir writes a test row, and validar asks whether a new specimen may join the group of
// that row. The tests build a group with inserir followed by registrar_exemplar, then look at it
// through validar or through the calculations. If the client, work, batch or test date of one
// helper changes alone, the new specimen falls in another group and is accepted for want of
// neighbours.
class ControleCpBanco : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The path is what banco::conectar() uses later without arguments, so it has to be set before
    // the tables are created.
    banco::definir_caminho_banco(dir_.filePath("kdx_ensaios.db"));
    banco::criar_banco();
  }
  // Drops the path while dir_ still exists; the folder goes away with the fixture, and a later
  // test must not inherit a path into it.
  void TearDown() override { banco::definir_caminho_banco(QString()); }

  // An `ensaios` row of the group used below unless told otherwise.
  struct Linha {
    // The tests fill this struct by position, as in {"13", "", 50.0, "Bloco 14"}, so the order of
    // the fields matters; the number comes first because it is the one without a default.
    QString numero_amostra;
    QString data_moldagem = "01/03/2026";
    std::optional<double> resistencia = 30.0;
    QString tipo = "CP 10x20";
    QString cliente = "Construtora Alfa";
    QString data_ensaio = "29/03/2026";
  };
  // The returned record carries just the id, type, number and strength. Client, work, batch and
  // dates exist only in the row.
  RegistroEnsaio inserir(const Linha& l) {
    sql::Conexao c = banco::conectar();
    c.preparar(
         "INSERT INTO ensaios (tipo_amostra, numero_amostra, cliente, obra, lote_traco, "
         "data_moldagem, data_ensaio, resistencia_mpa) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .vincular_todos(l.tipo, l.numero_amostra, l.cliente, QStringLiteral("Obra Norte"),
                        QStringLiteral("L-07"), l.data_moldagem, l.data_ensaio, l.resistencia)
        .executar();
    RegistroEnsaio e;
    // Read from the connection that ran the INSERT, because SQLite keeps the last row id per
    // connection.
    e.id = c.ultimo_id();
    e.tipo_amostra = l.tipo;
    e.numero_amostra = l.numero_amostra;
    e.resistencia_mpa = l.resistencia;
    return e;
  }
  // The new specimen's check in the group of `inserir`, with the client and work written in
  // another case and with blanks around them.
  std::pair<bool, QString> validar(const QString& exemplar, const QString& moldagem = "01/03/2026",
                                   const QString& amostragem = "Parcial",
                                   const QString& condicao = "A", const QString& tipo = "CP 10x20",
                                   const QString& data_ensaio = "29/03/2026") {
    return validar_novo_cp_exemplar(exemplar, " construtora ALFA ", "OBRA NORTE ", "l-07", tipo,
                                    moldagem, data_ensaio, amostragem, condicao);
  }

  QTemporaryDir dir_;
};

TEST_F(ControleCpBanco, RegistroEDadosDoEnsaio) {
  const auto e = inserir({"1"});
  // A saved test without a row in cp_exemplar is simply not controlled: the lookup gives empty
  // fields instead of throwing.
  EXPECT_FALSE(tem_controle_estatistico(e.id));
  const DadosControleCp vazio = buscar_dados_cp(e.id);
  EXPECT_TRUE(vazio.numero_exemplar.isEmpty() && vazio.tipo_amostragem.isEmpty() &&
              vazio.condicao_preparo.isEmpty());

  // Covers the clean-up on writing: the number loses its blanks, "100" becomes "Total (100%)" and
  // "b" becomes "B".
  registrar_exemplar(e.id, "  E-1 ", "100", "b");
  DadosControleCp d = buscar_dados_cp(e.id);
  EXPECT_TRUE(d.controle_estatistico);
  EXPECT_EQ(d.numero_exemplar, "E-1");
  EXPECT_EQ(d.tipo_amostragem, "Total (100%)");
  EXPECT_EQ(d.condicao_preparo, "B");
  EXPECT_EQ(buscar_exemplar(e.id), "E-1");

  registrar_exemplar(e.id, "E-2");  // replaces, with the defaults
  d = buscar_dados_cp(e.id);
  EXPECT_EQ(d.numero_exemplar, "E-2");
  EXPECT_EQ(d.tipo_amostragem, "Parcial");
  EXPECT_EQ(d.condicao_preparo, "A");

  // Caught by hand instead of with EXPECT_THROW so that the text of the message can be compared
  // too.
  try {
    registrar_exemplar(e.id, "   ");
    FAIL() << "sem número";
  } catch (const std::invalid_argument& erro) {
    EXPECT_EQ(QString::fromUtf8(erro.what()), "Número do exemplar não informado.");
  }
  // The refused call must leave the earlier registration as it was.
  EXPECT_EQ(buscar_exemplar(e.id), "E-2");

  sql::Conexao c = banco::conectar();
  auto sel = c.preparar("SELECT registrado_em FROM cp_exemplar WHERE ensaio_id = ?");
  sel.vincular(1, e.id);
  ASSERT_TRUE(sel.passo());
  EXPECT_TRUE(QDateTime::fromString(sel.texto(0), Qt::ISODate).isValid())
      << sel.texto(0).toStdString();
}

TEST_F(ControleCpBanco, TabelaAntigaGanhaAsColunasNovas) {
  {
    // The block closes this connection before the functions under test open their own.
    sql::Conexao c = banco::conectar();
    c.executar(
        "CREATE TABLE cp_exemplar (ensaio_id INTEGER PRIMARY KEY, numero_exemplar TEXT NOT NULL, "
        "registrado_em TEXT NOT NULL)");
    // Test 7 has no row in ensaios; the lookup needs the cp_exemplar row alone.
    c.executar("INSERT INTO cp_exemplar VALUES (7, '3', '2025-01-02T03:04:05')");
  }
  const DadosControleCp antigo = buscar_dados_cp(7);
  EXPECT_TRUE(antigo.controle_estatistico);
  EXPECT_EQ(antigo.numero_exemplar, "3");
  // A column added later reads as empty for an old row, not as the "Parcial" that a new
  // registration gets by default.
  EXPECT_TRUE(antigo.tipo_amostragem.isEmpty());
  registrar_exemplar(8, "4", "Total (100%)");
  EXPECT_EQ(buscar_dados_cp(8).tipo_amostragem, "Total (100%)");
}

TEST_F(ControleCpBanco, NovoCpContraOGrupo) {
  const auto a = inserir({"101"});
  registrar_exemplar(a.id, "ex-1", "Parcial", "B");
  // No sample number, so the message about a full specimen has to name this test by its id.
  const auto b = inserir({""});
  // Other case and a trailing blank: it must still count as the second specimen numbered "ex-1".
  registrar_exemplar(b.id, "EX-1 ", "Parcial", "B");

  // %1 is the number as typed in the new request, without its blanks ("Ex-1"), not as stored; %2
  // is the id of the test without a sample number.
  const QString terceiro = QStringLiteral(
      "O exemplar %1 já possui 2 corpos de prova registrados neste grupo (101, %2).");
  // The case expecting this text also differs in preparation condition (default A against B), so
  // it fixes the order of the checks: sampling type first, condition second.
  const QString amostragem_total = QStringLiteral(
      "O grupo já possui corpos de prova cadastrados com amostragem Parcial. Todos os CPs do "
      "mesmo grupo devem usar o mesmo tipo de amostragem.");
  const QString condicao_b = QStringLiteral(
      "O grupo já possui corpos de prova cadastrados com condição de preparo B. Todos os CPs do "
      "mesmo grupo devem usar a mesma condição de preparo.");
  // The calls to validar run while this array is built, all against the two specimens above; the
  // loop only compares. The case cast on 05/03/2026 shows that the casting date does not separate
  // groups, while the test date and the type do.
  const struct {
    const char* caso;
    std::pair<bool, QString> obtido, esperado;
  } casos[] = {
      {"terceiro CP, número em outra caixa",
       validar(" Ex-1", "01/03/2026", "parcial", "b"),
       {false, terceiro.arg("Ex-1").arg(b.id)}},
      {"sem número", validar("  "), {false, "Informe o número do exemplar para o corpo de prova."}},
      {"tipo que não é CP", validar("ex-1", "", "Parcial", "B", "Bloco 14"), {true, ""}},
      {"condição C num grupo B",
       validar("ex-2", "01/03/2026", "Parcial", "C"),
       {false, condicao_b}},
      {"total num grupo parcial",
       validar("ex-2", "01/03/2026", "Total (100%)"),
       {false, amostragem_total}},
      {"novo exemplar do grupo", validar("ex-2", "05/03/2026", "Parcial", "b"), {true, ""}},
      {"outra data de ensaio é outro grupo",
       validar("ex-1", "01/03/2026", "Total (100%)", "A", "CP 10x20", "30/03/2026"),
       {true, ""}},
      {"outro tipo é outro grupo",
       validar("ex-1", "01/03/2026", "Parcial", "C", "CP 15x30"),
       {true, ""}},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(c.obtido.first, c.esperado.first) << c.caso;
    EXPECT_EQ(c.obtido.second, c.esperado.second) << c.caso;
  }
}

TEST_F(ControleCpBanco, SegundoCpEDataDeMoldagem) {
  // Stored with blanks around the date, yet it must match "01/03/2026" and appear trimmed in the
  // message.
  const auto a = inserir({"201", " 01/03/2026 "});
  registrar_exemplar(a.id, "7", "Total (100%)");
  // A casting date that is empty or only blanks counts as unknown and is accepted; only two known,
  // different dates are refused.
  const struct {
    QString moldagem;
    bool aceito;
  } casos[] = {{"01/03/2026", true}, {"02/03/2026", false}, {"", true}, {"  ", true}};
  for (const auto& c : casos) {
    // The short form "total" must be taken as the same sampling type as the stored "Total (100%)".
    const auto [aceito, mensagem] = validar("7", c.moldagem, "total");
    EXPECT_EQ(aceito, c.aceito) << c.moldagem.toStdString();
    EXPECT_EQ(mensagem, c.aceito ? QString("")
                                 : QStringLiteral("O exemplar 7 já possui um CP moldado em "
                                                  "01/03/2026. O segundo CP deve possuir a mesma "
                                                  "data de moldagem."));
  }
  // A first specimen cast on an unknown date accepts any second one.
  const auto b = inserir({"202", ""});
  registrar_exemplar(b.id, "8", "Total (100%)");
  EXPECT_TRUE(validar("8", "09/09/2026", "Total (100%)").first);
}

TEST_F(ControleCpBanco, CalculosLendoATabela) {
  std::vector<RegistroEnsaio> ensaios;
  int numero = 1;
  // Six pairs, r and r - 2, make twelve tests. Both tests of a pair share one specimen number,
  // which is why numero advances only after the inner loop.
  for (double r : {30.0, 25.0, 28.0, 26.0, 29.0, 27.0}) {
    for (double v : {r, r - 2.0}) {
      ensaios.push_back(inserir({QString::number(ensaios.size() + 1), "01/03/2026", v}));
      registrar_exemplar(ensaios.back().id, QString::number(numero), "Parcial", "A");
    }
    ++numero;
  }
  ensaios.push_back(inserir({"13", "", 50.0, "Bloco 14"}));  // ignored by every calculation

  EXPECT_EQ(contar_exemplares_completos(ensaios), 6);
  EXPECT_EQ(formar_exemplares(ensaios).front().numero_exemplar, "1");
  const auto config = obter_configuracao_grupo(ensaios);
  EXPECT_TRUE(config.disponivel);
  EXPECT_EQ(config.condicao_preparo, "A");
  const auto s = status_controle_grupo(ensaios);
  EXPECT_TRUE(s.todos_controlados);
  EXPECT_FALSE(s.misto);

  // With the higher value of each pair, sorted 25, 26, 27, 28, 29, 30, the estimate is (25 + 26) -
  // 27 = 24. The required strength is also 24.0, so an estimate equal to it must count as meeting
  // it.
  const auto grupo = calcular_controle_grupo(ensaios, 24.0);
  ASSERT_TRUE(grupo.disponivel) << grupo.motivo.toStdString();
  EXPECT_DOUBLE_EQ(*grupo.fck_estimado, 24.0);
  EXPECT_EQ(grupo.atende_fck, true);
  // The condition is taken from the argument: B is asked for here although the specimens are
  // registered with A.
  EXPECT_DOUBLE_EQ(*calcular_fck_parcial(ensaios, "B").psi6, 0.89);
  // One result for each specimen, not for each of the twelve tests.
  EXPECT_EQ(calcular_controle_total(ensaios, 26.0).resultados.size(), 6u);

  // One specimen more, without its pair: nothing is calculated.
  ensaios.push_back(inserir({"14"}));
  registrar_exemplar(ensaios.back().id, "7", "Parcial", "A");
  EXPECT_FALSE(calcular_controle_grupo(ensaios, 24.0).disponivel);
  EXPECT_FALSE(calcular_controle_total(ensaios, 24.0).disponivel);
  // And a plain rupture in the same group makes it mixed.
  ensaios.push_back(inserir({"15"}));
  EXPECT_TRUE(status_controle_grupo(ensaios).misto);
}

TEST_F(ControleCpBanco, ErroDoArquivoChegaAoChamador) {
  // SQLite can create a missing file but not its missing folders, so opening fails. Reading must
  // report that too, instead of answering that the test has no control data.
  banco::definir_caminho_banco(dir_.filePath("nao/existe/kdx_ensaios.db"));
  EXPECT_THROW(buscar_dados_cp(1), sql::ErroBanco);
  EXPECT_THROW(registrar_exemplar(1, "1"), sql::ErroBanco);
}

}  // namespace
}  // namespace korva::controle_cp
