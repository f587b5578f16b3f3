#pragma once
// Number formatting for everything the operator sees. Built on the C library so that ties round
// the way the reports require (0.125 -> "0.12"); Qt's number formatting rounds them away from zero.
#include <QString>
#include <optional>

namespace korva {

// `valor` with exactly `casas` decimals and a decimal point ("15.43").
QString formatar_ponto(double valor, int casas);
// The same with a decimal comma ("12,35").
QString formatar_virgula(double valor, int casas);
// Whole seconds of the monotonic clock as a double, for sample times.
double relogio_monotonico();

}  // namespace korva
