// The journal of runs in the test database: the file refuses any change to what was recorded, a
// saved test can still be deleted from the history, and a new start closes the entry before it.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "base/registro_ensaio.h"
#include "storage/banco.h"
#include "storage/diario_ensaios.h"
#include "storage/gerenciamento_historico.h"

namespace korva {
namespace {

using diario::FimExecucao;
using diario::GravadorDiario;

class DiarioTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    arquivo_ = dir_.filePath("kdx_ensaios.db");
    banco::definir_caminho_banco(arquivo_);
    banco::criar_banco();
  }
  void TearDown() override { banco::definir_caminho_banco({}); }

  // One closed entry with three samples; its id.
  long long entrada_com_amostras(FimExecucao fim, std::optional<long long> ensaio = {}) {
    GravadorDiario g(arquivo_);
    g.abrir({QStringLiteral("CP 10x20"), QStringLiteral("7"), {}, {}, {}, {}, {}},
            QStringLiteral("2027-01-03T10:00:00"));
    for (int i = 1; i <= 3; ++i) g.amostra({i * 0.2, i * 100, i * 1.0});
    g.encerrar(fim, {}, ensaio, QStringLiteral("2027-01-03T10:01:00"));
    g.esvaziar();
    return diario::listar_entradas().front().id;
  }

  QTemporaryDir dir_;
  QString arquivo_;
};

TEST_F(DiarioTeste, OArquivoRecusaAlterarOuApagarOQueFoiRegistrado) {
  const long long id = entrada_com_amostras(FimExecucao::Invalidado);
  sql::Conexao c = banco::conectar();
  const std::string entrada = std::to_string(id);
  const char* const recusados[] = {
      "UPDATE diario_amostras SET carga_tf = 99",
      "UPDATE diario_amostras SET tempo_s = tempo_s + 1 WHERE ordem = 0",
      "DELETE FROM diario_amostras",
      "DELETE FROM diario_execucoes",
      // An end is written once: an invalidated run never turns saved.
      "UPDATE diario_execucoes SET motivo_fim = 'SALVO', ensaio_salvo_id = 5",
      "UPDATE diario_execucoes SET cliente = 'Outro'",
      // No sample joins an entry that has ended.
      "INSERT INTO diario_amostras (execucao_id, ordem, tempo_s, carga_tf) "
      "SELECT id, 50, 9.9, 9.9 FROM diario_execucoes",
  };
  for (const char* sql : recusados) {
    SCOPED_TRACE(sql);
    EXPECT_THROW(c.executar(sql), sql::ErroBanco);
  }
  const auto e = diario::buscar_entrada(id);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->motivo, "INVALIDADO");
  EXPECT_EQ(e->amostras, 3);
  const auto a = diario::buscar_amostras(id);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_DOUBLE_EQ(a[0].carga_tf, 1.0);
  EXPECT_EQ(a[2].registro, 300);
}

TEST_F(DiarioTeste, EnsaioSalvoAindaPodeSerExcluidoDoHistoricoEOdiarioGuardaSuaExecucao) {
  RegistroSalvar dados;
  dados.ensaio.tipo_amostra = QStringLiteral("CP 10x20");
  dados.ensaio.numero_amostra = QStringLiteral("7");
  dados.especificos.cp = DadosCp{7853.98, 1.0};
  const long long ensaio = banco::salvar_ensaio(dados);
  const long long id = entrada_com_amostras(FimExecucao::Salvo, ensaio);
  ASSERT_EQ(diario::buscar_entrada_do_ensaio(ensaio)->id, id);

  gerenciamento_historico::excluir_ensaio_definitivamente(ensaio);
  EXPECT_FALSE(banco::buscar_ensaio(ensaio));
  EXPECT_EQ(diario::buscar_amostras(id).size(), 3u);
}

TEST_F(DiarioTeste, NovoInicioFechaAAnteriorEArquivoSemDiarioLeVazio) {
  {
    GravadorDiario g(arquivo_);
    g.abrir({}, QStringLiteral("2027-01-03T10:00:00"));
    g.amostra({0.2, 1, 0.01});
    g.abrir({}, QStringLiteral("2027-01-03T10:05:00"));
    g.amostra({0.2, 2, 0.02});
    g.encerrar(FimExecucao::Salvo, {}, 3, QStringLiteral("2027-01-03T10:06:00"));
    // Nothing is open any more: a second end changes nothing.
    g.encerrar(FimExecucao::Cancelado, {}, {}, QStringLiteral("2027-01-03T10:07:00"));
    g.esvaziar();
    EXPECT_FALSE(g.ultimo_erro());
  }
  const auto e = diario::listar_entradas();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].motivo, "SALVO");
  EXPECT_EQ(e[0].fim, "2027-01-03T10:06:00");
  EXPECT_EQ(e[1].motivo, "CANCELADO");
  EXPECT_EQ(e[1].fim, "2027-01-03T10:05:00");
  EXPECT_EQ(diario::buscar_amostras(e[0].id).front().registro, 2);
  EXPECT_EQ(diario::buscar_amostras(e[1].id).front().registro, 1);

  // A test database of an older version, without the journal: an empty journal, and the file
  // is left as it was.
  banco::definir_caminho_banco(dir_.filePath("antigo.db"));
  banco::criar_banco();
  EXPECT_TRUE(diario::listar_entradas().empty());
  EXPECT_FALSE(diario::buscar_entrada_do_ensaio(1));
  EXPECT_FALSE(banco::conectar().tabela_existe(QStringLiteral("diario_execucoes")));
}

// A test database that is not a database: the journal writes nothing into it, says why, and the
// run it was given goes on.
TEST_F(DiarioTeste, ArquivoIlegivelNaoEhSobrescrito) {
  const QString estragado = dir_.filePath("estragado.db");
  const QByteArray conteudo(8192, 'x');
  {
    QFile f(estragado);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
  }
  {
    GravadorDiario g(estragado, 20);
    g.abrir({}, QStringLiteral("2027-01-03T10:00:00"));
    g.amostra({0.2, 1, 0.01});
    g.encerrar(FimExecucao::Salvo, {}, 1, QStringLiteral("2027-01-03T10:01:00"));
    g.esvaziar();
    ASSERT_TRUE(g.ultimo_erro());
  }
  QFile f(estragado);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), conteudo);
  banco::definir_caminho_banco(estragado);
  EXPECT_THROW(diario::listar_entradas(), sql::ErroBanco);
}

}  // namespace
}  // namespace korva
