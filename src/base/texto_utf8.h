#pragma once
// UTF-8 written straight into a caller's buffer: the history writes a hundred thousand rows per
// read, and a QByteArray per text would cost a few allocations each.
#include <QStringView>
#include <string>

namespace korva {

// Appends `texto` in UTF-8, lower-cased code point by code point when asked, so a code point
// never becomes two. A surrogate without its pair is written as it is.
void anexar_utf8(std::string& d, QStringView texto, bool minusculas = false);
// `texto` lower-cased the same way, in UTF-8. The search term and the texts searched go through
// here both, so both sides are lower-cased alike.
std::string minusculas_utf8(QStringView texto);

}  // namespace korva
