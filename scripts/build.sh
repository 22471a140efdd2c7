#!/usr/bin/env bash
# Configures and builds everything into build/ (or $KORVA_BUILD_DIR), with
# compiler warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KORVA_BUILD_DIR:-build}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVA_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
