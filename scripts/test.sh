#!/usr/bin/env bash
# Installs what is missing, builds, runs the fuzz targets briefly, then runs
# the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
KORVA_FUZZ_SECONDS=${KORVA_FUZZ_SECONDS:-10} bash scripts/fuzz.sh
build=${KORVA_BUILD_DIR:-build}
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
