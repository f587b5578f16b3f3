#pragma once
// The maker's Ed25519 public key that every update manifest must be signed with (32 raw bytes).
// Compiled in (chave_atualizacao_produto.cpp); no setting replaces it. Test programs link their
// own definition, made when they start, in its place.
#include <string_view>

namespace korva::atualizador {

std::string_view chave_publica_atualizacao();

}  // namespace korva::atualizador
