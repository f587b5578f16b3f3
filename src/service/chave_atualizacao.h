#pragma once
// The maker's Ed25519 public key that every update manifest must be signed with (32 raw bytes).
// The program defines it in one source linked into the program alone; no setting replaces it.
// Test programs link their own key instead, generated when they start.
#include <string_view>

namespace korva::atualizador {

std::string_view chave_publica_atualizacao();

}  // namespace korva::atualizador
