#!/usr/bin/env bash
# Option LB on the real-world tree sets (3 to 8 trees, 10 to 50 taxa by
# default): per file the final lower bound, the multi-tree HN when it finishes
# within the HN cap, the times, and the published exact reticulation-edge count
# (rows of tc_seq_vs_hybroscale.txt whose alg is Hybroscale, column k) when
# there is one. Ends with a summary: how often the bound meets HN, and any
# bound above a published count (that would be a fault).
#
#   bench/lb_real.sh [binary]       default build/Vornix64
#
# LB_TIME (default 60) is the time bound passed to LB, LB_CAP (default 180)
# the wall-clock cap of one LB run, HN_CAP (default 60) that of one HN run
# (0 skips HN). TREES and TAXA are space-separated lists to take, IDS a glob
# of the file numbers (default every one);
# ONLY_PUBLISHED=1 keeps just the files with a published count. The table goes
# to standard output.
set -u

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
exe="${1:-$root/build/Vornix64}"
data="$root/../shared/data/tree-child-code/real_world"
if [ ! -d "$data/inputs/used" ]; then
    echo "lb_real.sh: $data not found (the shared tree data sits beside the project); nothing measured" >&2
    exit 0
fi
if [ ! -x "$exe" ]; then
    echo "lb_real.sh: no binary at $exe; build it first" >&2
    exit 1
fi
lb_time="${LB_TIME:-60}"
lb_cap="${LB_CAP:-180}"
hn_cap="${HN_CAP:-60}"
published="$data/results/tc_seq_vs_hybroscale.txt"

# wall seconds of a command under a cap; its stdout into $2
timed() {
    local cap="$1" out="$2"
    shift 2
    local t0 t1
    t0=$(date +%s.%N)
    timeout "$cap" "$@" </dev/null >"$out" 2>&1
    local st=$?
    t1=$(date +%s.%N)
    printf '%s %.1f\n' "$st" "$(echo "$t1 - $t0" | bc)"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

printf 'file\ttrees\tdistinct\tfinal\trMAAF\tRH\tHN\tpublished_k\tLB_s\tHN_s\n'
n=0
meets=0
hn_known=0
above=0
for taxa in ${TAXA:-10 20 30 40 50}; do
    for trees in ${TREES:-3 4 5 6 7 8}; do
        for f in "$data"/inputs/used/"${taxa}"_leaves_*_trees_"${trees}"_trees_${IDS:-*}.txt; do
            [ -e "$f" ] || continue
            name=$(basename "$f")
            k=$(awk -v n="$name" '$1 == n && $2 == "Hybroscale" && $10 == "False" { print $5 }' "$published")
            [ "${ONLY_PUBLISHED:-0}" = 1 ] && [ -z "$k" ] && continue
            read -r st secs < <(timed "$lb_cap" "$tmp/lb.out" "$exe" -LB "$f" "$lb_time")
            distinct=$(sed -n 's/.*#different trees: \([0-9]*\)\..*/\1/p' "$tmp/lb.out")
            final=$(sed -n 's/^\*\*\* Final lower bound: \([0-9]*\) \*\*\*$/\1/p' "$tmp/lb.out")
            rmaaf=$(sed -n 's/^\*\*\* rMAAF bound: \([0-9]*\) \*\*\*$/\1/p' "$tmp/lb.out")
            [ -z "$rmaaf" ] && rmaaf=$(sed -n 's/^\*\*\* MAAF bound: \([0-9]*\) \*\*\*$/\1/p' "$tmp/lb.out")
            # RH: the three-tree line, else the last r the program reached
            rh=$(sed -n 's/^\*\*\* RH bound: \([0-9]*\) \*\*\*$/\1/p; s/^Initial r = \([0-9]*\)$/\1/p;
                         s/^\*\*\* RH bound so far: \([0-9]*\) \*\*\*$/\1/p' "$tmp/lb.out" | tail -1)
            [ -z "$final" ] && final="$rmaaf"
            [ "$st" -ne 0 ] && final="-($st)"
            hn="-"
            hn_secs="-"
            if [ "$hn_cap" -gt 0 ]; then
                read -r hst hn_secs < <(timed "$hn_cap" "$tmp/hn.out" "$exe" -HN "$f")
                if [ "$hst" -eq 0 ]; then
                    hn=$(sed -n 's/^size of an MAAF: \([0-9]*\)$/\1/p' "$tmp/hn.out" | head -1)
                    [ -z "$hn" ] && hn=$(sed -n 's/^\*\*\* Hybridization number: \([0-9]*\) \*\*\*$/\1/p' "$tmp/hn.out")
                else
                    hn="-"
                    hn_secs=">$hn_cap"
                fi
            fi
            printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$trees" "${distinct:--}" "$final" \
                "${rmaaf:--}" "${rh:--}" "$hn" "${k:--}" "$secs" "$hn_secs"
            n=$((n + 1))
            if [ "$hn" != "-" ] && [ -n "$hn" ]; then
                hn_known=$((hn_known + 1))
                [ "$final" = "$hn" ] && meets=$((meets + 1))
            fi
            if [ -n "$k" ] && [[ "$final" =~ ^[0-9]+$ ]] && [ "$final" -gt "$k" ]; then
                above=$((above + 1))
                echo "ABOVE the published count: $name final $final > k $k" >&2
            fi
        done
    done
done
printf '# %d files; HN finished on %d; final bound = HN on %d; final bound above a published count: %d\n' \
    "$n" "$hn_known" "$meets" "$above"
