#!/usr/bin/env bash
# The hybridization number on the random grid: for every N in NS (default
# 50 100) x K in KS (default 30 40 60 80) and seed r = 0..SEEDS-1 (seed
# N*1000 + K*10 + r, the pairs of randtrees), RUNS runs of `-HN`; prints per
# pair the number and the median CPU seconds (user + system). With OLD_BIN
# (another build of this tool, e.g. the main branch) its runs alternate with
# ours and the table gains its time and the ratio (ours / old); differing
# numbers are flagged.
#
#   bench/hn_grid.sh
#   OLD_BIN=/path/to/old/Vornix64 NS=100 KS=60 bench/hn_grid.sh
#
# VORNIX_BIN and RANDTREES default to build-bench/ (built here in Release
# when missing). CAP (seconds, default 60) ends a run; a run that hits it
# counts as CAP and is marked ">". RUNS defaults to 1, SEEDS to 1.
set -u

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
ours="${VORNIX_BIN:-$build/Vornix64}"
randtrees="${RANDTREES:-$build/randtrees}"
old="${OLD_BIN:-}"
cap="${CAP:-60}"
runs="${RUNS:-1}"
seeds="${SEEDS:-1}"
ns="${NS:-50 100}"
ks="${KS:-30 40 60 80}"

if [ ! -x "$ours" ] || [ ! -x "$randtrees" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORNIX_TESTS=OFF >/dev/null || exit 1
    cmake --build "$build" --target Vornix64 randtrees -j2 >/dev/null || exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

. "$here/cputime.sh"
hn() { sed -n 's/.*\*\*\* Hybridization number: \([0-9]*\).*/\1/p' "$1"; }

if [ -n "$old" ]; then
    printf '| taxa | moves | seed | HN | ours (CPU s) | old (CPU s) | ours / old |\n'
    printf '| --- | --- | --- | --- | --- | --- | --- |\n'
else
    printf '| taxa | moves | seed | HN | ours (CPU s) |\n'
    printf '| --- | --- | --- | --- | --- |\n'
fi
for n in $ns; do
    for k in $ks; do
        for ((r = 0; r < seeds; r++)); do
            seed=$((n * 1000 + k * 10 + r))
            pair="$work/p.newick"
            "$randtrees" "$n" "$k" "$seed" >"$pair"
            ot=()
            pt=()
            for ((i = 0; i < runs; i++)); do
                ot+=("$(secs "$work/ours.out" "$ours" -HN "$pair")")
                if [ -n "$old" ]; then
                    pt+=("$(secs "$work/old.out" "$old" -HN "$pair")")
                fi
            done
            h=$(hn "$work/ours.out")
            om=$(echo "${ot[*]}" | median)
            [[ " ${ot[*]}" == *">"* ]] && om=">$om"
            if [ -n "$old" ]; then
                oh=$(hn "$work/old.out")
                pm=$(echo "${pt[*]}" | median)
                [[ " ${pt[*]}" == *">"* ]] && pm=">$pm"
                ratio=$(awk -v a="${om#>}" -v b="${pm#>}" 'BEGIN { if (a < 0.005) a = 0.005; if (b < 0.005) b = 0.005; printf "%.2f", a / b }')
                if [ -z "$h" ]; then
                    h="${oh:+$oh (old)}"
                elif [ -n "$oh" ] && [ "$h" != "$oh" ]; then
                    h="$h (old $oh: DIFFERENT)"
                fi
                printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$n" "$k" "$seed" "${h:-?}" "$om" "$pm" "$ratio"
            else
                printf '| %s | %s | %s | %s | %s |\n' "$n" "$k" "$seed" "${h:-?}" "$om"
            fi
        done
    done
done
