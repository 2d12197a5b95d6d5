#!/usr/bin/env bash
# Two builds side by side on the rSPR grid of bench/grid.sh (N in 50 100 200,
# K in 10 20 30 40 60 80, seeds N*1000 + K*10 + r for r = 0..2): -rSPRDist
# and -HN of OLD_BIN and NEW_BIN, each pinned to core CORE (default 1) under
# CAP seconds of CPU (default 30). One row per pair: N K seed, then per job
# and build the number ("cap" when the cap stopped it) and CPU seconds; then
# how many each build finished and whether the numbers agree.
#
#   bench/grid_compare.sh OLD_BIN NEW_BIN > bench/results/grid_compare.txt
set -u
old="$1" new="$2"
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/../build-bench}"
cap="${CAP:-30}"
core="${CORE:-1}"
cmake -S "$here/.." -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORNIX_TESTS=OFF >/dev/null || exit 1
cmake --build "$build" --target randtrees -j2 >/dev/null || exit 1
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
echo "# -rSPRDist and -HN on the grid, ${cap} s of CPU each on core $core, $(date -u +%Y-%m-%d); old: $old; new: $new"
echo "# N K seed  rSPRDist old (value cpu_s) new  HN old new"
for n in 50 100 200; do
    for k in 10 20 30 40 60 80; do
        for r in 0 1 2; do
            s=$((n * 1000 + k * 10 + r))
            "$build/randtrees" "$n" "$k" "$s" >"$work/pair.nw"
            line="$n $k $s"
            for job in rSPRDist HN; do
                for b in "$old" "$new"; do
                    /usr/bin/time -f '%U %S' -o "$work/time" timeout -s KILL $((cap + 10)) taskset -c "$core" \
                        bash -c 'ulimit -t "$1"; shift; exec "$@"' _ "$cap" "$b" "-$job" "$work/pair.nw" >"$work/out" 2>&1
                    v=$(grep -aoE '(rSPR distance|Hybridization number): [0-9]+' "$work/out" | grep -o '[0-9]*$')
                    c=$(tail -n 1 "$work/time" | awk '{ printf "%.2f", $1 + $2 }')
                    line="$line $job ${v:-cap} $c"
                done
            done
            echo "$line"
        done
    done
done | tee "$work/rows"
echo
awk '{ n++; if ($5 == "cap") a++; if ($8 == "cap") b++; if ($11 == "cap") c++; if ($14 == "cap") d++;
       if ($5 != "cap" && $8 != "cap" && $5 != $8) x++; if ($11 != "cap" && $14 != "cap" && $11 != $14) x++ }
     END { printf "# %d pairs; finished: rSPRDist old %d new %d, HN old %d new %d; numbers that differ: %d\n",
           n, n - a, n - b, n - c, n - d, x + 0 }' "$work/rows"
