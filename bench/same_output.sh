#!/usr/bin/env bash
# Whether a change left everything the program prints as it was: OLD and NEW
# (two builds) run on one corpus with every option, and their outputs,
# standard error and exit statuses are compared with the time figures (and
# the seconds column of batch tables) masked. For restructuring steps that
# must print nothing new.
#
#   bench/same_output.sh OLD_BIN NEW_BIN
#   T=8 P=6 WORK=/tmp/same_output SHARED_DATA=../shared/data bench/same_output.sh OLD_BIN NEW_BIN
#
# The corpus: every file under tests/data (the CLI fixtures, real sets,
# NEXUS and PACE files), the files of ../shared/data (beside the project, or
# SHARED_DATA; left out when missing; of tree-child-code one file in 40),
# and sets written
# by randtrees (2 to 5 trees of 6 to 30 taxa, and polytomy sets through
# collapse) into WORK/gen. Each file runs with -HN -MAAF -MAAFs -rSPRDist
# -MAF -MAFs -LB, "-MAF --pace" and "-LB 0"; the polytomy sets, the gene-tree
# fixtures and the dendroscope examples also with --soft-polytomies; the
# generated collections, batch fixtures and real sets in batch mode
# (--pairwise with 3 jobs, --pairwise --soft-polytomies with 2, --against the
# file's own first tree). Every run gets T seconds (default 8) and at most
# 20 MB of output; a case where both time out is not compared, one where
# only one does is listed apart. P runs go at once (default 6). OLD's
# outputs are kept in WORK/old-<digest of OLD> and reused by the next call.
# Prints each case that differs; exit status 1 when any does.
set -u
if [ $# -ne 2 ] || [ ! -x "$1" ] || [ ! -x "$2" ]; then
    echo "usage: bench/same_output.sh OLD_BIN NEW_BIN" >&2
    exit 2
fi
old="$(realpath "$1")"
new="$(realpath "$2")"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
shared="${SHARED_DATA:-$root/../shared/data}"
work="${WORK:-/tmp/same_output}"
T="${T:-8}"
P="${P:-6}"
if [ ! -x "$build/randtrees" ] || [ ! -x "$build/collapse" ]; then
    cmake --build "$build" --target randtrees collapse -j2 >/dev/null || exit 1
fi
mkdir -p "$work/gen"
if [ ! -f "$work/gen/.done" ]; then
    for s in $(seq 1 60); do
        n=$((6 + s % 25)) m=$((1 + s % 7)) t=$((2 + s % 4))
        "$build/randtrees" $n $m $s $t >"$work/gen/r_${n}_${m}_${s}_${t}.nwk"
    done
    for s in $(seq 1 30); do
        n=$((6 + s % 15)) m=$((1 + s % 5)) t=$((2 + s % 3))
        "$build/randtrees" $n $m $((s + 1000)) $t | "$build/collapse" 0.3 $s >"$work/gen/p_${n}_${m}_${s}_${t}.nwk"
    done
    for s in $(seq 1 12); do "$build/randtrees" $((8 + s)) 3 $((s + 2000)) 12 >"$work/gen/batch_$s.nwk"; done
    touch "$work/gen/.done"
fi

cases="$work/cases.tsv"
: >"$cases"
add() { printf '%s\t%s\n' "$1" "$2" >>"$cases"; }
opts="-HN -MAAF -MAAFs -rSPRDist -MAF -MAFs -LB"
{
    find "$root/tests/data" -type f ! -name '*.md' ! -name '*.py' ! -name '*.tsv' ! -path '*/golden/*' \
        ! -path '*/batch/*'
    if [ -d "$shared" ]; then
        find "$shared" -type f ! -name '*.md' ! -name '*.tsv' ! -path '*/tree-child-code/*' ! -path '*/hard-pairs/*'
        find "$shared/tree-child-code" -type f ! -name '*.md' | sort | awk 'NR % 40 == 1'
    fi
    find "$work/gen" -name 'r_*' -o -name 'p_*'
} | sort >"$work/files"
while IFS= read -r f; do
    for o in $opts; do add "$f" "$o"; done
    add "$f" "-MAF --pace"
    add "$f" "-LB 0"
done <"$work/files"
for f in "$work"/gen/p_* "$root"/tests/data/genetrees/* "$shared"/dendroscope3-examples/*/*; do
    [ -f "$f" ] || continue
    for o in $opts; do add "$f" "$o --soft-polytomies"; done
done
for f in "$work"/gen/batch_* "$root"/tests/data/batch/*.newick "$root"/tests/data/real/*.txt; do
    [ -f "$f" ] || continue
    for o in -rSPRDist -HN; do
        add "$f" "$o --pairwise --jobs 3"
        add "$f" "$o --pairwise --soft-polytomies --jobs 2"
        add "$f" "$o --against $f"
    done
done
echo "$(wc -l <"$cases") cases" >&2

mask() {
    sed -E -e 's/(Elapsed time: |Time so far: |\*\*\* Total time: |Total time: |Time spent on computing the rMAAF bound: |Time: )[0-9]+/\1N/g' \
        -e '/\t(ok|timeout|too-few-shared-taxa|error)/ s/^(([^\t]*\t){5})[0-9.]+/\1S/'
}
runone() {
    local key="$1" f="$2" args="$3" bin="$4" dir="$5"
    local o="$dir/$key"
    [ -f "$o" ] && return 0
    exec 2>/dev/null # this shell's notes on runs stopped by the output cap
    # shellcheck disable=SC2086
    (cd /tmp && ulimit -f 20000 && timeout "$T" "$bin" $args "$f" </dev/null >"$o.raw" 2>"$o.err"
     printf '\nrc=%s\n' "$?" >>"$o.raw")
    mask <"$o.raw" >"$o"
    rm -f "$o.raw"
}
export -f mask runone
export T
olddir="$work/old-$(md5sum <"$old" | cut -c1-12)"
newdir="$work/new"
mkdir -p "$olddir" "$newdir"
rm -f "$newdir"/*
while IFS=$'\t' read -r f args; do
    key=$(printf '%s\t%s' "$f" "$args" | md5sum | cut -c1-16)
    printf '%s\0%s\0%s\0%s\0%s\0' "$key" "$f" "$args" "$old" "$olddir"
    printf '%s\0%s\0%s\0%s\0%s\0' "$key" "$f" "$args" "$new" "$newdir"
done <"$cases" | xargs -0 -n5 -P "$P" bash -c 'runone "$@"' _

bad=0 one=0 both=0 n=0
while IFS=$'\t' read -r f args; do
    n=$((n + 1))
    key=$(printf '%s\t%s' "$f" "$args" | md5sum | cut -c1-16)
    a="$olddir/$key" b="$newdir/$key"
    ra=$(tail -1 "$a") rb=$(tail -1 "$b")
    if [ "$ra" = "rc=124" ] || [ "$rb" = "rc=124" ]; then
        if [ "$ra" != "$rb" ]; then
            echo "one side timed out ($ra $rb): $args $f"
            one=$((one + 1))
        else
            both=$((both + 1))
        fi
        continue
    fi
    if ! cmp -s "$a" "$b" || ! cmp -s "$a.err" "$b.err"; then
        echo "differs: $args $f"
        bad=$((bad + 1))
    fi
done <"$cases"
echo "cases: $n  differ: $bad  one side timed out: $one  both timed out: $both" >&2
[ "$bad" -eq 0 ]
