#pragma once
// Numbers the operator types and numbers read from settings and records: the one reader.
#include <QString>
#include <optional>

#include "base/arquivo_json.h"

namespace korva {

// What a reading accepts beyond a finite number.
struct OpcoesNumero {
  // Zero reads as nothing: fields where 0 means "not filled in".
  bool recusar_zero = false;
};
inline constexpr OpcoesNumero SEM_ZERO{.recusar_zero = true};

// A finite number from user text ("12,5" or "12.5", blanks around it ignored), zero and
// negatives included; nothing for empty, blank, unreadable ("1,2,3", "6,5 MPa") or infinite text.
std::optional<double> ler_numero(const QString& valor, OpcoesNumero opcoes = {});
inline std::optional<double> ler_numero(const char* valor, OpcoesNumero opcoes = {}) {
  return ler_numero(QString::fromUtf8(valor), opcoes);
}
// A value already read: kept when finite (and, as asked, not zero).
std::optional<double> ler_numero(std::optional<double> valor, OpcoesNumero opcoes = {});
// A value of a JSON record: a number as it is, text as typed text; nothing for anything else
// (null, true/false, lists, objects).
std::optional<double> ler_numero(const Json& valor, OpcoesNumero opcoes = {});

}  // namespace korva
