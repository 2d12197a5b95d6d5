#!/usr/bin/env bash
# The PACE 2026 exact instances beside the project
# (../shared/data/pace26/exact/*.nw with their published optima in
# optimal.tsv; not part of a clone: skipped when missing): `-MAF --pace` of
# this tool, of an older build (OLD_BIN) and of the peer solvers installed
# in ../shared/peers/pace26 (none is kept there now), each run pinned to one
# core under CAP seconds of CPU (default 60): one after the other on core 1,
# or JOBS runs at once on cores 1..JOBS. Every solution printed goes through
# the challenge's checker pace26check when it is here (PACE26CHECK, the
# peers' folder or the PATH), else through tools/pacecheck. One row per run:
# instance, trees, leaves, optimum, solver, status (solved, timeout,
# invalid, wrong-k, error; valid on the tiny set, which has no optima), k,
# CPU seconds (user + system), peak KiB; then a summary: solved within the
# cap per solver, by number of trees, and the ratio ours / better live peer
# where both solve.
#
# Then this tool against the winner's recorded runs on this machine
# (../shared/data/peer-times/pace26-exact.tsv, solver woodcutter): per
# instance our CPU seconds and peak memory beside the winner's, the ratio
# max(ours, 0.05) / max(winner, 0.05), the rule "at most twice the winner's
# time" (ok, SLOW, UNSOLVED), the memory ratio, and with OLD_BIN the old
# build's time now beside its time in the table (this-tool-768c4db, so give
# that build) with their ratio, which shows how fast the machine is today
# against the day of the table. Summary: within twice the winner's time,
# the median ratio over the instances where either takes 0.1 s or more, the
# memory ratios, the machine factor. Writes bench/results/pace.txt (OUT).
#
#   bench/pace.sh
#   CAP=10 INSTANCES="exact0*" bench/pace.sh
#   JOBS=4 bench/pace.sh            4 runs at a time, same rows and order
#   OLD_BIN=../old-build/Vornix64 JOBS=4 bench/pace.sh
#   TINY=1 bench/pace.sh            also the tiny test set (no optima there)
#   UPDATE=1 INSTANCES="exact95" bench/pace.sh
#                                   run those again, keep the other rows of
#                                   results/pace.txt, summary over all
#   UPDATE=1 RERUN=ours bench/pace.sh
#                                   this tool's rows only, the others stay
#
# A peer that is missing or does not start is left out with a note
# (woodcutter and maffe as peers/pace26/woodcutter and .../maffe, reading
# the instance on standard input; unibremen-solver needs the mimalloc
# runtime, Debian package libmimalloc2.0). BUILD_DIR picks the build
# directory (default build-bench), VORNIX_BIN the binary, SHARED the shared
# folder (default ../shared, or ../../shared from a worktree one level deeper).
set -u

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
ours="${VORNIX_BIN:-$build/Vornix64}"
old="${OLD_BIN:-}"
cap="${CAP:-60}"
pattern="${INSTANCES:-exact*}"
. "$here/pacerun.sh"
. "$here/pool.sh"
. "$here/recorded.sh"
if ! shared="$(find_shared)" || [ ! -d "$shared/data/pace26/exact" ]; then
    echo "pace.sh: skipped, ../shared is missing (it is not part of a clone)"
    exit 0
