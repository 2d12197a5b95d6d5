#!/usr/bin/env bash
# Many taxa, trees close together: where time and memory must stay near
# linear in the input. Per input, -rSPRDist and -HN pinned to one core (core
# CORE, default 1) under CAP seconds of CPU (default 120): the number printed,
# CPU seconds and peak memory. Inputs:
#   random   `randtrees N M seed T`: T trees of N taxa, each M random rSPR
#            moves from the first (3 x 100,000 taxa 5 moves, 20 x 10,000
#            taxa 10 moves, and smaller rows for the trend)
#   caterpillars  T identical caterpillars of N taxa (3 x 2,000 and 20,000)
# Writes bench/results/large_sets.txt (OUT).
#
#   bench/large_sets.sh
#   CAP=30 bench/large_sets.sh
#
# BUILD_DIR picks the build directory (default build-bench), VORNIX_BIN the
# binary.
set -u

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
ours="${VORNIX_BIN:-$build/Vornix64}"
cap="${CAP:-120}"
core="${CORE:-1}"
out_file="${OUT:-$here/results/large_sets.txt}"

if [ ! -x /usr/bin/time ]; then
    echo "large_sets.sh: /usr/bin/time is missing (Debian package time)" >&2
    exit 1
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORNIX_TESTS=OFF >/dev/null || exit 1
cmake --build "$build" --target Vornix64 randtrees -j2 >/dev/null || exit 1
[ -n "${VORNIX_BIN:-}" ] || ours="$build/Vornix64"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# caterpillar N: ((((t1,t2),t3),...),tN);
caterpillar() {
    awk -v n="$1" 'BEGIN { s = "t1"; for (i = 2; i <= n; i++) s = "(" s ",t" i ")"; print s ";" }'
}

# row <name> <file>: both jobs on one input.
row() {
    local name="$1" file="$2" job value cpu peak u s m rc
    for job in rSPRDist HN; do
        /usr/bin/time -f '%U %S %M' -o "$work/time" \
            timeout -s KILL $((4 * cap + 30)) taskset -c "$core" \
            bash -c 'ulimit -t "$1"; shift; exec "$@"' _ "$cap" "$ours" "-$job" "$file" >"$work/out" 2>&1
        rc=$?
        read -r u s m < <(tail -n 1 "$work/time")
        cpu=$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }')
        peak=$((m / 1024))
        value=$(grep -aoE '(size of an MAA?F|rSPR distance|Hybridization number): [0-9]+' "$work/out" | head -n 1 |
            grep -o '[0-9]*$')
        if [ -z "$value" ]; then
            if [ "$rc" -eq 137 ] || [ "$rc" -eq 152 ]; then value=cap; else value=error; fi
        fi
        printf '%-28s %-9s %7s %9s %9s\n' "$name" "$job" "$value" "$cpu" "$peak"
    done
}

{
    echo "# Large inputs, one core, ${CAP:-120} s of CPU each, $(date -u +%Y-%m-%d); $ours"
    printf '%-28s %-9s %7s %9s %9s\n' input job value cpu_s peak_mib
    for sizes in "3 10000 5" "3 30000 5" "3 100000 5" "20 2000 10" "20 10000 10"; do
        read -r t n m <<<"$sizes"
        "$build/randtrees" "$n" "$m" 1 "$t" >"$work/in.nw"
        row "random t=$t n=$n m=$m" "$work/in.nw"
    done
    for sizes in "3 2000" "3 20000"; do
        read -r t n <<<"$sizes"
        : >"$work/in.nw"
        for ((i = 0; i < t; i++)); do caterpillar "$n" >>"$work/in.nw"; done
        row "caterpillars t=$t n=$n" "$work/in.nw"
    done
} | tee "$out_file"
