// The installation identifier from its components (digests computed once by hand with Python's
// hashlib), this computer's own, and the system's secret storage as the cloud reaches it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "cloud/cofre_segredos.h"
#include "cloud/identidade_instalacao.h"
#include "platform/plataforma.h"

namespace korva::cloud {
namespace {

const std::regex FORMATO("inst_[0-9a-f]{32}");

TEST(InstallationId, DigestoDosComponentesAparadosENaoVazios) {
  const struct {
    ComponentesInstalacao c;
    const char* id;
  } casos[] = {
      {{"3f2a9c1e0b7d4e8f9a6b5c4d3e2f1a0b", "LAB-PRENSA-01", "x86_64", ""},
       "inst_7515b6c4589bc740f80544614ff0df28"},
      // Blanks trimmed; the hardware address left out while there is a machine identifier.
      {{"  3f2a9c1e0b7d4e8f9a6b5c4d3e2f1a0b\n", " LAB-PRENSA-01 ", "x86_64", "187723572702975"},
       "inst_7515b6c4589bc740f80544614ff0df28"},
      // No machine identifier: the hardware address comes last.
      {{"", "LAB-PRENSA-01", "x86_64", "187723572702975"}, "inst_512c0f5b99d1acea4a326575aa01c7e1"},
      {{"", "", "", "187723572702975"}, "inst_ff46a7806cbcb4c213758bcc92104ace"},
      {{"{6F1C2B7A-1D4E-4A51-9C0B-2E7F3D8A9B10}", "PC-LABORATÓRIO", "AMD64", ""},
       "inst_a6101a26e94226b13e218944719b743f"},
      {{"   ", "", "arm64", ""}, "inst_673b275e83c556d47b66385c86bf1427"},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(calcular_installation_id(caso.c), caso.id) << caso.c.nome_rede << caso.c.arquitetura;
}

TEST(InstallationId, SemNenhumComponenteUmMaterialAleatorio) {
  const ComponentesInstalacao vazio{" ", "", "\t", ""};
  const std::string a = calcular_installation_id(vazio);
  const std::string b = calcular_installation_id(vazio);
  EXPECT_TRUE(std::regex_match(a, FORMATO)) << a;
  EXPECT_TRUE(std::regex_match(b, FORMATO)) << b;
  EXPECT_NE(a, b);
}

TEST(InstallationId, DestaMaquinaEstavelSemOEnderecoDeRedeQuandoHaIdentificador) {
  const std::string id = calcular_installation_id();
  EXPECT_TRUE(std::regex_match(id, FORMATO)) << id;
  EXPECT_EQ(calcular_installation_id(), id);
  const ComponentesInstalacao c = componentes_desta_maquina();
  EXPECT_EQ(calcular_installation_id(c), id);
  if (!plataforma::identificador_maquina().empty()) {
    EXPECT_EQ(c.endereco_mac, "");
  }
}

TEST(CofreDoSistema, LeAFormaDeDesenvolvimentoENaoProtegeSemBarramento) {
  CofreSegredos& cofre = cofre_do_sistema();
  EXPECT_EQ(cofre.ler("dev:dG9rZW4tZGUtdGVzdGU="), "token-de-teste");
  cofre.apagar("dev:dG9rZW4tZGUtdGVzdGU=");  // nothing kept apart: still reads
  EXPECT_EQ(cofre.ler("dev:dG9rZW4tZGUtdGVzdGU="), "token-de-teste");
  EXPECT_EQ(cofre.ler("texto-qualquer"), std::nullopt);

  const char* antes = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string guardado = antes ? antes : "";
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_EQ(cofre.proteger("token-de-teste"), std::nullopt);
  if (antes) ::setenv("DBUS_SESSION_BUS_ADDRESS", guardado.c_str(), 1);
}

}  // namespace
}  // namespace korva::cloud
