#!/usr/bin/env bash
# Random inputs far apart, the sizes where the PACE 2026 winner needs
# seconds and an exponential search does not finish:
#   pairs  `randtrees N M seed` for N in SIZES (200 500 1000), M in
#          PAIR_MOVES (n/2 and n: distances of a third of n and more), seed
#          N*1000 + M*10 + r for r = 1..SEEDS (2)
#   sets   `randtrees N M seed T` (every tree M moves from the first) for T
#          in SET_TREES (3 6 12), N in SET_SIZES (100 250 500), M in
#          SET_MOVES (n/10 n/5), seed T*1000000 + N*1000 + M*10 + r for
#          r = 1..SET_SEEDS (1)
# each written as a PACE instance (labels t1..tN as 1..N). Per input, each
# run pinned to one core under CAP seconds of CPU (default 60), one after the
# other on core 1 or JOBS at once on cores 1..JOBS, as in pace.sh:
#   ours-dist    -rSPRDist (the rSPR distance d; for three or more trees
#                the size of an MAF, the cuts with the root leaf)
#   ours-pace    -MAF --pace, its forest through pace26check when it is
#                here, else tools/pacecheck (k trees)
#   ours-bounds  -rSPRDist --time-limit BOUNDS (default 10; 0: none), not a
#                timing: d, or the proven bounds L-U where it stops, which
#                show a pair far apart that nobody solves
#   old-dist, old-pace  the same jobs of OLD_BIN, when given
#   and the live peers of pace.sh when installed.
# One row per run, then one per input: d, k, CPU seconds and peak KiB of
# each job, "far" (d, or L where d is unknown, at least n/3: yes, no or ?),
# checks (k is d or d + 1; d within L-U; the old build's d and k the same),
# and for pairs the winner's figures of issue 32 at that size, which are of
# other random pairs (1,000 taxa, optimum 276, 3.1 s; 500 taxa, 301, 0.5 s;
# 200 taxa, 111, 0.1 s). Summary per group. Writes
# bench/results/far_pairs.txt (OUT).
#
#   bench/far_pairs.sh
#   CAP=5 SIZES=200 SEEDS=1 KINDS=pairs bench/far_pairs.sh
#   OLD_BIN=../old-build/Vornix64 JOBS=4 bench/far_pairs.sh
#
# KINDS (default "pairs sets"). Move counts are expressions in n (bash
# arithmetic, n the number of taxa). BUILD_DIR picks the build directory
# (default build-bench), VORNIX_BIN the binary, SHARED the shared folder
# (peers only; none is needed).
set -u

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
ours="${VORNIX_BIN:-$build/Vornix64}"
old="${OLD_BIN:-}"
cap="${CAP:-60}"
bounds="${BOUNDS:-10}"
kinds="${KINDS:-pairs sets}"
sizes="${SIZES:-200 500 1000}"
pair_moves="${PAIR_MOVES:-n/2 n}"
seeds="${SEEDS:-2}"
set_trees="${SET_TREES:-3 6 12}"
set_sizes="${SET_SIZES:-100 250 500}"
set_moves="${SET_MOVES:-n/10 n/5}"
set_seeds="${SET_SEEDS:-1}"
. "$here/pacerun.sh"
. "$here/pool.sh"
for v in "$cap" "$seeds" "$set_seeds" $sizes $set_trees $set_sizes; do
    if ! [[ "$v" =~ ^[1-9][0-9]*$ ]]; then
        echo "far_pairs.sh: '$v' is not a whole number above 0 (CAP, SEEDS, SET_SEEDS, SIZES, SET_TREES, SET_SIZES)" >&2
        exit 1
    fi
done
if ! [[ "$bounds" =~ ^[0-9]+$ ]]; then
    echo "far_pairs.sh: BOUNDS must be a whole number of seconds (0: no bounds run)" >&2
    exit 1
