#pragma once
// Descriptive statistics of a set of strengths for the group and custom reports. They summarise;
// they state nothing about conformity.
#include <QString>
#include <optional>
#include <vector>

namespace korva::estatisticas_ensaio {

struct EstatisticasResistencias {
  int n = 0;  // the values that are finite numbers
  std::optional<double> media;
  std::optional<double> menor;
  std::optional<double> maior;
  std::optional<double> desvio_padrao_amostral;           // n ≥ 2
  std::optional<double> coeficiente_variacao_percentual;  // with a deviation and a mean not 0
};

// Values that are absent or not finite are left out.
EstatisticasResistencias calcular_estatisticas_resistencias(
    const std::vector<std::optional<double>>& valores);
// Texts are read as typed numbers ("32,5" or "32.5"); empty or unreadable ones are left out.
EstatisticasResistencias calcular_estatisticas_resistencias(const std::vector<QString>& valores);

}  // namespace korva::estatisticas_ensaio
