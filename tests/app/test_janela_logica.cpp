/*
 * Exercises the parts of the main window that run without one: the connection status text, the
 * press's capacity and name read from JSON files, the shutdown steps, wheel units and the periodic
 * task. The file-based tests write into a temporary folder and read back through the functions
 * under test. Only the periodic task needs Qt's event loop, which its test pumps by hand.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <stdexcept>

#include "app/arquivo_json.h"
#include "app/paleta.h"
#include "app/status_conexao.h"
#include "app/tarefas.h"

namespace korva {
namespace {

TEST(StatusConexao, TextosEMudancaDoTrio) {
  StatusConexao s;
  EXPECT_EQ(s.texto_compacto(),
            (TextoColorido{"●  PRENSA 100t · Série - · OFFLINE", COR_VERMELHO}));

  SnapshotN1500 snap;
  snap.online = true;
  snap.porta = "/dev/ttyUSB0";
  snap.erro = "";
  EXPECT_TRUE(s.sincronizar(snap));
  EXPECT_EQ(s.dispositivo(), "N1500LC · /dev/ttyUSB0");
  EXPECT_EQ(s.texto_compacto(), (TextoColorido{"●  PRENSA 100t · Série - · ONLINE", COR_VERDE}));
  // A new reading with the same triple redraws nothing.
  snap.seq = 7;
  EXPECT_FALSE(s.sincronizar(snap));

  // A missing snapshot counts as a change here: it takes the status offline and drops the port, so
  // the device text shrinks back to the bare model.
  EXPECT_TRUE(s.sincronizar(std::nullopt));  // the service could not be asked
  EXPECT_FALSE(s.online());
  EXPECT_EQ(s.dispositivo(), "N1500LC");

  s.definir_prensa("PRENSA 150t", "-");
  s.definir_status_conexao(false, "", "", "");  // empty texts keep what is there
  EXPECT_EQ(s.texto_compacto().texto, "●  PRENSA 150t · Série - · OFFLINE");
}

TEST(StatusConexao, CapacidadeDaConfiguracao) {
  QTemporaryDir tmp;
  const QString p = tmp.filePath("configuracao_equipamento.json");
  EXPECT_EQ(capacidade_prensa_tf(p), 100);  // no file
  // Numeric text is accepted with a decimal comma, and fractions are cut, not rounded: 150.9 gives
  // 150. Unreadable text, zero and null all fall back to 100.
  struct Caso {
    Json valor;
    int esperado;
  } casos[] = {{150, 150},   {"200", 200}, {"70,0", 70},  {150.9, 150},
               {"abc", 100}, {0, 100},     {nullptr, 100}};
  for (const auto& c : casos) {
    Json j;
    j["capacidade_tf"] = c.valor;
    // Stops on a failed write, since the next check would otherwise read the previous case's file.
    ASSERT_TRUE(gravar_json_atomico(p, j));
    EXPECT_EQ(capacidade_prensa_tf(p), c.esperado) << c.valor.dump();
  }
}

TEST(StatusConexao, NomeDaPrensaPeloPerfilOuPelaCapacidade) {
  QTemporaryDir tmp;
  const QString perfil = tmp.filePath("perfil_equipamento.json");
  const QString config = tmp.filePath("configuracao_equipamento.json");
  // 150 differs from the default of 100, so a "PRENSA 150t" below can only come from this file.
  ASSERT_TRUE(gravar_json_atomico(config, Json{{"capacidade_tf", 150}}));
  using Par = std::pair<QString, QString>;
  EXPECT_EQ(nome_e_serie_prensa(perfil, config), (Par{"PRENSA 150t", "-"}));  // no profile
  // An absent model is filled in and keeps the serial number, but a blank model or a blank serial
  // number discards the whole profile, even when the other field is good.
  struct Caso {
    Json perfil;
    Par esperado;
  } casos[] = {
      {{{"modelo", "TRL 200t"}, {"numero_serie", "S-77"}}, {"TRL 200t", "S-77"}},
      {{{"numero_serie", "S-1"}}, {"TRL 100t", "S-1"}},  // the model's default
      {{{"modelo", "TRV PLUS 70t"}, {"numero_serie", "  "}}, {"PRENSA 150t", "-"}},
      {{{"modelo", ""}, {"numero_serie", "S-2"}}, {"PRENSA 150t", "-"}},
  };
  for (const auto& c : casos) {
    ASSERT_TRUE(gravar_json_atomico(perfil, c.perfil));
    EXPECT_EQ(nome_e_serie_prensa(perfil, config), c.esperado) << c.perfil.dump();
  }
}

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
         // Not a std::exception, so the step runner has to catch anything thrown to reach
         // "janela".
         throw 42;
       }},
      {"janela", [&] { ordem << "janela"; }},
  });
  EXPECT_EQ(ordem, (QStringList{"aquisição", "nuvem", "janela"}));
  EXPECT_EQ(falhas, (QStringList{"aquisição", "nuvem"}));
}

TEST(Rolagem, UnidadesPorDelta) {
  // One unit is 120 of delta with the sign reversed, cut toward zero: 250 gives -2. A nonzero
  // delta below 120 still gives one unit.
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
  TarefaPeriodica unica(nullptr, "única", 0, 0, [] {});
  t.iniciar();
  unica.iniciar();
  QElapsedTimer relogio;
  relogio.start();
  while (chamadas < 3 && relogio.elapsed() < 5000) QCoreApplication::processEvents();
  EXPECT_GE(chamadas, 3);
  EXPECT_EQ(unica.execucoes(), 1);
}

}  // namespace
}  // namespace korva
