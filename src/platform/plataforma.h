#pragma once
// The few calls that differ between Windows and other systems. Standard types only, so the Windows
// source can be syntax-checked with a cross compiler that has no Qt.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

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

// Names the calling thread for debuggers, profilers and the system's process lists. Names are
// ASCII; where the system limits their length (15 characters on Linux) the start is kept.
void nomear_thread(const char* nome);

// What a wait for bytes on a serial line found.
enum class EsperaLinha {
  Nada,      // nothing came within the time (or the wait was interrupted)
  Bytes,     // bytes came and were thrown away
  Fechada,   // the line hung up or failed: nothing more will come
  SemEspera  // the line cannot be watched here: the caller sleeps the time instead
};

// Waits up to `ms` milliseconds for bytes on the serial line `descritor` (negative: none) and
// throws away what came.
EsperaLinha descartar_chegada(int descritor, int ms);

// The process's age and resident memory, for measuring start-up. Nothing where the system does
// not tell; a part it does not tell is negative.
struct MedidaProcesso {
  double desde_inicio_ms = -1;
  double memoria_residente_kib = -1;
};
std::optional<MedidaProcesso> medir_processo();

// This machine's lasting identifier: MachineGuid (Windows, 64-bit registry view) or
// /etc/machine-id; empty when there is none.
std::string identificador_maquina();

// The system's per-user protection of a secret. `proteger_segredo` returns the form to store
// ("dpapi:" + URL-safe Base64 on Windows; elsewhere a reference into the Secret Service), or
// nothing when the system cannot protect it. `ler_segredo` reads such a form ("dev:" forms are
// read outside Windows only); nothing when it cannot. `apagar_segredo` forgets what a form names.
std::optional<std::string> proteger_segredo(const std::string& segredo,
                                            const std::string& descricao);
std::optional<std::string> ler_segredo(const std::string& forma);
void apagar_segredo(const std::string& forma);

// True where TLS must trust the system's own certificate store (Windows: the customer's PC
// knows its proxies' CAs); elsewhere the CA bundle of the TLS library is used.
bool usar_certificados_do_sistema();

// True where the program installs its own updates (Windows).
bool instalacao_automatica_disponivel();

// Starts the command script `roteiro` (a full path, UTF-8) through the system's command
// interpreter, in a minimised window, with no console of its own for the launch, and returns
// without waiting. The cause in Portuguese when it could not start it.
std::optional<std::string> iniciar_roteiro_comandos(const std::string& roteiro);

}  // namespace korva::plataforma
