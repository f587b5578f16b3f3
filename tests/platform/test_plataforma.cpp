// The platform calls this system has, against the system itself: a named thread read back, waits
// on a real pipe, the machine identifier and the stored secret forms read without a service.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/base64_url.h"
#include "platform/plataforma.h"

namespace korva::plataforma {
namespace {

std::string nome_dado(const char* nome) {
  std::string lido;
  std::thread t([&] {
    nomear_thread(nome);
    char buf[64] = {};
    if (pthread_getname_np(pthread_self(), buf, sizeof buf) == 0) lido = buf;
  });
  t.join();
  return lido;
}

TEST(NomearThread, NomeLidoDeVoltaCortadoNoLimiteDoSistema) {
  const struct {
    const char* nome;
    const char* lido;
  } casos[] = {
      {"KDX-N1500", "KDX-N1500"},
      {"KDX-Diag-N1500", "KDX-Diag-N1500"},
      {"KDX-123456789AB", "KDX-123456789AB"},  // 15 characters: the whole room
      // Longer names are refused by the system; the start must still name the thread.
      {"KDX-Historico-Longo", "KDX-Historico-L"},
  };
  for (const auto& c : casos) EXPECT_EQ(nome_dado(c.nome), c.lido) << c.nome;
}

class Tubo : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe(fd_), 0); }
  void TearDown() override {
    for (int& f : fd_)
      if (f >= 0) ::close(f);
  }
  int fd_[2] = {-1, -1};
};

TEST_F(Tubo, DescartaOQueChegaEDizQuandoALinhaFecha) {
  EXPECT_EQ(descartar_chegada(fd_[0], 20), EsperaLinha::Nada);
  ASSERT_EQ(::write(fd_[1], "abc", 3), 3);
  EXPECT_EQ(descartar_chegada(fd_[0], 20), EsperaLinha::Bytes);
  // What came was taken: the line is quiet again.
  EXPECT_EQ(descartar_chegada(fd_[0], 20), EsperaLinha::Nada);
  ::close(fd_[1]);
  fd_[1] = -1;
  EXPECT_EQ(descartar_chegada(fd_[0], 20), EsperaLinha::Fechada);
  EXPECT_EQ(descartar_chegada(-1, 20), EsperaLinha::SemEspera);
}

// The age comes from the system's uptime, written with a decimal point: read by the C library
// under a decimal-comma locale its fraction is lost, and a young process (this one) comes out
// with a negative age.
TEST(MedirProcesso, IdadeEMemoriaPlausiveis) {
  const std::optional<MedidaProcesso> m = medir_processo();
  ASSERT_TRUE(m);
  EXPECT_GE(m->desde_inicio_ms, 0);
  EXPECT_GT(m->memoria_residente_kib, 0);
}

TEST(IdentificadorMaquina, OTextoDoSistemaSemBrancos) {
  std::string esperado;
  for (const char* caminho : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream f(caminho);
    std::string linha;
    if (f && std::getline(f, linha) && !linha.empty()) {
      esperado = linha;
      break;
    }
  }
  if (esperado.empty()) GTEST_SKIP() << "esta máquina não tem machine-id";
  EXPECT_EQ(identificador_maquina(), esperado);
}

TEST(Base64Url, EscreveOAlfabetoSeguroComPreenchimento) {
  const struct {
    std::string bytes;
    const char* texto;
  } casos[] = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"\xfb\xff", "-_8="},  // the two characters that differ from the standard
                                              // alphabet
  };
  for (const auto& c : casos) {
    const auto* dados = reinterpret_cast<const unsigned char*>(c.bytes.data());
    EXPECT_EQ(detalhe::codificar_base64_url(dados, c.bytes.size()), c.texto);
    EXPECT_EQ(detalhe::decodificar_base64_url(c.texto), c.bytes) << c.texto;
  }
}

// The stored forms this system reads without asking any service.
TEST(FormaGuardada, DevLidoOutrasFormasNada) {
  const struct {
    const char* forma;
    std::optional<std::string> segredo;
  } casos[] = {
      {"dev:dG9rZW4tZGUtdGVzdGU=", "token-de-teste"},
      {"dev:dG9rZW4tZGUtdGVzdGU", "token-de-teste"},  // padding left off
      {"  dev:dG9rZW4tZGUtdGVzdGU=\n", "token-de-teste"},
      {"dev:dG9rX2HDp8Ojbz4_fg==", "tok_ação>?~"},
      {"dev:dG9rX2HDp8Ojbz4/fg==", std::nullopt},  // the standard alphabet is not this form
      {"dev:__4=", std::nullopt},                  // not UTF-8
      {"dev:", std::nullopt},
      {"dev:!!!!", std::nullopt},
      {"dev:dG9r=ZW4=", std::nullopt},  // padding inside the text
      {"DEV:dG9rZW4tZGUtdGVzdGU=", std::nullopt},
      {"dpapi:AQAAANCMnd8BFdERjHoAwE_Cl-sBAAAA", std::nullopt},  // only Windows reads these
      {"token-de-teste", std::nullopt},
      {"", std::nullopt},
      {"secret:nao-e-uma-referencia", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(ler_segredo(c.forma), c.segredo) << c.forma;
}

// Without a session bus nothing may be started to find one (that waits on X11 or fails slowly):
// the caller is told at once that the secret cannot be protected.
TEST(SemBarramento, NadaProtegidoNadaLido) {
  const char* antes = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string guardado = antes ? antes : "";
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_EQ(proteger_segredo("token-de-teste", "KDX Korva Cloud"), std::nullopt);
  EXPECT_EQ(ler_segredo("secret:0123456789abcdef0123456789abcdef"), std::nullopt);
  apagar_segredo("secret:0123456789abcdef0123456789abcdef");
  if (antes) ::setenv("DBUS_SESSION_BUS_ADDRESS", guardado.c_str(), 1);
}

}  // namespace
}  // namespace korva::plataforma
