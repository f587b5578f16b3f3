// The maker's release key (public half). The private half lives only with whoever signs releases
// (see the README, "Assinar uma versão"); replacing the key means replacing this file.
#include "service/chave_atualizacao.h"

namespace korva::atualizador {

std::string_view chave_publica_atualizacao() {
  static constexpr unsigned char CHAVE[32] = {0x1f, 0x7b, 0xb5, 0xf2, 0x67, 0x00, 0x8f, 0xc6,
                                              0x38, 0x01, 0x6a, 0x44, 0x4c, 0x89, 0x0e, 0x19,
                                              0x89, 0x04, 0x1b, 0x4b, 0xfc, 0xee, 0xdd, 0x23,
                                              0x31, 0x6c, 0xad, 0x5d, 0x31, 0x20, 0x81, 0x2f};
  return {reinterpret_cast<const char*>(CHAVE), sizeof CHAVE};
}

}  // namespace korva::atualizador
