#pragma once
// The one way settings files are read and written: read never fails (a missing or broken file
// gives nothing), write goes whole to "{name}.tmp", is flushed and synced, then renamed over the
// real file so that no reader ever sees half a file.
#include <nlohmann/json.hpp>

#include <QString>
#include <optional>

namespace korva {

using Json = nlohmann::ordered_json;

// The JSON object in `caminho`, or nothing when the file is missing, unreadable, not JSON or not
// an object.
std::optional<Json> ler_objeto_json(const QString& caminho);

// Writes `dados` with two-space indentation, non-ASCII as is. Creates the folder when missing.
// Returns false (and leaves the old file untouched) on any failure.
bool gravar_json_atomico(const QString& caminho, const Json& dados);

}  // namespace korva
