// The release signing tool, run as a program: what it signs is what the program accepts, and it
// refuses to sign what the program would refuse.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "service/atualizador.h"
#include "support/chave_atualizacao_teste.h"

namespace korva {
namespace {

struct Saida {
  int codigo = -1;
  QByteArray out, err;
};

Saida rodar(const QStringList& argumentos) {
  QProcess p;
  p.start(QStringLiteral(KORVA_ASSINAR_PATH), argumentos);
  Saida s;
  if (!p.waitForFinished(30000)) return s;
  s.codigo = p.exitCode();
  s.out = p.readAllStandardOutput();
  s.err = p.readAllStandardError();
  return s;
}

void gravar(const QString& caminho, const QByteArray& dados) {
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(dados);
}

const nlohmann::ordered_json MANIFESTO = {
    {"product", "KDX Korva"},
    {"version", "1.3.0"},
    {"installer_url", "https://atualizacoes.exemplo/KDX_Korva_Setup_1.3.0.exe"},
    {"sha256", std::string(64, 'b')},
    {"size_bytes", 1234},
    {"notes", {"Laudo revisado"}}};

TEST(AssinarAtualizacao, AssinaOQueOProgramaAceitaERecusaOQueEleRecusaria) {
  QTemporaryDir pasta;
  gravar(pasta.filePath("privada.pem"),
         QByteArray::fromStdString(teste::chave_teste().privada_pem()));
  gravar(pasta.filePath("manifesto.json"), QByteArray::fromStdString(MANIFESTO.dump(2)));

  const Saida s = rodar({"--chave", pasta.filePath("privada.pem"), pasta.filePath("manifesto.json"),
                         "--saida", pasta.filePath("assinado.json")});
  ASSERT_EQ(s.codigo, 0) << s.err.toStdString();
  QFile f(pasta.filePath("assinado.json"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const std::string assinado = f.readAll().toStdString();
  const auto m = atualizador::ler_manifesto_assinado(assinado, teste::chave_teste().publica());
  EXPECT_EQ(m.versao, "1.3.0");
  EXPECT_EQ(m.tamanho_bytes, 1234);
  // The tool's own build trusts the maker's key, not this test pair: it says so.
  EXPECT_TRUE(s.err.contains("não é a que este programa traz compilada")) << s.err.toStdString();
  const Saida v = rodar({"--verificar", pasta.filePath("assinado.json")});
  EXPECT_EQ(v.codigo, 1);
  EXPECT_TRUE(v.err.contains("A assinatura do manifesto de atualização é inválida."));

  // To standard output when no file is named.
  const Saida o =
      rodar({"--chave", pasta.filePath("privada.pem"), pasta.filePath("manifesto.json")});
  ASSERT_EQ(o.codigo, 0);
  EXPECT_NO_THROW(
      atualizador::ler_manifesto_assinado(o.out.toStdString(), teste::chave_teste().publica()));

  struct Caso {
    const char* nome;
    std::function<void(nlohmann::ordered_json&)> mudar;
    const char* mensagem;
  };
  const std::vector<Caso> casos = {
      {"instalador por http",
       [](nlohmann::ordered_json& j) { j["installer_url"] = "http://exemplo/x.exe"; },
       "O endereço do instalador não usa HTTPS."},
      {"tamanho zero", [](nlohmann::ordered_json& j) { j["size_bytes"] = 0; },
       "O tamanho do instalador está fora do limite permitido."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    auto j = MANIFESTO;
    c.mudar(j);
    gravar(pasta.filePath("ruim.json"), QByteArray::fromStdString(j.dump()));
    const Saida r = rodar({"--chave", pasta.filePath("privada.pem"), pasta.filePath("ruim.json"),
                           "--saida", pasta.filePath("ruim_assinado.json")});
    EXPECT_EQ(r.codigo, 1);
    EXPECT_TRUE(r.err.contains(c.mensagem)) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(pasta.filePath("ruim_assinado.json")));
  }
  gravar(pasta.filePath("rsa.pem"),
         "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
  const Saida r = rodar({"--chave", pasta.filePath("rsa.pem"), pasta.filePath("manifesto.json")});
  EXPECT_EQ(r.codigo, 1);
  EXPECT_TRUE(r.err.contains("não é uma chave privada Ed25519")) << r.err.toStdString();
}

TEST(AssinarAtualizacao, GeraParNovoSemSobrescreverChaveExistente) {
  QTemporaryDir pasta;
  const Saida s = rodar({"--gerar-chave", pasta.filePath("nova.pem")});
  ASSERT_EQ(s.codigo, 0) << s.err.toStdString();
  EXPECT_EQ(s.out.count("0x"), 32);
  EXPECT_EQ(QFile(pasta.filePath("nova.pem")).permissions() &
                (QFileDevice::ReadGroup | QFileDevice::ReadOther),
            QFileDevice::Permissions{});
  QFile f(pasta.filePath("nova.pem"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray antes = f.readAll();
  f.close();
  const Saida de_novo = rodar({"--gerar-chave", pasta.filePath("nova.pem")});
  EXPECT_EQ(de_novo.codigo, 1);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), antes);
  EXPECT_EQ(rodar({}).codigo, 2);
}

}  // namespace
}  // namespace korva
