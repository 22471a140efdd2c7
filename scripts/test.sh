#!/usr/bin/env bash
# Installs what is missing, builds, runs the fuzz targets briefly, then runs
# the whole test suite twice: in the plain build, and in a build of its own
# with the address and undefined-behaviour sanitizers (no recovery: the first
# finding fails its test).
#   KORVA_BUILD_DIR     plain build directory (default build)
#   KORVA_SANITIZE_DIR  sanitizer build directory (default build-sanitize)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
KORVA_FUZZ_SECONDS=${KORVA_FUZZ_SECONDS:-10} bash scripts/fuzz.sh
build=${KORVA_BUILD_DIR:-build}
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
bash scripts/package-check.sh "$build"

sanitize=${KORVA_SANITIZE_DIR:-build-sanitize}
flags="-O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$sanitize" -DCMAKE_BUILD_TYPE=Debug -DKORVA_BUILD_BENCH=OFF "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$sanitize" -j"$(nproc)"
ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:detect_stack_use_after_return=0} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
  ctest --test-dir "$sanitize" --output-on-failure -j"$(nproc)"
