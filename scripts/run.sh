#!/usr/bin/env bash
# Sets up, builds and starts Quillhaven.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
exec build/quillhaven "$@"
