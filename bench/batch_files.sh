#!/usr/bin/env bash
# Batch mode on one file per gene, as tree builders write them: FILES
# (default 2000) one-tree files gene0001.treefile, ... of TAXA (default 50)
# taxa, each the species tree after MOVES random rSPR moves (default "10
# 15"), made by tools/randtrees (seed SEED, default 2027) into a temporary
# folder. For each MOVES:
#  - -rSPRDist and -HN --against the species tree on the folder, with every
#    core this process may use (the default of --jobs): wall and CPU seconds
#    (user + system over all threads), median of RUNS runs (default 3);
#  - the same -HN run with --jobs 1 pinned to one core (taskset -c CORE,
#    default 2): CPU seconds, once.
# Every table is checked: one row per file, status ok, name_i the file's
# name without its extension, name_j the species tree's. The figures go to
# bench/results/batch_files.txt. VORNIX_EXE and RANDTREES name the binaries
# (default build/Vornix64 and build/randtrees).
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${VORNIX_EXE:-build/Vornix64}
randtrees=${RANDTREES:-build/randtrees}
files=${FILES:-2000}
taxa=${TAXA:-50}
moves_list=${MOVES:-10 15}
seed=${SEED:-2027}
runs=${RUNS:-3}
core=${CORE:-2}
for bin in "$exe" "$randtrees"; do
    [ -x "$bin" ] || { echo "batch_files.sh: $bin is missing (cmake --build build)" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
report=bench/results/batch_files.txt
mkdir -p bench/results

# "wall cpu" seconds of one run.
measure() {
    /usr/bin/time -f '%e %U %S' -o "$tmp/time" "$@" >/dev/null
    awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }' "$tmp/time"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The table must hold one ok row per gene file, named after it.
check() {
    awk -F'\t' -v files="$files" '
        NR == 1 { if ($9 != "name_i" || $10 != "name_j") bad = "no name columns"; next }
        $5 != "ok" { bad = "row " NR - 1 " is " $5 }
        $9 != sprintf("gene%04d", NR - 1) || $10 != "species" { bad = "row " NR - 1 " is named " $9 " " $10 }
        END { if (NR - 1 != files) bad = NR - 1 " rows"; if (bad != "") { print bad; exit 1 } }' "$1" ||
        { echo "batch_files.sh: $1 is not the expected table" >&2; exit 1; }
}

{
    echo "# batch_files.sh on $(date -u +%Y-%m-%d), $(nproc) cores for this process, load average" \
        "$(cut -d' ' -f1 /proc/loadavg) at the start; $files files of $taxa taxa, seed $seed, median of $runs runs"
    for moves in $moves_list; do
        rm -rf "$tmp/genes"
        mkdir "$tmp/genes"
        "$randtrees" "$taxa" "$moves" "$seed" $((files + 1)) >"$tmp/all.newick"
        head -n 1 "$tmp/all.newick" >"$tmp/species.newick"
        tail -n +2 "$tmp/all.newick" | awk -v dir="$tmp/genes" '{ printf "%s\n", $0 > sprintf("%s/gene%04d.treefile", dir, NR) }'
        for option in -rSPRDist -HN; do
            : >"$tmp/times"
            for ((r = 0; r < runs; r++)); do
                rm -f "$tmp/out.tsv"
                measure "$exe" "$option" --against "$tmp/species.newick" "$tmp/genes" --out "$tmp/out.tsv" >>"$tmp/times"
                check "$tmp/out.tsv"
            done
            printf '%s, %d moves, %s --against species, all cores: wall %.2f s, cpu %.2f s; slowest pair %.3f s, mean value %.2f\n' \
                "$files files" "$moves" "$option" "$(cut -d' ' -f1 "$tmp/times" | median)" \
                "$(cut -d' ' -f2 "$tmp/times" | median)" \
                "$(awk -F'\t' 'NR > 1 && $6 > m { m = $6 } END { print m + 0 }' "$tmp/out.tsv")" \
                "$(awk -F'\t' 'NR > 1 { s += $4 } END { print s / (NR - 1) }' "$tmp/out.tsv")"
        done
        rm -f "$tmp/out.tsv"
        t=$(measure taskset -c "$core" "$exe" -HN --against "$tmp/species.newick" "$tmp/genes" --jobs 1 --out "$tmp/out.tsv")
        check "$tmp/out.tsv"
        printf '%s, %d moves, -HN --against species, --jobs 1 on core %s: cpu %.2f s (wall %.2f s)\n' \
            "$files files" "$moves" "$core" "${t#* }" "${t% *}"
    done
} | tee "$report"
