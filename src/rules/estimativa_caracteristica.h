#pragma once
// The characteristic-strength estimate shared by paving blocks, masonry blocks and the cylinder
// statistical control: max(2 × mean(f1 … fi−1) − fi, ψ × f1), i = n / 2. Each family filters its
// own values and picks its own ψ; the arithmetic is this one.
#include <optional>
#include <span>

namespace korva {

struct EstimativaCaracteristica {
  int i = 0;                   // n / 2: fi is the i-th smallest
  double media_parcial = 0.0;  // mean of the i − 1 smallest
  double fi = 0.0;
  double f1 = 0.0;          // the smallest
  double expressao = 0.0;   // 2 × media_parcial − fi
  double limite_psi = 0.0;  // ψ × f1
  double adotado = 0.0;     // the larger of the two
};

// `ordenados` ascending. Absent below 4 values, where no value is left to average.
std::optional<EstimativaCaracteristica> estimar_caracteristica(std::span<const double> ordenados,
                                                               double psi);

}  // namespace korva
