#!/usr/bin/env bash
# Builds the Windows platform source with a small driver by the MinGW cross compiler and runs it
# under wine. Exit 77 (skipped) where either is not installed.
set -euo pipefail
src=$1
cxx=$(command -v x86_64-w64-mingw32-g++-posix || true)
[ -n "$cxx" ] || { echo "x86_64-w64-mingw32-g++-posix ausente: verificação pulada"; exit 77; }
wine=$(command -v wine64 || command -v wine || true)
[ -n "$wine" ] || { echo "wine ausente: verificação pulada"; exit 77; }
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT
"$cxx" -std=c++20 -Wall -Wextra -Werror -static -I "$src/src" -o "$pasta/plataforma.exe" \
  "$src/tests/platform/plataforma_windows_wine.cpp" "$src/src/platform/plataforma_windows.cpp"
WINEPREFIX="$pasta/prefixo" WINEDEBUG=-all "$wine" "$pasta/plataforma.exe"
