// The rate-control flag of saved tests on a real test database.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "storage/banco.h"
#include "storage/controle_taxa_documento.h"
#include "storage/sqlite.h"

namespace korva::controle_taxa_documento {
namespace {

// Runs each test on a database of its own, with the path set before the tables are created and
// dropped again at the end.
class ControleTaxa : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    banco::definir_caminho_banco(dir_.filePath("kdx_ensaios.db"));
    banco::criar_banco();
  }
  void TearDown() override { banco::definir_caminho_banco(QString()); }
  // Only the id is filled, as it is the key under which the flag is stored.
  static RegistroEnsaio ensaio(long long id) {
    RegistroEnsaio e;
    e.id = id;
    return e;
  }
  QTemporaryDir dir_;
};

TEST_F(ControleTaxa, SemLinhaContaComoControladoEListas) {
  EXPECT_TRUE(controle_taxa_ativo(1));  // saved before the flag existed
  registrar_controle_taxa(2, false);
  registrar_controle_taxa(3, true);
  EXPECT_FALSE(controle_taxa_ativo(ensaio(2)));
  EXPECT_TRUE(controle_taxa_ativo(3));
  registrar_controle_taxa(2, true);  // replaces
  EXPECT_TRUE(controle_taxa_ativo(2));
  registrar_controle_taxa(4, false);

  // At this point test 1 has no row, 2 and 3 are on and 4 is off. The empty list is the edge case:
  // it does not count as all controlled, and algum_sem_controle_taxa answers true for it.
  const struct {
    std::vector<long long> ids;
    bool todos;
  } casos[] = {{{}, false}, {{1, 2, 3}, true}, {{1, 4}, false}, {{4}, false}};
  for (const auto& c : casos) {
    std::vector<RegistroEnsaio> lista;
    for (long long id : c.ids) lista.push_back(ensaio(id));
    EXPECT_EQ(todos_com_controle_taxa(lista), c.todos) << c.ids.size();
    EXPECT_EQ(algum_sem_controle_taxa(lista), !c.todos) << c.ids.size();
  }

  // Read directly to see the stored 0 and the time of registration.
  sql::Conexao con = banco::conectar();
  auto sel =
      con.preparar("SELECT ativo, registrado_em FROM ensaio_controle_taxa WHERE ensaio_id = 4");
  ASSERT_TRUE(sel.passo());
  EXPECT_EQ(sel.inteiro(0), 0);
  EXPECT_FALSE(sel.texto(1).isEmpty());
  EXPECT_STREQ(TABELA, "ensaio_controle_taxa");
}

TEST_F(ControleTaxa, ErroDoArquivoChegaAoChamador) {
  // A missing folder makes opening fail; the error must not pass for a missing row, which would
  // read as controlled.
  banco::definir_caminho_banco(dir_.filePath("nao/existe/kdx_ensaios.db"));
  EXPECT_THROW(controle_taxa_ativo(1), sql::ErroBanco);
  EXPECT_THROW(registrar_controle_taxa(1, true), sql::ErroBanco);
}

}  // namespace
}  // namespace korva::controle_taxa_documento
