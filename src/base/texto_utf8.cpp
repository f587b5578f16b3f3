/*
 * Encodes UTF-16 text as UTF-8 straight onto the end of a std::string. The string grows once to
 * the worst case, is filled through a raw pointer and is then cut back to the bytes written; ASCII
 * input skips the general encoder.
 */
#include "base/texto_utf8.h"

#include <QChar>

namespace korva {

namespace {

// Each branch writes all but the last byte, which has the same form for every length: U+00E9 gives
// C3 A9.
char* escrever_ponto_utf8(char* d, char32_t c) {
  if (c < 0x800) {
    *d++ = char(0xC0 | (c >> 6));
  } else if (c < 0x10000) {
    *d++ = char(0xE0 | (c >> 12));
    *d++ = char(0x80 | ((c >> 6) & 0x3F));
  } else {
    *d++ = char(0xF0 | (c >> 18));
    *d++ = char(0x80 | ((c >> 12) & 0x3F));
    *d++ = char(0x80 | ((c >> 6) & 0x3F));
  }
  *d++ = char(0x80 | (c & 0x3F));
  return d;
}

}  // namespace

void anexar_utf8(std::string& d, QStringView texto, bool minusculas) {
  const char16_t* p = texto.utf16();
  const qsizetype n = texto.size();
  const std::size_t inicio = d.size();
  d.resize(inicio + std::size_t(n) * 3);  // a UTF-16 unit never takes more than 3 bytes
  char* o = d.data() + inicio;
  for (qsizetype i = 0; i < n; ++i) {
    char32_t c = p[i];
    if (c < 0x80) {
      if (minusculas && c >= 'A' && c <= 'Z') c += 'a' - 'A';
      *o++ = char(c);
      continue;
    }
    // Four bytes, out of six reserved.
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
      c = QChar::surrogateToUcs4(p[i], p[i + 1]);
      ++i;
    }
    o = escrever_ponto_utf8(o, minusculas ? QChar::toLower(c) : c);
  }
  d.resize(std::size_t(o - d.data()));
}

std::string minusculas_utf8(QStringView texto) {
  std::string s;
  anexar_utf8(s, texto, true);
  return s;
}

}  // namespace korva
