#!/usr/bin/env bash
# First set-up: installs what building Vornix64 needs, if missing
# (scripts/deps.sh), configures build/ (Release, without the tests, so that
# neither GoogleTest nor anything else the tests use is needed) and builds
# Vornix64. Run from anywhere; it works in the source tree. scripts/test.sh
# adds the test tools and turns the tests on in the same build/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
build=${VORNIX_BUILD:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORNIX_TESTS=OFF
cmake --build "$build" --target Vornix64 -j"${JOBS:-2}"
