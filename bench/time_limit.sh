#!/usr/bin/env bash
# Whether single runs hold --time-limit: hard random inputs (tools/randtrees:
# 2 trees of 60 and 200 taxa and 4 trees of 40 taxa, many moves apart) run
# with limits of 0.2, 1 and 5 seconds for every option that takes the flag.
# Each run must end within the limit plus MARGIN seconds (default 0.5) with
# status 0; a run that stopped must print both bounds with L <= U. Prints one
# line per run and FAIL lines; the exit status is 1 on any failure.
# Writes bench/results/time_limit.txt.
#
#   bench/time_limit.sh
#   LIMITS="1" MARGIN=0.3 bench/time_limit.sh
#
# BUILD_DIR picks the build directory (default build-bench, configured and
# built here); VORNIX_EXE and RANDTREES name ready binaries instead.
set -u

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
limits="${LIMITS:-0.2 1 5}"
margin="${MARGIN:-0.5}"
results="$here/results"
mkdir -p "$results"
out="$results/time_limit.txt"

if [ ! -x /usr/bin/time ]; then
    echo "time_limit.sh: /usr/bin/time is missing (Debian package time)" >&2
    exit 1
fi
exe="${VORNIX_EXE:-$build/Vornix64}"
randtrees="${RANDTREES:-$build/randtrees}"
if [ -z "${VORNIX_EXE:-}" ] || [ -z "${RANDTREES:-}" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORNIX_TESTS=OFF >/dev/null || exit 1
    cmake --build "$build" --target Vornix64 randtrees -j2 >/dev/null || exit 1
fi

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
"$randtrees" 60 40 7 2 >"$tmp/pair60.newick"
"$randtrees" 200 150 7 2 >"$tmp/pair200.newick"
"$randtrees" 40 30 7 4 >"$tmp/four40.newick"

failed=0
{
    echo "# $(date -u '+%Y-%m-%d %H:%M') limit+margin ${margin}s"
    printf '%-14s %-9s %6s %8s %s\n' input option limit wall result
    for f in pair60 pair200 four40; do
        for opt in rSPRDist MAF MAFs HN MAAF MAAFs; do
            for lim in $limits; do
                /usr/bin/time -f '%e' -o "$tmp/wall" "$exe" -"$opt" "$tmp/$f.newick" \
                    --time-limit "$lim" >"$tmp/out" 2>&1
                rc=$?
                wall=$(cat "$tmp/wall")
                if grep -q '^Stopped at the time limit\.$' "$tmp/out"; then
                    lo=$(sed -n 's/^Lower bound: //p' "$tmp/out")
                    up=$(sed -n 's/^Upper bound: //p' "$tmp/out")
                    result="stopped L=$lo U=$up"
                    if [ -z "$lo" ] || [ -z "$up" ] || [ "$lo" -gt "$up" ]; then
                        echo "FAIL $f -$opt $lim: bounds '$lo' '$up'"
                        failed=1
                    fi
                else
                    result="finished"
                fi
                printf '%-14s %-9s %6s %8s %s\n' "$f" "$opt" "$lim" "$wall" "$result"
                if [ "$rc" -ne 0 ]; then
                    echo "FAIL $f -$opt $lim: status $rc"
                    failed=1
                fi
                if awk -v w="$wall" -v l="$lim" -v m="$margin" 'BEGIN { exit !(w > l + m) }'; then
                    echo "FAIL $f -$opt $lim: ${wall}s is past the limit and margin"
                    failed=1
                fi
            done
        done
    done
} | tee "$out"
grep -q '^FAIL' "$out" && failed=1
exit "$failed"
