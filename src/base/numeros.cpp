#include "base/numeros.h"

#include <cmath>

namespace korva {

std::optional<double> ler_numero(const QString& valor) {
  const QString t = valor.trimmed();
  if (t.isEmpty()) return std::nullopt;
  bool ok = false;
  const double v = QString(t).replace(',', '.').toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<double> converter_float(const QString& valor) {
  const auto v = ler_numero(valor);
  if (!v || *v == 0.0) return std::nullopt;
  return v;
}

std::optional<double> converter_float(std::optional<double> valor) {
  if (!valor || !std::isfinite(*valor) || *valor == 0.0) return std::nullopt;
  return valor;
}

std::optional<double> converter_float_json(const Json& valor) {
  if (valor.is_number()) return converter_float(std::optional<double>(valor.get<double>()));
  if (valor.is_string()) return converter_float(QString::fromStdString(valor.get<std::string>()));
  return std::nullopt;
}

}  // namespace korva
