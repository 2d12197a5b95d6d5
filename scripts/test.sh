#!/usr/bin/env bash
# Installs what the tests need (scripts/deps.sh test), builds everything and
# runs every test twice: in the optimised build (build/, where the install and
# the .deb are checked too)
# and in an AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/,
# -O1 with assertions on). Then the batch tests under ThreadSanitizer
# (build-tsan/) and every test in a strict Debug build (build-strict/,
# -Werror and the checking containers of _GLIBCXX_DEBUG). All run even if one
# fails; the status is non-zero if any failed. VORNIX_BUILD,
# VORNIX_BUILD_ASAN, VORNIX_BUILD_TSAN and VORNIX_BUILD_STRICT name other
# build directories, JOBS the parallelism (default: the cores there are, up
# to 8).
set -euo pipefail
cd "$(dirname "$0")/.."

cores=$(nproc 2>/dev/null || echo 2)
[ "$cores" -gt 8 ] && cores=8
jobs=${JOBS:-$cores}
build=${VORNIX_BUILD:-build}
build_asan=${VORNIX_BUILD_ASAN:-build-asan}
build_tsan=${VORNIX_BUILD_TSAN:-build-tsan}
build_strict=${VORNIX_BUILD_STRICT:-build-strict}
bash scripts/deps.sh test

status=0

# The tests on: scripts/setup.sh configures the same build/ without them.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORNIX_TESTS=ON
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 1500 || status=1

cmake -S . -B "$build_asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DVORNIX_SANITIZE=ON -DVORNIX_TESTS=ON
cmake --build "$build_asan" -j"$jobs"
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
    ctest --test-dir "$build_asan" --output-on-failure -j"$jobs" --timeout 1500 || status=1

# Only the batch mode starts threads. ThreadSanitizer wants its shadow memory
# at fixed addresses, which newer kernels' address randomisation (more
# vm.mmap_rnd_bits) can take ("unexpected memory mapping"), so the tests run
# with randomisation off where setarch may turn it off.
cmake -S . -B "$build_tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DVORNIX_TSAN=ON -DVORNIX_TESTS=ON
cmake --build "$build_tsan" --target test_batch Vornix64 -j"$jobs"
no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    no_aslr=(setarch "$(uname -m)" -R)
fi
TSAN_OPTIONS=${TSAN_OPTIONS:-second_deadlock_stack=1} \
    "${no_aslr[@]}" ctest --test-dir "$build_tsan" -R '^batch$' --output-on-failure --timeout 1500 || status=1

# -O1: at -O0 the checked containers make the suites several times slower.
# The checker of the multi-tree MAAFs networks alone would take five minutes
# on the checked iterators; the other two builds run it.
cmake -S . -B "$build_strict" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DVORNIX_STRICT=ON \
    -DVORNIX_TESTS=ON
cmake --build "$build_strict" -j"$jobs"
ctest --test-dir "$build_strict" --output-on-failure -j"$jobs" --timeout 1500 -E '^oracle$' || status=1
GTEST_FILTER=-Options/MultiRun.AgreesWithBruteForce/MAAFs \
    ctest --test-dir "$build_strict" --output-on-failure --timeout 1500 -R '^oracle$' || status=1

if [ "$status" -ne 0 ]; then
    echo "test.sh: some tests failed" >&2
fi
exit "$status"
