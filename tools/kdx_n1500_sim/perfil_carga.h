#pragma once
// Load profiles of the simulated N1500: the load in tf as a pure function of the time since the
// simulator became ready. Kept free of any port or clock so it can be tested as a table.
//
// A profile is a list of stretches ("trechos") played once, optionally followed by a cycle of
// stretches repeated for ever. Each stretch has the phase text the simulator prints when the
// stretch begins, a duration and a shape.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/unidades.h"

namespace korva::sim {

inline constexpr double INFINITO = std::numeric_limits<double>::infinity();

enum class Forma {
  constante,  // holds `de_tf`
  rampa,      // straight line from `de_tf` to `ate_tf` (electric press)
  bomba,      // the same rise in strokes: a quick step, then a plateau (hand pump)
  ruptura,    // fast drop from `de_tf` to `apos_queda_tf`, then decay towards `ate_tf`
};

struct Trecho {
  std::string fase;  // printed when the stretch begins
  double duracao_s = INFINITO;
  Forma forma = Forma::constante;
  double de_tf = 0.0;
  double ate_tf = 0.0;
  double ruido_tf = 0.0;       // amplitude of the jitter added on top of the shape
  double golpe_s = 1.0;        // bomba: period of one stroke of the pump
  double apos_queda_tf = 0.0;  // ruptura: load at the end of the fast drop
};

class PerfilCarga {
 public:
  // `ciclo` empty: the last stretch of `inicio` should last for ever (otherwise its final load
  // is held).
  explicit PerfilCarga(std::vector<Trecho> inicio, std::vector<Trecho> ciclo = {});

  struct Posicao {
    long indice = 0;  // counts every stretch played so far, cycles included: changes once per phase
    const Trecho* trecho = nullptr;
    double tau_s = 0.0;  // time inside the stretch
  };

  // Load in tf at `t_s` seconds (t < 0 counts as 0).
  double carga_em(double t_s) const;
  Posicao posicao_em(double t_s) const;

  const std::vector<Trecho>& inicio() const { return inicio_; }
  const std::vector<Trecho>& ciclo() const { return ciclo_; }

 private:
  std::vector<Trecho> inicio_, ciclo_;
  double duracao_inicio_s_ = 0.0, duracao_ciclo_s_ = 0.0;
};

// Shape of one stretch at `tau_s` seconds into it, without jitter.
double carga_no_trecho(const Trecho& trecho, double tau_s);

// Deterministic jitter in [-1, 1] for time `t_s`: constant over 0.1 s buckets, so that two reads
// of the same instant agree and the profile stays a pure function.
double ruido_unitario(double t_s);

// One step of the loading rate: `mpa_s` for `duracao_s` seconds (INFINITO: until the peak).
struct PassoTaxa {
  double mpa_s = 0.45;
  double duracao_s = INFINITO;
};

enum class Acionamento { prensa, bomba };

struct ParametrosEnsaio {
  Acionamento acionamento = Acionamento::prensa;
  std::vector<PassoTaxa> taxas{PassoTaxa{}};  // the last step lasts until the peak
  double area_mm2 = 7850.0;
  double pico_tf = 20.0;
  double carga_inicial_tf = 0.0;  // first test only: the press starts already loaded
  double repouso_inicial_s = 2.0;
  bool repetir = false;
  double pausa_s = 5.0;  // rest at zero between repeated tests
  double ruido_tf = 0.0;
  double golpe_s = 1.0;
  double fracao_apos_queda = 0.40;  // share of the peak left after the fast drop
};

// Durations of the phases around the rupture, in seconds.
inline constexpr double DURACAO_PICO_S = 0.2;
inline constexpr double DURACAO_QUEDA_S = 0.4;
inline constexpr double DURACAO_DECAIMENTO_S = 2.0;
inline constexpr double DURACAO_DESCARGA_S = 1.0;
// Share of the peak still on the specimen when the decay after the rupture ends.
inline constexpr double FRACAO_RESIDUAL = 0.05;

PerfilCarga perfil_repouso();
PerfilCarga perfil_constante(double carga_tf, double ruido_tf = 0.0);
PerfilCarga perfil_ensaio(const ParametrosEnsaio& p);

// Loading rate in tf/s for a stress rate over an area.
double taxa_tf_s(double mpa_s, double area_mm2);
// Nominal area in mm² of a test type key, absent for an unknown key.
std::optional<double> area_nominal_mm2(std::string_view tipo);

// The holding register for a load: tf × 10^casas rounded, limited to the int16 range, as the
// 16-bit two's-complement word (-0.01 tf with 2 places gives 0xFFFF).
std::uint16_t registro_de_carga(double carga_tf, int casas);

}  // namespace korva::sim
