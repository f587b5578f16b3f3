#include "platform/plataforma.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which they need.
#include <dpapi.h>
#include <psapi.h>
#include <wincrypt.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base64_url.h"

namespace korva::plataforma {

std::optional<Retangulo> area_util_monitor(std::uintptr_t janela) {
  HMONITOR monitor = MonitorFromWindow(reinterpret_cast<HWND>(janela), MONITOR_DEFAULTTONEAREST);
  if (!monitor) return std::nullopt;
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(monitor, &info)) return std::nullopt;
  return Retangulo{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

std::filesystem::path pasta_executavel() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
    if (n == 0) return std::filesystem::current_path();
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(buf.size() * 2);
  }
  return std::filesystem::path(buf).parent_path();
}

// The installer puts its uninstaller next to the program; a development build has none.
bool build_instalado() {
  std::error_code ec;
  return std::filesystem::exists(pasta_executavel() / L"unins000.exe", ec);
}

std::optional<std::filesystem::path> raiz_dados_maquina() {
  for (const wchar_t* nome : {L"PROGRAMDATA", L"ALLUSERSPROFILE", L"LOCALAPPDATA"}) {
    wchar_t valor[32768];
    const DWORD n = GetEnvironmentVariableW(nome, valor, DWORD(std::size(valor)));
    if (n > 0 && n < std::size(valor))
      return std::filesystem::absolute(std::filesystem::path(valor));
  }
  return std::nullopt;
}

// NTFS journals a rename's folder entry itself.
bool sincronizar_pasta(const std::filesystem::path&) { return true; }

// Shcore is loaded at run time: it is missing before Windows 8.1, where the older call serves.
// Large pages need a privilege Windows users do not have; the hint is not offered there.
void preferir_paginas_grandes(void*, std::size_t) {}

void ativar_consciencia_dpi() {
  using SetAwareness = HRESULT(WINAPI*)(int);
  if (HMODULE shcore = LoadLibraryW(L"Shcore.dll")) {
    auto f = reinterpret_cast<SetAwareness>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
    if (f && SUCCEEDED(f(1))) return;
  }
  SetProcessDPIAware();
}

// SetThreadDescription exists from Windows 10 1607 on: looked up at run time so that older
// systems still start.
void nomear_thread(const char* nome) {
  using Descrever = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto descrever = reinterpret_cast<Descrever>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (!descrever) return;
  const int n = MultiByteToWideChar(CP_UTF8, 0, nome, -1, nullptr, 0);
  if (n <= 0) return;
  std::wstring largo(std::size_t(n), L'\0');
  if (MultiByteToWideChar(CP_UTF8, 0, nome, -1, largo.data(), n) > 0)
    descrever(GetCurrentThread(), largo.c_str());
}

// libmodbus keeps no descriptor that can be waited on here; the flush after the wait takes what
// came.
EsperaLinha descartar_chegada(int, int) { return EsperaLinha::SemEspera; }

std::optional<MedidaProcesso> medir_processo() {
  MedidaProcesso m;
  FILETIME criado{}, fim{}, nucleo{}, usuario{}, agora{};
  if (GetProcessTimes(GetCurrentProcess(), &criado, &fim, &nucleo, &usuario)) {
    GetSystemTimeAsFileTime(&agora);
    const auto em_100ns = [](const FILETIME& t) {
      return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    m.desde_inicio_ms = double(em_100ns(agora) - em_100ns(criado)) / 10000.0;
  }
  // In kernel32 from Windows 7 on; looked up so that no import library is needed.
  using Memoria = BOOL(WINAPI*)(HANDLE, PPROCESS_MEMORY_COUNTERS, DWORD);
  const auto memoria = reinterpret_cast<Memoria>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "K32GetProcessMemoryInfo")));
  PROCESS_MEMORY_COUNTERS contadores{};
  contadores.cb = sizeof(contadores);
  if (memoria && memoria(GetCurrentProcess(), &contadores, sizeof(contadores)))
    m.memoria_residente_kib = double(contadores.WorkingSetSize) / 1024.0;
  return m;
}

bool usar_certificados_do_sistema() { return true; }

bool instalacao_automatica_disponivel() { return true; }

