#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*_fuzz.cc) with clang in build-fuzz and
# runs each for a short while.  Fails when a target finds a crash.
#   KORVA_FUZZ_SECONDS  time per target (default 15)
#   KORVA_FUZZ_DIR      build directory (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${KORVA_FUZZ_DIR:-$root/build-fuzz}
seconds=${KORVA_FUZZ_SECONDS:-15}

# A directory already configured with the fuzz targets (the sanitizer build
# of scripts/test.sh) is built as it is.
if ! grep -qs '^KORVA_BUILD_FUZZ:BOOL=ON$' "$build/CMakeCache.txt"; then
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVA_BUILD_FUZZ=ON -DKORVA_BUILD_TESTS=OFF -DKORVA_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target fuzz_targets -j"$(nproc)"

status=0
for src in "$root"/fuzz/*_fuzz.cc; do
  name=$(basename "$src" .cc)
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$name/"
  mkdir -p "$corpus" "$artifacts"
  seeds=()
  [ -d "$root/fuzz/seeds/$name" ] && seeds+=("$root/fuzz/seeds/$name")
  echo "== $name (${seconds}s)"
  if ! "$build/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$artifacts" "$corpus" "${seeds[@]}" 2>"$build/$name.log"; then
    echo "!! $name failed; see $build/$name.log and $artifacts" >&2
    tail -n 40 "$build/$name.log" >&2
    status=1
  else
    grep -E "stat::number_of_executed_units|cov:" "$build/$name.log" | tail -n 2 || true
  fi
done
exit $status
