#!/usr/bin/env bash
# Sets up, builds and runs every test: once in a plain build, then once more under
# AddressSanitizer and UndefinedBehaviorSanitizer (leaks count as failures).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

bash scripts/build.sh build
ctest --test-dir build --output-on-failure -j"$jobs"

bash scripts/build.sh build-asan -DQUILLHAVEN_SANITIZE=ON -DQUILLHAVEN_BUILD_BENCH=OFF
ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE style
