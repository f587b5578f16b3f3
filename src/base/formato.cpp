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
  // "12,5" reads as 12.5; "1.234,5" ends up with two points, fails to convert and shows "-".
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

namespace {

// "İ" is the one letter whose lower case is two characters ("i" and a combining dot); QChar
// leaves it upper case. A title wants the plain "i".
QChar minuscula(QChar c) { return c == QChar(0x0130) ? QLatin1Char('i') : c.toLower(); }

}  // namespace

QString titulo_capitalizado(const QString& titulo) {
  QString r;
  r.reserve(titulo.size());
  bool apos_letra = false;
  for (const QChar c : titulo) {
    if (c.isLetter()) {
      r += apos_letra ? minuscula(c) : c.toUpper();
      apos_letra = true;
    } else {
      r += c;
      apos_letra = false;
    }
  }
  return r;
}

double relogio_monotonico() {
  using namespace std::chrono;
  // The epoch is arbitrary, so only differences between readings mean anything.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace korva
