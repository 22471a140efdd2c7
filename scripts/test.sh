#!/usr/bin/env bash
# Installs what is missing, builds, then runs the whole test suite twice: in
# the plain build (scripts/build.sh, warnings as errors), and in a build of
# its own made with clang and the address and undefined-behaviour sanitizers
# (no recovery: the first finding fails its test).  The sanitizer build also
# holds the fuzz targets, which run briefly before its suite.  Last, the
# tests of the parts that run threads (the work crew, the block writers and
# the piece reader, the stop signal's thread, ABC and the listing order on a
# large group) run in a thread-sanitizer build of just their test programs.
#   KORVA_BUILD_DIR     plain build directory (default build)
#   KORVA_SANITIZE_DIR  sanitizer build directory (default build-sanitize)
#   KORVA_TSAN_DIR      thread-sanitizer build directory (default build-tsan)
#   KORVA_FUZZ_SECONDS  time per fuzz target (default 10)
# Measured on 2 cores (taskset), fresh clone, no ccache, on a shared machine
# whose load swung the times by up to 3x.  Before: plain build (-g)
# 601-1674 s, a separate clang build of the fuzz targets 500 s, fuzz 54 s,
# plain tests 211 s, GCC sanitizer build (-g) still at 55% after 1192 s.
# Now (CI=true): the whole script 1017 s with 962 tests: plain build, plain
# tests (56 s) and the package check about 9 min, the clang sanitizer build
# with the fuzz targets and the fuzz runs about 5 min, sanitizer tests 198 s.
# The thread-sanitizer part (no ccache, 2 cores): build 147 s, tests 39 s.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
build=${KORVA_BUILD_DIR:-build}
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
bash scripts/package-check.sh "$build"

# Line tables are all a sanitizer report needs; full debug information
# would double the time the compiler spends on each test source.
sanitize=${KORVA_SANITIZE_DIR:-build-sanitize}
flags="-O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
link="-fsanitize=address,undefined"
command -v ld.lld >/dev/null && link+=" -fuse-ld=lld"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# A sanitizer build made earlier with another compiler starts afresh.
if [ -f "$sanitize/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++-14$' "$sanitize/CMakeCache.txt"; then
  rm -rf "$sanitize"
fi
CC=clang-14 CXX=clang++-14 cmake -S . -B "$sanitize" -DCMAKE_BUILD_TYPE=Debug \
  -DKORVA_BUILD_BENCH=OFF -DKORVA_BUILD_FUZZ=ON -DKORVA_PCH=ON "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only -DKORVA_TEST_COMPILE_OPTIONS=-O0 \
  -DCMAKE_EXE_LINKER_FLAGS="$link" >/dev/null
cmake --build "$sanitize" -j"$(nproc)"
KORVA_FUZZ_DIR=$sanitize KORVA_FUZZ_SECONDS=${KORVA_FUZZ_SECONDS:-10} bash scripts/fuzz.sh
ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:detect_stack_use_after_return=0} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
  ctest --test-dir "$sanitize" --output-on-failure -j"$(nproc)"

# The thread sanitizer on the tests of the threaded parts, in a build of its
# own that makes only their three test programs.  Left out: the count of the
# process's threads (the sanitizer adds a thread of its own) and the two
# cases of a second SIGTERM, whose run spins or whose child waits without a
# call into the sanitizer, which delivers a signal only at such a call.
tsan=${KORVA_TSAN_DIR:-build-tsan}
if [ -f "$tsan/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++-14$' "$tsan/CMakeCache.txt"; then
  rm -rf "$tsan"
fi
tsan_link="-fsanitize=thread"
command -v ld.lld >/dev/null && tsan_link+=" -fuse-ld=lld"
CC=clang-14 CXX=clang++-14 cmake -S . -B "$tsan" -DCMAKE_BUILD_TYPE=Debug \
  -DKORVA_BUILD_BENCH=OFF -DKORVA_BUILD_FUZZ=OFF -DKORVA_PCH=ON "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS="-O1 -fsanitize=thread -fno-omit-frame-pointer" -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only \
  -DKORVA_TEST_COMPILE_OPTIONS=-O0 -DCMAKE_EXE_LINKER_FLAGS="$tsan_link" >/dev/null
cmake --build "$tsan" -j"$(nproc)" --target platform_tests radata_tests filedb_tests
threaded='^(WorkCrew|HostStopSignal|BlockWriter|ReadInPieces|Alphabetize|ListingOrder)\.'
untouched='^(BlockWriter\.StartsItsThreadOnlyWithTheFirstFullBlock|HostStopSignal\.ASecondTermination.*)$'
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} \
  ctest --test-dir "$tsan" --output-on-failure -j"$(nproc)" --timeout 300 -R "$threaded" -E "$untouched"
