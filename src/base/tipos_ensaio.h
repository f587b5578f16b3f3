#pragma once
// The test types: key (stored in the test record, the database and the cloud), category and
// nominal area in dm². Header only and free of Qt: the simulated indicator uses it too; the
// type -> family rule on Qt text is in base/familia_tipo.h.
#include <array>
#include <numbers>
#include <optional>
#include <string_view>

namespace korva {

struct TipoEnsaio {
  std::string_view chave;
  std::string_view categoria;
  double area_dm2;
};

// Diameter of the paving-block loading plate in mm.
inline constexpr double DIAMETRO_PLACA_PAVER_MM = 85.0;

// Area in mm² of a paving-block loading plate: π·d²/4. The run's stress, the saved base stress
// and the type's nominal area all come from this one expression, so they agree to the last bit.
inline constexpr double area_placa_paver_mm2(double diametro_mm) {
  return std::numbers::pi * diametro_mm * diametro_mm / 4.0;
}

inline constexpr std::array<TipoEnsaio, 7> TIPOS_ENSAIO{{
    {"CP 5x10", "Corpo de prova", std::numbers::pi * 0.0625},
    {"CP 10x20", "Corpo de prova", 0.785},  // the lab's nominal figure, not pi * 0.25
    {"CP 15x30", "Corpo de prova", std::numbers::pi * 0.5625},
    {"Piso intertravado", "Piso intertravado",
     area_placa_paver_mm2(DIAMETRO_PLACA_PAVER_MM) / 10000.0},
    {"Bloco 9", "Bloco", 3.41},
    {"Bloco 14", "Bloco", 5.46},
    {"Bloco 19", "Bloco", 7.41},
}};

inline constexpr const TipoEnsaio* tipo_ensaio(std::string_view chave) {
  for (const auto& t : TIPOS_ENSAIO)
    if (t.chave == chave) return &t;
  return nullptr;
}

}  // namespace korva
