#include "base/formato.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

namespace korva {

QString formatar_ponto(double valor, int casas) {
  // std::to_chars rounds like the C library (ties to even) but never reads the C locale, which Qt
  // sets from the environment: under pt_BR printf would write a comma here.
  char buf[400];  // the largest double in fixed notation with 12 decimals fits
  const auto r = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::fixed,
                               std::clamp(casas, 0, 12));
  QString s = QString::fromLatin1(buf, r.ec == std::errc() ? r.ptr - buf : 0);
  // "-0.00" reads as a fault to an operator; a value that rounds to zero is zero.
  if (s.startsWith('-') && s.mid(1).count(QRegularExpression("[1-9]")) == 0) s.remove(0, 1);
  return s;
}

QString formatar_virgula(double valor, int casas) {
  return formatar_ponto(valor, casas).replace('.', ',');
}

QString valor_tela(std::optional<double> valor, int casas, const QString& unidade) {
  if (!valor || !std::isfinite(*valor)) return QStringLiteral("-");
  return (formatar_virgula(*valor, casas) + ' ' + unidade).trimmed();
}

QString valor_tela(const QString& valor, int casas, const QString& unidade) {
  bool ok = false;
  const double v = valor.trimmed().replace(',', '.').toDouble(&ok);
  return valor_tela(ok ? std::optional<double>(v) : std::nullopt, casas, unidade);
}

QString formatar_carga_tf(double valor, int casas) {
  return formatar_virgula(valor, std::clamp(casas, 0, 3)) + QStringLiteral(" tf");
}

QString texto_seguro(const QString& valor) {
  const QString t = valor.trimmed();
  return t.isEmpty() ? QStringLiteral("-") : t;
}

double relogio_monotonico() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace korva
