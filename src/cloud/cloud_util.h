#pragma once
// Small helpers of the cloud layer: its times, identifiers, the curve sent with a result and the
// report PDF.
#include <QString>
#include <cstddef>
#include <string>

#include "base/arquivo_json.h"

namespace korva::cloud {

inline constexpr int MAX_PONTOS_RESULTADO = 400;
inline constexpr std::size_t MAX_RELATORIO_PDF_BYTES = 1048576;

// UTC now, ISO 8601 to the second with "Z" (2026-08-11T17:03:27Z).
std::string agora_iso();
// "test_" + 32 random lower-case hex digits.
std::string novo_id_teste();
// "evt_" + 32 random lower-case hex digits.
std::string novo_id_evento();

// At most `limite` (at least 3) points of a curve (a JSON array): the first, the last and the one
// of greatest "resistencia_mpa" always kept, the others evenly spaced.
Json reduzir_pontos(const Json& pontos, int limite = MAX_PONTOS_RESULTADO);

// Standard Base64 of a PDF file; empty when the path is empty, the file is missing, unreadable,
// does not begin with "%PDF" or is larger than MAX_RELATORIO_PDF_BYTES.
std::string codificar_relatorio_pdf(const QString& caminho);

}  // namespace korva::cloud
