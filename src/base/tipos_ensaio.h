#pragma once
// The test types: key (stored in the test record, the database and the cloud), category and
// nominal area in dm².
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

inline constexpr std::array<TipoEnsaio, 7> TIPOS_ENSAIO{{
    {"CP 5x10", "Corpo de prova", std::numbers::pi * 0.0625},
    {"CP 10x20", "Corpo de prova", 0.785},  // the lab's nominal figure, not pi * 0.25
    {"CP 15x30", "Corpo de prova", std::numbers::pi * 0.5625},
    {"Piso intertravado", "Piso intertravado",
     std::numbers::pi * DIAMETRO_PLACA_PAVER_MM * DIAMETRO_PLACA_PAVER_MM / 4.0 / 10000.0},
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
