// Load profiles of the simulated N1500, checked as pure functions of time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/formato.h"
#include "base/tipos_ensaio.h"
#include "perfil_carga.h"

namespace korva::sim {
namespace {

// Phase texts in the order a sweep of the profile meets them, one per stretch entered.
std::vector<std::string> fases_ate(const PerfilCarga& p, double fim_s, double passo_s = 0.005) {
  std::vector<std::string> fases;
  long indice = -1;
  for (double t = 0.0; t <= fim_s; t += passo_s) {
    const auto pos = p.posicao_em(t);
    if (pos.indice != indice) {
      EXPECT_GT(pos.indice, indice) << "t=" << t;
      indice = pos.indice;
      fases.push_back(pos.trecho->fase);
    }
  }
  return fases;
}

// Exact start of the first stretch named `fase` met from `desde_s` on.
double inicio_da_fase(const PerfilCarga& p, const std::string& fase, double desde_s = 0.0) {
  for (double t = desde_s; t < desde_s + 600.0; t += 0.001) {
    const auto pos = p.posicao_em(t);
    if (pos.trecho->fase == fase) return t - pos.tau_s;
  }
  ADD_FAILURE() << "fase não encontrada: " << fase;
  return NAN;
}

TEST(PerfilCarga, TaxaEmTfPorSegundoConcordaComAAreaEmDm2) {
  struct Caso {
    const char* tipo;
    double mpa_s;
  };
  for (const Caso c : {Caso{"CP 5x10", 0.45}, Caso{"CP 10x20", 0.45}, Caso{"CP 15x30", 0.60},
                       Caso{"Piso intertravado", 0.50}, Caso{"Bloco 14", 0.05}}) {
    SCOPED_TRACE(c.tipo);
    const auto area = area_nominal_mm2(c.tipo);
    ASSERT_TRUE(area.has_value());
    // The same rate through the dm² form used by the application for stresses.
    const double esperado = c.mpa_s * tipo_ensaio(c.tipo)->area_dm2 / 0.980665;
    EXPECT_NEAR(taxa_tf_s(c.mpa_s, *area), esperado, 1e-9);
  }
  EXPECT_NEAR(taxa_tf_s(0.45, 7850.0), 0.360215, 1e-6);  // CP 10x20
  EXPECT_FALSE(area_nominal_mm2("CP 99x99").has_value());
}

TEST(PerfilCarga, RegistroComoOIndicadorOEntrega) {
  struct Caso {
    double carga_tf;
    int casas;
    std::uint16_t registro;
  };
  const Caso casos[] = {
      {0.0, 2, 0},          {40.0, 2, 4000},     {-0.01, 2, 0xFFFF},
      {-327.68, 2, 0x8000}, {327.67, 2, 0x7FFF}, {35.0, 0, 35},
      {12.345, 3, 12345},   {1000.0, 2, 0x7FFF}, {-1000.0, 2, 0x8000},  // saturates
      {12.3, 1, 123},       {NAN, 2, 0},         {5.0, -1, 5}};
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << c.carga_tf << " tf, " << c.casas << " casas");
    EXPECT_EQ(registro_de_carga(c.carga_tf, c.casas), c.registro);
  }
}

TEST(PerfilCarga, RepousoEConstanteNaoMudamComOTempo) {
  const auto repouso = perfil_repouso();
  const auto constante = perfil_constante(40.0);
  for (double t : {-1.0, 0.0, 0.2, 10.0, 3600.0}) {
    EXPECT_EQ(repouso.carga_em(t), 0.0);
    EXPECT_EQ(constante.carga_em(t), 40.0);
    EXPECT_EQ(repouso.posicao_em(t).indice, 0);
  }
  EXPECT_EQ(fases_ate(constante, 5.0), std::vector<std::string>{"constante 40.00 tf"});
  // With jitter the value moves around the level, identically for the same instant.
  const auto ruidosa = perfil_constante(10.0, 0.05);
  double menor = 1e9, maior = -1e9;
  for (double t = 0.0; t < 20.0; t += 0.05) {
    const double c = ruidosa.carga_em(t);
    EXPECT_EQ(c, ruidosa.carga_em(t));
    menor = std::min(menor, c);
    maior = std::max(maior, c);
  }
  EXPECT_GE(menor, 9.95);
  EXPECT_LE(maior, 10.05);
  EXPECT_GT(maior - menor, 0.05);
}

