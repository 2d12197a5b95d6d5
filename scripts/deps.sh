#!/usr/bin/env bash
# Installs the packages the build and the tests need, if any is missing
# (Debian or Ubuntu). Runs apt-get only when something is missing, through
# sudo only when not root. "deps.sh fuzz" adds clang and its libFuzzer
# runtime, for scripts/fuzz.sh.
set -euo pipefail

# snakemake: the batch workflow in workflows/ and its test; librsvg2-bin:
# rsvg-convert, which the network tests render the --draw picture with.
packages=(g++ cmake make libgtest-dev libbenchmark-dev libglpk-dev snakemake librsvg2-bin)
if [ "${1:-}" = fuzz ]; then
    packages+=(clang libclang-rt-dev)
fi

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
