#include <gtest/gtest.h>

#include <optional>

#include "base/paleta.h"
#include "press/status_conexao.h"

namespace korva {
namespace {

TEST(StatusConexao, TextosEMudancaDoTrio) {
  StatusConexao s;
  EXPECT_EQ(s.texto_compacto(), (TextoCor{"●  PRENSA 100t · Série - · OFFLINE", COR_VERMELHO}));

  SnapshotN1500 snap;
  snap.online = true;
  snap.porta = "/dev/ttyUSB0";
  snap.erro = "";
  snap.sample_time = 100.0;
  EXPECT_TRUE(s.sincronizar(snap, 100.2));
  EXPECT_EQ(s.dispositivo(), "N1500LC · /dev/ttyUSB0");
  EXPECT_EQ(s.texto_compacto(), (TextoCor{"●  PRENSA 100t · Série - · ONLINE", COR_VERDE}));
  // A new reading with the same triple redraws nothing.
  snap.seq = 7;
  snap.sample_time = 100.4;
  EXPECT_FALSE(s.sincronizar(snap, 100.5));

  EXPECT_TRUE(s.sincronizar(std::nullopt, 100.6));  // the service could not be asked
  EXPECT_FALSE(s.online());
  EXPECT_EQ(s.dispositivo(), "N1500LC");

  s.definir_prensa("PRENSA 150t", "-");
  s.definir_status_conexao(false, "", "", "");  // empty texts keep what is there
  EXPECT_EQ(s.texto_compacto().texto, "●  PRENSA 150t · Série - · OFFLINE");
}

// A run that found the last reading too old turns the status OFFLINE at once, though the service
// still says online; only a newer reading brings ONLINE back.
TEST(StatusConexao, LeituraPerdidaFicaOfflineAteUmaNova) {
  StatusConexao s;
  SnapshotN1500 snap;
  snap.online = true;
  snap.erro = "";
  snap.seq = 40;
  snap.sample_time = 10.0;
  ASSERT_TRUE(s.sincronizar(snap, 10.1));
  ASSERT_TRUE(s.online());

  EXPECT_TRUE(s.marcar_leitura_perdida(snap));
  EXPECT_FALSE(s.online());
  EXPECT_FALSE(s.marcar_leitura_perdida(snap));  // already offline: nothing to redraw
  const struct {
    bool online;
    long long seq;
    bool redesenha;
    bool fica_online;
  } passos[] = {
      {true, 40, false, false},  // the same stale reading: still OFFLINE
      {false, 40, true, false},  // the service notices too (with its reason)
      {true, 40, true, false},   // ...then reports online with the old reading: not enough
      {true, 41, true, true},    // a new reading
      {true, 42, false, true},
  };
  for (const auto& p : passos) {
    SCOPED_TRACE(p.seq);
    snap.online = p.online;
    snap.seq = p.seq;
    if (!p.online)
      snap.erro = "Sem resposta do N1500.";
    else
      snap.erro = "";
    snap.sample_time = 10.0 + double(p.seq - 40);
    EXPECT_EQ(s.sincronizar(snap, *snap.sample_time + 0.1), p.redesenha);
    EXPECT_EQ(s.online(), p.fica_online);
  }
}

// ONLINE only while readings arrive: the service's word is not enough when its last reading is
// old (it was stopped, or a request hangs), and a reading without a time is no reading.
TEST(StatusConexao, LeituraAntigaNaoEOnline) {
  const struct {
    const char* nome;
    bool online;
    std::optional<double> idade_s;  // absent: no time
    bool fica_online;
  } casos[] = {
      {"recente", true, 0.2, true},
      {"no limite", true, LIMITE_AMOSTRA_HARDWARE_S, true},
      {"antiga", true, LIMITE_AMOSTRA_HARDWARE_S + 0.05, false},
      {"parada há 12 s", true, 12.0, false},
      {"sem tempo", true, std::nullopt, false},
      {"offline", false, 0.2, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    StatusConexao s;
    SnapshotN1500 snap;
    snap.online = c.online;
    snap.erro = "";
    snap.valor_tf = 1.0;
    const double agora = 500.0;
    if (c.idade_s) snap.sample_time = agora - *c.idade_s;
    s.sincronizar(snap, agora);
    EXPECT_EQ(s.online(), c.fica_online);
  }

  // The same frozen snapshot goes OFFLINE as it ages, and a new reading brings ONLINE back.
  StatusConexao s;
  SnapshotN1500 snap;
  snap.online = true;
  snap.erro = "";
  snap.seq = 5;
  snap.sample_time = 20.0;
  EXPECT_TRUE(s.sincronizar(snap, 20.1));
  EXPECT_TRUE(s.online());
  EXPECT_FALSE(s.sincronizar(snap, 21.0));
  EXPECT_TRUE(s.sincronizar(snap, 21.6));
  EXPECT_EQ(s.texto_compacto().texto, "●  PRENSA 100t · Série - · OFFLINE");
  EXPECT_FALSE(s.sincronizar(snap, 32.0));
  snap.seq = 6;
  snap.sample_time = 32.0;
  EXPECT_TRUE(s.sincronizar(snap, 32.1));
  EXPECT_TRUE(s.online());
}

}  // namespace
}  // namespace korva
