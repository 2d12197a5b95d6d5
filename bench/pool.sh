# Sourced by the scripts that time many solver runs (pace.sh, pace_real.sh,
# multitree_real.sh): up to JOBS runs at once, each pinned to a core of its
# own (1..JOBS; core 0 is left to the script and the system). Expects work
# (a scratch directory) to be set.

# pool_jobs <script name>: sets jobs from JOBS (default 1) and first_core
# from FIRST_CORE (default 1: the runs take cores FIRST_CORE and up, so that
# two scripts at once can keep to cores of their own). Values that do not fit
# the cores there are get one line and status 1.
pool_jobs() {
    jobs="${JOBS:-1}"
    first_core="${FIRST_CORE:-1}"
    local max=$(($(nproc) - 1))
    [ "$max" -ge 1 ] || max=1
    if ! [[ "$first_core" =~ ^[1-9][0-9]*$ ]] || [ "$first_core" -gt "$max" ]; then
        echo "$1: FIRST_CORE must be a whole number from 1 to $max here" >&2
        return 1
    fi
    max=$((max - first_core + 1))
    if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]] || [ "$jobs" -gt "$max" ]; then
        echo "$1: JOBS must be a whole number from 1 to $max here (one core each, from core $first_core)" >&2
        return 1
    fi
}

# pool_start <count> <function>: calls <function> i for i = 1..count in the
# background, jobs at a time, each in a subshell with core (the core to pin
# its run to) and scratch (a folder only it uses) set. What job i prints
# becomes $work/pool/i once the job is done; pool_result reads it. Jobs
# start in order of i, so with jobs = 1 the runs follow one another as in a
# plain loop. An interrupt (Ctrl-C) of the script ends the pool and the runs
# under way.
pool_start() {
    local count="$1" fn="$2"
    mkdir -p "$work/pool"
    (
        declare -A core_of
        trap 'pool_kill_runs "${!core_of[@]}"; exit 143' TERM
        local free=() i c done_pid
        for ((c = first_core; c < first_core + jobs; c++)); do free+=("$c"); done
        for ((i = 1; i <= count; i++)); do
            if [ ${#free[@]} -eq 0 ]; then
                wait -n -p done_pid
                free+=("${core_of[$done_pid]}")
                unset "core_of[$done_pid]"
            fi
            c="${free[0]}"
            free=("${free[@]:1}")
            (
                core="$c"
                scratch="$work/pool/core$c"
                mkdir -p "$scratch"
                "$fn" "$i" >"$work/pool/$i.part"
                mv "$work/pool/$i.part" "$work/pool/$i"
            ) &
            core_of[$!]="$c"
        done
        wait
    ) &
    pool_pid=$!
    # Background shells ignore SIGINT, and each run's timeout leads a process
    # group of its own, so a Ctrl-C reaches neither: the script passes it on.
    trap 'kill -TERM "$pool_pid" 2>/dev/null; exit 130' INT
}

# pool_kill_runs <job shell pids>: ends each job shell and the run it waits
# for (job shell, then /usr/bin/time, then timeout, which passes the signal
# on to its group).
pool_kill_runs() {
    local p t
    for p; do
        for t in $(pgrep -P "$p"); do
            pkill -TERM -P "$t"
        done
        kill -TERM "$p" 2>/dev/null
    done
}

# pool_result <i>: waits for job i of pool_start and prints its output; one
# line and status 1 when the pool ended without it.
pool_result() {
    local f="$work/pool/$1"
    until [ -e "$f" ]; do
        if ! kill -0 "$pool_pid" 2>/dev/null && [ ! -e "$f" ]; then
            echo "pool: job $1 ended without a result" >&2
            return 1
        fi
        sleep 0.1
    done
    cat "$f"
}
