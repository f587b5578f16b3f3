// The support token of an older settings file against the system's real secret storage: moved
// into a Secret Service keyring (run under tests/support/com_barramento.sh chaveiro), or, on a
// bus where none answers, dropped from the file with a word to the operator.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "cloud/cliente_http.h"
#include "cloud/cofre_segredos.h"
#include "service/suporte.h"

namespace korva::suporte {
namespace {

constexpr const char* TOKEN = "tok-suporte-em-claro-42";

void preparar(const ServicoSuporte& s) {
  QFile f(s.caminho_config());
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(R"({"endpoint_api": "https://suporte.test/x", "token_api": ")") + TOKEN +
          "\"}");
}

QByteArray ler(const QString& caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Chaveiro, TokenDeArquivoAntigoVaiParaOChaveiroESaiDoArquivo) {
  QTemporaryDir dados;
  ServicoSuporte s(dados.path(), http::transporte_padrao(), cofre_do_sistema());
  preparar(s);
  const ConfigSuporte c = s.carregar_configuracao();
  EXPECT_EQ(c.token, TOKEN);
  EXPECT_TRUE(c.aviso.isEmpty()) << qPrintable(c.aviso);
  const QByteArray arquivo = ler(s.caminho_config());
  EXPECT_FALSE(arquivo.contains(TOKEN)) << arquivo.toStdString();
  EXPECT_FALSE(arquivo.contains("\"token_api\""));
  EXPECT_FALSE(QString::fromStdString(c.config["token_api_protegido"]).isEmpty());
  // Another start reads it back from the keyring.
  ServicoSuporte depois(dados.path(), http::transporte_padrao(), cofre_do_sistema());
  EXPECT_EQ(depois.carregar_configuracao().token, TOKEN);
}

TEST(SemServico, TokenDeArquivoAntigoNaoFicaEmClaro) {
  QTemporaryDir dados;
  ServicoSuporte s(dados.path(), http::transporte_padrao(), cofre_do_sistema());
  preparar(s);
  const ConfigSuporte c = s.carregar_configuracao();
  EXPECT_FALSE(c.aviso.isEmpty());
  EXPECT_FALSE(ler(s.caminho_config()).contains(TOKEN));
}

}  // namespace
}  // namespace korva::suporte
