#include "platform/plataforma.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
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

}  // namespace korva::plataforma
