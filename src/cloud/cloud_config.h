#pragma once
// korva_cloud.json: the cloud's settings (never the token itself, only its protected form).
#include <QString>
#include <string>

#include "base/arquivo_json.h"

namespace korva::cloud {

inline constexpr const char* ARQUIVO_CONFIG = "korva_cloud.json";
// The service's own address; KDX_KORVA_CLOUD_URL or the settings replace it.
inline constexpr const char* ENDPOINT_PADRAO = "https://cloud.kdxkorva.com.br";

// The keys in their order, with their defaults.
const Json& config_padrao();

struct ConfigCarregada {
  Json config;  // always every key of the defaults, in order
  // The file exists but could not be read: it was left as it is, and nothing may write over it
  // unless the operator asks (a sign-in), keeping a copy of it first.
  std::optional<ArquivoIlegivel> ilegivel;
  bool identidade_redefinida = false;  // settings of another computer were reset (signed out)
};

// Loads `arquivo` over the defaults and checks the installation identity against
// `installation_id` (computed for this computer): blank → set and saved; version 1 and another
// identifier → reset to the defaults with this one, saved; version 0 → kept.
ConfigCarregada carregar_configuracao(const QString& arquivo, const std::string& installation_id);

// Writes the record built from the defaults with `config`'s values for their keys (others
// dropped), owner-only (0600), through a temporary file. Refuses (returns nothing) over an
// unreadable file unless `substituir_ilegivel`, which first keeps a copy of it.
std::optional<Json> salvar_configuracao(const QString& arquivo, const Json& config,
                                        bool substituir_ilegivel = false);

// korva_cloud.json in the data folder.
QString caminho_configuracao();

// The settings file when it is there but cannot be read, for the start-up report; nothing is
// written.
std::optional<ArquivoIlegivel> arquivo_ilegivel(const QString& arquivo = caminho_configuracao());

}  // namespace korva::cloud
