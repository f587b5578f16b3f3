#pragma once
// Readable failure messages for the Qt and panel types the run tests compare.
#include <QString>
#include <optional>
#include <ostream>

#include "run/execucao_ensaio.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace korva {
inline void PrintTo(const TextoCor& t, std::ostream* os) {
  *os << '{' << '"' << t.texto.toStdString() << "\", " << t.cor.toStdString() << '}';
}
}  // namespace korva