fi
data="$shared/data/pace26"
peerdir="$shared/peers/pace26"
times="$shared/data/peer-times/pace26-exact.tsv"
check_programs pace.sh || exit 1
if [ -z "${VORNIX_BIN:-}" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORNIX_TESTS=OFF >/dev/null || exit 1
    cmake --build "$build" --target Vornix64 -j2 >/dev/null || exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pool_jobs pace.sh || exit 1
pace_checker || exit 1
pace_peers || exit 1
solvers=(ours)
[ -n "$old" ] && solvers+=(old)
solvers+=("${peers[@]}")
# RERUN (with UPDATE=1): the solvers to run again, the others' rows stay.
read -r -a rerun <<<"${RERUN:-${solvers[*]}}"

files=("$data"/exact/$pattern.nw)
[ "${TINY:-0}" = 1 ] && files+=("$data"/tiny/*.nw)

mkdir -p "$here/results"
out="${OUT:-$here/results/pace.txt}"
rows="$work/rows"
: >"$rows"
fmt='%-14s %5s %6s %7s %-10s %-8s %5s %8s %9s\n'
at=""
[ "$jobs" -gt 1 ] && at=", $jobs runs at a time"
title="# PACE 2026 exact instances ($pattern$([ "${TINY:-0}" = 1 ] && echo ', tiny set')), ${cap} s of CPU each, one core$at, $(date -u +%Y-%m-%d); solvers: ${solvers[*]}"
if [ "${UPDATE:-0}" = 1 ] && [ -f "$out" ]; then
    # Only the instances of the pattern run again; the other rows stay.
    title="$(head -n 1 "$out") (rows of $pattern run again on $(date -u +%Y-%m-%d)$at)"
    awk 'NF == 9 && $1 ~ /\.nw$/' "$out" | while read -r name t n opt s rest; do
        [[ "$name" == $pattern.nw && " ${rerun[*]} " == *" $s "* ]] || printf "$fmt" "$name" "$t" "$n" "$opt" "$s" $rest
    done >>"$rows"
fi
# One job per (instance, solver), in the order of a plain loop over both.
job_file=() job_head=() job_opt=() job_solver=()
for f in "${files[@]}"; do
    [ -f "$f" ] || continue
    name="$(basename "$f")"
    read -r t n < <(awk '/^#p / { print $2, $3; exit }' "$f")
    opt=$(awk -F '\t' -v f="$name" '$1 == f { print $4 }' "$data/exact/optimal.tsv" 2>/dev/null)
    [ -n "$opt" ] || opt="-"
    for s in "${rerun[@]}"; do
        job_file+=("$f") job_head+=("$name $t $n") job_opt+=("$opt") job_solver+=("$s")
    done
done
# pace_job <i>: prints the row of job i (1-based).
pace_job() {
    local j=$(($1 - 1)) f name t n opt s
    f="${job_file[j]}" opt="${job_opt[j]}" s="${job_solver[j]}"
    read -r name t n <<<"${job_head[j]}"
    run_solver "$s" "$f" "$scratch/sol"
    check_solution "$f" "$scratch/sol" "$opt"
    # shellcheck disable=SC2059
    printf "$fmt" "$name" "$t" "$n" "$opt" "$s" "$status" "$k" "$cpu" "$peak"
}
pool_start "${#job_file[@]}" pace_job
for ((i = 1; i <= ${#job_file[@]}; i++)); do
    pool_result "$i" | tee -a "$rows" >&2
    [ "${PIPESTATUS[0]}" -eq 0 ] || exit 1
done

{
    echo "$title"
    echo "# ours: $ours${old:+; old: $old}; checker: $checker"
    # shellcheck disable=SC2059
    printf "$fmt" instance trees leaves optimum solver status k cpu_s peak_kib
    sort -s -k1,1 "$rows"
    echo
    echo "# Summary (instances with a published optimum; solved = $checker_name VALID with k = optimum within ${cap} s)"
    awk '$4 != "-"' "$rows" >"$work/known"
    total=$(awk '{ print $1 }' "$work/known" | sort -u | wc -l)
    for s in "${solvers[@]}"; do
        awk -v s="$s" -v total="$total" '$5 == s { c[$6]++ }
            END { printf "%-10s solved %d of %d; timeout %d, wrong-k %d, invalid %d, error %d\n", s, c["solved"], total,
                  c["timeout"], c["wrong-k"], c["invalid"], c["error"] }' "$work/known"
    done
    echo "By number of trees (solved / instances):"
    for s in "${solvers[@]}"; do
        awk -v s="$s" 'function g(t) { return t == 2 ? "2" : (t <= 9 ? "3-9" : "10-30") }
            { if (!seen[$1]++) n[g($2)]++ }
            $5 == s && $6 == "solved" { c[g($2)]++ }
            END { printf "  %-10s 2: %d/%d   3-9: %d/%d   10-30: %d/%d\n", s, c["2"], n["2"], c["3-9"], n["3-9"],
                  c["10-30"], n["10-30"] }' "$work/known"
    done
    # Per instance: our time and the better (faster) live peer's, solved runs only.
    awk '$6 == "solved" { if ($5 == "ours") o[$1] = $8; else if ($5 != "old" && (!($1 in p) || $8 < p[$1])) p[$1] = $8 }
        END { for (i in o) if (i in p) print i, o[i], p[i] > "/dev/stdout";
              for (i in p) if (!(i in o)) print i > "'"$work/missed"'";
              for (i in o) if (!(i in p)) print i > "'"$work/only"'" }' "$work/known" >"$work/both"
    if awk '$5 != "ours" && $5 != "old" { found = 1 } END { exit !found }' "$work/known"; then
        read -r q1 med q3 < <(awk '{ a = $2 < 0.01 ? 0.01 : $2; b = $3 < 0.01 ? 0.01 : $3; print a / b }' "$work/both" | quartiles)
        echo "Ours / better peer, CPU time, on the $(wc -l <"$work/both") instances both solve (times under 0.01 s count as 0.01): median $med, quartiles $q1 and $q3"
        echo "Solved by a peer, not by ours: $(sort "$work/missed" 2>/dev/null | tr '\n' ' ')"
        echo "Solved by ours, by no peer: $(sort "$work/only" 2>/dev/null | tr '\n' ' ')"
    else
        echo "Live peers: none ran (none installed in $peerdir); the recorded times below stand in for them"
    fi
    bad=$(awk '$5 == "ours" && ($6 == "invalid" || $6 == "wrong-k" || $6 == "error") { printf "%s (%s, k %s, optimum %s) ", $1, $6, $7, $4 }' "$rows")
    echo "Faults of ours (invalid, wrong-k or error): ${bad:-none}"
    if [ -n "$old" ]; then
        bad=$(awk '$5 == "old" && ($6 == "invalid" || $6 == "wrong-k" || $6 == "error") { printf "%s (%s, k %s, optimum %s) ", $1, $6, $7, $4 }' "$rows")
        echo "Faults of old (invalid, wrong-k or error): ${bad:-none}"
    fi

    echo
    if [ -f "$times" ]; then
        echo "# Ours against the winner (woodcutter) as recorded in $times"
        echo "# (CPU s, one core, cap 60 s; ratio = max(ours, 0.05) / max(winner, 0.05); rule: ok when ours is solved"
        echo "# with ratio <= 2; mem = our peak / the winner's; old: OLD_BIN now and this-tool-768c4db in the table)"
        recorded_runs "$times" woodcutter | sort >"$work/win"
        recorded_runs "$times" this-tool-768c4db | sort >"$work/rec"
        awk -v f="$work/win" -v g="$work/rec" '
            BEGIN { while ((getline l < f) > 0) { split(l, a, " "); w[a[1]] = a[2] " " a[3] " " a[4] }
                    while ((getline l < g) > 0) { split(l, a, " "); r[a[1]] = a[2] " " a[3] } }
            $5 == "ours" { o[$1] = $6 " " $8 " " $9; meta[$1] = $2 " " $3 " " $4; if (!seen[$1]++) names[++n] = $1 }
            $5 == "old" { x[$1] = $6 " " $8 }
            END { for (i = 1; i <= n; i++) { k = names[i]
                  print k, meta[k], o[k], (k in w ? w[k] : "- - -"), (k in x ? x[k] : "- -"), (k in r ? r[k] : "- -") } }' \
            <(sort -s -k1,1 "$rows") >"$work/joined"
        compare_recorded "$work/joined" "trees leaves optimum"
    else
        echo "# No recorded times at $times: no comparison with the winner"
    fi
} | tee "$out"
