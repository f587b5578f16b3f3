/*
 * The text and JSON readers convert their input and pass it to the first overload, where
 * non-finite values and refused zeros are dropped.
 */
#include "base/numeros.h"

#include <cmath>

namespace korva {

std::optional<double> ler_numero(std::optional<double> valor, OpcoesNumero opcoes) {
  if (!valor || !std::isfinite(*valor)) return std::nullopt;
  // Negative zero compares equal, so "-0" is refused too.
  if (opcoes.recusar_zero && *valor == 0.0) return std::nullopt;
  return valor;
}

std::optional<double> ler_numero(const QString& valor, OpcoesNumero opcoes) {
  const QString t = valor.trimmed();
  if (t.isEmpty()) return std::nullopt;
  bool ok = false;
  const double v = QString(t).replace(',', '.').toDouble(&ok);  // C locale, whatever the system's
  if (!ok) return std::nullopt;
  return ler_numero(std::optional<double>(v), opcoes);
}

std::optional<double> ler_numero(const Json& valor, OpcoesNumero opcoes) {
  // The explicit optional picks the overload; a bare double would convert equally well to Json and
  // be ambiguous.
  if (valor.is_number()) return ler_numero(std::optional<double>(valor.get<double>()), opcoes);
  if (valor.is_string())
    return ler_numero(QString::fromStdString(valor.get<std::string>()), opcoes);
  return std::nullopt;
}

}  // namespace korva
