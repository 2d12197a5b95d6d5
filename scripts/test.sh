#!/usr/bin/env bash
# Builds everything and runs every test twice: in the optimised build (build/)
# and in an AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/,
# -O1 with assertions on). Both suites run even if the first fails; the
# status is non-zero if either failed. VORNIX_BUILD and VORNIX_BUILD_ASAN
# name other build directories, JOBS the parallelism (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-2}
build=${VORNIX_BUILD:-build}
build_asan=${VORNIX_BUILD_ASAN:-build-asan}
bash scripts/deps.sh

status=0

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 1500 || status=1

cmake -S . -B "$build_asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DVORNIX_SANITIZE=ON
cmake --build "$build_asan" -j"$jobs"
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
    ctest --test-dir "$build_asan" --output-on-failure -j"$jobs" --timeout 1500 || status=1

if [ "$status" -ne 0 ]; then
    echo "test.sh: some tests failed" >&2
fi
exit "$status"
