// Two processes numbering documents on the same file at the same moment: the immediate
// transaction must serialise them so that no number is given twice and no sequence number is
// skipped. The children are this binary run again on its disabled test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <set>

#include "banco_teste.h"
#include "storage/registro_relatorios.h"

namespace korva::registro_relatorios {
namespace {

constexpr int ALOCACOES_POR_PROCESSO = 500;

// Run only as a child: waits for the start signal, then numbers its own documents, asking for a
// shared one now and then.
TEST(RegistroConcorrencia, DISABLED_Filho) {
  const QString caminho = qEnvironmentVariable("KORVA_TESTE_BANCO");
  const QString sinal = qEnvironmentVariable("KORVA_TESTE_SINAL");
  const long long base = qEnvironmentVariable("KORVA_TESTE_BASE").toLongLong();
  ASSERT_FALSE(caminho.isEmpty());
  banco::definir_caminho_banco(caminho);
  while (!QFile::exists(sinal)) QThread::msleep(1);
  for (int i = 0; i < ALOCACOES_POR_PROCESSO; ++i) {
    obter_ou_criar_numero(QStringLiteral("PERSONALIZADO"), std::vector<long long>{base + i});
    if (i % 50 == 0)
      obter_ou_criar_numero(QStringLiteral("CONJUNTO"), std::vector<long long>{1, 2});
  }
}

TEST(RegistroConcorrencia, DoisProcessosNuncaRepetemNemPulamNumeros) {
  teste::BancoTemporario banco;
  const QString sinal = banco.pasta.filePath("vai");
  QProcess filhos[2];
  const long long bases[2] = {1000, 100000};
  for (int k = 0; k < 2; ++k) {
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert("KORVA_TESTE_BANCO", banco.caminho);
    amb.insert("KORVA_TESTE_SINAL", sinal);
    amb.insert("KORVA_TESTE_BASE", QString::number(bases[k]));
    filhos[k].setProcessEnvironment(amb);
    filhos[k].setProcessChannelMode(QProcess::MergedChannels);
    filhos[k].start(
        QCoreApplication::applicationFilePath(),
        {"--gtest_also_run_disabled_tests", "--gtest_filter=RegistroConcorrencia.DISABLED_Filho"});
    ASSERT_TRUE(filhos[k].waitForStarted(10000));
  }
  QFile f(sinal);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  for (QProcess& p : filhos) {
    ASSERT_TRUE(p.waitForFinished(100000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
  }

  sql::Conexao c = banco::conectar();
  auto sel = c.preparar(
      "SELECT ano_emissao, sequencial_ano, numero_relatorio FROM relatorios_emitidos "
      "ORDER BY ano_emissao, sequencial_ano");
  std::set<QString> numeros;
  long long esperado = 1;
  int ano = -1;
  while (sel.passo()) {
    if (sel.inteiro(0) != ano) {  // a run across New Year's midnight starts a second sequence
      ano = int(sel.inteiro(0));
      esperado = 1;
    }
    EXPECT_EQ(sel.inteiro(1), esperado++);
    EXPECT_TRUE(numeros.insert(sel.texto(2)).second) << sel.texto(2).toStdString();
  }
  EXPECT_EQ(numeros.size(), std::size_t(2 * ALOCACOES_POR_PROCESSO + 1));
}

}  // namespace
}  // namespace korva::registro_relatorios
