#!/usr/bin/env bash
# Start-up of kdx-korva: time from process start to the main window shown, and resident memory
# right after, over several runs in a virtual X server (offscreen with no xvfb-run).
#   bench/medir_inicio.sh [build-dir] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-7}
dados=$(mktemp -d)
trap 'rm -rf "$dados"' EXIT
run() {
  if command -v xvfb-run >/dev/null; then
    KDX_KORVA_DATA_DIR=$dados xvfb-run -a -s "-screen 0 1920x1080x24" "$build/kdx-korva" --medir-inicio
  else
    KDX_KORVA_DATA_DIR=$dados QT_QPA_PLATFORM=offscreen "$build/kdx-korva" --medir-inicio
  fi
}
run >/dev/null 2>&1 || true  # warm the file cache
for _ in $(seq "$runs"); do run 2>/dev/null | grep '^inicio:'; done >"$dados/saida.txt"
n=$(wc -l <"$dados/saida.txt")
mediana() { sort -n | sed -n "$(((n + 1) / 2))p"; }
ms=$(awk '{print $4}' "$dados/saida.txt" | mediana)
mb=$(awk '{print $(NF-1)}' "$dados/saida.txt" | mediana)
min=$(awk '{print $4}' "$dados/saida.txt" | sort -n | head -1)
max=$(awk '{print $4}' "$dados/saida.txt" | sort -n | tail -1)
echo "inicio ($n execucoes): mediana $ms ms (min $min, max $max); memoria residente mediana $mb MiB"
