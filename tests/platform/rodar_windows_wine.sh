#!/usr/bin/env bash
# Builds the Windows platform source with a small driver by the MinGW cross compiler and runs it
# under wine. Exit 77 (skipped) where either is not installed.
set -euo pipefail
src=$1
cxx=$(command -v x86_64-w64-mingw32-g++-posix || true)
[ -n "$cxx" ] || { echo "x86_64-w64-mingw32-g++-posix ausente: verificação pulada"; exit 77; }
# Debian's wine64 package puts its loader outside PATH unless the wine package is there too.
wine=$(command -v wine64 || command -v wine || true)
[ -n "$wine" ] || { [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64; } || true
[ -n "$wine" ] || { echo "wine ausente: verificação pulada"; exit 77; }
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT
"$cxx" -std=c++20 -Wall -Wextra -Werror -static -I "$src/src" -o "$pasta/plataforma.exe" \
  "$src/tests/platform/plataforma_windows_wine.cpp" "$src/src/platform/plataforma_windows.cpp" \
  -lcrypt32 -ladvapi32
export WINEPREFIX="$pasta/prefixo" WINEDEBUG=-all
rc=0
"$wine" "$pasta/plataforma.exe" || rc=$?
# The prefix's server outlives the program: it is ended before its folder is removed.
servidor=$(command -v wineserver || true)
[ -n "$servidor" ] || servidor="$(dirname "$wine")/wineserver"
[ -x "$servidor" ] && "$servidor" -k 2>/dev/null || true
exit "$rc"
