#include "app/formato.h"

#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cstdio>

namespace korva {

QString formatar_ponto(double valor, int casas) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", std::clamp(casas, 0, 12), valor);
  QString s = QString::fromLatin1(buf);
  // "-0.00" reads as a fault to an operator; a value that rounds to zero is zero.
  if (s.startsWith('-') && s.mid(1).count(QRegularExpression("[1-9]")) == 0) s.remove(0, 1);
  return s;
}

QString formatar_virgula(double valor, int casas) {
  return formatar_ponto(valor, casas).replace('.', ',');
}

double relogio_monotonico() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace korva
