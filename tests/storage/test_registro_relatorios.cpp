// Report numbers on a real database file: one number per document whatever the order or form of
// the ids, a new number for another kind, the yearly restart, and nothing written for a request
// without a readable id.
#include <gtest/gtest.h>

#include "banco_teste.h"
#include "storage/registro_relatorios.h"

namespace korva::registro_relatorios {
namespace {

// Asks the register for report numbers and checks the key behind each one, made of the cleaned
// type and the sorted, distinct ids. obter_ou_criar_numero stores a number at once, while
// propor_numero only suggests one that confirmar_numero must store later, so a proposal can go
// stale in between. Cases that depend on the date replace the clock through definir_relogio. That
// replacement outlasts a single case, so TearDown removes it; the first case, for example, expects
// the current year.
class RegistroRelatorios : public ::testing::Test {
 protected:
  teste::BancoTemporario banco_;
  void TearDown() override { definir_relogio({}); }
};

TEST_F(RegistroRelatorios, MesmoDocumentoMesmoNumeroEmQualquerOrdemOuForma) {
  // Repeated ids collapse and the rest are sorted as they enter the key: 7, 3, 3, 5 becomes 3,5,7.
  const RegistroRelatorio r =
      obter_ou_criar_numero(QStringLiteral("INDIVIDUAL"), std::vector<QString>{"7", "3", "3", "5"});
  EXPECT_EQ(r.chave_documento, "INDIVIDUAL:3,5,7");
  EXPECT_EQ(r.ids_ensaios, "3,5,7");
  EXPECT_EQ(r.sequencial_ano, 1);
  EXPECT_EQ(r.numero_relatorio, QStringLiteral("REL-%1-000001").arg(QDate::currentDate().year()));
  EXPECT_FALSE(r.id.has_value());  // new
  EXPECT_TRUE(QDateTime::fromString(r.criado_em, "yyyy-MM-dd'T'HH:mm:ss").isValid())
      << r.criado_em.toStdString();

  // The type is trimmed and put in capitals. In the second request "abc", "4.0" and the empty text
  // are dropped and "+5" reads as 5, a duplicate, which again leaves 3,5,7.
  struct Pedido {
    QString tipo;
    std::vector<QString> ids;
  } pedidos[] = {
      {" individual ", {"5", " 7 ", "3"}},
      {"INDIVIDUAL", {"3", "abc", "7", "5", "+5", "4.0", ""}},
  };
  for (const auto& p : pedidos) {
    const RegistroRelatorio de_novo = obter_ou_criar_numero(p.tipo, p.ids);
    EXPECT_EQ(de_novo.numero_relatorio, r.numero_relatorio) << p.tipo.toStdString();
    // The creation time is the one of the first issue, not of this request.
    EXPECT_EQ(de_novo.criado_em, r.criado_em);
    EXPECT_TRUE(de_novo.id.has_value());
  }
  const RegistroRelatorio inteiros =
      obter_ou_criar_numero(QStringLiteral("INDIVIDUAL"), std::vector<long long>{7, 3, 3, 5});
  EXPECT_EQ(inteiros.numero_relatorio, r.numero_relatorio);
  // Four requests so far, by text and by integer, and one stored row.
  EXPECT_EQ(banco_.contar("SELECT COUNT(*) FROM relatorios_emitidos"), 1);
}

TEST_F(RegistroRelatorios, OutroTipoOuOutroConjuntoGanhaOutroNumero) {
  const auto individual = obter_ou_criar_numero("INDIVIDUAL", std::vector<long long>{7});
  const auto conjunto = obter_ou_criar_numero("CONJUNTO", std::vector<long long>{7});
  // A blank type falls back to RELATORIO, which makes it a kind of its own.
  const auto sem_tipo = obter_ou_criar_numero("  ", std::vector<long long>{7});
  const auto outro = obter_ou_criar_numero("INDIVIDUAL", std::vector<long long>{7, 8});
  EXPECT_EQ(conjunto.chave_documento, "CONJUNTO:7");
  EXPECT_EQ(sem_tipo.chave_documento, "RELATORIO:7");
  EXPECT_EQ(sem_tipo.tipo_relatorio, "RELATORIO");
  // All kinds draw from one yearly sequence: the four documents get 1, 2, 3 and 4 in the order
  // they were asked for.
  const long long seqs[] = {individual.sequencial_ano, conjunto.sequencial_ano,
                            sem_tipo.sequencial_ano, outro.sequencial_ano};
  EXPECT_EQ(std::vector<long long>(std::begin(seqs), std::end(seqs)),
            (std::vector<long long>{1, 2, 3, 4}));
}

TEST_F(RegistroRelatorios, AnoNovoRecomecaEm000001) {
  // The last second of 2025; the next clock below is set one second later.
  definir_relogio([] { return QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)); });
  // The year so far went up to 000153.
  banco_.executar(
      "CREATE TABLE IF NOT EXISTS relatorios_emitidos (id INTEGER PRIMARY KEY AUTOINCREMENT, "
      "chave_documento TEXT NOT NULL UNIQUE, tipo_relatorio TEXT NOT NULL, ano_emissao INTEGER "
      "NOT NULL, sequencial_ano INTEGER NOT NULL, numero_relatorio TEXT NOT NULL UNIQUE, "
      "ids_ensaios TEXT NOT NULL, criado_em TEXT NOT NULL, UNIQUE (ano_emissao, sequencial_ano))");
  // A single row holding 153 shows that the next number comes from the highest sequence of the
  // year plus one, 154, and not from the count of rows, which would give 2.
  banco_.executar(
      "INSERT INTO relatorios_emitidos (chave_documento, tipo_relatorio, ano_emissao, "
      "sequencial_ano, numero_relatorio, ids_ensaios, criado_em) VALUES ('INDIVIDUAL:1', "
      "'INDIVIDUAL', 2025, 153, 'REL-2025-000153', '1', '2025-12-30T10:00:00')");
  const auto ultimo = obter_ou_criar_numero("INDIVIDUAL", std::vector<long long>{2});
  EXPECT_EQ(ultimo.numero_relatorio, "REL-2025-000154");

