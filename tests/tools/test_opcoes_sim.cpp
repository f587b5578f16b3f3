// Command line of the simulated N1500.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "opcoes_sim.h"

namespace korva::sim {
namespace {

// The arguments go in without a program name, so the first element is already an option.
ResultadoOpcoes analisar(std::vector<std::string> args) { return analisar_opcoes(args); }

TEST(OpcoesSimulador, PadroesSaoOsDoIndicador) {
  const auto r = analisar({"--porta", "/tmp/b"});
  // ASSERT leaves the test here on a failure; the next line would otherwise dereference an empty
  // optional.
  ASSERT_TRUE(r.opcoes) << r.erro;
  const OpcoesSim& op = *r.opcoes;
  EXPECT_EQ(op.porta, "/tmp/b");
  EXPECT_EQ(op.endereco, 1);
  EXPECT_EQ(op.casas, 2);
  EXPECT_EQ(op.baud, 9600);
  EXPECT_EQ(op.paridade, 'N');
  EXPECT_EQ(op.perfil, TipoPerfil::repouso);
  // Without fault options no instant has a fault, neither the start nor 1e6 seconds later.
  EXPECT_EQ(falha_em(op, 0.0), Falha::nenhuma);
  EXPECT_EQ(falha_em(op, 1e6), Falha::nenhuma);
  EXPECT_EQ(montar_perfil(op).carga_em(5.0), 0.0);
}

TEST(OpcoesSimulador, EnsaioComTipoTaxasEFalhas) {
  // Both ways of giving a value are mixed on purpose: joined with an equals sign, as in --casas=1,
  // and as the next argument, as in --endereco 7. The value may hold spaces, as "Bloco 14" does.
  const auto r = analisar({"--porta=/dev/pts/9",
                           "--endereco",
                           "7",
                           "--casas=1",
                           "--baud",
                           "19200",
                           "--paridade",
                           "e",
                           "--perfil",
                           "bomba",
                           "--tipo",
                           "Bloco 14",
                           "--taxa",
                           "0.05:10,0.10",
                           "--pico",
                           "30",
                           "--repetir",
                           "--pausa",
                           "3",
                           "--silencio-apos",
                           "4",
                           "--silencio-por",
                           "2.5",
                           "--excecao-apos",
                           "10",
                           "--excecao-codigo",
                           "4",
                           "--atraso-ms",
                           "150"});
  ASSERT_TRUE(r.opcoes) << r.erro;
  const OpcoesSim& op = *r.opcoes;
  EXPECT_EQ(op.porta, "/dev/pts/9");
  EXPECT_EQ(op.endereco, 7);
  EXPECT_EQ(op.casas, 1);
  EXPECT_EQ(op.baud, 19200);
  // The parity letter was given in lower case and is stored in upper case.
  EXPECT_EQ(op.paridade, 'E');
  EXPECT_EQ(op.ensaio.acionamento, Acionamento::bomba);
  EXPECT_NEAR(op.ensaio.area_mm2, 54600.0, 1e-6);  // nominal area of the type
  // "0.05:10,0.10" is split at the comma into steps: 0.05 MPa/s for 10 s, then 0.10 MPa/s. The
  // last step may leave out its duration and then has no end, hence INFINITO.
  ASSERT_EQ(op.ensaio.taxas.size(), 2u);
  EXPECT_EQ(op.ensaio.taxas[0].mpa_s, 0.05);
  EXPECT_EQ(op.ensaio.taxas[0].duracao_s, 10.0);
  EXPECT_EQ(op.ensaio.taxas[1].duracao_s, INFINITO);
  EXPECT_EQ(op.ensaio.pico_tf, 30.0);
  EXPECT_TRUE(op.ensaio.repetir);
  EXPECT_EQ(op.ensaio.ruido_tf, 0.02);  // the hand pump jitters unless told otherwise
  EXPECT_EQ(op.atraso_ms, 150);
  EXPECT_EQ(op.codigo_excecao, 4);

  struct Instante {
    double t;
    Falha falha;
  };
  // A fault includes its start and excludes its end. Silence begins at 4 s and lasts 2.5 s, so
  // 6.49 is still silent and 6.5 is not. The exception starts at 10 s and, with no --excecao-por,
  // never ends.
  for (const auto& i : {Instante{0.0, Falha::nenhuma}, Instante{3.99, Falha::nenhuma},
                        Instante{4.0, Falha::silencio}, Instante{6.49, Falha::silencio},
                        Instante{6.5, Falha::nenhuma}, Instante{10.0, Falha::excecao},
                        Instante{1e5, Falha::excecao}})
    EXPECT_EQ(falha_em(op, i.t), i.falha) << "t=" << i.t;

  // Tests wait for phase lines by their text: the start-up description must not contain one.
  const std::string descricao = descrever_perfil(op);
  EXPECT_NE(descricao.find("Bloco 14"), std::string::npos) << descricao;
  for (const char* fase : {"pico", "ruptura", "carregando", "descarregando", "repouso", "pronto"})
    EXPECT_EQ(descricao.find(fase), std::string::npos) << descricao;

  // --area-mm2 gives the area directly, in place of the nominal one that --tipo looks up.
  const auto area = analisar({"--porta", "x", "--perfil", "prensa", "--area-mm2", "5000"});
  ASSERT_TRUE(area.opcoes) << area.erro;
  EXPECT_EQ(area.opcoes->ensaio.area_mm2, 5000.0);
  // The press has no jitter by default, unlike the pump's 0.02 tf above.
  EXPECT_EQ(area.opcoes->ensaio.ruido_tf, 0.0);
  const auto excecao = analisar({"--porta", "x", "--excecao"});
  ASSERT_TRUE(excecao.opcoes);
  // A bare --excecao acts from the first instant, with code 2 unless --excecao-codigo says
  // otherwise.
  EXPECT_EQ(falha_em(*excecao.opcoes, 0.0), Falha::excecao);
  EXPECT_EQ(excecao.opcoes->codigo_excecao, 2);
}

TEST(OpcoesSimulador, ErrosTemMensagemClara) {
  // trecho_erro is only a part of the expected message, so the rest of the wording may change
  // without breaking a case. It must still be specific enough to tell the intended error from
  // another one.
  struct Caso {
    std::vector<std::string> args;
    const char* trecho_erro;
  };
  // The load limits come from a signed 16-bit register holding the load times ten to the number of
  // decimal places. With the default 2 places, 400 tf would need 40000, above 32767; with 3
  // places, 40 tf needs the same 40000, so the maximum is 32.767. A comma is never a decimal mark:
  // in --taxa it separates steps, and each step but the last needs a duration above zero. Most
  // rows carry one fault, so that its message cannot be masked by another.
  const Caso casos[] = {
      {{}, "informe a porta serial com --porta"},
      {{"--porta"}, "falta o valor da opção --porta"},
      {{"--porta", "x", "--xyz"}, "opção desconhecida: --xyz"},
      {{"--porta", "x", "solto"}, "argumento inesperado"},
      {{"--porta", "x", "--porta", "y"}, "mais de uma vez"},
      {{"--porta", "x", "--repetir=1"}, "não recebe valor"},
      {{"--porta", "x", "--endereco", "0"}, "--endereco: \"0\" (esperado inteiro de 1 a 247)"},
      {{"--porta", "x", "--endereco", "1.5"}, "--endereco"},
      {{"--porta", "x", "--baud", "9601"}, "velocidade não suportada"},
      {{"--porta", "x", "--paridade", "X"}, "paridade inválida"},
      {{"--porta", "x", "--perfil", "foo"}, "perfil desconhecido: \"foo\""},
      {{"--porta", "x", "--taxa", "0.45"}, "--taxa só vale com --perfil prensa ou bomba"},
      {{"--porta", "x", "--perfil", "prensa", "--golpe", "1"},
       "--golpe só vale com --perfil bomba"},
      {{"--porta", "x", "--perfil", "constante"}, "o perfil constante exige --carga"},
      {{"--porta", "x", "--carga", "3"}, "--carga só vale com --perfil constante"},
      {{"--porta", "x", "--perfil", "constante", "--carga", "400"}, "não cabe no registrador"},
      {{"--porta", "x", "--perfil", "constante", "--carga", "4,5"}, "com ponto decimal"},
      {{"--porta", "x", "--perfil", "prensa", "--pico", "40", "--casas", "3"}, "máximo 32.767"},
      {{"--porta", "x", "--perfil", "prensa", "--tipo", "CP 99"}, "tipo de ensaio desconhecido"},
      {{"--porta", "x", "--perfil", "prensa", "--taxa", "0,45"}, "taxa inválida em --taxa"},
      {{"--porta", "x", "--perfil", "prensa", "--taxa", "0.45,0.9"}, "precisa de duração"},
      {{"--porta", "x", "--perfil", "prensa", "--taxa", "0.45:0,0.9"}, "duração inválida"},
      {{"--porta", "x", "--perfil", "prensa", "--taxa", "-1"}, "taxa inválida"},
      {{"--porta", "x", "--perfil", "prensa", "--pico", "10", "--carga-inicial", "12"},
       "deve ser menor que --pico"},
      {{"--porta", "x", "--perfil", "prensa", "--pico", "0"}, "--pico"},
      {{"--porta", "x", "--silencio-por", "3"}, "--silencio-por exige --silencio-apos"},
      {{"--porta", "x", "--excecao-codigo", "4"}, "exigem --excecao"},
      {{"--porta", "x", "--excecao", "--excecao-codigo", "12"}, "--excecao-codigo"},
      {{"--porta", "x", "--atraso-ms", "-5"}, "--atraso-ms"},
      // Two faults: the one the checks meet first is told.
      {{"--porta", "x", "--endereco", "0", "--baud", "9601"}, "--endereco"},
      {{"--porta", "x", "--paridade", "X", "--perfil", "foo"}, "paridade inválida"},
      {{"--porta", "x", "--perfil", "prensa", "--ruido", "-1", "--taxa", "-1"}, "--ruido"},
      {{"--porta", "x", "--perfil", "prensa", "--pico", "0", "--silencio-por", "3"}, "--pico"},
      // ... except a missing companion option, which outranks a bad fault value.
      {{"--porta", "x", "--silencio-apos", "-1", "--excecao-por", "3"}, "exigem --excecao"},
  };
  for (const auto& c : casos) {
    std::ostringstream nome;
    for (const auto& a : c.args) nome << a << ' ';
    // Adds the joined arguments to any failure in this round of the loop. The first case has no
    // arguments, so its trace is empty.
    SCOPED_TRACE(nome.str());
    const auto r = analisar(c.args);
    // These checks use EXPECT, so one wrong case does not stop the remaining ones. A refusal must
    // leave no options and must not be taken for a request for help.
    EXPECT_FALSE(r.opcoes.has_value());
    EXPECT_FALSE(r.ajuda);
    EXPECT_NE(r.erro.find(c.trecho_erro), std::string::npos) << r.erro;
  }
}

TEST(OpcoesSimulador, AjudaDispensaAPorta) {
  // --ajuda comes last, after an unknown profile and without --porta, and still wins: neither
  // fault is reported and no options are returned. A caller therefore has to look at ajuda before
  // treating missing options as an error.
  const auto r = analisar({"--perfil", "foo", "--ajuda"});
  EXPECT_TRUE(r.ajuda);
  EXPECT_FALSE(r.opcoes.has_value());
  EXPECT_TRUE(r.erro.empty());
  EXPECT_NE(texto_ajuda().find("--silencio-apos"), std::string::npos);
}

}  // namespace
}  // namespace korva::sim
