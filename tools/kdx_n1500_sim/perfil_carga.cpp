/*
 * Builds load curves as lists of stretches and evaluates them at a given time. The factory
 * functions turn test parameters into stretches; the constructor totals their durations, which the
 * time lookup needs to choose between the opening list and the repeated cycle. A load query finds
 * the stretch, evaluates its shape at the time inside it, then adds jitter. Nothing changes after
 * construction, so queries may come in any order. The conversions at the end are independent of
 * the profiles.
 */
#include "perfil_carga.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/tipos_ensaio.h"

namespace korva::sim {

namespace {

// Share of a pump stroke spent pushing; the rest is the plateau while the operator lifts the
// lever again.
constexpr double FRACAO_SUBIDA_GOLPE = 0.35;
// Steepness of the exponential decay after the fast drop.
constexpr double INCLINACAO_DECAIMENTO = 3.0;

// Never the C locale's decimal comma: the texts are read back by scripts and tests.
std::string numero(double valor, int casas) {
  // Fixed notation of the largest double has 309 integer digits, so 400 leaves room for the sign,
  // the point and the two decimals used here. A failed conversion yields an empty string.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::fixed, casas);
  return std::string(buf, r.ec == std::errc() ? r.ptr : buf);
}

double suave(double x) {  // smoothstep on [0, 1]
  x = std::clamp(x, 0.0, 1.0);
  return x * x * (3.0 - 2.0 * x);
}

// Chains the rate steps from `de_tf` up to the peak, each starting at the load where the previous
// one ended. Adds nothing when `de_tf` is already at or above the peak.
void adicionar_carregamento(std::vector<Trecho>& trechos, const ParametrosEnsaio& p, double de_tf) {
  double carga = de_tf;
  for (std::size_t i = 0; i < p.taxas.size() && carga < p.pico_tf; ++i) {
    const PassoTaxa& passo = p.taxas[i];
    const double taxa = taxa_tf_s(passo.mpa_s, p.area_mm2);
    // Written as a negated test so that a NaN rate is skipped too; the rate is a divisor below.
    if (!(taxa > 0.0)) continue;
    const bool ultimo = i + 1 == p.taxas.size();
    // The last step ignores its own duration and runs to the peak. An earlier step with infinite
    // duration also gets there, through the min, and the loop condition then drops the steps after
    // it.
    const double ate = ultimo ? p.pico_tf : std::min(p.pico_tf, carga + taxa * passo.duracao_s);
    Trecho t;
    t.fase = "carregando " + numero(passo.mpa_s, 2) + " MPa/s";
    // Derived from the clipped end load, so a step cut short by the peak keeps its rate and an
    // infinite step gets a finite duration.
    t.duracao_s = (ate - carga) / taxa;
    t.forma = p.acionamento == Acionamento::bomba ? Forma::bomba : Forma::rampa;
    t.de_tf = carga;
    t.ate_tf = ate;
    t.ruido_tf = p.ruido_tf;
    t.golpe_s = p.golpe_s;
    trechos.push_back(t);
    carga = ate;
  }
}

// With a 20 tf peak and 0.40 left after the drop: 20 tf held for 0.2 s, a fall to 8 tf in 0.4 s,
// decay to 1 tf over 2 s, then down to 0 in 1 s.
void adicionar_ruptura(std::vector<Trecho>& trechos, const ParametrosEnsaio& p) {
  const double pico = p.pico_tf;
  const double residual = pico * FRACAO_RESIDUAL;
  trechos.push_back(
      {.fase = "pico " + numero(pico, 2) + " tf", .duracao_s = DURACAO_PICO_S, .de_tf = pico});
  trechos.push_back({.fase = "ruptura",
                     .duracao_s = DURACAO_QUEDA_S + DURACAO_DECAIMENTO_S,
                     .forma = Forma::ruptura,
                     .de_tf = pico,
                     .ate_tf = residual,
                     .apos_queda_tf = pico * p.fracao_apos_queda});
  trechos.push_back({.fase = "descarregando",
                     .duracao_s = DURACAO_DESCARGA_S,
                     .forma = Forma::rampa,
                     .de_tf = residual,
                     .ate_tf = 0.0});
}

}  // namespace

PerfilCarga::PerfilCarga(std::vector<Trecho> inicio, std::vector<Trecho> ciclo)
    : inicio_(std::move(inicio)), ciclo_(std::move(ciclo)) {
  // Keeps `inicio_` non-empty, which the `back()` call in `posicao_em` relies on; the default
  // duration makes this rest endless.
  if (inicio_.empty()) inicio_.push_back({.fase = "repouso"});
  for (const auto& t : inicio_) duracao_inicio_s_ += t.duracao_s;
  for (const auto& t : ciclo_) duracao_ciclo_s_ += t.duracao_s;
  // `posicao_em` divides by the cycle length, so a cycle with no positive length is dropped.
  if (!(duracao_ciclo_s_ > 0.0)) ciclo_.clear();
}

// The returned pointer refers to a stretch owned by this profile, so it must not outlive it.
PerfilCarga::Posicao PerfilCarga::posicao_em(double t_s) const {
  if (!(t_s > 0.0)) t_s = 0.0;  // also catches NaN
  double inicio_trecho = 0.0;
  for (std::size_t i = 0; i < inicio_.size(); ++i) {
    // A boundary instant belongs to the next stretch, and a stretch of zero duration is never
    // selected here.
    if (t_s < inicio_trecho + inicio_[i].duracao_s)
      return {static_cast<long>(i), &inicio_[i], t_s - inicio_trecho};
    inicio_trecho += inicio_[i].duracao_s;
  }
  if (ciclo_.empty())
    return {static_cast<long>(inicio_.size() - 1), &inicio_.back(), inicio_.back().duracao_s};

  // With a 10 s opening and a 4 s cycle, t = 19 gives 9 s into the cycles: two full laps and 1 s
  // left over. The index then advances by two cycle sizes, so the same stretch gets a new index on
  // each lap.
  const double relativo = t_s - duracao_inicio_s_;
  const double voltas =
      std::isfinite(duracao_ciclo_s_) ? std::floor(relativo / duracao_ciclo_s_) : 0.0;
  double resto = relativo - voltas * duracao_ciclo_s_;
  const long base = static_cast<long>(inicio_.size()) +
                    static_cast<long>(voltas) * static_cast<long>(ciclo_.size());
  for (std::size_t j = 0; j < ciclo_.size(); ++j) {
    if (resto < ciclo_[j].duracao_s) return {base + static_cast<long>(j), &ciclo_[j], resto};
    resto -= ciclo_[j].duracao_s;
  }
  // Only reached through rounding at the very end of a cycle.
  return {base + static_cast<long>(ciclo_.size()) - 1, &ciclo_.back(), ciclo_.back().duracao_s};
}

double PerfilCarga::carga_em(double t_s) const {
  const Posicao pos = posicao_em(t_s);
  const Trecho& tr = *pos.trecho;
  double carga = carga_no_trecho(tr, pos.tau_s);
  // Jitter is keyed to the profile time, not the time inside the stretch, so repeated cycles do
  // not simply replay the same noise.
  if (tr.ruido_tf > 0.0) {
    carga += tr.ruido_tf * ruido_unitario(t_s);
    // Jitter must neither push a rise past its end (the peak) nor below zero.
    if (tr.forma == Forma::rampa || tr.forma == Forma::bomba)
      carga = std::clamp(carga, 0.0, std::max(tr.de_tf, tr.ate_tf));
  }
  return carga;
}

double carga_no_trecho(const Trecho& tr, double tau_s) {
  const double dur = tr.duracao_s;
  switch (tr.forma) {
    case Forma::constante:
      return tr.de_tf;
    case Forma::rampa: {
      // Without a finite positive duration there is no slope to follow, so the end load applies at
      // once.
      if (!std::isfinite(dur) || dur <= 0.0) return tr.ate_tf;
      return tr.de_tf + (tr.ate_tf - tr.de_tf) * std::clamp(tau_s / dur, 0.0, 1.0);
    }
    case Forma::bomba: {
      if (!std::isfinite(dur) || dur <= 0.0 || !(tr.golpe_s > 0.0)) return tr.ate_tf;
      tau_s = std::clamp(tau_s, 0.0, dur);
      // The nominal straight line, climbed one stroke at a time: each stroke lifts the load to
      // where the line is at the end of the stroke, so the mean rate is the line's.
      auto linha = [&](double x) { return tr.de_tf + (tr.ate_tf - tr.de_tf) * (x / dur); };
      // For 0 to 10 tf in 10 s with 1 s strokes, 2.175 s is halfway through the 0.35 s push of the
      // stroke starting at 2 s: the load is 2 + 1 × 0.5 = 2.5 tf.
      const double inicio_golpe = std::floor(tau_s / tr.golpe_s) * tr.golpe_s;
      // A final partial stroke is cut at the stretch's end, so the climb finishes exactly on
      // `ate_tf`.
      const double fim_golpe = std::min(inicio_golpe + tr.golpe_s, dur);
      const double subida = std::min(tr.golpe_s * FRACAO_SUBIDA_GOLPE, fim_golpe - inicio_golpe);
      const double s = subida > 0.0 ? suave((tau_s - inicio_golpe) / subida) : 1.0;
      return linha(inicio_golpe) + (linha(fim_golpe) - linha(inicio_golpe)) * s;
    }
    case Forma::ruptura: {
      tau_s = std::max(tau_s, 0.0);
      if (tau_s < DURACAO_QUEDA_S) {
        const double x = tau_s / DURACAO_QUEDA_S;
        const double s = 1.0 - (1.0 - x) * (1.0 - x);  // steepest at the break
        return tr.de_tf + (tr.apos_queda_tf - tr.de_tf) * s;
      }
      const double decaimento = dur - DURACAO_QUEDA_S;
      if (!(decaimento > 0.0)) return tr.ate_tf;
      const double x = std::clamp((tau_s - DURACAO_QUEDA_S) / decaimento, 0.0, 1.0);
      const double k = INCLINACAO_DECAIMENTO;
      // Rescaled to run exactly from 1 to 0, because a bare exponential would still be above zero
      // at the end. The decay thus starts at `apos_queda_tf` without a jump and ends on `ate_tf`.
      const double s = (std::exp(-k * x) - std::exp(-k)) / (1.0 - std::exp(-k));
      return tr.ate_tf + (tr.apos_queda_tf - tr.ate_tf) * s;
    }
  }
  return 0.0;
}

double ruido_unitario(double t_s) {
  // splitmix64 of the 0.1 s bucket number.
  std::uint64_t z = static_cast<std::uint64_t>(static_cast<std::int64_t>(std::floor(t_s * 10.0)));
  // The mixing steps below map zero to zero, so without this offset bucket 0 would always give -1.
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 53 bits fit a double exactly; dividing gives [0, 1), which is stretched to [-1, 1).
  return static_cast<double>(z >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0;
}

PerfilCarga perfil_repouso() { return PerfilCarga({{.fase = "repouso"}}); }

PerfilCarga perfil_constante(double carga_tf, double ruido_tf) {
  return PerfilCarga({{.fase = "constante " + numero(carga_tf, 2) + " tf",
                       .de_tf = carga_tf,
                       .ruido_tf = ruido_tf}});
}

PerfilCarga perfil_ensaio(const ParametrosEnsaio& p) {
  std::vector<Trecho> inicio, ciclo;
  if (p.repouso_inicial_s > 0.0) {
    if (p.carga_inicial_tf > 0.0)
      inicio.push_back({.fase = "carregado " + numero(p.carga_inicial_tf, 2) + " tf",
                        .duracao_s = p.repouso_inicial_s,
                        .de_tf = p.carga_inicial_tf,
                        .ruido_tf = p.ruido_tf});
    else
      inicio.push_back({.fase = "repouso", .duracao_s = p.repouso_inicial_s});
  }
  // The initial load applies only here; each repeated test climbs from zero.
  adicionar_carregamento(inicio, p, p.carga_inicial_tf);
  adicionar_ruptura(inicio, p);
  if (p.repetir) {
    if (p.pausa_s > 0.0) ciclo.push_back({.fase = "repouso", .duracao_s = p.pausa_s});
    adicionar_carregamento(ciclo, p, 0.0);
    adicionar_ruptura(ciclo, p);
  } else {
    // An endless rest closes a single test. It is left out when repeating, since the cycle would
    // never be reached behind it.
    inicio.push_back({.fase = "repouso"});
  }
  return PerfilCarga(std::move(inicio), std::move(ciclo));
}

// 1 MPa is 1 N/mm², so the product is in N/s before the division converts it to tf/s.
double taxa_tf_s(double mpa_s, double area_mm2) { return mpa_s * area_mm2 / N_POR_TF; }

std::optional<double> area_nominal_mm2(std::string_view tipo) {
  const TipoEnsaio* t = tipo_ensaio(tipo);
  if (!t) return std::nullopt;
  // 1 dm² is 10000 mm², so 0.785 dm² becomes 7850 mm².
  return t->area_dm2 * 10000.0;
}

std::uint16_t registro_de_carga(double carga_tf, int casas) {
  if (!std::isfinite(carga_tf)) return 0;
  const double bruto = std::round(carga_tf * std::pow(10.0, std::max(casas, 0)));
  // Limited before the cast, since converting an out-of-range double to an integer is undefined.
  // 400 tf with 2 places gives 40000, which is held at 32767.
  const long long limitado = static_cast<long long>(std::clamp(bruto, -32768.0, 32767.0));
  return static_cast<std::uint16_t>(limitado & 0xFFFF);
}

}  // namespace korva::sim
