#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
build=${KORVA_BUILD_DIR:-build}
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
