#!/usr/bin/env bash
# Syntax-checks the Windows source of the platform layer with the MinGW cross compiler.
# Exit 77 (skipped) where that compiler is not installed.
set -euo pipefail
src=$1
cxx=$(command -v x86_64-w64-mingw32-g++-posix || true)
[ -n "$cxx" ] || { echo "x86_64-w64-mingw32-g++-posix ausente: verificação pulada"; exit 77; }
"$cxx" -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I "$src/src" \
  "$src/src/platform/plataforma_windows.cpp"
echo "plataforma_windows.cpp: sintaxe OK"
