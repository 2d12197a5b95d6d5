#!/usr/bin/env bash
# Whole runs of the multi-tree engine on random tree sets: HN and rSPRDist on
# 3, 5 and 10 trees of 20 and 50 taxa, each tree the first one after 3 to 8
# random rSPR moves (tools/randtrees), a few seeds per cell. Per run: the
# size found, wall seconds and peak memory (from /usr/bin/time -v), or
# "cap" when the run passed the cap. Writes bench/results/multitree.txt.
#
#   bench/multitree.sh                 the whole grid
#   CAP=20 SEEDS=2 bench/multitree.sh  a shorter cap, fewer seeds
#
# BUILD_DIR picks the build directory (default build-bench).
set -u

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
cap="${CAP:-60}"
seeds="${SEEDS:-3}"
results="$here/results"
mkdir -p "$results"
out="$results/multitree.txt"

if [ ! -x /usr/bin/time ]; then
    echo "multitree.sh: /usr/bin/time is missing (Debian package time)" >&2
    exit 1
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORNIX_TESTS=OFF >/dev/null || exit 1
cmake --build "$build" --target Vornix64 randtrees -j2 >/dev/null || exit 1

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

{
    echo "# multi-tree whole runs, cap ${cap} s, $(date -u +%Y-%m-%d)"
    printf '%-9s %5s %5s %5s %4s %6s %9s %10s\n' option trees taxa moves seed size wall_s peak_kib
    for option in HN rSPRDist; do
        for trees in 3 5 10; do
            for taxa in 20 50; do
                for moves in 3 5 8; do
                    for ((s = 1; s <= seeds; ++s)); do
                        seed=$((taxa * 1000 + moves * 10 + s))
                        file="$tmp/set.newick"
                        "$build/randtrees" "$taxa" "$moves" "$seed" "$trees" >"$file"
                        timeout "$cap" /usr/bin/time -v -o "$tmp/time" "$build/Vornix64" "-$option" "$file" \
                            >"$tmp/out" 2>/dev/null
                        rc=$?
                        size=$(grep -o 'size of an MAA\?F: [0-9]*' "$tmp/out" | head -n 1 | grep -o '[0-9]*$')
                        if [ "$rc" -ne 0 ] || [ -z "$size" ]; then
                            size=cap
                            wall="$cap"
                            peak=-
                        else
                            wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {
                                n = split($2, t, ":"); s = 0
                                for (i = 1; i <= n; ++i) s = s * 60 + t[i]
                                printf "%.2f", s }' "$tmp/time")
                            peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$tmp/time")
                        fi
                        printf '%-9s %5d %5d %5d %4d %6s %9s %10s\n' "$option" "$trees" "$taxa" "$moves" "$s" \
                            "$size" "$wall" "$peak"
                    done
                done
            done
        done
    done
} | tee "$out"
