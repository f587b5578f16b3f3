#pragma once
// Numbers the operator types and numbers read from settings and records.
#include <QString>
#include <optional>

#include "base/arquivo_json.h"

namespace korva {

// A finite number from user text ("12,5" or "12.5"), zero and negatives included; nothing for
// empty, blank, unreadable or infinite text. The one parser of typed numbers.
std::optional<double> ler_numero(const QString& valor);
// A number from user text ("12,5" or "12.5"); nothing for empty, zero or unreadable text.
std::optional<double> converter_float(const QString& valor);
std::optional<double> converter_float(std::optional<double> valor);
// The same for a value of a JSON record (number or text).
std::optional<double> converter_float_json(const Json& valor);

}  // namespace korva
