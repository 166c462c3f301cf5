#!/usr/bin/env bash
# Runs a test program inside the environment it needs:
#   --offscreen     Qt's offscreen platform
#   --x11           a private Xvfb server (one 1280x800 screen)
#   --screen WxH    that server's screen size instead, in device pixels
#   --compositor    xcompmgr on that server
#   --no-shared-memory  that server without MIT-SHM, as a display across the network is
#   --window-manager  openbox on that server
#   --dbus          a private session bus
# Everything started here is stopped when the test ends.
set -u

x11=0 dbus=0 compositor=0 wm=0 offscreen=0 screen=1280x800 shm=+
while [ $# -gt 0 ]; do
  case "$1" in
    --x11) x11=1 ;;
    --dbus) dbus=1 ;;
    --compositor) compositor=1 ;;
    --no-shared-memory) shm=- ;;
    --window-manager) wm=1 ;;
    --offscreen) offscreen=1 ;;
    --screen) shift; screen="$1" ;;
    --) shift; break ;;
    *) echo "run-in-env: unknown flag $1" >&2; exit 2 ;;
  esac
  shift
done

pids=()
workdir=$(mktemp -d)
cleanup() {
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$workdir"
}
trap cleanup EXIT

# Tests never touch the user's own settings or autostart folder.
export HOME="$workdir/home" XDG_CONFIG_HOME="$workdir/home/.config" XDG_RUNTIME_DIR="$workdir/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
mkdir -p "${QUILLHAVEN_TEST_OUTPUT_DIR:-$workdir/out}"

if [ "$offscreen" = 1 ]; then
  export QT_QPA_PLATFORM=offscreen
fi

if [ "$x11" = 1 ]; then
  exec 3>"$workdir/display"
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -noreset -nolisten tcp +extension XInputExtension \
    +extension XTEST "${shm}extension" MIT-SHM >"$workdir/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 200); do
    [ -s "$workdir/display" ] && break
    sleep 0.05
  done
  exec 3>&-
  if [ ! -s "$workdir/display" ]; then
    echo "run-in-env: Xvfb did not start" >&2; cat "$workdir/xvfb.log" >&2; exit 1
  fi
  export DISPLAY=":$(head -n1 "$workdir/display")"
  export QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
  if [ "$compositor" = 1 ]; then
    xcompmgr >"$workdir/xcompmgr.log" 2>&1 &
    pids+=($!)
    # Tests that depend on it wait for the _NET_WM_CM_S0 owner themselves.
  fi
  if [ "$wm" = 1 ]; then
    openbox --sm-disable >"$workdir/openbox.log" 2>&1 &
    pids+=($!)
    # Ready once it has announced itself on the root window.
    for _ in $(seq 1 200); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.05
    done
    if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      echo "run-in-env: openbox did not start" >&2; cat "$workdir/openbox.log" >&2; exit 1
    fi
  fi
fi

if [ "$dbus" = 1 ]; then
  cat >"$workdir/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$workdir</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  addr=$(dbus-daemon --config-file="$workdir/bus.conf" --fork --print-address=1 --print-pid=4 4>"$workdir/bus.pid")
  pids+=("$(cat "$workdir/bus.pid")")
  export DBUS_SESSION_BUS_ADDRESS="$addr"
fi

"$@"
