#pragma once
// What a sign-in may bring along: the company, the press and its indicator's configuration as the
// Korva Cloud keeps them for the laboratory, merged into the local files (known fields only, a
// null never overwrites) and then made current through the session, marked as coming from the
// cloud so nothing is sent back.
//
// Some things the cloud never decides for this bench: the indicator's decimal places and its
// calibration (they scale every reading), files of this computer (logo and signature paths), and
// the press's identity once the operator has registered it here.
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "base/arquivo_json.h"

namespace korva {

class Sessao;

namespace provisionamento_cloud {

// Why the received press was not taken: "{serie recebida}" and "{serie local}".
inline constexpr const char* AVISO_OUTRA_PRENSA =
    "Aviso: o cadastro de prensa recebido do Korva Cloud é de outra prensa (série %1); esta "
    "prensa mantém o cadastro e a configuração locais (série %2).";
inline constexpr const char* TITULO_FALHA = "Cadastro conectado";
inline constexpr const char* TEXTO_FALHA =
    "A conta foi conectada, mas nem todos os dados da empresa e da prensa foram aplicados "
    "automaticamente.\n\nDetalhes: %1";

// Whether a key of the equipment configuration may come from the cloud: a key of the defaults,
// and not the decimal places, the calibration points, who calibrated nor when, nor the time of
// the last change (the save sets it).
bool chave_configuracao_aceita(const std::string& chave);
// Whether a key of the company profile may come from the cloud: not the paths of its pictures.
bool chave_empresa_aceita(const std::string& chave);

struct Resultado {
  // Each record as saved; absent when nothing was received for it, or it was not taken.
  std::optional<Json> company;
  std::optional<Json> equipment;
  std::optional<Json> equipment_config;
  // What was received and kept local on purpose, in the operator's words.
  QStringList avisos;
  // The first failure (a member that fails is not taken; the others still are); empty when none.
  QString erro;
};

// Merges the provisioning object into the files of the data folder: the configuration first,
// then the company, then the press. Never throws. A file that exists but cannot be read is left
// as it is (a failure); without a readable press profile neither the press nor its
// configuration is taken. When the local profile names a press and the received one has another
// serial number, neither the press nor its configuration is taken (a warning says why).
Resultado aplicar(const Json& provisioning);

// `aplicar`, then every saved member made current in the session with the cloud as its origin:
// the company, the press (which keeps the configuration's capacity and name in step), then the
// configuration as it now is on file. Nothing is made current that was not written.
Resultado aplicar_na_sessao(Sessao& sessao, const Json& provisioning);

}  // namespace provisionamento_cloud
}  // namespace korva
