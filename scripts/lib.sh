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
