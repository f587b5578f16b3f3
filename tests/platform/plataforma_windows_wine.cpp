// The Windows platform calls run for real under wine: the thread's name read back, the serial
// wait that has nothing to watch, the process's age and memory, the data protection of a secret
// and the machine's identifier.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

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

  const std::string segredo = "tok_sessão-λ-0123456789";
  const auto forma = pl::proteger_segredo(segredo, "KDX Korva Cloud");
  if (!forma || forma->rfind("dpapi:", 0) != 0 || forma->find(segredo) != std::string::npos) {
    std::puts("a proteção não deu uma forma \"dpapi:\"");
    ++falhas;
  } else {
    // URL-safe Base64 with its padding: the length a multiple of four, no "+" or "/".
    const std::string b64 = forma->substr(6);
    if (b64.size() % 4 != 0 || b64.find_first_of("+/") != std::string::npos) {
      std::puts("a forma protegida não está em Base64 seguro para URL");
      ++falhas;
    }
    if (pl::ler_segredo(*forma) != segredo || pl::ler_segredo(" " + *forma + "\r\n") != segredo) {
      std::puts("o segredo protegido não foi lido de volta");
      ++falhas;
    }
    // A form cut short (a hand-edited file) reads nothing rather than garbage.
    const std::string cortada = forma->substr(0, 6 + (b64.size() / 8) * 4);
    if (pl::ler_segredo(cortada)) {
      std::puts("uma forma cortada foi lida");
      ++falhas;
    }
    pl::apagar_segredo(*forma);
  }
  // The unprotected form of other systems, and anything else, is never accepted here.
  for (const char* outra : {"dev:dG9rZW4tZGUtdGVzdGU=", "secret:0123456789abcdef0123456789abcdef",
                            "dpapi:", "dpapi:!!!!", "token-de-teste", ""}) {
    if (pl::ler_segredo(outra)) {
      std::printf("a forma \"%s\" foi aceita\n", outra);
      ++falhas;
    }
  }

  const std::string guid = pl::identificador_maquina();
  if (guid.size() != 36 || guid[8] != '-' || guid != pl::identificador_maquina()) {
    std::printf("MachineGuid não lido: \"%s\"\n", guid.c_str());
    ++falhas;
  }

  // A command script started through the interpreter runs on its own, from a folder whose name
  // has spaces and cmd's special characters, and the call does not wait for it.
  {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    char temp8[MAX_PATH * 3] = {};
    WideCharToMultiByte(CP_UTF8, 0, temp, -1, temp8, sizeof temp8, nullptr, nullptr);
    const std::string pasta = std::string(temp8) + "KDX & Cia (roteiro)!";
    CreateDirectoryA(pasta.c_str(), nullptr);
    const std::string roteiro = pasta + "\\aplicar_teste.cmd";
    const std::string marca = pasta + "\\rodou.txt";
    DeleteFileA(marca.c_str());
    if (FILE* f = std::fopen(roteiro.c_str(), "wb")) {
      std::fprintf(f,
                   "@echo off\r\nsetlocal EnableExtensions DisableDelayedExpansion\r\n"
                   "set \"MARCA=%s\"\r\necho rodou> \"%%MARCA%%\"\r\n",
                   marca.c_str());
      std::fclose(f);
    }
    if (const auto erro = pl::iniciar_roteiro_comandos(roteiro)) {
      std::printf("o roteiro não foi iniciado: %s\n", erro->c_str());
      ++falhas;
    } else {
      bool rodou = false;
      for (int i = 0; i < 200 && !rodou; ++i) {
        rodou = GetFileAttributesA(marca.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (!rodou) Sleep(100);
      }
      if (!rodou) {
        std::puts("o roteiro iniciado não rodou em 20 s");
        ++falhas;
      }
    }
  }

  std::puts(falhas ? "falhou" : "plataforma_windows: OK sob wine");
  return falhas ? 1 : 0;
}
