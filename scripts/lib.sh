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
  cmake -S "$TARVEL_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  local target_args=()
  for t in "${targets[@]}"; do target_args+=(--target "$t"); done
  cmake --build "$dir" -j "$JOBS" "${target_args[@]}"
}
