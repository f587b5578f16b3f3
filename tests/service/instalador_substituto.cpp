// A stand-in for the update installer, built with MinGW and run under wine by the script test.
// With a /LOG= switch it writes its whole command line and each argument, one per line, into
// that log and exits with the code in KORVA_CODIGO_INSTALADOR; without it, it is the restarted
// program and adds a line to the file named by KORVA_REINICIO.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string utf8(const wchar_t* w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  return s;
}

std::wstring variavel(const wchar_t* nome) {
  wchar_t valor[4096] = {};
  const DWORD n = GetEnvironmentVariableW(nome, valor, 4096);
  return n > 0 && n < 4096 ? std::wstring(valor, n) : std::wstring();
}

}  // namespace

int main() {
  int n = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &n);
  std::wstring log;
  for (int i = 1; i < n; ++i)
    if (std::wstring(args[i]).rfind(L"/LOG=", 0) == 0) log = std::wstring(args[i]).substr(5);
  if (log.empty()) {
    const std::wstring reinicio = variavel(L"KORVA_REINICIO");
    if (FILE* f = reinicio.empty() ? nullptr : _wfopen(reinicio.c_str(), L"ab")) {
      std::fprintf(f, "reiniciado %s\n", utf8(args[0]).c_str());
      std::fclose(f);
    }
    return 0;
  }
  if (FILE* f = _wfopen(log.c_str(), L"wb")) {
    std::fprintf(f, "%s\n", utf8(GetCommandLineW()).c_str());
    for (int i = 1; i < n; ++i) std::fprintf(f, "%s\n", utf8(args[i]).c_str());
    std::fclose(f);
  }
  return std::wcstol(variavel(L"KORVA_CODIGO_INSTALADOR").c_str(), nullptr, 10);
}
