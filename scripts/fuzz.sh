#!/usr/bin/env bash
# Builds the libFuzzer target of the reader, fuzz/fuzz_reader.cpp, with clang
# under AddressSanitizer and UndefinedBehaviorSanitizer (build-fuzz/), and runs
# it for FUZZ_SECONDS seconds (default 60) from a seed corpus of the tree files
# under tests/data. A crash, a hang, a leak, a sanitizer report or a broken
# check of the target fails the run; the input that did it is kept in
# build-fuzz/fuzz-run/findings/ and the end of the log is printed.
# FUZZ_BUILD names another build directory, JOBS the build parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${FUZZ_BUILD:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
bash scripts/deps.sh fuzz

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DVORNIX_SANITIZE=ON -DVORNIX_FUZZ=ON -DVORNIX_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzz_reader -j"${JOBS:-2}"

run="$build/fuzz-run"
rm -rf "$run"
mkdir -p "$run/corpus" "$run/findings"
seeds=(tests/data/cli/in tests/data/input tests/data/nexus tests/data/real tests/data/fuzz)
echo "fuzz.sh: fuzz_reader for $seconds s ..."
status=0
"$build/fuzz_reader" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$run/findings/" "$run/corpus" "${seeds[@]}" \
    >"$run/log" 2>&1 </dev/null || status=$?
runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log")"
if [ "$status" -ne 0 ]; then
    tail -n 60 "$run/log"
    echo "fuzz.sh: FAILED after ${runs:-?} runs; findings in $run/findings/" >&2
    exit 1
fi
echo "fuzz.sh: ${runs:-?} runs in $seconds s, nothing found"
