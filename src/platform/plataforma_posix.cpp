/*
 * Serves the platform calls through POSIX and Linux facilities; where the system has no
 * counterpart, a function gives an empty or false answer or does nothing.
 */
#include "platform/plataforma.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

namespace korva::plataforma {

std::optional<Retangulo> area_util_monitor(std::uintptr_t) { return std::nullopt; }

bool build_instalado() { return false; }

std::filesystem::path pasta_executavel() {
  std::error_code ec;
  // Where /proc has no such link, the current folder stands in; the error-code overloads keep both
  // calls from throwing.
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
  // Rounds the start up and the end down: 3 MiB starting at address 1 MiB leave 2 MiB to 4 MiB,
  // one block.
  const std::uintptr_t de = (a + BLOCO - 1) & ~(BLOCO - 1);
  const std::uintptr_t ate = (a + bytes) & ~(BLOCO - 1);
  if (ate > de) ::madvise(reinterpret_cast<void*>(de), ate - de, MADV_HUGEPAGE);
#else
  (void)inicio;
  (void)bytes;
#endif
}

}  // namespace korva::plataforma