  definir_relogio([] { return QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0)); });
  // No row has the year 2026 yet, so the sequence starts at 1 although 154 was just given.
  const auto primeiro = obter_ou_criar_numero("INDIVIDUAL", std::vector<long long>{3});
  EXPECT_EQ(primeiro.numero_relatorio, "REL-2026-000001");
  EXPECT_EQ(primeiro.ano_emissao, 2026);
  EXPECT_EQ(primeiro.criado_em, "2026-01-01T00:00:00");
  // A document of last year issued again keeps last year's number.
  EXPECT_EQ(obter_ou_criar_numero("INDIVIDUAL", std::vector<long long>{2}).numero_relatorio,
            "REL-2025-000154");
}

// A number is proposed before its document is written and stored only when confirmed; a
// confirmation that lost the number to another issue stores nothing.
TEST_F(RegistroRelatorios, PropostaSoConstaDepoisDeConfirmada) {
  definir_relogio([] { return QDateTime(QDate(2026, 3, 4), QTime(8, 9, 10)); });
  // Proposing reserves nothing, so two different documents can be offered the same number before
  // either is confirmed.
  const auto a = propor_numero("INDIVIDUAL", {7});
  const auto b = propor_numero("CONJUNTO", {7, 8});
  EXPECT_FALSE(a.id.has_value());
  EXPECT_EQ(a.numero_relatorio, "REL-2026-000001");
  EXPECT_EQ(a.criado_em, "2026-03-04T08:09:10");
  EXPECT_EQ(b.numero_relatorio, "REL-2026-000001");  // nothing stored yet
  EXPECT_EQ(banco_.contar("SELECT COUNT(*) FROM relatorios_emitidos"), 0);

  EXPECT_TRUE(confirmar_numero(b));
  // The document has no stored number and the one proposed is taken. The caller gets false and
  // must propose again, as a2 does.
  EXPECT_FALSE(confirmar_numero(a));  // 000001 went to the group
  EXPECT_EQ(banco_.contar("SELECT COUNT(*) FROM relatorios_emitidos"), 1);
  const auto a2 = propor_numero("INDIVIDUAL", {7});
  EXPECT_EQ(a2.numero_relatorio, "REL-2026-000002");
  EXPECT_TRUE(confirmar_numero(a2));
  // The stored record for this key already has this number, which counts as success, so repeating
  // a confirmation does no harm.
  EXPECT_TRUE(confirmar_numero(a2));  // confirmed twice: still one row

  // Issued again: the stored record, confirmed as it is.
  const auto de_novo = propor_numero(" individual ", {7, 7});
  // " individual " with 7 twice gives the same key as a2, so the proposal carries the stored
  // record and its id.
  EXPECT_TRUE(de_novo.id.has_value());
  EXPECT_EQ(de_novo.numero_relatorio, "REL-2026-000002");
  EXPECT_TRUE(confirmar_numero(de_novo));

  // Two issues of one document: the later one learns the number the first one stored.
  const auto x1 = propor_numero("INDIVIDUAL", {9});
  // With two rows stored, x1, x2 and the next proposal all hold 000003.
  const auto x2 = propor_numero("INDIVIDUAL", {9});
  auto outro = propor_numero("INDIVIDUAL", {10});
  ASSERT_TRUE(confirmar_numero(outro));  // takes 000003 first
  EXPECT_FALSE(confirmar_numero(x1));
  const auto x3 = propor_numero("INDIVIDUAL", {9});
  EXPECT_EQ(x3.numero_relatorio, "REL-2026-000004");
  EXPECT_TRUE(confirmar_numero(x3));
  EXPECT_FALSE(confirmar_numero(x2));  // proposed 000003, the document holds 000004
  // The four rows are the group 7,8 and the individual reports for 7, 10 and 9; the refused
  // confirmations left none.
  EXPECT_EQ(banco_.contar("SELECT COUNT(*) FROM relatorios_emitidos"), 4);
  EXPECT_EQ(obter_ou_criar_numero("INDIVIDUAL", std::vector<long long>{9}).numero_relatorio,
            "REL-2026-000004");
  // Without ids there is no key to build, so even a proposal is refused.
  EXPECT_THROW(propor_numero("INDIVIDUAL", {}), ErroRegistroRelatorio);
}

