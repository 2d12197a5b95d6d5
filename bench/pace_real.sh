#!/usr/bin/env bash
# The real-world sets of 3 to 8 trees beside the project
# (../shared/data/tree-child-code/real_world/inputs/used, not part of a
# clone: skipped when missing) against the PACE 2026 winner's recorded
# runs (../shared/data/peer-times/real-sets.tsv: woodcutter on the sets of
# 80, 100 and 150 taxa) and the peer solvers installed in
# ../shared/peers/pace26 (none is kept there now). Each set is also written
# as a PACE instance (a
# `#p t n` header, the taxa renamed 1..n in sorted order of their names, the
# same in every tree), since the peers read only that. Per set, each run
# pinned to one core under CAP seconds of CPU (default 60), one after the
# other on core 1, or JOBS runs at once on cores 1..JOBS:
#   ours-dist  -rSPRDist on the original file (k: the number it prints, the
#              cuts of a forest with the root leaf)
#   ours-pace  -MAF --pace on the PACE copy
#   old-dist, old-pace  the same jobs of OLD_BIN, when given
#   woodcutter, maffe, ttired, unibremen  the live peers on the PACE copy
# Every forest goes through the checker (pace26check when it is here, as in
# pace.sh, else tools/pacecheck). The optima are not published, so a forest
# counts as solved when it is VALID with the least k any solver found (the
# winner's recorded k included); a larger k is wrong-k. The PACE optimum is the cut count
# or one more, so ours-dist is wrong-k when that least k is below its number
# and "mismatch" when it is more than one above. Then a summary: solved
# within the cap per solver, and for each of our two jobs whether it
# finishes every set the better peer finishes, with the ratio ours / better
# peer where both do. Then each of our jobs against the winner's recorded
# runs, as in pace.sh (ratio with the 0.05 s floor, at most twice the
# winner's time, the median ratio where either takes 0.1 s or more; the
# winner's memory is not in that table, so only ours is given), and with
# OLD_BIN its --pace now beside this-tool-768c4db of the table, the factor
# of the machine's speed. Writes bench/results/pace_real.txt (OUT).
#
#   bench/pace_real.sh
#   CAP=10 TAXA="50 100" TREES="3 5 8" bench/pace_real.sh
#   JOBS=4 CAP=30 bench/pace_real.sh      4 runs at a time, same rows
#   OLD_BIN=../old-build/Vornix64 JOBS=4 CAP=30 TAXA="80 100 150" bench/pace_real.sh
#
# TAXA (default 10 20 30 40 50 60 80 100 150) and TREES (default 3 to 8) are
# space-separated lists, IDS a glob of the file numbers (default every one).
# BUILD_DIR picks the build directory (default build-bench), VORNIX_BIN the
# binary, SHARED the shared folder (as in pace.sh).
set -u

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
ours="${VORNIX_BIN:-$build/Vornix64}"
old="${OLD_BIN:-}"
cap="${CAP:-60}"
taxa="${TAXA:-10 20 30 40 50 60 80 100 150}"
trees="${TREES:-3 4 5 6 7 8}"
ids="${IDS:-*}"
. "$here/pacerun.sh"
. "$here/pool.sh"
. "$here/recorded.sh"
if ! shared="$(find_shared)" || [ ! -d "$shared/data/tree-child-code/real_world/inputs/used" ]; then
    echo "pace_real.sh: skipped, ../shared is missing (it is not part of a clone)"
    exit 0
