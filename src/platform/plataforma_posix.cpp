#include "platform/plataforma.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace korva::plataforma {

std::optional<Retangulo> area_util_monitor(std::uintptr_t) { return std::nullopt; }

bool build_instalado() { return false; }

std::filesystem::path pasta_executavel() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

std::optional<std::filesystem::path> raiz_dados_maquina() { return std::nullopt; }

bool sincronizar_pasta(const std::filesystem::path& pasta) {
  const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

void ativar_consciencia_dpi() {}

void preferir_paginas_grandes(void* inicio, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  // Only whole 2 MiB blocks inside the buffer: the hint must not reach memory of others.
  constexpr std::uintptr_t BLOCO = std::uintptr_t(2) << 20;
  const auto a = reinterpret_cast<std::uintptr_t>(inicio);
  const std::uintptr_t de = (a + BLOCO - 1) & ~(BLOCO - 1);
  const std::uintptr_t ate = (a + bytes) & ~(BLOCO - 1);
  if (ate > de) ::madvise(reinterpret_cast<void*>(de), ate - de, MADV_HUGEPAGE);
#else
  (void)inicio;
  (void)bytes;
#endif
}

void nomear_thread(const char* nome) {
#if defined(__linux__)
  // Longer names are refused whole; the start names the thread well enough.
  char curto[16];
  std::snprintf(curto, sizeof curto, "%s", nome);
  pthread_setname_np(pthread_self(), curto);
#elif defined(__APPLE__)
  pthread_setname_np(nome);
#else
  (void)nome;
#endif
}

EsperaLinha descartar_chegada(int descritor, int ms) {
  if (descritor < 0) return EsperaLinha::SemEspera;
  pollfd p{descritor, POLLIN, 0};
  const int r = ::poll(&p, 1, ms > 1 ? ms : 1);
  if (r < 0) return errno == EINTR ? EsperaLinha::Nada : EsperaLinha::SemEspera;
  if (r == 0) return EsperaLinha::Nada;
  if (!(p.revents & POLLIN)) return EsperaLinha::Fechada;
  char lixo[256];
  return ::read(descritor, lixo, sizeof lixo) > 0 ? EsperaLinha::Bytes : EsperaLinha::Fechada;
}

std::optional<MedidaProcesso> medir_processo() {
#if defined(__linux__)
  MedidaProcesso m;
  if (FILE* f = std::fopen("/proc/self/stat", "r")) {
    unsigned long long inicio_ticks = 0;
    // Field 22 is the start time in clock ticks since boot; the command name may hold blanks, so
    // skip past its closing parenthesis.
    char buf[4096];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    buf[n] = 0;
    std::fclose(f);
    if (const char* p = std::strrchr(buf, ')')) {
      int campo = 2;
      for (const char* c = p + 1; *c && campo < 22; ++c)
        if (*c == ' ') {
          ++campo;
          if (campo == 22) inicio_ticks = std::strtoull(c + 1, nullptr, 10);
        }
    }
    // The file writes a decimal point; fscanf would read it by the C library's locale.
    double uptime = 0;
    if (FILE* u = std::fopen("/proc/uptime", "r")) {
      char texto[64];
      const size_t lidos = std::fread(texto, 1, sizeof texto - 1, u);
      std::fclose(u);
      if (std::from_chars(texto, texto + lidos, uptime).ec != std::errc()) uptime = 0;
    }
    const long hz = sysconf(_SC_CLK_TCK);
    if (uptime > 0 && hz > 0) m.desde_inicio_ms = (uptime - double(inicio_ticks) / hz) * 1000.0;
  }
  long rss_kb = 0;
  if (FILE* s = std::fopen("/proc/self/status", "r")) {
    char linha[256];
    while (std::fgets(linha, sizeof linha, s))
      if (std::sscanf(linha, "VmRSS: %ld kB", &rss_kb) == 1) break;
    std::fclose(s);
  }
  m.memoria_residente_kib = double(rss_kb);
  return m;
#else
  return std::nullopt;
#endif
}

bool usar_certificados_do_sistema() { return false; }

}  // namespace korva::plataforma
