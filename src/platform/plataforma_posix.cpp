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

bool substituir_arquivo(const std::filesystem::path& origem, const std::filesystem::path& destino) {
  return std::rename(origem.c_str(), destino.c_str()) == 0;
}

bool sincronizar_arquivo(const std::filesystem::path& caminho) {
  const int fd = ::open(caminho.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

void ativar_consciencia_dpi() {}

}  // namespace korva::plataforma
