#pragma once
// The equipment profile: the permanent identity of the press (maker, model, capacity, serial,
// calibration certificate), kept in "perfil_equipamento.json" in the data folder. Reading never
// fails; the traceability snapshot stored with every saved test is taken from it.
#include <QString>

#include "base/arquivo_json.h"

namespace korva {

inline constexpr const char* ARQUIVO_PERFIL = "perfil_equipamento.json";

// The profile's fields, in the file's order, with their defaults.
const Json& PERFIL_PADRAO();

// The maker's models and their nominal capacity (tf), in the order of the model list.
struct ModeloPrensa {
  const char* nome;
  double capacidade_tf;
};
inline constexpr ModeloPrensa MODELOS[] = {
    {"TRV 70t", 70},        {"TRV 100t", 100},      {"TRV 150t", 150}, {"TRV 200t", 200},
    {"TRV PLUS 70t", 70},   {"TRV PLUS 100t", 100}, {"TRL 100t", 100}, {"TRL 150t", 150},
    {"TRL 200t", 200},      {"TRL PLUS 100t", 100},
};
// Older model names, translated when a profile is read.
struct ModeloLegado {
  const char* antigo;
  const char* atual;
};
inline constexpr ModeloLegado MODELOS_LEGADOS[] = {
    {"TRL100T", "TRL 100t"}, {"TRL150T", "TRL 150t"}, {"TRL200T", "TRL 200t"}};

// The profile file in the data folder.
QString caminho_perfil_equipamento();

// The stored profile: every field of PERFIL_PADRAO, the file's value where it has one (unchanged),
// the default otherwise; a legacy model name becomes the current one with that model's capacity.
// A missing, unreadable or malformed file gives the defaults. Never fails.
Json carregar_perfil(const QString& caminho = caminho_perfil_equipamento());

// A copy of the profile for traceability: every field of PERFIL_PADRAO in its order (the
// profile's value, or the default when missing) plus `capturado_em` = now, local ISO 8601 to the
// second. A null or empty profile stands for the stored one.
Json snapshot_perfil(const Json& perfil);

// True when the model and the serial number, as text and trimmed, are both non-empty. A null or
// empty profile stands for the stored one.
bool perfil_configurado(const Json& perfil);

// A field of the profile as text (not trimmed): a string as it is, a number or a yes/no as
// written, null, missing or a list/object as empty.
QString texto_perfil(const Json& perfil, const char* campo);

}  // namespace korva
