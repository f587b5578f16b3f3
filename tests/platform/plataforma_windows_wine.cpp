// The Windows platform calls run for real under wine: the thread's name read back, the serial
// wait that has nothing to watch, the process's age and memory.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "platform/plataforma.h"

namespace pl = korva::plataforma;

int main() {
  int falhas = 0;
  pl::nomear_thread("KDX-N1500");
  using Ler = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  const auto ler = reinterpret_cast<Ler>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  if (ler) {
    PWSTR nome = nullptr;
    if (FAILED(ler(GetCurrentThread(), &nome)) || !nome || std::wcscmp(nome, L"KDX-N1500") != 0) {
      std::puts("nome da thread não foi lido de volta");
      ++falhas;
    }
    if (nome) LocalFree(nome);
  } else {
    std::puts("GetThreadDescription ausente neste sistema: nome não verificado");
  }
  if (pl::descartar_chegada(-1, 5) != pl::EsperaLinha::SemEspera) {
    std::puts("a espera da linha deveria ficar com quem chama");
    ++falhas;
  }
  const auto m = pl::medir_processo();
  if (!m || m->desde_inicio_ms < 0 || m->memoria_residente_kib <= 0) {
    std::puts("medida do processo ausente");
    ++falhas;
  }
  std::puts(falhas ? "falhou" : "plataforma_windows: OK sob wine");
  return falhas ? 1 : 0;
}
