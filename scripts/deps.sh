#!/usr/bin/env bash
# Installs the packages (Debian or Ubuntu) that a task needs, if any is
# missing:
#   deps.sh        building Vornix64 (the set-up command, scripts/setup.sh)
#   deps.sh test   that, and what the tests need (scripts/test.sh)
#   deps.sh fuzz   that, and clang with its libFuzzer runtime (scripts/fuzz.sh)
# Runs apt-get only when something is missing, through sudo only when not root.
set -euo pipefail

# Building Vornix64: the compiler, CMake, make, and GLPK for the integer
# program of -LB (libglpk-dev brings the static libraries the executable links).
build=(g++ cmake make libglpk-dev)
# The tests: GoogleTest; Google Benchmark for bench/; snakemake for the batch
# workflow in workflows/ and its test; librsvg2-bin for rsvg-convert, which the
# network tests render the --draw pictures with.
test=(libgtest-dev libbenchmark-dev snakemake librsvg2-bin)
# scripts/fuzz.sh (which builds no tests).
fuzz=(clang libclang-rt-dev)

packages=("${build[@]}")
case "${1:-}" in
"") ;;
test) packages+=("${test[@]}") ;;
fuzz) packages+=("${fuzz[@]}") ;;
*)
    echo "deps.sh: no set of packages named '$1' (give none, test or fuzz)" >&2
    exit 1
    ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
if [ "$(id -u)" -ne 0 ]; then
    apt=(sudo "${apt[@]}")
fi
echo "Installing: ${missing[*]}"
"${apt[@]}" update
"${apt[@]}" install -y "${missing[@]}"
