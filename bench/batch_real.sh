#!/usr/bin/env bash
# Batch mode on collections of real gene trees (tree-child-code real-world
# inputs in ../shared/data, not part of a clone: skipped when missing).
#  - -rSPRDist --pairwise over the first 100 trees of 10_leaves_770_trees and
#    50_leaves_290_trees (4,950 pairs each), --jobs 1 and --jobs 2, RUNS runs
#    each alternating, median wall time and speed-up;
#  - -HN --against the first tree over the first 200 trees of
#    20_leaves_1684_trees, --time-limit 10, --jobs 2: rows per second and
#    timeouts.
# VORNIX_EXE names the binary (default build/Vornix64), RUNS the repetitions
# (default 5). Results also go to bench/results/batch_real.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${VORNIX_EXE:-build/Vornix64}
runs=${RUNS:-5}
data=../shared/data/tree-child-code/real_world/inputs/extracted
if [ ! -d "$data" ]; then
    echo "batch_real.sh: skipped, $data is missing (it is not part of a clone)"
    exit 0
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
report=bench/results/batch_real.txt
mkdir -p bench/results

# "wall cpu" seconds of one run (cpu: user + system, summed over threads),
# which shows the work apart from what other processes take of the cores.
measure() {
    /usr/bin/time -f '%e %U %S' -o "$tmp/time" "$@" >/dev/null
    awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$tmp/time"
}
median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

{
    echo "# batch_real.sh on $(date -u +%Y-%m-%d), $(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg) at the start, $runs runs per figure (median)"
    for name in 10_leaves_770_trees 50_leaves_290_trees; do
        head -n 100 "$data/$name.txt" >"$tmp/$name.newick"
        : >"$tmp/j1"
        : >"$tmp/j2"
        for ((r = 0; r < runs; r++)); do
            for j in 1 2; do
                measure "$exe" -rSPRDist --pairwise "$tmp/$name.newick" --jobs "$j" --out "$tmp/out.tsv" >>"$tmp/j$j"
                rm -f "$tmp/out.tsv"
            done
        done
        "$exe" -rSPRDist --pairwise "$tmp/$name.newick" --jobs 2 >"$tmp/$name.tsv"
        pairs=$(($(wc -l <"$tmp/$name.tsv") - 1))
        j1=$(cut -d' ' -f1 "$tmp/j1" | median)
        j2=$(cut -d' ' -f1 "$tmp/j2" | median)
        c1=$(cut -d' ' -f2 "$tmp/j1" | median)
        c2=$(cut -d' ' -f2 "$tmp/j2" | median)
        printf '%s (first 100 trees), -rSPRDist --pairwise, %d pairs: wall --jobs 1 %.2f s, --jobs 2 %.2f s, speed-up %.2f; cpu %.2f s and %.2f s; statuses: %s\n' \
            "$name" "$pairs" "$j1" "$j2" "$(awk -v a="$j1" -v b="$j2" 'BEGIN { print a / b }')" "$c1" "$c2" \
            "$(cut -f5 "$tmp/$name.tsv" | tail -n +2 | sort | uniq -c | tr -s ' ' | tr '\n' ';')"
    done
    head -n 200 "$data/20_leaves_1684_trees.txt" >"$tmp/hn.newick"
    head -n 1 "$data/20_leaves_1684_trees.txt" >"$tmp/ref.newick"
    t=$(measure "$exe" -HN --against "$tmp/ref.newick" "$tmp/hn.newick" --time-limit 10 --jobs 2 --out "$tmp/hn.tsv" | cut -d' ' -f1)
    rows=$(($(wc -l <"$tmp/hn.tsv") - 1))
    printf '20_leaves_1684_trees (first 200 trees), -HN --against tree 0, --time-limit 10, --jobs 2: %d rows in %.2f s, %.1f rows/s; statuses: %s\n' \
        "$rows" "$t" "$(awk -v a="$rows" -v b="$t" 'BEGIN { print a / b }')" \
        "$(cut -f5 "$tmp/hn.tsv" | tail -n +2 | sort | uniq -c | tr -s ' ' | tr '\n' ';')"
    echo "  slowest ok pairs (seconds): $(awk -F'\t' 'NR > 1 && $5 == "ok" {print $6}' "$tmp/hn.tsv" | sort -gr | head -5 | tr '\n' ' ')"
} | tee "$report"
