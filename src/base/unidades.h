#pragma once
// Tonne-force conversions. Header only and free of Qt: the simulated indicator uses them too.

namespace korva {

inline constexpr double KN_POR_TF = 9.80665;
inline constexpr double N_POR_TF = 9806.65;         // for areas in mm²
inline constexpr double MPA_DM2_POR_TF = 0.980665;  // for areas in dm²

}  // namespace korva
