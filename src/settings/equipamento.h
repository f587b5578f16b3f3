#pragma once
// What the program reads of the press's equipment configuration and profile files.
#include <QString>
#include <utility>

#include "base/arquivo_json.h"

namespace korva {

// "casas_decimais" of the equipment configuration, 0..3, 2 when missing or not a number.
int casas_decimais_equipamento(const Json& config_equipamento);

// Press capacity in whole tonnes (truncated) from the equipment configuration file (100 when
// missing or not a positive number).
int capacidade_prensa_tf(const QString& caminho_config_equipamento);

// Press name and serial for the status line: the equipment profile's model ("PRENSA KDX" when
// blank) and serial when the profile has both, otherwise "PRENSA {capacidade}t" and "-".
std::pair<QString, QString> nome_e_serie_prensa(const QString& caminho_perfil_equipamento,
                                                const QString& caminho_config_equipamento);

}  // namespace korva
