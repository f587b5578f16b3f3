// The journal of runs in the real program (offscreen window against the simulated indicator on a
// virtual serial line): a test saved from the window is journaled with its id and every sample
// with the indicator's raw register, and a run under way when the program closes is abandoned.
#include <gtest/gtest.h>

#include <cmath>

#include "app/janela_principal.h"
#include "app/janela_simulada.h"
#include "run/tela_ensaio.h"
#include "screens/tela_inicio.h"
#include "storage/banco.h"
#include "storage/diario_ensaios.h"
#include "support/dialogos_teste.h"
#include "support/pty_par.h"
#include "widgets/botao_arredondado.h"

namespace korva {
namespace {

using teste::esperar;

class DiarioJanela : public teste::JanelaSimulada {};

TEST_F(DiarioJanela, EnsaioSalvoPelaJanelaEEnsaioDeixadoAoFecharOPrograma) {
  teste::Processo sim(teste::caminho_simulador(),
                      {"--porta", par_.lado_b(), "--perfil", "prensa", "--tipo", "CP 10x20",
                       "--taxa", "4", "--pico", "8", "--repouso-inicial", "2"});
  ASSERT_TRUE(sim.esperar_saida("pronto", 5000));
  abrir_janela();
  const auto status = [&] { return janela_->tela_inicio()->topbar()->status()->text(); };
  ASSERT_TRUE(esperar([&] { return status().endsWith("ONLINE"); }, 5000));
  const std::size_t antes = diario::listar_entradas().size();

  preparar("CP 10x20");
  auto* tela = janela_->tela_ensaio();
  tela->botao_iniciar()->click();
  ASSERT_TRUE(
      esperar([&] { return tela->label_status()->text() == "ROMPIMENTO REGISTRADO"; }, 30000))
      << qPrintable(tela->label_status()->text());
  const auto& estado = janela_->controlador_ensaio().execucao().estado();
  const std::vector<double> tempos = estado.historico_tempo;
  janela_->controlador_ensaio().salvar();
  ASSERT_TRUE(estado.id_ensaio_salvo);
  const long long id = *estado.id_ensaio_salvo;

  // A second run, under way when the operator closes the program and confirms.
  preparar("CP 10x20");
  tela->botao_iniciar()->click();
  ASSERT_TRUE(esperar([&] { return estado.historico_tempo.size() >= 4; }, 5000));
  {
    teste::RoteiroDialogos roteiro({1});  // "Descartar o ensaio"
    janela_->close();
    EXPECT_EQ(roteiro.titulos(), QStringList{"Ensaio em andamento"});
  }
  janela_.reset();

  const auto entradas = diario::listar_entradas();
  ASSERT_EQ(entradas.size(), antes + 2);
  const auto& abandonada = entradas[0];
  const auto& salva = entradas[1];
  EXPECT_EQ(abandonada.motivo, "ABANDONADO");
  EXPECT_FALSE(abandonada.fim.isEmpty());
  EXPECT_GE(abandonada.amostras, 3);

  EXPECT_EQ(salva.motivo, "SALVO");
  EXPECT_EQ(salva.ensaio_salvo_id, id);
  EXPECT_EQ(diario::buscar_entrada_do_ensaio(id)->id, salva.id);
  const auto amostras = diario::buscar_amostras(salva.id);
  ASSERT_EQ(amostras.size() + 1, tempos.size());
  double pico = 0.0;
  for (std::size_t i = 0; i < amostras.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(amostras[i].tempo_s, tempos[i + 1]);
    // Two decimal places: the load is the signed register over 100.
    ASSERT_TRUE(amostras[i].registro);
    EXPECT_NEAR(amostras[i].carga_tf, *amostras[i].registro / 100.0, 1e-9);
    pico = std::max(pico, amostras[i].carga_tf);
  }
  EXPECT_GT(pico, 7.5);
}

}  // namespace
}  // namespace korva
