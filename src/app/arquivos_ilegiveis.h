#pragma once
// The settings files that are there but cannot be read, gathered once after start-up so the
// operator learns which ones the program is running without (each stays as it is on disk).
#include <QString>
#include <vector>

#include "base/arquivo_json.h"

namespace korva {

// In a fixed order: company profile, equipment profile, equipment configuration, automatic
// start, link settings, calibration records, administrative file, cloud settings. Nothing is
// written.
std::vector<ArquivoIlegivel> arquivos_configuracao_ilegiveis();

// What the operator is told: the folder, then one line per file with its cause.
QString mensagem_arquivos_ilegiveis(const std::vector<ArquivoIlegivel>& arquivos);

}  // namespace korva
