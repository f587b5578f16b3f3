#pragma once
// Readable failure messages for the Qt texts and coloured texts the tests compare.
#include <QString>
#include <ostream>

#include "base/paleta.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace korva {
inline void PrintTo(const TextoCor& t, std::ostream* os) {
  *os << '{' << '"' << t.texto.toStdString() << "\", " << t.cor.toStdString() << '}';
}
}  // namespace korva
