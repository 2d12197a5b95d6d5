#!/usr/bin/env bash
# The Snakemake workflow on one machine: a small collection split into
# shards, merged, and compared with the table and the record of one
# single-process run (the seconds column aside). File names with blanks check
# the quoting. Collections of several files, a directory and a list; a
# killed shard resumed from its part; a part of another shard refused.
#   workflow_test.sh <Vornix64 binary> <source directory>
set -euo pipefail
exe=$(realpath "$1")
src=$(realpath "$2")

if ! command -v snakemake >/dev/null 2>&1; then
    if [ -n "${CI:-}" ]; then
        echo "snakemake is missing; scripts/deps.sh installs it" >&2
        exit 1
    fi
    echo "snakemake is not installed: workflow test skipped"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src/tests/data/batch/collection.newick" "$work/gene trees.newick"
head -n 1 "$src/tests/data/batch/collection.newick" >"$work/species tree.newick"

workflow() {
    snakemake -s "$src/workflows/Snakefile" --cores 2 --directory "$work" --quiet \
        --config vornix="$exe" trees="gene trees.newick" "$@" >"$work/snakemake.log" 2>&1 ||
        { cat "$work/snakemake.log"; exit 1; }
}

# Both tables without their seconds column must be the same text, and so
# must their records when both have one.
same() {
    if ! diff <(cut -f1-5,7- "$1") <(cut -f1-5,7- "$2"); then
        echo "FAIL: $1 differs from $2" >&2
        exit 1
    fi
    if [ -e "$1.record" ] && [ -e "$2.record" ] && ! diff "$1.record" "$2.record"; then
        echo "FAIL: the record of $1 differs from that of $2" >&2
        exit 1
    fi
    echo "ok: $(($(wc -l <"$1") - 1)) rows of $(basename "$1")"
}

workflow option=rSPRDist shards=4 out="pairwise table.tsv"
"$exe" -rSPRDist --pairwise "$work/gene trees.newick" --jobs 1 --out "$work/single.tsv"
same "$work/pairwise table.tsv" "$work/single.tsv"
[ -e "$work/pairwise table.tsv.record" ] || { echo "FAIL: the merge wrote no record" >&2; exit 1; }
[ "$(wc -l <"$work/single.tsv")" -eq 37 ] || { echo "FAIL: expected 36 pairs" >&2; exit 1; }

workflow option=HN shards=3 out="against table.tsv" reference="species tree.newick" time_limit=600 jobs=2
"$exe" -HN --against "$work/species tree.newick" "$work/gene trees.newick" >"$work/single-against.tsv"
same "$work/against table.tsv" "$work/single-against.tsv"

# The tree flags reach every shard.
workflow option=rSPRDist shards=2 out="gene table.tsv" reference="species tree.newick" collapse_support=70 root=midpoint
"$exe" -rSPRDist --against "$work/species tree.newick" "$work/gene trees.newick" --collapse-support 70 \
    --root midpoint >"$work/single-gene.tsv"
same "$work/gene table.tsv" "$work/single-gene.tsv"

# Polytomies as uncertainty, with weak branches collapsed first.
workflow option=HN shards=2 out="soft table.tsv" reference="species tree.newick" collapse_support=70 \
    soft_polytomies=1
"$exe" -HN --against "$work/species tree.newick" "$work/gene trees.newick" --collapse-support 70 \
    --soft-polytomies >"$work/single-soft.tsv"
same "$work/soft table.tsv" "$work/single-soft.tsv"
# Every value at most that of the left resolution, and some below it.
"$exe" -HN --against "$work/species tree.newick" "$work/gene trees.newick" --collapse-support 70 \
    >"$work/single-left.tsv"
paste <(cut -f4 "$work/soft table.tsv") <(cut -f4 "$work/single-left.tsv") | tail -n +2 |
    awk '$1 > $2 { bad = 1 } $1 < $2 { below = 1 } END { exit bad || !below }' ||
    { echo "FAIL: soft values not at most and not ever below the left resolution's" >&2; exit 1; }

# One file per gene: several files, a directory, a list (its paths relative
# to it), as the binary takes them; the names of the rows come with them.
mkdir -p "$work/genes dir" "$work/lists"
for k in 1 2 3 4 5 6 7 8 9; do
    sed -n "${k}p" "$work/gene trees.newick" >"$work/genes dir/gene 0$k.treefile"
done
printf '# genes 7 to 9\n../genes dir/gene 07.treefile\n../genes dir/gene 08.treefile\n\n../genes dir/gene 09.treefile\n' \
    >"$work/lists/rest.txt"
"$exe" -HN --against "$work/species tree.newick" "$work/genes dir" --out "$work/single-genes.tsv"
[ "$(cut -f9 "$work/single-genes.tsv" | sed -n 2p)" = "gene 01" ] || { echo "FAIL: no gene names" >&2; exit 1; }
workflow option=HN shards=3 out="dir table.tsv" reference="species tree.newick" trees="genes dir"
same "$work/dir table.tsv" "$work/single-genes.tsv"
workflow option=HN shards=2 out="list table.tsv" reference="species tree.newick" \
    'trees=[genes dir/gene 01.treefile,genes dir/gene 02.treefile,genes dir/gene 03.treefile,genes dir/gene 04.treefile,genes dir/gene 05.treefile,genes dir/gene 06.treefile,"@lists/rest.txt"]'
same "$work/list table.tsv" "$work/single-genes.tsv"

# A shard killed after two rows resumes from its part; a part that another
# shard wrote is refused in one line and left as it is.
shards="$work/resumed table.tsv.shards"
mkdir -p "$shards"
"$exe" -HN --against "$work/species tree.newick" "$work/genes dir" --shard 2/3 --out "$shards/2-of-3.tsv.part"
head -n 3 "$shards/2-of-3.tsv.part" >"$work/part" && mv "$work/part" "$shards/2-of-3.tsv.part"
workflow option=HN shards=3 out="resumed table.tsv" reference="species tree.newick" trees="genes dir"
same "$work/resumed table.tsv" "$work/single-genes.tsv"
shards="$work/foreign table.tsv.shards"
mkdir -p "$shards"
"$exe" -HN --against "$work/species tree.newick" "$work/genes dir" --shard 1/3 --out "$shards/2-of-3.tsv.part"
before=$(cat "$shards/2-of-3.tsv.part" "$shards/2-of-3.tsv.part.record" | cksum)
if snakemake -s "$src/workflows/Snakefile" --cores 2 --directory "$work" --quiet --config vornix="$exe" \
    trees="genes dir" option=HN shards=3 out="foreign table.tsv" reference="species tree.newick" \
    >"$work/snakemake.log" 2>&1; then
    echo "FAIL: a part of another shard was resumed" >&2
    exit 1
fi
grep -q "2-of-3.tsv.part is not the table of this run (its run had --shard 1/3, this one has --shard 2/3)" \
    "$work/snakemake.log" || { cat "$work/snakemake.log"; echo "FAIL: no refusal" >&2; exit 1; }
[ "$(cat "$shards/2-of-3.tsv.part" "$shards/2-of-3.tsv.part.record" | cksum)" = "$before" ] ||
    { echo "FAIL: the foreign part was changed" >&2; exit 1; }

# A second run finds everything done and leaves the table alone.
before=$(cksum <"$work/against table.tsv")
workflow option=HN shards=3 out="against table.tsv" reference="species tree.newick" time_limit=600 jobs=2
[ "$(cksum <"$work/against table.tsv")" = "$before" ] || { echo "FAIL: table rewritten" >&2; exit 1; }
echo "workflow test passed"
