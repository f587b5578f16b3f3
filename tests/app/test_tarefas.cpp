/*
 * Covers the helpers behind shutdown, wheel scrolling and repeated work, without creating a
 * window. Failures are provoked on purpose, to show that one throwing step or run does not stop
 * those that follow.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <stdexcept>

#include "app/tarefas.h"
#include "widgets/barra_rolagem_arredondada.h"

namespace korva {
namespace {

TEST(Encerramento, CadaEtapaRodaMesmoQuandoAAnteriorFalha) {
  QStringList ordem;
  const auto falhas = executar_encerramento({
      {"aquisição",
       [&] {
         ordem << "aquisição";
         throw std::runtime_error("porta presa");
       }},
      {"nuvem",
       [&] {
         ordem << "nuvem";
         // An int, so catching only std::exception would not be enough to go on to the last step.
         throw 42;
       }},
      {"janela", [&] { ordem << "janela"; }},
  });
  EXPECT_EQ(ordem, (QStringList{"aquisição", "nuvem", "janela"}));
  EXPECT_EQ(falhas, (QStringList{"aquisição", "nuvem"}));
}

TEST(Rolagem, UnidadesPorDelta) {
  struct Caso {
    int delta, unidades;
  } casos[] = {{240, -2}, {120, -1}, {-30, 1}, {30, -1}, {-360, 3}, {250, -2}, {0, 0}};
  for (const auto& c : casos) EXPECT_EQ(unidades_rolagem(c.delta), c.unidades) << c.delta;
}

TEST(TarefaPeriodica, RearmaMesmoQuandoOTrabalhoFalha) {
  int chamadas = 0;
  TarefaPeriodica t(nullptr, "teste", 0, 5, [&] {
    ++chamadas;
    throw std::runtime_error("falhou");
  });
  // A zero in the fourth argument makes the task run once, where the 5 above makes it repeat.
  TarefaPeriodica unica(nullptr, "única", 0, 0, [] {});
  t.iniciar();
  unica.iniciar();
  QElapsedTimer relogio;
  relogio.start();
  while (chamadas < 3 && relogio.elapsed() < 5000) QCoreApplication::processEvents();
  // The loop's five-second limit turns a task that never rearms into a failure here instead of a
  // hang.
  EXPECT_GE(chamadas, 3);
  EXPECT_EQ(unica.execucoes(), 1);
}

}  // namespace
}  // namespace korva
