#!/usr/bin/env bash
# HN on the real-world sets beside the project
# (../shared/data/tree-child-code/real_world/inputs/used, not part of a
# clone: skipped when missing), each run pinned to one core under CAP
# seconds of CPU (default 60; a CPU-time cap does not depend on the
# machine's load): one after the other on core 1, or JOBS runs at once on
# cores 1..JOBS. One row per file: file, taxa, trees, HN ("timeout" when the
# cap stopped the run, "error" when it ended without one), CPU seconds (user
# + system), peak KiB; then a summary: finished within the cap, overall and
# by number of trees. Writes bench/results/multitree_real.txt (OUT).
# JOB=MAAF runs -MAAF in place of -HN (the MAAF's size in the HN column);
# JOB=LB runs -LB FILE LB_TIME (default 30), the column then the final lower
# bound (the rMAAF bound where -LB stops there).
#
#   bench/multitree_real.sh
#   CAP=30 TAXA="10 20" TREES="3 4" bench/multitree_real.sh
#   JOBS=12 bench/multitree_real.sh       12 runs at a time, same rows
#
# TAXA (default 10 20 30 40 50 60 80 100) and TREES (default 3 to 8) are
# space-separated lists, IDS a glob of the file numbers (default every one).
# BUILD_DIR picks the build directory (default build-bench), VORNIX_BIN the
# binary.
set -u

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
ours="${VORNIX_BIN:-$build/Vornix64}"
cap="${CAP:-60}"
taxa="${TAXA:-10 20 30 40 50 60 80 100}"
trees="${TREES:-3 4 5 6 7 8}"
ids="${IDS:-*}"
job="${JOB:-HN}"
lb_time="${LB_TIME:-30}"
out_file="${OUT:-$here/results/multitree_real.txt}"
case "$job" in
HN | MAAF | LB) ;;
*)
    echo "multitree_real.sh: JOB is HN, MAAF or LB, not '$job'" >&2
    exit 1
    ;;
esac
data="$root/../shared/data/tree-child-code/real_world/inputs/used"
if [ ! -d "$data" ]; then
    echo "multitree_real.sh: skipped, ../shared/data is missing (it is not part of a clone)"
    exit 0
fi
if [ ! -x /usr/bin/time ]; then
    echo "multitree_real.sh: /usr/bin/time is missing (Debian package time)" >&2
    exit 1
fi
if [ -z "${VORNIX_BIN:-}" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORNIX_TESTS=OFF >/dev/null || exit 1
    cmake --build "$build" --target Vornix64 -j2 >/dev/null || exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
. "$here/pacerun.sh"
. "$here/pool.sh"
pool_jobs multitree_real.sh || exit 1

# One job per file, in order of taxa, then trees, then name.
job_file=() job_n=() job_t=()
for n in $taxa; do
    for t in $trees; do
        for f in "$data/${n}_leaves_"*"_${t}_trees_"$ids.txt; do
            [ -f "$f" ] || continue
            job_file+=("$f") job_n+=("$n") job_t+=("$t")
        done
    done
done
# hn_job <i>: prints the row of job i (1-based).
hn_job() {
    local j=$(($1 - 1)) h
    if [ "$job" = LB ]; then
        run_solver ours-lb "${job_file[j]}" "$scratch/out"
        h=$(grep -aoE '(Final lower bound|rMAAF bound|MAAF bound): [0-9]+' "$scratch/out" | tail -n 1 | grep -o '[0-9]*$')
    else
        run_solver "ours-${job,,}" "${job_file[j]}" "$scratch/out"
        h=$(grep -ao 'size of an MAAF: [0-9]*' "$scratch/out" | head -n 1 | grep -o '[0-9]*$')
    fi
    if [ -z "$h" ]; then
        [ "$timed_out" = 1 ] && h=timeout || h=error
    fi
    printf '%-40s %5d %5d %7s %8s %9s\n' "$(basename "${job_file[j]}")" "${job_n[j]}" "${job_t[j]}" "$h" "$cpu" "$peak"
}
pool_start "${#job_file[@]}" hn_job

mkdir -p "$here/results"
rows="$work/rows"
: >"$rows"
at=""
[ "$jobs" -gt 1 ] && at=", $jobs runs at a time"
{
    what="$job"
    [ "$job" = LB ] && what="LB (time bound $lb_time)"
    echo "# $what of the files of $trees trees on $taxa taxa of ../shared/data/tree-child-code/real_world/inputs/used, ${cap} s of CPU each, one core$at, $(date -u +%Y-%m-%d)"
    printf '%-40s %5s %5s %7s %8s %9s\n' file taxa trees HN cpu_s peak_kib
    for ((i = 1; i <= ${#job_file[@]}; i++)); do
        pool_result "$i" | tee -a "$rows"
        [ "${PIPESTATUS[0]}" -eq 0 ] || exit 1
    done
    echo
    echo "# Summary (finished = an HN printed within ${cap} s)"
    awk 'function pc(a, b) { return b ? sprintf("%.1f%%", 100 * a / b) : "-" }
        { n[$3]++; all++ }
        $4 ~ /^[0-9]+$/ { c[$3]++; done++ }
        $4 == "error" { err = err " " $1 }
        END {
            printf "finished %d of %d (%s)\n", done, all, pc(done, all)
            printf "By number of trees (finished / files):"
            for (t = 2; t <= 30; t++) if (t in n) printf "  %d: %d/%d (%s)", t, c[t], n[t], pc(c[t], n[t])
            print ""
            print "Errors (no HN, not stopped by the cap):" (err == "" ? " none" : err)
        }' "$rows"
} | tee "$out_file"
