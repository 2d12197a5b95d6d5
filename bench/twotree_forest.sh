#!/usr/bin/env bash
# The two-tree forest jobs against the number jobs that share their search:
# -MAF against -rSPRDist and -MAAF against -HN, on the two-tree PACE
# instances (../shared/data/pace26/exact, "#p 2"), the real two-tree files
# (../shared/data/tree-child-code/real_world/inputs/used/*_2_trees_*; both
# not part of a clone: a missing set is skipped with a note) and random
# pairs far apart for their size (randtrees N 500 seed, seed = 7 r + N for
# r = 1..SEEDS, N in SIZES). Each run is pinned to one core under CAP
# seconds of CPU (default 60), one after the other on core 1 or JOBS at once
# on cores 1..JOBS, as in pace.sh. With OLD_BIN (another build), its -MAF
# and -MAAF run too, and their output is compared with ours with the time
# figures masked: "same", "DIFFER", or "-" when either run hit the cap.
# One row per input: set, name, leaves, CPU seconds of each run (">CAP" for
# a run the cap stopped), the ratios MAF / rSPRDist and MAAF / HN (where the
# number job took 0.05 s or more); then per set the runs finished and the
# median ratios.
# Writes bench/results/twotree_forest.txt.
#
#   bench/twotree_forest.sh
#   SETS="real random" SIZES="35 45" SEEDS=2 bench/twotree_forest.sh
#   OLD_BIN=../old-build/Vornix64 JOBS=8 bench/twotree_forest.sh
#
# SETS (default "pace real random"), SIZES (default "35 45 60"), SEEDS
# (default 4). BUILD_DIR picks the build directory (default build-bench),
# VORNIX_BIN the binary.
set -u

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
ours="${VORNIX_BIN:-$build/Vornix64}"
old="${OLD_BIN:-}"
cap="${CAP:-60}"
sets="${SETS:-pace real random}"
sizes="${SIZES:-35 45 60}"
seeds="${SEEDS:-4}"
pace="$root/../shared/data/pace26/exact"
real="$root/../shared/data/tree-child-code/real_world/inputs/used"
if [ ! -x /usr/bin/time ]; then
    echo "twotree_forest.sh: /usr/bin/time is missing (Debian package time)" >&2
    exit 1
