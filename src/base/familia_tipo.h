#pragma once
// The type -> family rule: which family of specimen a test type names. Every check of a type's
// family goes through here.
#include <QString>

namespace korva {

enum class FamiliaTipo { Nenhuma, Cilindro, Paver, Bloco };

// How the type text is read.
enum class LeituraTipo {
  // The key as stored (exact case, no trimming): "CP…" is a cylinder, "Piso intertravado" a
  // paving block, "Bloco…" a masonry block.
  chave,
  // Text from elsewhere, trimmed and case-blind; a cylinder needs the space after the prefix
  // ("cp 10x20" yes, "CP10x20" no). The statistical control reads the type this way.
  tolerante,
};

FamiliaTipo familia_do_tipo(const QString& tipo, LeituraTipo leitura = LeituraTipo::chave);

}  // namespace korva
