// korva_cloud.json on real files: the record's keys, order and types, the installation identity
// check, an unreadable file left alone, and the owner-only permission.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "cloud/cloud_config.h"

namespace korva::cloud {
namespace {

// Exercises loading and saving of the cloud settings in temporary folders, comparing the record
// returned in memory with the raw bytes on disk. A test puts a starting file in place, calls the
// loader or the saver, and reads the file back. Loading may itself write the file, so the bytes
// are also compared with those from before the call. The computer's identity is passed in, which
// lets one machine play both the owner of a file and a stranger to it.
void escrever(const QString& caminho, const QByteArray& conteudo) {
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(conteudo), conteudo.size());
}

// A file that is absent or cannot be opened reads as empty; the row without a file relies on this
// when it takes the bytes before loading.
QByteArray ler(const QString& caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Follows the iteration order of Json, so comparing two results checks the order of the keys as
// well as their names.
std::vector<std::string> chaves(const Json& j) {
  std::vector<std::string> r;
  for (const auto& [k, v] : j.items()) r.push_back(k);
  return r;
}

// Passed to the loader as this computer's identity. The cases below spell both ids out inside
// their JSON text, so a change here must be made there too.
const std::string ESTE_PC = "inst_0123456789abcdef0123456789abcdef";
const std::string OUTRO_PC = "inst_ffffffffffffffffffffffffffffffff";

TEST(CloudConfig, RegistroNaOrdemComRecuoDe2EOutrasChavesDescartadas) {
  // Written out by hand and not taken from config_padrao, so a key that is moved, renamed or
  // dropped there fails here.
  const std::vector<std::string> ordem = {"enabled",
                                          "api_base_url",
                                          "installation_id",
                                          "organization_id",
                                          "lab_id",
                                          "user_id",
                                          "user_email",
                                          "access_token_protected",
                                          "installation_identity_version",
                                          "session_expires_at",
                                          "company_profile_revision",
                                          "equipment_profile_revision",
                                          "equipment_config_revision",
                                          "desktop_sync_cursor",
                                          "configured_at",
                                          "access_token_endpoint_protected"};
  EXPECT_EQ(chaves(config_padrao()), ordem);

  QTemporaryDir d;
  // The folder "sub" does not exist yet, so saving has to create it.
  const QString arq = d.filePath("sub/korva_cloud.json");
  // The keys go in out of order and most are left out, so the saved record must follow the
  // defaults' layout and not the input's.
  Json entrada = Json::object();
  entrada["extra"] = "fora";
  entrada["user_email"] = "joão@laboratório.com.br";
  entrada["lab_id"] = "lab_1";
  entrada["enabled"] = "true";                     // wrong type: the default
  entrada["company_profile_revision"] = 7;         // kept
  entrada["equipment_profile_revision"] = "3";     // wrong type
  entrada["equipment_config_revision"] = 2.5;      // not an integer
  entrada["access_token_endpoint_protected"] = 1;  // wrong type
  const auto gravado = salvar_configuracao(arq, entrada);
  ASSERT_TRUE(gravado);
  EXPECT_EQ(chaves(*gravado), ordem);
  EXPECT_EQ((*gravado)["enabled"], false);
  EXPECT_EQ((*gravado)["company_profile_revision"], 7);
  EXPECT_EQ((*gravado)["equipment_profile_revision"], 0);
  EXPECT_EQ((*gravado)["equipment_config_revision"], 0);
  EXPECT_EQ((*gravado)["access_token_endpoint_protected"], "");
  EXPECT_EQ((*gravado)["api_base_url"], ENDPOINT_PADRAO);

  const QByteArray texto = ler(arq);
  EXPECT_TRUE(texto.startsWith("{\n  \"enabled\": false,\n  \"api_base_url\": \"")) << texto.data();
  EXPECT_TRUE(texto.contains("\"user_email\": \"joão@laboratório.com.br\""));
  EXPECT_FALSE(texto.contains("extra"));
  EXPECT_EQ(Json::parse(texto.toStdString()), *gravado);
}

TEST(CloudConfig, IdentidadeDaInstalacao) {
  // The lab "L" shows whether the old link survives. A blank id is filled in and the link kept. A
  // foreign id under version 1 gets this computer's id and loses the link: lab "L" becomes "",
  // enabled turns false and the token "x" is cleared. Under version 0, where the field is absent,
  // a foreign id is left as it is.
  const struct {
    const char* nome;
    const char* arquivo;  // nullptr: no file
    std::string id_esperado;
    int versao;
    const char* lab_esperado;
    bool redefinida;
    // Whether loading is expected to write the file back.
    bool gravado;
  } casos[] = {
      {"sem arquivo", nullptr, ESTE_PC, 1, "", false, true},
      {"id em branco", R"({"installation_id": "  ", "lab_id": "L", "enabled": true})", ESTE_PC, 1,
       "L", false, true},
      {"mesmo id", R"({"installation_id": "inst_0123456789abcdef0123456789abcdef",
                       "installation_identity_version": 1, "lab_id": "L"})",
       ESTE_PC, 1, "L", false, false},
      {"outro PC, versão 1", R"({"installation_id": "inst_ffffffffffffffffffffffffffffffff",
                                 "installation_identity_version": 1, "lab_id": "L",
                                 "enabled": true, "access_token_protected": "x"})",
       ESTE_PC, 1, "", true, true},
      {"esquema anterior, versão 0", R"({"installation_id": "inst_ffffffffffffffffffffffffffffffff",
                                         "lab_id": "L"})",
       OUTRO_PC, 0, "L", false, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    QTemporaryDir d;
    const QString arq = d.filePath("korva_cloud.json");
    if (c.arquivo) escrever(arq, c.arquivo);
    const QByteArray antes = ler(arq);
    const ConfigCarregada r = carregar_configuracao(arq, ESTE_PC);
    EXPECT_FALSE(r.ilegivel);
    EXPECT_EQ(r.config["installation_id"], c.id_esperado);
    EXPECT_EQ(r.config["installation_identity_version"], c.versao);
    EXPECT_EQ(r.config["lab_id"], c.lab_esperado);
    EXPECT_EQ(r.identidade_redefinida, c.redefinida);
    if (c.redefinida) {
      EXPECT_EQ(r.config["enabled"], false);
      EXPECT_EQ(r.config["access_token_protected"], "");
    }
    // The rows' files hold a few keys at most, yet the returned record has the full set in the
    // standard order.
    EXPECT_EQ(chaves(r.config), chaves(config_padrao()));
    if (c.gravado) {
      EXPECT_EQ(Json::parse(ler(arq).toStdString()), r.config);
    } else {
      // Compared as bytes, not as JSON: a rewrite with equal values but different spacing would
      // still count as touching the file.
      EXPECT_EQ(ler(arq), antes);
    }
  }
}

