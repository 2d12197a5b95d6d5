# Sourced by pace.sh, pace_real.sh, far_pairs.sh and multitree_real.sh.
# Expects cap (CPU seconds), work (a scratch directory) and, for the peers,
# peerdir (the folder of the PACE 2026 peers) to be set; ours and old are the
# binaries run as ours-* and old-*.

# find_shared: prints the shared data folder: SHARED when set, else
# ../shared beside the project, or two levels up for a worktree kept in a
# folder of worktrees. Status 1 when there is none.
find_shared() {
    local d candidates=("$root/../shared" "$root/../../shared")
    [ -n "${SHARED:-}" ] && candidates=("$SHARED")
    for d in "${candidates[@]}"; do
        if [ -d "$d/data" ]; then
            (cd "$d" && pwd)
            return 0
        fi
    done
    return 1
}

# check_programs <script name>: /usr/bin/time is there and OLD_BIN, when
# given, is an executable; else one line and status 1.
check_programs() {
    if [ ! -x /usr/bin/time ]; then
        echo "$1: /usr/bin/time is missing (Debian package time)" >&2
        return 1
    fi
    if [ -n "${old:-}" ] && [ ! -x "$old" ]; then
        echo "$1: OLD_BIN $old is not an executable" >&2
        return 1
    fi
}

# pace_checker: sets checker (the command that judges a solution, printing
# "VALID k" or "INVALID ...") and checker_name: the challenge's pace26check
# when it is here (PACE26CHECK, the peers' folder, or the PATH), else
# tools/pacecheck of this project, built into $build when missing. Returns 1
# when neither can be had.
pace_checker() {
    checker="${PACE26CHECK:-}"
    if [ -n "$checker" ]; then
        if [ ! -x "$checker" ]; then
            echo "PACE26CHECK=$checker is not an executable" >&2
            return 1
        fi
    elif [ -x "${peerdir:-/nonexistent}/pace26check" ]; then
        checker="$peerdir/pace26check"
    else
        checker="$(command -v pace26check || true)"
    fi
    if [ -n "$checker" ]; then
        checker_name=pace26check
        return 0
    fi
    checker="$build/pacecheck"
    checker_name=pacecheck
    if [ ! -x "$checker" ]; then
        { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORNIX_TESTS=OFF &&
            cmake --build "$build" --target pacecheck -j2; } >/dev/null || return 1
    fi
}

# pace_peers: fills peers (names) with the peer solvers that are present in
# peerdir and answer the smallest instance; a missing or failing one is named
# on standard error and left out. None at all is no fault: the recorded
# times stand in for them.
pace_peers() {
    peers=()
    if [ ! -d "${peerdir:-/nonexistent}" ]; then
        echo "note: no live peers (no folder $peerdir)" >&2
        return 0
    fi
    printf '#p 2 3\n((1,2),3);\n(1,(2,3));\n' >"$work/probe.nw"
    local p
    for p in woodcutter maffe ttired unibremen; do
        if [ ! -x "$(peer_bin "$p")" ]; then
            echo "note: $p skipped, no binary at $(peer_bin "$p")" >&2
            continue
        fi
        run_solver "$p" "$work/probe.nw" "$work/probe.sol" 5
        check_solution "$work/probe.nw" "$work/probe.sol" 2
        if [ "$status" != solved ]; then
            echo "note: $p skipped, it does not start here (see $work/err: $(head -c 200 "$work/err" | tr '\n' ' '))" >&2
            continue
        fi
        peers+=("$p")
    done
}

peer_bin() {
    case "$1" in
    woodcutter | maffe) echo "$peerdir/$1" ;;
    ttired) echo "$peerdir/ttired-combined-solver" ;;
    unibremen) echo "$peerdir/unibremen-solver" ;;
    esac
}

