#!/usr/bin/env bash
# Installs what is missing, builds Tesmark and plays the bundled demo game in a window.
# Extra arguments go to tesmark (for example --headless --screenshot shot.bmp).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target tesmark
exec build/tesmark "$@" examples/demo
