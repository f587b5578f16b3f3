// The platform calls this system has, against the system itself: a named thread read back, and
// waits on a real pipe.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <string>
#include <thread>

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

}  // namespace
}  // namespace korva::plataforma
