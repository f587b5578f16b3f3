// The secret storage against a real Secret Service on a private session bus (started by
// tests/support/com_barramento.sh): a keyring that answers, and a bus where nothing provides it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/plataforma.h"

namespace korva::plataforma {
namespace {

constexpr const char* DESCRICAO = "KDX Korva Cloud";

bool referencia_hex(const std::string& forma) {
  const std::string prefixo = "secret:";
  if (forma.rfind(prefixo, 0) != 0 || forma.size() != prefixo.size() + 32) return false;
  return forma.find_first_not_of("0123456789abcdef", prefixo.size()) == std::string::npos;
}

TEST(Chaveiro, ProtegeLeEApagaCadaSegredoPelaSuaReferencia) {
  const std::string segredo = "tok_sessão-λ-0123456789";
  const auto forma = proteger_segredo(segredo, DESCRICAO);
  ASSERT_TRUE(forma.has_value()) << "o chaveiro da sessão não guardou o segredo";
  EXPECT_TRUE(referencia_hex(*forma)) << *forma;
  EXPECT_EQ(forma->find("tok_"), std::string::npos);
  EXPECT_EQ(ler_segredo(*forma), segredo);
  EXPECT_EQ(ler_segredo("  " + *forma + "\n"), segredo);  // as a hand-edited file may keep it

  // Each protection is its own entry: forgetting one leaves the other.
  const auto outra = proteger_segredo("tok_outro", DESCRICAO);
  ASSERT_TRUE(outra.has_value());
  EXPECT_NE(*outra, *forma);
  apagar_segredo(*forma);
  EXPECT_EQ(ler_segredo(*forma), std::nullopt);
  EXPECT_EQ(ler_segredo(*outra), "tok_outro");
  apagar_segredo(*forma);  // already gone: nothing happens
  apagar_segredo(*outra);
  EXPECT_EQ(ler_segredo(*outra), std::nullopt);
}

TEST(Chaveiro, FormasQueOServicoNaoGuardaNaoLeemNada) {
  EXPECT_EQ(ler_segredo("secret:0123456789abcdef0123456789abcdef"), std::nullopt);
  EXPECT_EQ(ler_segredo("secret:"), std::nullopt);
  EXPECT_EQ(ler_segredo("dpapi:AQAAANCMnd8BFdERjHoAwE_Cl-sBAAAA"), std::nullopt);
  // The read-only form still reads with a service present, and forgetting it is harmless.
  EXPECT_EQ(ler_segredo("dev:dG9rZW4tZGUtdGVzdGU="), "token-de-teste");
  apagar_segredo("dev:dG9rZW4tZGUtdGVzdGU=");
}

// A bus answers but no Secret Service is on it: nothing is stored, and the caller learns it at
// once (ctest's timeout catches a hang).
TEST(SemServico, NadaProtegidoNadaLido) {
  EXPECT_EQ(proteger_segredo("token-de-teste", DESCRICAO), std::nullopt);
  EXPECT_EQ(ler_segredo("secret:0123456789abcdef0123456789abcdef"), std::nullopt);
  apagar_segredo("secret:0123456789abcdef0123456789abcdef");
}

}  // namespace
}  // namespace korva::plataforma
