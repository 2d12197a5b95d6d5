#!/usr/bin/env bash
# The rSPR distance on the random grid against a peer solver: for every
# N in {50,100,200} x K in {10,20,30,40,60,80} and seed r = 0..SEEDS-1
# (seed N*1000 + K*10 + r, the pairs of randtrees), one run of ours, one of
# the peer, alternately, RUNS times; prints per pair the distance, the median
# CPU seconds (user + system) of each and their ratio (ours / peer). CPU time
# is the steadier figure on a shared machine; both programs are
# single-threaded.
#
#   bench/grid.sh                      the whole grid
#   NS="100" KS="60" bench/grid.sh     one row
#
# RSPR_BIN: the peer binary (default ../shared/peers/rspr/rspr beside the
# repository); it reads the pair on standard input. Without it only our
# times are printed. VORNIX_BIN and RANDTREES default to build-bench/ (built
# here in Release when missing). CAP (seconds, default 60) ends a run; a run
# that hits it counts as CAP and is marked ">". RUNS defaults to 3, SEEDS to 3.
set -u

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
ours="${VORNIX_BIN:-$build/Vornix64}"
randtrees="${RANDTREES:-$build/randtrees}"
peer="${RSPR_BIN:-$root/../shared/peers/rspr/rspr}"
cap="${CAP:-60}"
runs="${RUNS:-3}"
seeds="${SEEDS:-3}"
ns="${NS:-50 100 200}"
ks="${KS:-10 20 30 40 60 80}"

if [ ! -x "$ours" ] || [ ! -x "$randtrees" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORNIX_TESTS=OFF >/dev/null || exit 1
    cmake --build "$build" --target Vornix64 randtrees -j2 >/dev/null || exit 1
fi
if [ ! -x "$peer" ]; then
    echo "note: no peer binary at $peer (set RSPR_BIN); our times only" >&2
    peer=""
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

. "$here/cputime.sh"

printf '| taxa | moves | seed | distance | ours (CPU s) | peer (CPU s) | ours / peer |\n'
printf '| --- | --- | --- | --- | --- | --- | --- |\n'
for n in $ns; do
    for k in $ks; do
        for ((r = 0; r < seeds; r++)); do
            seed=$((n * 1000 + k * 10 + r))
            pair="$work/p.newick"
            "$randtrees" "$n" "$k" "$seed" >"$pair"
            ot=()
            pt=()
            for ((i = 0; i < runs; i++)); do
                ot+=("$(secs "$work/ours.out" "$ours" -rSPRDist "$pair")")
                if [ -n "$peer" ]; then
                    pt+=("$(secs "$work/peer.out" "$peer" <"$pair")")
                fi
            done
            d=$(sed -n 's/.*\*\*\* rSPR distance: \([0-9]*\).*/\1/p' "$work/ours.out")
            om=$(echo "${ot[*]}" | median)
            [[ " ${ot[*]}" == *">"* ]] && om=">$om"
            if [ -n "$peer" ]; then
                pd=$(sed -n 's/.*total exact drSPR=\([0-9]*\).*/\1/p' "$work/peer.out")
                pm=$(echo "${pt[*]}" | median)
                [[ " ${pt[*]}" == *">"* ]] && pm=">$pm"
                ratio=$(awk -v a="${om#>}" -v b="${pm#>}" 'BEGIN { if (a < 0.005) a = 0.005; if (b < 0.005) b = 0.005; printf "%.2f", a / b }')
                if [ -n "$d" ] && [ -n "$pd" ] && [ "$d" != "$pd" ]; then
                    d="$d (peer $pd)"
                fi
                printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$n" "$k" "$seed" "${d:-?}" "$om" "$pm" "$ratio"
            else
                printf '| %s | %s | %s | %s | %s | - | - |\n' "$n" "$k" "$seed" "${d:-?}" "$om"
            fi
        done
    done
done
