// Settings files that are there but cannot be read, met at start-up in a real data folder: the
// operator is told once which files and why, and every one of them is left byte for byte.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "app/arquivos_ilegiveis.h"
#include "app/janela_principal.h"
#include "base/caminhos.h"
#include "screens/tela_inicio.h"
#include "support/dialogos_teste.h"
#include "widgets/blocos.h"
#include "widgets/dialogos.h"

namespace korva {
namespace {

// The data folder is fixed once per process, before anything asks for it.
const QString& pasta_dados() {
  static QTemporaryDir dados;
  static const QString caminho = [] {
    qputenv("KDX_KORVA_DATA_DIR", dados.path().toUtf8());
    return dados.path();
  }();
  return caminho;
}
const QString& pasta_dados_definida = pasta_dados();

QByteArray ler(const QString& p) {
  QFile f(p);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void escrever(const QString& p, const QByteArray& conteudo) {
  QFile f(p);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(conteudo);
}

// Each file broken as it is found in the field, in the order the operator reads them.
const struct {
  const char* arquivo;
  QByteArray conteudo;
  const char* causa;
} QUEBRADOS[] = {
    {"perfil_empresa.json", R"({"nome_fantasia": "Lab Concreto", "cnpj": )",
     "o conteúdo não é JSON válido"},
    {"perfil_equipamento.json", R"({"modelo": "TRL 100t", "numero_serie": "KDX-7)",
     "o conteúdo não é JSON válido"},
    {"configuracao_equipamento.json", R"({"casas_decimais": 1, "in_kil": 107.35,})",
     "o conteúdo não é JSON válido"},
    {"automacao_ensaio.json", "{\"inicio_automatico_ativo\": \"sim\xff\"}",
     "o conteúdo não é JSON válido"},
    {"comunicacao_n1500.json", R"(["COM3"])", "o conteúdo não é um objeto JSON"},
    {"ajustes_calibracao_n1500.json", R"({"registros": []})", "o conteúdo não é uma lista JSON"},
    {"admin_seguranca.json", R"({"salt": "abc", "hash": )", "o conteúdo não é JSON válido"},
    {"korva_cloud.json", R"({"enabled": true, "lab_id": )", "o conteúdo não é JSON válido"},
    {"suporte_config.json", R"({"endpoint_api": "https://)", "o conteúdo não é JSON válido"},
};

TEST(ArquivosIlegiveis, AvisadosUmaVezNoInicioEDeixadosComoEstavam) {
  const QString dados = pasta_dados();
  ASSERT_EQ(caminhos::PASTA_DADOS(), dados);
  for (const auto& q : QUEBRADOS) escrever(dados + "/" + q.arquivo, q.conteudo);

  teste::RoteiroDialogos roteiro;
  {
    JanelaPrincipal janela(nullptr);
    janela.iniciar();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // The press is not taken from a profile the program could not read.
    EXPECT_EQ(janela.tela_inicio()->topbar()->status()->text(),
              "●  PRENSA 100t · Série - · OFFLINE");
    janela.close();
  }
  ASSERT_EQ(roteiro.pedidos().size(), 1u) << roteiro.titulos().join(" | ").toStdString();
  const PedidoDialogo& p = roteiro.pedidos()[0];
  EXPECT_EQ(p.tipo, TipoDialogo::Aviso);
  EXPECT_EQ(p.titulo, "Arquivos de configuração");
  QString linhas;
  for (const auto& q : QUEBRADOS)
    linhas += QStringLiteral("\n• %1: %2").arg(q.arquivo, QString::fromUtf8(q.causa));
  EXPECT_EQ(p.texto,
            QStringLiteral("9 arquivos de configuração da pasta %1 existem, mas não puderam ser "
                           "lidos:\n%2\n\nO KDX Korva está usando os valores padrão no lugar "
                           "deles e não os sobrescreve por conta própria. Corrija cada arquivo ou "
                           "restaure-o a partir de uma cópia de segurança.")
                .arg(QDir::toNativeSeparators(dados), linhas));
  if (const QString pasta = qEnvironmentVariable("KORVA_CAPTURAS"); !pasta.isEmpty()) {
    DialogoKorva dialogo(nullptr, p);
    dialogo.show();
    QCoreApplication::processEvents();
    dialogo.grab().save(pasta + "/arquivos_ilegiveis_inicio.png");
  }
  for (const auto& q : QUEBRADOS) EXPECT_EQ(ler(dados + "/" + q.arquivo), q.conteudo) << q.arquivo;
  EXPECT_TRUE(QDir(dados).entryList({"*.corrompido", "*.tmp"}).isEmpty());

  // Mended, they are not mentioned again.
  for (const auto& q : QUEBRADOS) QFile::remove(dados + "/" + q.arquivo);
  escrever(dados + "/perfil_equipamento.json", R"({"modelo": "TRL 100t"})");
  EXPECT_TRUE(arquivos_configuracao_ilegiveis().empty());
  escrever(dados + "/perfil_equipamento.json", "");
  const std::vector<ArquivoIlegivel> um = arquivos_configuracao_ilegiveis();
  ASSERT_EQ(um.size(), 1u);
  EXPECT_TRUE(mensagem_arquivos_ilegiveis(um).startsWith(
      QStringLiteral("Um arquivo de configuração da pasta %1 existe, mas não pôde ser lido:\n\n"
                     "• perfil_equipamento.json: o conteúdo não é JSON válido\n\n")
          .arg(QDir::toNativeSeparators(dados))));
}

}  // namespace
}  // namespace korva
