# Sourced by the grid scripts. Expects cap (seconds) and work (a scratch
# directory) to be set.

# secs <outfile> <command...>: CPU seconds of one run, to the millisecond
# (wall time capped at cap); the output stays in outfile.
secs() {
    local out="$1"
    shift
    {
        TIMEFORMAT='%3U %3S'
        time {
            timeout "$cap" "$@" >"$out" 2>&1
            echo $? >"$work/rc"
        }
    } 2>"$work/time"
    if [ "$(cat "$work/rc")" -eq 124 ]; then
        echo ">$cap"
    else
        awk '{ printf "%.3f", $1 + $2 }' "$work/time"
    fi
}

# The median of the numbers on standard input (a leading ">" ignored).
median() { tr ' ' '\n' | sed 's/^>//' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
