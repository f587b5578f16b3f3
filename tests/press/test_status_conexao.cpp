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

}  // namespace
}  // namespace korva
