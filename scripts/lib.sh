# Shared by the scripts: build directories and a configured, built tree.
# shellcheck shell=bash

TARVEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=$(nproc)

# cmake_build <dir> <targets...> -- <cmake options...>
# Configures <dir> once (again when options change) and builds the targets ("all" for all).
cmake_build() {
  local dir=$1
  shift
  local targets=()
  while (($#)) && [[ $1 != -- ]]; do
    targets+=("$1")
    shift
  done
  [[ ${1:-} == -- ]] && shift
  # Rebuilds in fresh clones and other work trees reuse earlier compilations when ccache is there.
  local launcher=()
  if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$TARVEL_ROOT} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$TARVEL_ROOT" -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
  local target_args=()
  for t in "${targets[@]}"; do target_args+=(--target "$t"); done
  cmake --build "$dir" -j "$JOBS" "${target_args[@]}"
}

# asan_build <targets...>
# The AddressSanitizer + UBSan build of everything but the desktop program (build/asan), with clang,
# which compiles this code about twice as fast as GCC. Every object also carries libFuzzer's
# coverage hooks, so the fuzz targets are linked from the objects the unit tests already use:
# the test command builds the libraries once for both.
asan_build() {
  cmake_build "$TARVEL_ROOT/build/asan" "$@" -- -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 \
    -DTARVEL_SANITIZE=address,undefined -DTARVEL_BUILD_SHELL=OFF -DTARVEL_BUILD_FUZZ=ON
}
