#!/usr/bin/env bash
# Configures and builds everything into build/ (or $KORVA_BUILD_DIR), with
# compiler warnings as errors.  Under CI (CI=true), which builds every source
# once on a clean machine, the build carries no debug information and links
# with lld when the machine has it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KORVA_BUILD_DIR:-build}
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVA_WERROR=ON)
command -v ccache >/dev/null && options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ "${CI:-}" = true ]; then
  options+=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG")
  command -v ld.lld >/dev/null && options+=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)
fi
cmake -S . -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