TEST_F(RegistroRelatorios, SemIdLegivelNaoNumeraNada) {
  // The second list is not empty, but none of its pieces is an id: "1,2" is one text and is not
  // split at the comma.
  const std::vector<QString> casos[] = {{}, {"abc", " ", "1,2", "3.5"}};
  for (const auto& ids : casos) {
    try {
      obter_ou_criar_numero("INDIVIDUAL", ids);
      FAIL() << "numbered without ids";
    } catch (const ErroRegistroRelatorio& e) {
      EXPECT_EQ(e.mensagem(), "Nenhum ID de ensaio válido foi informado para o relatório.");
    }
  }
  EXPECT_THROW(obter_ou_criar_numero("CONJUNTO", std::vector<long long>{}), ErroRegistroRelatorio);
  // The ids are checked before the database is prepared: not even the table has been created.
  EXPECT_EQ(banco_.contar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'relatorios_emitidos'"),
            0);
}

TEST(RegistroRelatoriosTexto, NumeroParaArquivoELeituraDeIds) {
  // Hyphens become underscores, and an empty or null number gives a fixed word, so a file name
  // never ends up with an empty part.
  EXPECT_EQ(numero_para_arquivo("REL-2026-000001"), "REL_2026_000001");
  EXPECT_EQ(numero_para_arquivo(""), "RELATORIO");
  EXPECT_EQ(numero_para_arquivo(QString()), "RELATORIO");

  struct Caso {
    const char* texto;
    std::optional<long long> id;
  } casos[] = {{"12", 12}, {" 7", 7},   {"+8", 8},   {"-2", -2},   {"abc", {}},
               {"", {}},   {"3.0", {}}, {"1 2", {}}, {"0x10", {}}, {"99999999999999999999", {}}};
  // The whole text must be one decimal integer, with a sign or outer spaces allowed. "1 2" and
  // "0x10" fail as a whole instead of giving 1 or 0, and the twenty nines exceed 64 bits, which
  // yields no id instead of a clamped one.
  for (const auto& c : casos) EXPECT_EQ(ler_id_ensaio(c.texto), c.id) << c.texto;
}

}  // namespace
}  // namespace korva::registro_relatorios
