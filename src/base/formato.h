#pragma once
// Number formatting for everything the operator sees. Ties round to even, the way the reports
// require (0.125 -> "0.12"; Qt's number formatting rounds them away from zero), and the decimal
// point never depends on the system's locale.
#include <QString>
#include <optional>

namespace korva {

// `valor` with exactly `casas` decimals and a decimal point ("15.43").
QString formatar_ponto(double valor, int casas);
// The same with a decimal comma ("12,35").
QString formatar_virgula(double valor, int casas);
// "-" for nothing, otherwise the value with `casas` decimals, decimal comma, then the unit.
QString valor_tela(std::optional<double> valor, int casas = 2, const QString& unidade = {});
QString valor_tela(const QString& valor, int casas = 2, const QString& unidade = {});
// "12,35 tf" with `casas` decimals (clamped to 0..3).
QString formatar_carga_tf(double valor, int casas);
// "-" for missing or blank text, otherwise the trimmed text.
QString texto_seguro(const QString& valor);
// Document titles: a letter after anything but a letter upper case, every other letter lower
// case ("RELATÓRIO DE ENSAIO" -> "Relatório De Ensaio"). Letter by letter, so a letter never
// becomes two ("İSTANBUL ÇİMENTO" -> "İstanbul Çimento").
QString titulo_capitalizado(const QString& titulo);

// Whole seconds of the monotonic clock as a double, for sample times.
double relogio_monotonico();

}  // namespace korva