# run_solver <solver> <instance> <outfile> [cap]: one run pinned to core
# $core (default 1) under a CPU-time cap (and a wall-clock backstop of four
# times the cap, for a run that waits rather than computes), its timing and
# standard error in $scratch (default $work), so that runs at the same time
# keep apart. Sets rc, cpu (user + system seconds) and peak (KiB). Solvers:
# ours or ours-pace (-MAF --pace), ours-dist (-rSPRDist on the instance
# file), ours-hn (-HN on it), ours-maaf (-MAAF), ours-lb (-LB with the
# time bound $lb_time, default 30), ours-bounds (-rSPRDist --time-limit
# $bounds), old, old-pace and old-dist (the same jobs of the binary $old),
# and the peers (the instance on standard input).
run_solver() {
    local solver="$1" inst="$2" out="$3" c="${4:-$cap}"
    local cmd tmp="${scratch:-$work}"
    case "$solver" in
    ours | ours-pace) cmd=("$ours" -MAF --pace "$inst") ;;
    ours-dist) cmd=("$ours" -rSPRDist "$inst") ;;
    ours-hn) cmd=("$ours" -HN "$inst") ;;
    ours-maaf) cmd=("$ours" -MAAF "$inst") ;;
    ours-lb) cmd=("$ours" -LB "$inst" "${lb_time:-30}") ;;
    ours-bounds) cmd=("$ours" -rSPRDist "$inst" --time-limit "$bounds") ;;
    old | old-pace) cmd=("$old" -MAF --pace "$inst") ;;
    old-dist) cmd=("$old" -rSPRDist "$inst") ;;
    woodcutter | maffe | ttired) cmd=("$(peer_bin "$solver")") ;;
    unibremen) cmd=("$(peer_bin unibremen)" --track exact) ;;
    esac
    /usr/bin/time -f '%U %S %M' -o "$tmp/time" \
        timeout -s KILL $((4 * c + 30)) taskset -c "${core:-1}" \
        bash -c 'ulimit -t "$1"; shift; exec "$@"' _ "$c" "${cmd[@]}" \
        <"$inst" >"$out" 2>"$tmp/err"
    rc=$?
    local u s m
    read -r u s m < <(tail -n 1 "$tmp/time")
    cpu=$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }')
    peak="$m"
    # Killed by the CPU cap (SIGKILL, or SIGXCPU where the soft limit is
    # lower) or by the wall-clock backstop. The time the kernel accounts to
    # the run can read below the cap when the machine is loaded, so the
    # signal decides, not the figure.
    timed_out=0
    if [ "$rc" -eq 137 ] || [ "$rc" -eq 152 ]; then
        timed_out=1
    fi
}

# check_solution <instance> <solution> <optimum or ->: after run_solver, sets
# status (solved, timeout, invalid, wrong-k, error; valid when no optimum is
# given) and k (trees printed, as the checker counts them; "-" when there is
# none).
check_solution() {
    local inst="$1" sol="$2" opt="$3"
    k="-"
    if [ "$timed_out" = 1 ]; then
        status=timeout
        return
    fi
    local verdict
    verdict=$("$checker" "$inst" "$sol" 2>&1 | tr '\n' ' ')
    if [[ "$verdict" =~ VALID\ ([0-9]+) ]] && [[ "$verdict" != *INVALID* ]]; then
        k="${BASH_REMATCH[1]}"
        if [ "$opt" = "-" ]; then
            status=valid
        elif [ "$k" != "$opt" ]; then
            status=wrong-k
        else
            status=solved
        fi
    elif [ "$rc" -ne 0 ]; then
        status=error
    else
        status=invalid
    fi
}

# quartiles: the lower quartile, median and upper quartile (linear
# interpolation) of the numbers on standard input, one a line; "-" when
# there are none.
quartiles() {
    sort -g | awk '{ v[NR] = $1 }
        function q(p,   h, i) { h = (NR - 1) * p + 1; i = int(h); return (i >= NR) ? v[NR] : v[i] + (h - i) * (v[i + 1] - v[i]) }
        END { if (NR == 0) print "- - -"; else printf "%.2f %.2f %.2f\n", q(0.25), q(0.5), q(0.75) }'
}