fi
data="$shared/data/tree-child-code/real_world/inputs/used"
peerdir="$shared/peers/pace26"
times="$shared/data/peer-times/real-sets.tsv"
check_programs pace_real.sh || exit 1
if [ -z "${VORNIX_BIN:-}" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORNIX_TESTS=OFF >/dev/null || exit 1
    cmake --build "$build" --target Vornix64 -j2 >/dev/null || exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pool_jobs pace_real.sh || exit 1
pace_checker || exit 1
pace_peers || exit 1
solvers=(ours-dist ours-pace)
[ -n "$old" ] && solvers+=(old-dist old-pace)
solvers+=("${peers[@]}")
# The winner's recorded runs (name status cpu kib k) and the old build's.
: >"$work/win"
: >"$work/rec"
if [ -f "$times" ]; then
    recorded_runs "$times" woodcutter | sort >"$work/win"
    recorded_runs "$times" this-tool-768c4db | sort >"$work/rec"
fi

# to_pace <newick file> <instance>: the trees of the file (quoted or bare
# labels; branch lengths and inner labels dropped) with the taxa numbered
# 1..n in sorted order. Fails when the trees do not share one taxon set.
to_pace() {
    perl -e '
        local $/;
        my $text = <STDIN>;
        my @trees;
        for my $t (split /;/, $text) {
            next unless $t =~ /\(/;
            my (@tok, $prev);
            for my $x ($t =~ /("[^"]*"|\x27[^\x27]*\x27|[(),]|:[^(),]*|[^(),:\s]+)/g) {
                next if $x =~ /^:/;
                if ($x =~ /^[(),]$/) { push @tok, $x; $prev = $x; next; }
                next if defined $prev && $prev eq ")";    # an inner label
                $x =~ s/^["\x27](.*)["\x27]$/$1/;
                push @tok, [$x];
                $prev = "leaf";
            }
            push @trees, \@tok;
        }
        my %set;
        $set{ $_->[0] } = 1 for grep { ref } @{ $trees[0] };
        my @names = sort keys %set;
        my %id;
        @id{@names} = (1 .. @names);
        print "#p ", scalar(@trees), " ", scalar(@names), "\n";
        for my $tok (@trees) {
            my @leaves = sort map { $_->[0] } grep { ref } @$tok;
            exit 1 unless "@leaves" eq "@names";
            print join("", map { ref ? $id{ $_->[0] } : $_ } @$tok), ";\n";
        }
    ' <"$1" >"$2"
}

mkdir -p "$here/results"
out="${OUT:-$here/results/pace_real.txt}"
rows="$work/rows"
: >"$rows"
# The sets in order, each with its PACE copy (or none when the trees do not
# share one taxon set), and one job per (set, solver).
set_file=() set_inst=() set_n=() set_t=() job_set=() job_solver=()
for n in $taxa; do
    for t in $trees; do
        for f in "$data/${n}_leaves_"*"_${t}_trees_"$ids.txt; do
            [ -f "$f" ] || continue
            inst="$work/inst${#set_file[@]}.nw"
            to_pace "$f" "$inst" || inst=""
            if [ -n "$inst" ]; then
                for s in "${solvers[@]}"; do
                    job_set+=("${#set_file[@]}") job_solver+=("$s")
                done
            fi
            set_file+=("$f") set_inst+=("$inst") set_n+=("$n") set_t+=("$t")
        done
    done
done
# real_job <i>: runs job i (1-based); prints solver, status (valid, finished,
# timeout, invalid, error), k, CPU seconds and peak KiB.
real_job() {
    local j="${job_set[$1 - 1]}" s="${job_solver[$1 - 1]}"
    if [[ "$s" == *-dist ]]; then
        run_solver "$s" "${set_file[j]}" "$scratch/sol"
        k=$(grep -ao 'size of an MAF: [0-9]*' "$scratch/sol" | head -n 1 | grep -o '[0-9]*$')
        if [ -n "$k" ]; then
            status=finished
        elif [ "$timed_out" = 1 ]; then
            status=timeout k="-"
        else
            status=error k="-"
        fi
    else
        run_solver "$s" "${set_inst[j]}" "$scratch/sol"
        check_solution "${set_inst[j]}" "$scratch/sol" -
    fi
    echo "$s $status $k $cpu $peak"
}
pool_start "${#job_set[@]}" real_job
at=""
[ "$jobs" -gt 1 ] && at=", $jobs runs at a time"
{
    echo "# Real-world sets of $trees trees on $taxa taxa (../shared/data/tree-child-code/real_world/inputs/used), ${cap} s of CPU each, one core$at, $(date -u +%Y-%m-%d); solvers: ${solvers[*]}"
    echo "# ours: $ours${old:+; old: $old}; checker: $checker"
    printf '%-40s %5s %5s %-10s %-8s %5s %8s %9s\n' set taxa trees solver status k cpu_s peak_kib
    i=1
    for ((j = 0; j < ${#set_file[@]}; j++)); do
        name="$(basename "${set_file[j]}")" n="${set_n[j]}" t="${set_t[j]}"
        if [ -z "${set_inst[j]}" ]; then
            printf '%-40s %5s %5s (not one taxon set; skipped)\n' "$name" "$n" "$t"
            continue
        fi
        # Every solver's run of the set, before any is classified.
        : >"$work/set"
        for s in "${solvers[@]}"; do
            pool_result "$i" >>"$work/set" || exit 1
            i=$((i + 1))
        done
        # The least k of a valid forest is the reference of the set, the
        # winner's recorded one included.
        wk=$(awk -v f="${name%.txt}.nw" '$1 == f && $2 == "OK" { print $5 }' "$work/win")
        best=$(awk -v b="$wk" '$2 == "valid" { if (b == "" || $3 < b) b = $3 } END { print b }' "$work/set")
        while read -r s status k cpu peak; do
            if [ "$status" = valid ]; then
                [ "$k" -gt "$best" ] && status=wrong-k || status=solved
            elif [ "$status" = finished ]; then
                status=solved
                if [ -n "$best" ] && [ "$best" -lt "$k" ]; then
                    status=wrong-k
                elif [ -n "$best" ] && [ "$best" -gt $((k + 1)) ]; then
                    status=mismatch
                fi
            fi
            printf '%-40s %5s %5s %-10s %-8s %5s %8s %9s\n' \
                "$name" "$n" "$t" "$s" "$status" "$k" "$cpu" "$peak" | tee -a "$rows"
        done <"$work/set"
    done

    echo
    total=$(awk '{ print $1 }' "$rows" | sort -u | wc -l)
    echo "# Summary ($total sets; solved = finished within ${cap} s, a forest $checker_name VALID with the least k found or recorded)"
    for s in "${solvers[@]}"; do
        awk -v s="$s" -v total="$total" '$4 == s { c[$5]++ }
            END { printf "%-10s solved %d of %d; timeout %d, wrong-k %d, mismatch %d, invalid %d, error %d\n", s, c["solved"], total,
                  c["timeout"], c["wrong-k"], c["mismatch"], c["invalid"], c["error"] }' "$rows"
    done
    echo "By number of trees (solved / sets):"
    for s in "${solvers[@]}"; do
        awk -v s="$s" '{ if (!seen[$1]++) n[$3]++ } $4 == s && $5 == "solved" { c[$3]++ }
            END { printf "  %-10s", s; for (t = 3; t <= 8; t++) if (t in n) printf "  %d: %d/%d", t, c[t], n[t]; print "" }' "$rows"
    done
    if awk '$4 !~ /^(ours|old)-/ { found = 1 } END { exit !found }' "$rows"; then
        for o in ours-dist ours-pace; do
            awk -v o="$o" '$5 == "solved" { if ($4 == o) m[$1] = $7; else if ($4 !~ /^(ours|old)-/ && (!($1 in p) || $7 < p[$1])) p[$1] = $7 }
                END { for (i in p) if (i in m) print "both", i, m[i], p[i]; else print "missed", i }' "$rows" >"$work/cmp"
            np=$(grep -c . "$work/cmp")
            nb=$(grep -c '^both' "$work/cmp")
            read -r q1 med q3 < <(awk '$1 == "both" { a = $3 < 0.01 ? 0.01 : $3; b = $4 < 0.01 ? 0.01 : $4; print a / b }' "$work/cmp" | quartiles)
            echo "$o: finishes $nb of the $np sets the better peer finishes; ours / better peer, CPU time, where both finish (times under 0.01 s count as 0.01): median $med, quartiles $q1 and $q3"
            missed=$(awk '$1 == "missed" { print $2 }' "$work/cmp" | sort | tr '\n' ' ')
            echo "  not finished by $o: ${missed:-none}"
        done
    else
        echo "Live peers: none ran (none installed in $peerdir); the recorded times below stand in for them"
    fi
    bad=$(awk '$4 ~ /^ours/ && ($5 == "invalid" || $5 == "wrong-k" || $5 == "mismatch" || $5 == "error") { printf "%s %s (%s, k %s) ", $1, $4, $5, $6 }' "$rows")
    echo "Faults of ours (invalid, wrong-k, mismatch or error): ${bad:-none}"
    below=$(awk -v f="$work/win" 'BEGIN { while ((getline l < f) > 0) { split(l, a, " "); if (a[2] == "OK") w[a[1]] = a[5] } }
        { n = $1; sub(/\.txt$/, ".nw", n) }
        $4 ~ /-pace$/ && $5 == "solved" && (n in w) && $6 < w[n] { printf "%s %s (k %s, recorded %s) ", $1, $4, $6, w[n] }' "$rows")
    echo "Valid forests smaller than the winner's recorded k (a fault of one side): ${below:-none}"

    if [ -s "$work/win" ]; then
        for o in pace dist; do
            echo
            echo "# ours-$o against the winner (woodcutter) as recorded in $times"
            echo "# (CPU s, one core, cap 30 s; ratio = max(ours, 0.05) / max(winner, 0.05); rule: ok when ours is solved"
            echo "# with ratio <= 2; old: old-$o now$([ "$o" = pace ] && echo " and this-tool-768c4db (its --pace) in the table"))"
            awk -v o="$o" -v f="$work/win" -v g="$work/rec" '
                BEGIN { while ((getline l < f) > 0) { split(l, a, " "); w[a[1]] = a[2] " " a[3] " " a[4]; wk[a[1]] = a[5] }
                        while ((getline l < g) > 0) { split(l, a, " "); r[a[1]] = a[2] " " a[3] } }
                { n = $1; sub(/\.txt$/, ".nw", n) }
                !(n in w) { next }
                $4 == "ours-" o { u[n] = $5 " " $7 " " $8; meta[n] = $2 " " $3 " " wk[n]; names[++c] = n }
                $4 == "old-" o { x[n] = $5 " " $7 }
                END { for (i = 1; i <= c; i++) { k = names[i]
                      print k, meta[k], u[k], w[k], (k in x ? x[k] : "- -"), (o == "pace" && (k in r) ? r[k] : "- -") } }' \
                "$rows" >"$work/joined"
            compare_recorded "$work/joined" "taxa trees win_k"
        done
    else
        echo "# No recorded times at $times: no comparison with the winner"
    fi
} | tee "$out"