TEST(CloudConfig, ArquivoIlegivelNuncaESobrescritoSemPedido) {
  QTemporaryDir d;
  const QString arq = d.filePath("korva_cloud.json");
  const QByteArray ruim = "{\"enabled\": true, \"lab_id\": \"L\",";  // cut short
  escrever(arq, ruim);

  const ConfigCarregada r = carregar_configuracao(arq, ESTE_PC);
  ASSERT_TRUE(r.ilegivel);
  EXPECT_EQ(r.ilegivel->caminho, arq);
  EXPECT_FALSE(r.ilegivel->causa.isEmpty());
  EXPECT_EQ(r.config["enabled"], false);
  EXPECT_EQ(r.config["lab_id"], "");
  // The defaults returned in memory carry this computer's id, although nothing may be written to
  // the file yet.
  EXPECT_EQ(r.config["installation_id"], ESTE_PC);
  EXPECT_EQ(ler(arq), ruim);

  const auto relatado = arquivo_ilegivel(arq);
  ASSERT_TRUE(relatado);
  EXPECT_EQ(relatado->nome(), QStringLiteral("korva_cloud.json"));

  // A save nobody asked to put over it is refused.
  EXPECT_FALSE(salvar_configuracao(arq, r.config));
  EXPECT_EQ(ler(arq), ruim);
  // The refused save must leave neither a temporary file nor a copy behind.
  EXPECT_EQ(QDir(d.path()).entryList(QDir::Files), QStringList{"korva_cloud.json"});

  // The operator's sign-in replaces it, keeping the old bytes beside it first.
  Json nova = r.config;
  nova["lab_id"] = "lab_novo";
  // The third argument is the explicit permission to replace an unreadable file; the same call
  // without it was refused above.
  const auto gravado = salvar_configuracao(arq, nova, true);
  ASSERT_TRUE(gravado);
  EXPECT_EQ((*gravado)["lab_id"], "lab_novo");
  const QStringList copias =
      QDir(d.path()).entryList({"korva_cloud.json.*.corrompido"}, QDir::Files);
  ASSERT_EQ(copias.size(), 1);
  // The copy must hold the damaged bytes exactly, since the original name now belongs to the new
  // record.
  EXPECT_EQ(ler(d.filePath(copias[0])), ruim);
  EXPECT_FALSE(arquivo_ilegivel(arq));
  // A file that does not exist is not reported as unreadable.
  EXPECT_FALSE(arquivo_ilegivel(d.filePath("nao_existe.json")));
}

TEST(CloudConfig, SoODonoLeEGrava) {
  QTemporaryDir d;
  const QString arq = d.filePath("korva_cloud.json");
  escrever(arq, "{}");
  // Starts with group and others able to read, so the save has to tighten the permissions and not
  // just keep those it finds.
  QFile::setPermissions(arq, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                 QFileDevice::ReadGroup | QFileDevice::ReadOther);
  ASSERT_TRUE(salvar_configuracao(arq, config_padrao()));
  const auto p = QFile::permissions(arq);
  EXPECT_TRUE(p & QFileDevice::ReadOwner);
  EXPECT_TRUE(p & QFileDevice::WriteOwner);
  EXPECT_FALSE(p & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                    QFileDevice::WriteOther))
      << p;
  // A new file, written by the loader, too.
  const QString novo = d.filePath("novo/korva_cloud.json");
  // Neither folder nor file exists, so the loader creates both; the returned record is not needed.
  carregar_configuracao(novo, ESTE_PC);
  EXPECT_FALSE(QFile::permissions(novo) & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
  // A .tmp left beside the file would be a second copy that the permission check above does not
  // cover.
  EXPECT_FALSE(QFile::exists(novo + ".tmp"));
}

}  // namespace
}  // namespace korva::cloud