namespace {

std::string para_utf8(const std::wstring& largo) {
  if (largo.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, largo.data(), int(largo.size()), nullptr, 0,
                                    nullptr, nullptr);
  if (n <= 0) return {};
  std::string saida(std::size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, largo.data(), int(largo.size()), saida.data(), n, nullptr,
                      nullptr);
  return saida;
}

std::wstring de_utf8(const std::string& texto) {
  if (texto.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, texto.data(), int(texto.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring saida(std::size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, texto.data(), int(texto.size()), saida.data(), n);
  return saida;
}

constexpr const char* PREFIXO_DPAPI = "dpapi:";

}  // namespace

// The 64-bit view: a 32-bit build would otherwise read the WOW64 copy of the key, which has no
// MachineGuid.
std::string identificador_maquina() {
  HKEY chave = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", 0,
                    KEY_QUERY_VALUE | KEY_WOW64_64KEY, &chave) != ERROR_SUCCESS)
    return {};
  std::wstring valor(64, L'\0');
  DWORD tipo = 0;
  DWORD bytes = DWORD(valor.size() * sizeof(wchar_t));
  LSTATUS r = RegQueryValueExW(chave, L"MachineGuid", nullptr, &tipo,
                               reinterpret_cast<BYTE*>(valor.data()), &bytes);
  if (r == ERROR_MORE_DATA) {
    valor.resize(bytes / sizeof(wchar_t) + 1);
    bytes = DWORD(valor.size() * sizeof(wchar_t));
    r = RegQueryValueExW(chave, L"MachineGuid", nullptr, &tipo,
                         reinterpret_cast<BYTE*>(valor.data()), &bytes);
  }
  RegCloseKey(chave);
  if (r != ERROR_SUCCESS || (tipo != REG_SZ && tipo != REG_EXPAND_SZ)) return {};
  valor.resize(bytes / sizeof(wchar_t));
  while (!valor.empty() && valor.back() == L'\0') valor.pop_back();
  return detalhe::aparar(para_utf8(valor));
}

// The user's data protection: only this user on this computer can read the result back. No
// entropy and no prompt, so that the same call reads it at every start.
std::optional<std::string> proteger_segredo(const std::string& segredo,
                                            const std::string& descricao) {
  DATA_BLOB entrada{DWORD(segredo.size()),
                    reinterpret_cast<BYTE*>(const_cast<char*>(segredo.data()))};
  DATA_BLOB saida{0, nullptr};
  const std::wstring nome = de_utf8(descricao);
  if (!CryptProtectData(&entrada, nome.c_str(), nullptr, nullptr, nullptr, 0, &saida))
    return std::nullopt;
  std::string forma =
      PREFIXO_DPAPI + detalhe::codificar_base64_url(saida.pbData, std::size_t(saida.cbData));
  SecureZeroMemory(saida.pbData, saida.cbData);
  LocalFree(saida.pbData);
  return forma;
}

// Only the "dpapi:" form: an unprotected form is never accepted on this system.
std::optional<std::string> ler_segredo(const std::string& forma_lida) {
  const std::string forma = detalhe::aparar(forma_lida);
  if (forma.rfind(PREFIXO_DPAPI, 0) != 0) return std::nullopt;
  auto protegido = detalhe::decodificar_base64_url(forma.substr(std::strlen(PREFIXO_DPAPI)));
  if (!protegido || protegido->empty()) return std::nullopt;
  DATA_BLOB entrada{DWORD(protegido->size()), reinterpret_cast<BYTE*>(protegido->data())};
  DATA_BLOB saida{0, nullptr};
  LPWSTR descricao = nullptr;
  if (!CryptUnprotectData(&entrada, &descricao, nullptr, nullptr, nullptr, 0, &saida))
    return std::nullopt;
  std::string segredo(reinterpret_cast<const char*>(saida.pbData), std::size_t(saida.cbData));
  SecureZeroMemory(saida.pbData, saida.cbData);
  LocalFree(saida.pbData);
  if (descricao) LocalFree(descricao);
  return segredo;
}

// The protected bytes live in the stored form itself: nothing is kept apart to forget.
void apagar_segredo(const std::string&) {}

}  // namespace korva::plataforma

namespace korva::plataforma {

std::optional<std::string> iniciar_roteiro_comandos(const std::string& roteiro) {
  wchar_t sistema[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(sistema, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return "a pasta do sistema do Windows não foi encontrada";
  // The interpreter by its full path: a cmd.exe planted in the working folder is never run.
  const std::wstring interpretador = std::wstring(sistema) + L"\\cmd.exe";
  std::wstring linha =
      L"\"" + interpretador + L"\" /d /c start \"\" /min \"" + de_utf8(roteiro) + L"\"";
  std::vector<wchar_t> mutavel(linha.begin(), linha.end());
  mutavel.push_back(L'\0');
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(interpretador.c_str(), mutavel.data(), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
    return "o Windows recusou iniciar o interpretador de comandos (erro " +
           std::to_string(GetLastError()) + ")";
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return std::nullopt;
}

}  // namespace korva::plataforma
