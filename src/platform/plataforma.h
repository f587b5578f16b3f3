#pragma once
// The few calls that differ between Windows and other systems. Standard types only, so the Windows
// source can be syntax-checked with a cross compiler that has no Qt.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/sistema.h"

namespace korva::plataforma {

// Work area (without the taskbar) of the monitor holding the native window `janela`
// (0 = none: the nearest monitor). Nothing where the system has no such query; the caller then
// asks the toolkit.
std::optional<Retangulo> area_util_monitor(std::uintptr_t janela);

// Declares the process DPI aware (system aware, with the older call as fallback). No-op elsewhere.
void ativar_consciencia_dpi();

// Asks for large pages behind a big buffer not yet touched: tens of megabytes then cost a few
// page faults instead of thousands (on a virtual machine each fault is dear). A hint only; no-op
// where there is no such hint.
void preferir_paginas_grandes(void* inicio, std::size_t bytes);

}  // namespace korva::plataforma