fi
if [ -z "${VORNIX_BIN:-}" ] || [ ! -x "$build/randtrees" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORNIX_TESTS=OFF >/dev/null || exit 1
    cmake --build "$build" --target Vornix64 randtrees -j2 >/dev/null || exit 1
fi
if [ -n "$old" ] && [ ! -x "$old" ]; then
    echo "twotree_forest.sh: OLD_BIN $old is not an executable" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
. "$here/pool.sh"
pool_jobs twotree_forest.sh || exit 1

# The inputs, set by set.
job_set=() job_file=()
for s in $sets; do
    case "$s" in
    pace)
        if [ ! -d "$pace" ]; then
            echo "note: no PACE instances at $pace, set skipped" >&2
            continue
        fi
        for f in "$pace"/exact*.nw; do
            grep -q '^#p 2 ' "$f" && job_set+=(pace) job_file+=("$f")
        done
        ;;
    real)
        if [ ! -d "$real" ]; then
            echo "note: no real files at $real, set skipped" >&2
            continue
        fi
        for f in "$real"/*_2_trees_*.txt; do job_set+=(real) job_file+=("$f"); done
        ;;
    random)
        mkdir -p "$work/random"
        for n in $sizes; do
            for ((r = 1; r <= seeds; r++)); do
                f="$work/random/random_${n}_$((7 * r + n)).newick"
                "$build/randtrees" "$n" 500 $((7 * r + n)) >"$f" || exit 1
                job_set+=(random) job_file+=("$f")
            done
        done
        ;;
    *)
        echo "twotree_forest.sh: unknown set '$s' (pace, real, random)" >&2
        exit 1
        ;;
    esac
done

# run <binary> <option> <file> <out>: one run pinned to $core under the CPU
# cap (and a wall-clock backstop); prints its CPU seconds, or ">cap".
run() {
    /usr/bin/time -f '%U %S' -o "$scratch/time" \
        timeout -s KILL $((4 * cap + 30)) taskset -c "$core" \
        bash -c 'ulimit -t "$1"; shift; exec "$@"' _ "$cap" "$1" "$2" "$3" </dev/null >"$4" 2>/dev/null
    local rc=$?
    if [ "$rc" -ne 0 ]; then
        echo ">$cap"
    else
        tail -n 1 "$scratch/time" | awk '{ printf "%.2f", $1 + $2 }'
    fi
}

# same <a> <b> <secs a> <secs b>: the two outputs compared, time figures masked.
same() {
    case "$3$4" in *'>'*) echo - && return ;; esac
    local mask='s/^(\*\*\* Total time: |Elapsed time: |Time: |Time so far: )[0-9:.]+/\1N/'
    if cmp -s <(sed -E "$mask" "$1") <(sed -E "$mask" "$2"); then echo same; else echo DIFFER; fi
}

# ratio <a> <b>: a / b, "-" when either hit the cap or b is below 0.05 s
# (the clock's 0.01 s steps would make the ratio noise).
ratio() {
    case "$1$2" in *'>'*) echo - && return ;; esac
    awk -v a="$1" -v b="$2" 'BEGIN { if (b >= 0.05) printf "%.2f", a / b; else print "-" }'
}

# forest_job <i>: prints the row of job i (1-based).
forest_job() {
    local j=$(($1 - 1)) f="${job_file[$(($1 - 1))]}" o="$scratch"
    local n rd maf hn maaf omaf=- omaaf=- smaf=- smaaf=-
    n=$(grep -o '^#p 2 [0-9]*' "$f" | awk '{ print $3 }')
    [ -n "$n" ] || n=$(head -n 1 "$f" | tr '(),;' '    ' | wc -w)
    rd=$(run "$ours" -rSPRDist "$f" "$o/rspr")
    maf=$(run "$ours" -MAF "$f" "$o/maf")
    hn=$(run "$ours" -HN "$f" "$o/hn")
    maaf=$(run "$ours" -MAAF "$f" "$o/maaf")
    if [ -n "$old" ]; then
        omaf=$(run "$old" -MAF "$f" "$o/omaf")
        omaaf=$(run "$old" -MAAF "$f" "$o/omaaf")
        smaf=$(same "$o/maf" "$o/omaf" "$maf" "$omaf")
        smaaf=$(same "$o/maaf" "$o/omaaf" "$maaf" "$omaaf")
    fi
    printf '%-6s %-36s %5s %8s %8s %8s %6s %6s %8s %8s %8s %6s %6s\n' "${job_set[j]}" "$(basename "$f")" "$n" \
        "$rd" "$maf" "$omaf" "$(ratio "$maf" "$rd")" "$smaf" "$hn" "$maaf" "$omaaf" "$(ratio "$maaf" "$hn")" "$smaaf"
}
pool_start "${#job_file[@]}" forest_job

mkdir -p "$here/results"
rows="$work/rows"
: >"$rows"
at=""
[ "$jobs" -gt 1 ] && at=", $jobs runs at a time"
{
    echo "# Two-tree -MAF against -rSPRDist and -MAAF against -HN, ${cap} s of CPU each, one core$at, $(date -u +%Y-%m-%d)"
    [ -n "$old" ] && echo "# old: $old (its -MAF and -MAAF; same = identical output apart from times)"
    printf '%-6s %-36s %5s %8s %8s %8s %6s %6s %8s %8s %8s %6s %6s\n' set input leaves rspr_s maf_s old_maf \
        maf/rd same hn_s maaf_s old_maaf maaf/hn same
    for ((i = 1; i <= ${#job_file[@]}; i++)); do
        pool_result "$i" | tee -a "$rows"
        [ "${PIPESTATUS[0]}" -eq 0 ] || exit 1
    done
    echo
    echo "# Summary per set: runs finished within the cap, the median ratio where it is given,"
    echo "# CPU seconds summed over the inputs where all four of ours finished, outputs compared"
    awk 'function median(a, n,   i, j, t) {
            if (n == 0) return "-"
            for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
            return sprintf("%.2f", n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2)
        }
        { s = $1; sets[s] = 1; all[s]++
          for (k = 4; k <= 10; k++) if ($k !~ /^>/ && $k != "-") done[s, k]++
          if ($7 != "-") { nm[s]++; rm[s, nm[s]] = $7 }
          if ($12 != "-") { nh[s]++; rh[s, nh[s]] = $12 }
          if ($4 !~ /^>/ && $5 !~ /^>/ && $9 !~ /^>/ && $10 !~ /^>/) { sr[s] += $4; sm[s] += $5; sh[s] += $9; sa[s] += $10 }
          if ($8 == "same") same[s]++; if ($8 == "DIFFER") differ[s]++
          if ($13 == "same") same[s]++; if ($13 == "DIFFER") differ[s]++ }
        END {
            for (s in sets) {
                delete x; for (i = 1; i <= nm[s]; i++) x[i] = rm[s, i]; mm = median(x, nm[s])
                delete y; for (i = 1; i <= nh[s]; i++) y[i] = rh[s, i]; mh = median(y, nh[s])
                printf "%-6s %d inputs: finished rSPRDist %d, MAF %d, HN %d, MAAF %d; median MAF/rSPRDist %s, MAAF/HN %s;", s, all[s], done[s, 4], done[s, 5], done[s, 9], done[s, 10], mm, mh
                printf " sums rSPRDist %.2f MAF %.2f HN %.2f MAAF %.2f", sr[s], sm[s], sh[s], sa[s]
                if (same[s] + differ[s] > 0) printf "; outputs against old: %d same, %d differ", same[s], differ[s]
                print ""
            }
        }' "$rows"
} | tee "$here/results/twotree_forest.txt"