fi
check_programs far_pairs.sh || exit 1
if [ -z "${VORNIX_BIN:-}" ] || [ ! -x "$build/randtrees" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORNIX_TESTS=OFF >/dev/null || exit 1
    cmake --build "$build" --target Vornix64 randtrees -j2 >/dev/null || exit 1
fi
peerdir=""
shared="$(find_shared)" && peerdir="$shared/peers/pace26"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pool_jobs far_pairs.sh || exit 1
pace_checker || exit 1
pace_peers || exit 1
solvers=(ours-dist ours-pace)
[ "$bounds" -gt 0 ] && solvers+=(ours-bounds)
[ -n "$old" ] && solvers+=(old-dist old-pace)
solvers+=("${peers[@]}")

# moves <expression in n> <n>: the move count, or status 1.
moves() {
    local m
    m=$((${1//n/$2})) 2>/dev/null || return 1
    [ "$m" -ge 0 ] && echo "$m"
}

# add_input <name> <kind> <taxa> <trees> <moves> <seed>: writes the PACE copy.
in_name=() in_file=() in_meta=()
add_input() {
    local f="$work/$1.nw"
    {
        echo "#p $4 $3"
        "$build/randtrees" "$3" "$5" "$6" "$4" | sed 's/t//g'
    } >"$f" || exit 1
    in_name+=("$1") in_file+=("$f") in_meta+=("$3 $4 $5 $6")
}
for kind in $kinds; do
    case "$kind" in
    pairs)
        for n in $sizes; do
            for e in $pair_moves; do
                m=$(moves "$e" "$n") || { echo "far_pairs.sh: bad move count '$e'" >&2 && exit 1; }
                for ((r = 1; r <= seeds; r++)); do
                    add_input "pair_${n}_m${m}_r$r" pairs "$n" 2 "$m" $((n * 1000 + m * 10 + r))
                done
            done
        done
        ;;
    sets)
        for t in $set_trees; do
            for n in $set_sizes; do
                for e in $set_moves; do
                    m=$(moves "$e" "$n") || { echo "far_pairs.sh: bad move count '$e'" >&2 && exit 1; }
                    for ((r = 1; r <= set_seeds; r++)); do
                        add_input "set${t}_${n}_m${m}_r$r" sets "$n" "$t" "$m" $((t * 1000000 + n * 1000 + m * 10 + r))
                    done
                done
            done
        done
        ;;
    *)
        echo "far_pairs.sh: unknown kind '$kind' (pairs, sets)" >&2
        exit 1
        ;;
    esac
done

# dist_value <output>: d, or "L-U" for a run stopped at its time limit.
dist_value() {
    awk '/rSPR distance: [0-9]+/ || /size of an MAF: [0-9]+/ { match($0, /[0-9]+/); d = substr($0, RSTART, RLENGTH) }
        /^Lower bound: / { l = $3 } /^Upper bound: / { u = $3 }
        END { if (d != "") print d; else if (l != "" && u != "") print l "-" u }' "$1"
}

# far_job <i>: runs job i (1-based); prints its row.
far_job() {
    local j=$((($1 - 1) / ${#solvers[@]})) s="${solvers[($1 - 1) % ${#solvers[@]}]}" f value
    f="${in_file[j]}"
    case "$s" in
    *-dist | ours-bounds)
        if [ "$s" = ours-bounds ]; then
            run_solver "$s" "$f" "$scratch/out" $((2 * bounds + 10))
        else
            run_solver "$s" "$f" "$scratch/out"
        fi
        value=$(dist_value "$scratch/out")
        if [ "$timed_out" = 1 ]; then
            status=timeout value="-"
        elif [ "$rc" -ne 0 ] || [ -z "$value" ]; then
            status=error value="-"
        elif [[ "$value" == *-* ]]; then
            status=stopped
        else
            status=finished
        fi
        ;;
    *)
        run_solver "$s" "$f" "$scratch/out"
        check_solution "$f" "$scratch/out" -
        value="$k"
        ;;
    esac
    # shellcheck disable=SC2086 # the four fields of the input's meta
    printf '%-22s %5s %5s %5s %9s %-11s %-8s %9s %8s %9s\n' "${in_name[j]}" ${in_meta[j]} "$s" "$status" "$value" \
        "$cpu" "$peak"
}
count=$((${#in_name[@]} * ${#solvers[@]}))
pool_start "$count" far_job

mkdir -p "$here/results"
out="${OUT:-$here/results/far_pairs.txt}"
rows="$work/rows"
: >"$rows"
at=""
[ "$jobs" -gt 1 ] && at=", $jobs runs at a time"
{
    echo "# Random inputs far apart (kinds: $kinds), ${cap} s of CPU each, one core$at, $(date -u +%Y-%m-%d); solvers: ${solvers[*]}"
    echo "# ours: $ours${old:+; old: $old}; checker: $checker; bounds runs: $([ "$bounds" -gt 0 ] && echo "--time-limit $bounds" || echo none)"
    printf '%-22s %5s %5s %5s %9s %-11s %-8s %9s %8s %9s\n' input taxa trees moves seed solver status value cpu_s peak_kib
    for ((i = 1; i <= count; i++)); do
        pool_result "$i" | tee -a "$rows"
        [ "${PIPESTATUS[0]}" -eq 0 ] || exit 1
    done

    echo
    echo "# Per input (d: ours-dist, k: trees of the ours-pace forest; a run stopped by the cap shows >${cap};"
    echo "# far: d, or the lower bound L where d is unknown, at least n/3; winner: issue 32's figures at that size, other pairs)"
    awk -v cap="$cap" '
        function shown(st, t) { return st == "finished" || st == "valid" ? t : (st == "timeout" ? ">" cap : st) }
        function add(s, x) { return s == "" ? x : s "," x }
        BEGIN {
            fmt = "%-22s %5s %5s %5s %9s %8s %5s %8s %9s %5s %8s %9s %8s %8s %-4s %-14s %s\n"
            printf fmt, "input", "taxa", "trees", "moves", "seed", "bounds", "d", "dist_s", "dist_kib", "k", "pace_s",
                "pace_kib", "old_d_s", "old_k_s", "far", "checks", "winner"
            win[200] = "111 in 0.1 s"; win[500] = "301 in 0.5 s"; win[1000] = "276 in 3.1 s"
        }
        { if (!($1 in meta)) { names[++c] = $1; meta[$1] = $2 " " $3 " " $4 " " $5 }
          st[$1, $6] = $7; val[$1, $6] = $8; cpu[$1, $6] = $9; kib[$1, $6] = $10 }
        END {
            for (i = 1; i <= c; i++) {
                x = names[i]; split(meta[x], m, " "); n = m[1]
                d = st[x, "ours-dist"] == "finished" ? val[x, "ours-dist"] : ""
                k = st[x, "ours-pace"] == "valid" ? val[x, "ours-pace"] : ""
                b = val[x, "ours-bounds"]; lo = ""; hi = ""
                if (b ~ /-/) { split(b, lu, "-"); lo = lu[1]; hi = lu[2] } else if (b != "" && b != "-") { lo = b; hi = b }
                checks = ""
                if (st[x, "ours-pace"] != "valid" && st[x, "ours-pace"] != "timeout") checks = add(checks, "pace-" st[x, "ours-pace"])
                if (st[x, "ours-dist"] == "error") checks = add(checks, "dist-error")
                if (d != "" && k != "" && (k < d || k > d + 1)) checks = add(checks, "k-vs-d")
                if (d != "" && lo != "" && (d < lo || d > hi)) checks = add(checks, "d-outside-bounds")
                if ((x, "old-dist") in st) {
                    if (d != "" && st[x, "old-dist"] == "finished" && val[x, "old-dist"] != d) checks = add(checks, "old-d-differs")
                    if (k != "" && st[x, "old-pace"] == "valid" && val[x, "old-pace"] != k) checks = add(checks, "old-k-differs")
                    if (st[x, "old-pace"] == "invalid") checks = add(checks, "old-pace-invalid")
                }
                known = d != "" ? d : lo
                far = known == "" ? "?" : (3 * known >= n ? "yes" : (d != "" ? "no" : "?"))
                printf fmt, x, m[1], m[2], m[3], m[4], b == "" ? "-" : b,
                    d != "" ? d : shown(st[x, "ours-dist"], ""), shown(st[x, "ours-dist"], cpu[x, "ours-dist"]), kib[x, "ours-dist"],
                    k != "" ? k : shown(st[x, "ours-pace"], ""), shown(st[x, "ours-pace"], cpu[x, "ours-pace"]), kib[x, "ours-pace"],
                    ((x, "old-dist") in st) ? shown(st[x, "old-dist"], cpu[x, "old-dist"]) : "-",
                    ((x, "old-pace") in st) ? shown(st[x, "old-pace"], cpu[x, "old-pace"]) : "-",
                    far, checks == "" ? "ok" : checks, (m[2] == 2 && (n in win)) ? win[n] : "-"
                if (checks != "") bad = bad x " (" checks ") "
                if (m[2] == 2) { pairs++; if (far == "yes") farp++; else notfar = notfar x " " }
            }
            print ""
            print "# Summary"
            printf "Pairs with d >= n/3 proven (d found, or L of the bounds run): %d of %d; not proven: %s\n", farp, pairs, notfar == "" ? "none" : notfar
            printf "Checks failed: %s\n", bad == "" ? "none" : bad
        }' "$rows"
    echo "Per group, finished within ${cap} s and CPU seconds of those (median, max), largest peak KiB:"
    awk 'function grp(t, n, m) { return (t == 2 ? "pairs" : "sets of " t) " of " n " taxa, " m " moves" }
        $6 != "ours-bounds" { g = grp($3, $2, $4); if (!(g in seen)) { seen[g] = 1; order[++c] = g }
          if (!((g, $6) in tot)) { js[g] = js[g] " " $6 }
          tot[g, $6]++
          if ($7 == "finished" || $7 == "valid") { ok[g, $6]++; t[g, $6, ok[g, $6]] = $9 }
          if ($10 > peak[g, $6]) peak[g, $6] = $10 }
        END {
            for (i = 1; i <= c; i++) {
                g = order[i]; line = "  " g ":"; n = split(js[g], s, " ")
                for (j = 1; j <= n; j++) {
                    q = ok[g, s[j]] + 0; med = "-"; mx = "-"
                    if (q > 0) {
                        for (a = 2; a <= q; a++) for (b = a; b > 1 && t[g, s[j], b - 1] > t[g, s[j], b]; b--) {
                            h = t[g, s[j], b]; t[g, s[j], b] = t[g, s[j], b - 1]; t[g, s[j], b - 1] = h }
                        med = t[g, s[j], int((q + 1) / 2)]; mx = t[g, s[j], q]
                    }
                    line = line sprintf(" %s %d/%d (%s, %s; %d KiB)", s[j], q, tot[g, s[j]], med, mx, peak[g, s[j]])
                }
                print line
            }
        }' "$rows"
    echo "Winner (woodcutter), from issue 32, on other random pairs far apart: 200 taxa optimum 111 in 0.1 s, 500 taxa"
    echo "optimum 301 in 0.5 s, 1,000 taxa optimum 276 in 3.1 s (one core, CPU s); sets: no recorded figures"
} | tee "$out"
