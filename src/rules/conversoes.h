#pragma once
// Force and stress from the load read on the press.
#include <QString>

#include "base/dados_ensaio.h"
#include "base/unidades.h"

namespace korva {

double calcular_kn(double carga_tf);
// Stress without the specimen's correction factor (the one the loading rate is judged on).
double calcular_mpa_base(double carga_tf, const QString& tipo, const DadosEnsaio& dados);
// Stress with the specimen's correction factor (shown and saved).
double calcular_mpa(double carga_tf, const QString& tipo, const DadosEnsaio& dados);

}  // namespace korva
