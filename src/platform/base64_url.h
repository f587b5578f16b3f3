#pragma once
// URL-safe Base64 ("-" and "_" for "+" and "/") of the stored secret forms, written with its "="
// padding and read with or without it. Standard types only: both platform sources use it.
#include <cstddef>
#include <optional>
#include <string>

namespace korva::plataforma::detalhe {

inline constexpr char ALFABETO_URL[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

inline std::string codificar_base64_url(const unsigned char* dados, std::size_t n) {
  std::string saida;
  saida.reserve((n + 2) / 3 * 4);
  for (std::size_t i = 0; i < n; i += 3) {
    const unsigned v = (unsigned(dados[i]) << 16) | (i + 1 < n ? unsigned(dados[i + 1]) << 8 : 0) |
                       (i + 2 < n ? unsigned(dados[i + 2]) : 0);
    saida += ALFABETO_URL[(v >> 18) & 63];
    saida += ALFABETO_URL[(v >> 12) & 63];
    saida += i + 1 < n ? ALFABETO_URL[(v >> 6) & 63] : '=';
    saida += i + 2 < n ? ALFABETO_URL[v & 63] : '=';
  }
  return saida;
}

// Nothing for a character outside the alphabet, padding inside the text or a length no encoder
// writes.
inline std::optional<std::string> decodificar_base64_url(const std::string& texto) {
  std::size_t fim = texto.size();
  std::size_t preenchimento = 0;
  while (fim > 0 && texto[fim - 1] == '=' && preenchimento < 2) {
    --fim;
    ++preenchimento;
  }
  if (preenchimento > 0 && texto.size() % 4 != 0) return std::nullopt;
  if (fim % 4 == 1) return std::nullopt;
  std::string saida;
  saida.reserve(fim / 4 * 3 + 2);
  unsigned acumulado = 0;
  int bits = 0;
  for (std::size_t i = 0; i < fim; ++i) {
    const char c = texto[i];
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '-')
      v = 62;
    else if (c == '_')
      v = 63;
    else
      return std::nullopt;
    acumulado = (acumulado << 6) | unsigned(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      saida += char((acumulado >> bits) & 0xFF);
    }
  }
  return saida;
}

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
inline bool utf8_valido(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra;
    unsigned minimo, cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, minimo = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, minimo = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, minimo = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= s.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Blanks (space, tab, line ends) off both ends.
inline std::string aparar(const std::string& s) {
  const char* brancos = " \t\r\n\f\v";
  const auto inicio = s.find_first_not_of(brancos);
  if (inicio == std::string::npos) return {};
  return s.substr(inicio, s.find_last_not_of(brancos) - inicio + 1);
}

}  // namespace korva::plataforma::detalhe
