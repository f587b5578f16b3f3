#pragma once
// Test support: the update key of the test programs. Each test process makes its own Ed25519 pair
// when first asked; the program's `chave_publica_atualizacao()` answers its public half here, so
// manifests signed with `chave_teste()` are the maker's as far as the tests go.
#include <nlohmann/json.hpp>
#include <string>

namespace korva::teste {

class ParEd25519 {
 public:
  ParEd25519();  // a fresh pair
  ~ParEd25519();
  ParEd25519(const ParEd25519&) = delete;
  ParEd25519& operator=(const ParEd25519&) = delete;

  std::string publica() const;                             // 32 raw bytes
  std::string assinar(const std::string& mensagem) const;  // 64 raw bytes
  std::string privada_pem() const;

 private:
  void* chave_;  // EVP_PKEY
};

// The pair whose public half the program under test trusts.
const ParEd25519& chave_teste();

// The manifest's text with the "signature" key set by `par` over its canonical bytes.
std::string assinar_manifesto(const nlohmann::ordered_json& manifesto,
                              const ParEd25519& par = chave_teste());

}  // namespace korva::teste
