#include <gtest/gtest.h>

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
  EXPECT_TRUE(s.sincronizar(snap));
  EXPECT_EQ(s.dispositivo(), "N1500LC · /dev/ttyUSB0");
  EXPECT_EQ(s.texto_compacto(), (TextoCor{"●  PRENSA 100t · Série - · ONLINE", COR_VERDE}));
  // A new reading with the same triple redraws nothing.
  snap.seq = 7;
  EXPECT_FALSE(s.sincronizar(snap));

  EXPECT_TRUE(s.sincronizar(std::nullopt));  // the service could not be asked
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
  ASSERT_TRUE(s.sincronizar(snap));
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
    EXPECT_EQ(s.sincronizar(snap), p.redesenha);
    EXPECT_EQ(s.online(), p.fica_online);
  }
}

}  // namespace
}  // namespace korva