// One test of each drive from rest to peak, rupture, unloading and the repetition, sampled as
// the application samples (5 Hz, at several phases of the clock).
TEST(PerfilCarga, EnsaioCompletoSobeRompeDescarregaERepete) {
  struct Caso {
    const char* nome;
    Acionamento acionamento;
    const char* tipo;
    double mpa_s;
    double pico_tf;
    double ruido_tf;
  };
  const Caso casos[] = {
      {"prensa CP 10x20", Acionamento::prensa, "CP 10x20", 0.45, 20.0, 0.0},
      {"prensa Bloco 14 com ruído", Acionamento::prensa, "Bloco 14", 0.15, 30.0, 0.03},
      {"bomba CP 15x30", Acionamento::bomba, "CP 15x30", 0.45, 40.0, 0.02},
      {"bomba CP 5x10 pico baixo", Acionamento::bomba, "CP 5x10", 0.30, 6.0, 0.02},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ParametrosEnsaio p;
    p.acionamento = c.acionamento;
    p.taxas = {{c.mpa_s, INFINITO}};
    p.area_mm2 = *area_nominal_mm2(c.tipo);
    p.pico_tf = c.pico_tf;
    p.ruido_tf = c.ruido_tf;
    p.repouso_inicial_s = 2.0;
    p.repetir = true;
    p.pausa_s = 3.0;
    const PerfilCarga perfil = perfil_ensaio(p);
    const double taxa = taxa_tf_s(c.mpa_s, p.area_mm2);
    const std::string carregando =
        "carregando " + formatar_ponto(c.mpa_s, 2).toStdString() + " MPa/s";
    const std::string pico = "pico " + formatar_ponto(c.pico_tf, 2).toStdString() + " tf";

    // Idle at exactly zero before loading.
    for (double t = 0.0; t < 2.0; t += 0.1) ASSERT_EQ(perfil.carga_em(t), 0.0) << t;

    // Mean loading rate over whole pump strokes (the ramp is exact at any instant).
    const double t_carga = inicio_da_fase(perfil, carregando);
    const double t_pico = inicio_da_fase(perfil, pico);
    EXPECT_NEAR(t_pico - t_carga, c.pico_tf / taxa, 0.01);
    const double janela = std::floor((t_pico - t_carga) * 0.8);
    const double medida =
        (perfil.carga_em(t_carga + janela) - perfil.carga_em(t_carga + 1.0)) / (janela - 1.0);
    EXPECT_NEAR(medida, taxa, 2.0 * c.ruido_tf / (janela - 1.0) + 1e-9);

    // The peak is reached exactly and never exceeded, whatever the jitter.
    const double t_ruptura = inicio_da_fase(perfil, "ruptura", t_pico);
    double maximo = 0.0;
    for (double t = 0.0; t < t_ruptura + 5.0; t += 0.01) {
      const double v = perfil.carga_em(t);
      ASSERT_GE(v, 0.0) << t;
      maximo = std::max(maximo, v);
    }
    EXPECT_DOUBLE_EQ(maximo, c.pico_tf);

    // The break: below 85 % within 0.5 s of leaving the peak, 30-50 % within 0.3-0.6 s.
    double t_85 = NAN;
    for (double t = t_ruptura; t < t_ruptura + 1.0; t += 0.001)
      if (perfil.carga_em(t) <= 0.85 * c.pico_tf) {
        t_85 = t;
        break;
      }
    EXPECT_LE(t_85 - t_ruptura, 0.5);
    const double apos_queda = perfil.carga_em(t_ruptura + 0.45) / c.pico_tf;
    EXPECT_GE(apos_queda, 0.30);
    EXPECT_LE(apos_queda, 0.50);

    // As the application would see it: 5 readings a second, at any phase of its clock.
    for (double fase = 0.0; fase < 0.2; fase += 0.037) {
      double pico_lido = 0.0, t_detectado = NAN;
      for (double t = fase; t < t_ruptura + 3.0; t += 0.2) {
        const double v = perfil.carga_em(t);
        pico_lido = std::max(pico_lido, v);
        if (pico_lido > 5.0 && v <= 0.85 * pico_lido) {
          t_detectado = t;
          break;
        }
      }
      EXPECT_GE(pico_lido, c.pico_tf - 2.0 * c.ruido_tf) << "fase " << fase;
      EXPECT_LE(t_detectado - t_ruptura, 0.6) << "fase " << fase;
    }

    // Decays to near zero, unloads to exactly zero, rests, and loads again to the same peak.
    const double t_descarga = inicio_da_fase(perfil, "descarregando", t_ruptura);
    EXPECT_LE(perfil.carga_em(t_descarga), 0.1 * c.pico_tf);
    const double t_repouso = inicio_da_fase(perfil, "repouso", t_descarga);
    EXPECT_NEAR(t_repouso - t_descarga, DURACAO_DESCARGA_S, 0.01);
    for (double t = t_repouso + 0.01; t < t_repouso + 2.9; t += 0.1)
      ASSERT_EQ(perfil.carga_em(t), 0.0) << t;
    const double t_pico2 = inicio_da_fase(perfil, pico, t_repouso);
    EXPECT_NEAR(t_pico2 - t_repouso, 3.0 + c.pico_tf / taxa, 0.01);
    EXPECT_DOUBLE_EQ(perfil.carga_em(t_pico2 + 0.1), c.pico_tf);

    const std::vector<std::string> esperadas{"repouso",       carregando, pico,       "ruptura",
                                             "descarregando", "repouso",  carregando, pico};
    EXPECT_EQ(fases_ate(perfil, t_pico2 + 0.1), esperadas);
  }
}

