#pragma once
// The few calls that differ between Windows and other systems. Standard types only, so the Windows
// source can be syntax-checked with a cross compiler that has no Qt.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace korva::plataforma {

struct Retangulo {
  int esquerda = 0, topo = 0, direita = 0, base = 0;
};

// Work area (without the taskbar) of the monitor holding the native window `janela`
// (0 = none: the nearest monitor). Nothing where the system has no such query; the caller then
// asks the toolkit.
std::optional<Retangulo> area_util_monitor(std::uintptr_t janela);

// True only for an installed build running on Windows (not a development tree).
bool build_instalado();

// Folder of the running executable.
std::filesystem::path pasta_executavel();

// Machine-wide data root of an installed build: the first of PROGRAMDATA, ALLUSERSPROFILE,
// LOCALAPPDATA that is set. Nothing on other systems.
std::optional<std::filesystem::path> raiz_dados_maquina();

// Replaces `destino` by `origem` in one step (rename over an existing file).
bool substituir_arquivo(const std::filesystem::path& origem, const std::filesystem::path& destino);

// Flushes a written file to the disk before it is renamed into place.
bool sincronizar_arquivo(const std::filesystem::path& caminho);

// Declares the process DPI aware (system aware, with the older call as fallback). No-op elsewhere.
void ativar_consciencia_dpi();

}  // namespace korva::plataforma
