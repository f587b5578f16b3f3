#pragma once
// Which of this program's test types a sample type written on the web portal names. The portal
// lets people type what they like ("bloco", "14 x 19 x 39", "Bloco 14", "cp 15x30"), and a wrong
// type is a wrong area: a 14 cm block read as a 19 cm one loses a quarter of its strength. So a
// text that names no type plainly gives none, never a guess.
#include <QString>
#include <optional>

namespace korva {

// The type key (one of TIPOS_ENSAIO) for the type text and the subtype text, or none:
// - a text equal, trimmed and in any case, to a type key is that type ("bloco 14" is "Bloco 14");
// - a paving block by its name ("piso", "paver", "pavers", "piso_intertravado", "piso
//   intertravado");
// - a block ("bloco", "blocos", "block", or a text starting with "Bloco") by its width, the first
//   number of the texts: 9, 14 or 19 cm (90, 140, 190 mm);
// - a cylinder ("cp", "corpo de prova", "cilindro", or a text starting with "CP") by its first two
//   numbers: 5x10, 10x20 or 15x30 cm (50x100, 100x200, 150x300 mm).
std::optional<QString> tipo_amostra_cloud(const QString& tipo, const QString& subtipo = {});

}  // namespace korva