TEST(PerfilCarga, SemRepetirFicaEmRepousoDepoisDeDescarregar) {
  ParametrosEnsaio p;
  p.pico_tf = 10.0;
  p.taxas = {{2.0, INFINITO}};
  const PerfilCarga perfil = perfil_ensaio(p);
  const double fim = inicio_da_fase(perfil, "repouso", 3.0);
  for (double t : {fim + 0.01, fim + 10.0, fim + 1000.0}) EXPECT_EQ(perfil.carga_em(t), 0.0);
  EXPECT_EQ(perfil.posicao_em(fim + 1000.0).indice, perfil.posicao_em(fim + 0.01).indice);
}

TEST(PerfilCarga, BombaSobeEmGolpesComPatamares) {
  ParametrosEnsaio p;
  p.acionamento = Acionamento::bomba;
  p.taxas = {{0.45, INFINITO}};
  p.pico_tf = 20.0;
  p.ruido_tf = 0.0;
  p.golpe_s = 1.0;
  p.repouso_inicial_s = 0.0;
  const PerfilCarga perfil = perfil_ensaio(p);
  const double passo = taxa_tf_s(0.45, p.area_mm2) * p.golpe_s;
  for (int k = 0; k < 20; ++k) {
    SCOPED_TRACE(k);
    // The stroke: the load jumps by one step in the first part of the stroke...
    EXPECT_NEAR(perfil.carga_em(k), k * passo, 1e-9);
    EXPECT_GT(perfil.carga_em(k + 0.2), perfil.carga_em(k + 0.1));
    // ...then holds while the lever goes back up.
    EXPECT_NEAR(perfil.carga_em(k + 0.5), (k + 1) * passo, 1e-9);
    EXPECT_NEAR(perfil.carga_em(k + 0.95), (k + 1) * passo, 1e-9);
  }
}

TEST(PerfilCarga, TaxaQueSaiDaFaixaEVolta) {
  ParametrosEnsaio p;
  p.taxas = {{0.45, 5.0}, {0.90, 3.0}, {0.45, INFINITO}};
  p.pico_tf = 20.0;
  p.repouso_inicial_s = 1.0;
  const PerfilCarga perfil = perfil_ensaio(p);
  const double r = taxa_tf_s(0.45, p.area_mm2);
  auto inclinacao = [&](double a, double b) {
    return (perfil.carga_em(b) - perfil.carga_em(a)) / (b - a);
  };
  EXPECT_NEAR(inclinacao(1.5, 5.5), r, 1e-9);
  EXPECT_NEAR(inclinacao(6.5, 8.5), 2.0 * r, 1e-9);
  EXPECT_NEAR(inclinacao(9.5, 12.0), r, 1e-9);
  EXPECT_NEAR(perfil.carga_em(9.0), r * 5.0 + 2.0 * r * 3.0, 1e-9);
  const std::vector<std::string> esperadas{"repouso",
                                           "carregando 0.45 MPa/s",
                                           "carregando 0.90 MPa/s",
                                           "carregando 0.45 MPa/s",
                                           "pico 20.00 tf",
                                           "ruptura",
                                           "descarregando",
                                           "repouso"};
  EXPECT_EQ(fases_ate(perfil, 200.0, 0.01), esperadas);

  // A peak reached during an earlier step ends the loading there.
  p.pico_tf = 1.0;
  EXPECT_EQ(fases_ate(perfil_ensaio(p), 30.0, 0.01)[2], "pico 1.00 tf");
}

TEST(PerfilCarga, PrensaQueJaComecaCarregada) {
  ParametrosEnsaio p;
  p.carga_inicial_tf = 8.0;
  p.pico_tf = 20.0;
  p.repouso_inicial_s = 2.0;
  p.repetir = true;
  p.pausa_s = 2.0;
  const PerfilCarga perfil = perfil_ensaio(p);
  const double r = taxa_tf_s(0.45, p.area_mm2);
  EXPECT_EQ(perfil.carga_em(0.0), 8.0);
  EXPECT_EQ(perfil.carga_em(1.9), 8.0);
  EXPECT_NEAR(perfil.carga_em(3.0), 8.0 + r, 1e-9);
  EXPECT_NEAR(inicio_da_fase(perfil, "pico 20.00 tf"), 2.0 + 12.0 / r, 0.01);
  EXPECT_EQ(fases_ate(perfil, 1.0)[0], "carregado 8.00 tf");
  // Only the first test starts loaded: the repetition starts from rest at zero.
  const double t_repouso = inicio_da_fase(perfil, "repouso");
  const double t_carga2 = inicio_da_fase(perfil, "carregando 0.45 MPa/s", t_repouso);
  EXPECT_EQ(perfil.carga_em(t_carga2), 0.0);
  EXPECT_NEAR(inicio_da_fase(perfil, "pico 20.00 tf", t_carga2) - t_carga2, 20.0 / r, 0.01);
}

}  // namespace
}  // namespace korva::sim
