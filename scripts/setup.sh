#!/usr/bin/env bash
# First set-up: installs missing packages, configures build/ (Release) and
# builds Vornix64. Run from anywhere; it works in the source tree.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
build=${VORNIX_BUILD:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target Vornix64 -j"${JOBS:-2}"
