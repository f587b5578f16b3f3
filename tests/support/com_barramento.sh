#!/usr/bin/env bash
# Runs a test program on a private D-Bus session bus, with its own home and runtime folders so
# that nothing of the user's keyring is touched.
#   com_barramento.sh chaveiro PROGRAMA [ARGS...]     a Secret Service (gnome-keyring, unlocked
#                                                     with a throwaway password) on the bus
#   com_barramento.sh sem-servico PROGRAMA [ARGS...]  a bus where nothing provides one
#   com_barramento.sh mudo PROGRAMA [ARGS...]         a peer ($KORVA_SERVICO_MUDO) holds the
#                                                     service's name and never answers
# Exit 77 (skipped) where dbus-run-session or gnome-keyring-daemon is not installed.
set -euo pipefail
modo=$1
shift
command -v dbus-run-session >/dev/null || { echo "dbus-run-session ausente: teste pulado"; exit 77; }
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT
mkdir -p -m 700 "$pasta/casa" "$pasta/execucao"
export HOME="$pasta/casa" XDG_RUNTIME_DIR="$pasta/execucao"
export XDG_DATA_HOME="$pasta/casa/dados" XDG_CONFIG_HOME="$pasta/casa/config"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

case "$modo" in
  chaveiro)
    command -v gnome-keyring-daemon >/dev/null ||
      { echo "gnome-keyring-daemon ausente: teste pulado"; exit 77; }
    # The daemon reads the password from standard input, creates the login keyring with it and
    # leaves it unlocked; it ends with the bus.
    dbus-run-session -- bash -c '
      printf "senha-de-teste" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
      exec "$@"' _ "$@"
    ;;
  sem-servico | mudo)
    # A bus without service folders: nothing can be started to answer for the Secret Service.
    cat >"$pasta/barramento.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$pasta/execucao</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    if [ "$modo" = sem-servico ]; then
      dbus-run-session --config-file="$pasta/barramento.conf" -- "$@"
    else
      [ -x "${KORVA_SERVICO_MUDO:-}" ] || { echo "KORVA_SERVICO_MUDO não aponta um programa" >&2; exit 2; }
      dbus-run-session --config-file="$pasta/barramento.conf" -- bash -c '
        coproc mudo { exec "$KORVA_SERVICO_MUDO"; }
        read -r -t 10 pronto <&"${mudo[0]}" && [ "$pronto" = pronto ] ||
          { echo "o serviço mudo não tomou o nome" >&2; exit 2; }
        rc=0
        "$@" || rc=$?
        kill "$mudo_PID" 2>/dev/null || true
        wait "$mudo_PID" 2>/dev/null || true
        exit "$rc"' _ "$@"
    fi
    ;;
  *)
    echo "modo desconhecido: $modo" >&2
    exit 2
    ;;
esac
