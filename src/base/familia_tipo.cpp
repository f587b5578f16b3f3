/*
 * Maps a test type's text to its family by prefix or whole name, giving Nenhuma when nothing
 * matches.
 */
#include "base/familia_tipo.h"

namespace korva {

FamiliaTipo familia_do_tipo(const QString& tipo, LeituraTipo leitura) {
  if (leitura == LeituraTipo::tolerante) {
    const QString t = tipo.trimmed().toUpper();
    // The trim already removed a trailing blank, so "CP " gives Nenhuma here but Cilindro in the
    // exact reading.
    if (t.startsWith(QLatin1String("CP "))) return FamiliaTipo::Cilindro;
    if (t == QLatin1String("PISO INTERTRAVADO")) return FamiliaTipo::Paver;
    if (t.startsWith(QLatin1String("BLOCO"))) return FamiliaTipo::Bloco;
    return FamiliaTipo::Nenhuma;
  }
  if (tipo.startsWith(QLatin1String("CP"))) return FamiliaTipo::Cilindro;
  if (tipo == QLatin1String("Piso intertravado")) return FamiliaTipo::Paver;
  if (tipo.startsWith(QLatin1String("Bloco"))) return FamiliaTipo::Bloco;
  return FamiliaTipo::Nenhuma;
}

}  // namespace korva
