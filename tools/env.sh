# Shared settings for building and running under Wine; sourced by the other scripts.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
export LC_ALL=zh_CN.UTF-8
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree=;mshtml="

# Builds into BUILD_DIR for an architecture: i686 (the program, by default) or x86_64.
build_all() {
  local arch=${1:-i686}
  local parts=()
  if [ -n "${SFX_PARTS:-}" ]; then parts=(-DSFX_PARTS="$SFX_PARTS"); fi
  cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-$arch.cmake" "${parts[@]}" >/dev/null
  cmake --build "$BUILD_DIR" -j"$(nproc)"
}

# Some kernels have their 32-bit emulation switched off ("32-bit emulation disabled" in the kernel
# log); 32-bit Wine cannot start there, so nothing 32-bit can run.
runs_32bit_code() { /usr/lib/wine/wine --version >/dev/null 2>&1; }

# Puts 64-bit Wine first on PATH as "wine" (and as "wine-stable", which winepath, wineboot and the
# other launchers call), so every script runs the 64-bit build unchanged.
use_64bit_wine() {
  local bin=$BUILD_DIR/wine64-bin
  mkdir -p "$bin"
  for name in wine wine-stable; do
    printf '#!/bin/sh\nexec /usr/lib/wine/wine64 "$@"\n' > "$bin/$name"
    chmod +x "$bin/$name"
  done
  export PATH="$bin:$PATH"
}

# Installs what is missing, then builds the program (32-bit, in BUILD_DIR/dist). Where 32-bit code
# cannot run, it also builds the same sources for 64-bit Windows in BUILD_DIR/x64 and points
# BUILD_DIR there, so what the caller runs and tests next is the 64-bit build under 64-bit Wine.
setup_and_build() {
  bash "$ROOT/tools/setup.sh"
  build_all i686
  if ! runs_32bit_code; then
    echo "note: this machine cannot run 32-bit code; running the 64-bit build of the same sources ($BUILD_DIR/x64)"
    BUILD_DIR=$BUILD_DIR/x64
    build_all x86_64
    use_64bit_wine
  fi
}

# Makes the Wine prefix once; later calls reuse it.
make_prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: creating prefix $WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
}

# Starts a private Xvfb on the first free display and exports DISPLAY; the caller's EXIT trap
# should call stop_virtual_screen.
start_virtual_screen() {
  local display=99
  while [ -e /tmp/.X11-unix/X$display ] || [ -e /tmp/.X$display-lock ]; do display=$((display + 1)); done
  Xvfb :$display -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=:$display
  for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$display ] && break; sleep 0.1; done
}

stop_virtual_screen() {
  wineserver -k 2>/dev/null || true
  if [ -n "${XVFB_PID:-}" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
}

# No window manager runs on the private Xvfb, and Wine waits up to 2 s for one to answer each
# managed window it hides (every dialog that closes). The test prefix has Wine manage its windows
# itself, as winecfg's "Allow the window manager to control the windows" unticked does; only the
# intro player keeps the window manager's hints (its end-to-end test reads them from the X window).
unmanaged_windows() {
  if grep -qx '"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null &&
     grep -qF 'introplayer.exe\\X11 Driver' "$WINEPREFIX/user.reg"; then return; fi
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\AppDefaults\introplayer.exe\X11 Driver' /v Managed /d Y /f >/dev/null 2>&1
  wineserver -w
}

# Wine in the build's own prefix on a private Xvfb, torn down on exit; a caller with more to clean up
# sets its own EXIT trap afterwards and calls stop_virtual_screen from it.
start_test_wine() {
  export WINEPREFIX=$BUILD_DIR/wineprefix
  start_virtual_screen
  trap stop_virtual_screen EXIT
  make_prefix
  unmanaged_windows
}

# Copies the program folder to DEST with a settings file that asks for no desktop shortcut, so a
# run from there leaves the build and the desktop alone.
copy_program_folder() {
  cp -r "$BUILD_DIR/dist/." "$1/"
  printf '[init]\r\nwriteFile=1\r\n' > "$1/qoKxConfig.ini"
}

# Starts a PulseAudio server of its own with one null sink ("stage", 48 kHz) under WORK, and points
# Wine's audio at it (HOME, XDG_RUNTIME_DIR, PULSE_SERVER), so the program opens a real-time output
# as on a machine with a sound card. Sets PULSE_PID; the caller kills it on exit.
start_null_sound_server() {
  local work=$1
  export HOME=$work/home XDG_RUNTIME_DIR=$work/run
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    -L "module-null-sink sink_name=stage rate=48000" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$XDG_RUNTIME_DIR/native" >/dev/null 2>&1 &
  PULSE_PID=$!
  export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/native
  for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/native" ] && break; sleep 0.1; done
}
