#!/usr/bin/env bash
# HN on every 3- and 4-tree file of the real-world set beside the project
# (../shared/data/tree-child-code/real_world/inputs/used, not part of a
# clone: skipped when missing), each under CAP seconds of CPU (default 60;
# a CPU-time cap does not depend on the machine's load). One row per file:
# file, taxa, trees, HN (or "timeout"), CPU seconds, peak KiB. Writes
# bench/results/multitree_real.txt.
#
#   bench/multitree_real.sh
#   CAP=30 TAXA="10 20" bench/multitree_real.sh
#
# BUILD_DIR picks the build directory (default build-bench).
set -u

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
cap="${CAP:-60}"
taxa="${TAXA:-10 20 30 40 50 60 80 100 150}"
data="$root/../shared/data/tree-child-code/real_world/inputs/used"
if [ ! -d "$data" ]; then
    echo "multitree_real.sh: skipped, ../shared/data is missing (it is not part of a clone)"
    exit 0
fi
if [ ! -x /usr/bin/time ]; then
    echo "multitree_real.sh: /usr/bin/time is missing (Debian package time)" >&2
    exit 1
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORNIX_TESTS=OFF >/dev/null || exit 1
cmake --build "$build" --target Vornix64 -j2 >/dev/null || exit 1

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$here/results"
{
    echo "# HN of the 3- and 4-tree files of ../shared/data/tree-child-code/real_world/inputs/used, ${cap} s of CPU each, $(date -u +%Y-%m-%d)"
    printf '%-40s %5s %5s %7s %8s %9s\n' file taxa trees HN cpu_s peak_kib
    for n in $taxa; do
        for k in 3 4; do
            for f in "$data/${n}_leaves_"*"_${k}_trees_"*.txt; do
                [ -f "$f" ] || continue
                /usr/bin/time -f '%U %S %M' -o "$tmp/time" \
                    bash -c 'ulimit -t "$1"; exec "$2" -HN "$3"' _ "$cap" "$build/Vornix64" "$f" \
                    >"$tmp/out" 2>/dev/null
                h=$(grep -ao 'size of an MAAF: [0-9]*' "$tmp/out" | head -n 1 | grep -o '[0-9]*$')
                read -r u s m < <(tail -n 1 "$tmp/time")
                printf '%-40s %5d %5d %7s %8s %9s\n' "$(basename "$f")" "$n" "$k" "${h:-timeout}" \
                    "$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }')" "$m"
            done
        done
    done
} | tee "$here/results/multitree_real.txt"
