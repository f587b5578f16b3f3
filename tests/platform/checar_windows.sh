#!/usr/bin/env bash
# Windows-only code lives in src/platform alone, so that this check sees all of it: no other
# source may branch on the system. Then the Windows source of the platform layer is
# syntax-checked with the MinGW cross compiler (exit 77, skipped, where it is not installed).
set -euo pipefail
src=$1
fora=$(grep -rlE '^\s*#\s*(if|elif).*(_WIN32|_WIN64|__linux__|__APPLE__|_MSC_VER|__MINGW)' \
  "$src/src" --include='*.cpp' --include='*.h' | grep -v "^$src/src/platform/" || true)
if [ -n "$fora" ]; then
  echo "código de um sistema fora de src/platform:"
  echo "$fora"
  exit 1
fi
cxx=$(command -v x86_64-w64-mingw32-g++-posix || true)
[ -n "$cxx" ] || { echo "x86_64-w64-mingw32-g++-posix ausente: verificação pulada"; exit 77; }
"$cxx" -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I "$src/src" \
  "$src/src/platform/plataforma_windows.cpp"
echo "plataforma_windows.cpp: sintaxe OK"
