# Shared settings for building and running under Wine; sourced by the other scripts.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
export LC_ALL=zh_CN.UTF-8
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree=;mshtml="

build_all() {
  local parts=()
  if [ -n "${SFX_PARTS:-}" ]; then parts=(-DSFX_PARTS="$SFX_PARTS"); fi
  cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" "${parts[@]}" >/dev/null
  cmake --build "$BUILD_DIR" -j"$(nproc)"
}

# Makes the Wine prefix once; later calls reuse it.
make_prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: creating prefix $WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
}
