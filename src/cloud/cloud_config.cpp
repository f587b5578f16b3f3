#include "cloud/cloud_config.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/caminhos.h"

namespace korva::cloud {

namespace {

// A value of the file's record, taken only when it has the default's type.
bool mesmo_tipo(const Json& padrao, const Json& valor) {
  if (padrao.is_boolean()) return valor.is_boolean();
  if (padrao.is_string()) return valor.is_string();
  if (padrao.is_number_integer()) return valor.is_number_integer();
  return false;
}

// The defaults with `origem`'s values of the same keys and types.
Json sobre_padrao(const Json& origem) {
  Json r = config_padrao();
  if (!origem.is_object()) return r;
  for (auto& [chave, valor] : r.items()) {
    const auto it = origem.find(chave);
    if (it != origem.end() && mesmo_tipo(valor, *it)) valor = *it;
  }
  return r;
}

std::string texto_aparado(const Json& config, const char* chave) {
  const auto it = config.find(chave);
  if (it == config.end() || !it->is_string()) return {};
  const QString t = QString::fromStdString(it->get<std::string>()).trimmed();
  return t.toStdString();
}

void so_dono(const QString& arquivo) {
  // The file holds the protected session: owner-only where the system allows it.
  QFile::setPermissions(arquivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Writes the record; false when it could not be written (the old file stays).
bool gravar(const QString& arquivo, const Json& registro) {
  if (QFileInfo::exists(arquivo)) so_dono(arquivo);  // the replacement keeps these permissions
  if (!gravar_json_atomico(arquivo, registro, 2)) return false;
  so_dono(arquivo);
  return true;
}

}  // namespace

const Json& config_padrao() {
  static const Json padrao = [] {
    Json j = Json::object();
    j["enabled"] = false;
    j["api_base_url"] = ENDPOINT_PADRAO;
    j["installation_id"] = "";
    j["organization_id"] = "";
    j["lab_id"] = "";
    j["user_id"] = "";
    j["user_email"] = "";
    j["access_token_protected"] = "";
    j["installation_identity_version"] = 0;
    j["session_expires_at"] = "";
    j["company_profile_revision"] = 0;
    j["equipment_profile_revision"] = 0;
    j["equipment_config_revision"] = 0;
    j["desktop_sync_cursor"] = "";
    j["configured_at"] = "";
    // The protected form of the base URL the token was issued for: the token goes nowhere else,
    // whatever api_base_url says later.
    j["access_token_endpoint_protected"] = "";
    return j;
  }();
  return padrao;
}

QString caminho_configuracao() {
  return caminhos::PASTA_DADOS() + QLatin1Char('/') + QLatin1String(ARQUIVO_CONFIG);
}

std::optional<ArquivoIlegivel> arquivo_ilegivel(const QString& arquivo) {
  return arquivo_json_ilegivel(arquivo);
}

ConfigCarregada carregar_configuracao(const QString& arquivo, const std::string& installation_id) {
  ConfigCarregada r;
  QDir().mkpath(QFileInfo(arquivo).absolutePath());
  const LeituraJson leitura = ler_arquivo_json(arquivo);
  r.config = sobre_padrao(leitura.objeto ? *leitura.objeto : Json());

  const auto com_identidade = [&installation_id](Json c) {
    c["installation_id"] = installation_id;
    c["installation_identity_version"] = 1;
    return c;
  };

  if (leitura.ilegivel()) {
    // Defaults in memory only: the file stays exactly as it is until the operator signs in.
    r.ilegivel = leitura.como_ilegivel();
    r.config = com_identidade(config_padrao());
    return r;
  }

  const std::string atual = texto_aparado(r.config, "installation_id");
  bool salvar = false;
  if (atual.empty()) {
    r.config = com_identidade(std::move(r.config));
    salvar = true;
  } else if (r.config["installation_identity_version"].get<long long>() == 1 &&
             atual != installation_id) {
    // Settings of another computer (or an identity that changed): signed out.
    r.config = com_identidade(config_padrao());
    r.identidade_redefinida = true;
    salvar = true;
  }
  if (salvar) gravar(arquivo, r.config);
  return r;
}

std::optional<Json> salvar_configuracao(const QString& arquivo, const Json& config,
                                        bool substituir_ilegivel) {
  if (arquivo_json_ilegivel(arquivo)) {
    if (!substituir_ilegivel) return std::nullopt;
    if (!preservar_arquivo_corrompido(arquivo, QDateTime::currentDateTime())) return std::nullopt;
  }
  Json registro = sobre_padrao(config);
  if (!gravar(arquivo, registro)) return std::nullopt;
  return registro;
}

}  // namespace korva::cloud
