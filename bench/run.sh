#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them; each one's console output
# goes to bench/results/<name>.txt. With hyperfine on the PATH, also times
# whole runs of the command-line tool on a few fixed inputs
# (bench/results/cli_hyperfine.txt); without it that part is skipped.
#
#   bench/run.sh                       every bench/*.cpp
#   bench/run.sh bench_core bench_load only these
#
# BUILD_DIR picks the build directory (default build-bench), BENCH_ARGS is
# passed to every benchmark binary (e.g. --benchmark_filter=...), and
# VORNIX_BENCH_CAP (seconds, default 60) is the cap of one two-tree case.
# REAL_HN=1 also runs HN on every two-tree file of the real-world tree data
# under that cap (bench/results/real_hn.txt: per file HN, wall and user
# seconds, then the largest HN solved in time).
set -u

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
results="$here/results"
mkdir -p "$results"

if [ "$#" -gt 0 ]; then
    names=("$@")
else
    names=()
    for src in "$here"/*.cpp; do names+=("$(basename "$src" .cpp)"); done
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORNIX_BENCH=ON -DVORNIX_TESTS=OFF >/dev/null ||
    exit 1
cmake --build "$build" --target Vornix64 randtrees -j2 >/dev/null || exit 1

status=0
for name in "${names[@]}"; do
    if ! cmake --build "$build" --target "$name" -j2 >"$results/$name.build.log" 2>&1; then
        echo "$name: build failed, see $results/$name.build.log" >&2
        status=1
        continue
    fi
    rm -f "$results/$name.build.log"
    echo "running $name ..." >&2
    # shellcheck disable=SC2086 # BENCH_ARGS is a list of options
    if ! "$build/$name" ${BENCH_ARGS:-} >"$results/$name.txt" 2>&1; then
        echo "$name: failed, see $results/$name.txt" >&2
        status=1
    fi
done

if command -v hyperfine >/dev/null 2>&1; then
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    "$build/randtrees" 200 30 200300 >"$work/r200_m30.txt"
    "$build/randtrees" 50 15 50151 >"$work/h50_m15.txt"
    "$build/randtrees" 100 20 100201 >"$work/h100_m20.txt"
    cmds=("$build/Vornix64 -rSPRDist $work/r200_m30.txt"
          "$build/Vornix64 -HN $work/h50_m15.txt"
          "$build/Vornix64 -HN $work/h100_m20.txt")
    real="$root/../shared/data/tree-child-code/real_world/inputs/used/100_leaves_53_trees_2_trees_1.txt"
    [ -f "$real" ] && cmds+=("$build/Vornix64 -HN $real")
    echo "running hyperfine ..." >&2
    hyperfine --style basic --warmup 1 --runs 5 "${cmds[@]}" >"$results/cli_hyperfine.txt" 2>&1 ||
        status=1
fi
if [ "${REAL_HN:-0}" = 1 ]; then
    data="$(cd "$root/.." && pwd)/shared/data/tree-child-code/real_world/inputs/used"
    cap="${VORNIX_BENCH_CAP:-60}"
    echo "running HN on $data/*_2_trees_*.txt ..." >&2
    out="$(mktemp)"
    {
        echo "# HN of the two-tree files of ../shared/data/tree-child-code/real_world/inputs/used (beside the project), each under timeout $cap s"
        echo "# file leaves exit HN wall_s user_s"
        for f in "$data"/*_2_trees_*.txt; do
            [ -f "$f" ] || continue
            TIMEFORMAT='%R %U'
            t="$( { time timeout "$cap" "$build/Vornix64" -HN "$f" >"$out" 2>&1; } 2>&1)"
            rc=$?
            hn="$(sed -n 's/^\*\*\* Hybridization number: \([0-9]*\).*/\1/p' "$out")"
            base="$(basename "$f")"
            echo "$base ${base%%_leaves*} $rc ${hn:--} $t"
        done | sort -k2,2n -k1,1V
    } >"$results/real_hn.txt"
    rm -f "$out"
    summary="$(awk '!/^#/ && $3 == 0 && $4 != "-" && ($4 > best || ($4 == best && $5 > t)) { best = $4; f = $1; t = $5; u = $6 }
         !/^#/ && $3 != 0 { over++ }
         END { printf "# largest HN solved: %d (%s, %s s wall, %s s user); files over the cap: %d\n", best, f, t, u, over }' \
        "$results/real_hn.txt")"
    echo "$summary" >>"$results/real_hn.txt"
fi

exit "$status"
