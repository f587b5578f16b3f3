#pragma once
// What the ground floor needs of the operating system: the machine's folders, the safe file
// replace and the rectangle of a monitor. Declared here so that base stands on nothing; each
// system defines them in src/platform. Standard types only, so the Windows source can be
// syntax-checked with a cross compiler that has no Qt.
#include <filesystem>
#include <optional>

namespace korva::plataforma {

struct Retangulo {
  int esquerda = 0, topo = 0, direita = 0, base = 0;
};

// True only for an installed build running on Windows (not a development tree).
bool build_instalado();

// Folder of the running executable.
std::filesystem::path pasta_executavel();

// Machine-wide data root of an installed build: the first of PROGRAMDATA, ALLUSERSPROFILE,
// LOCALAPPDATA that is set. Nothing on other systems.
std::optional<std::filesystem::path> raiz_dados_maquina();

// Flushes a folder's entries (a rename into it) to the disk; nothing to do where the system
// journals them itself.
bool sincronizar_pasta(const std::filesystem::path& pasta);

}  // namespace korva::plataforma
