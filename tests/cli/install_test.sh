#!/usr/bin/env bash
# The install and the package, as a user gets them: cmake --install into a
# fresh prefix, and the .deb that cpack makes, unpacked into a scratch root
# with dpkg-deb. Each must hold the executable, the man page, the workflow and
# the documents, and its executable must answer as the build's does. The
# package must depend on just what the executable needs at run time: nothing
# when it is static, else the package of each library it names.
# Usage: install_test.sh BUILD_DIR BUILT_EXECUTABLE SOURCE_DIR
set -euo pipefail
build=$1 exe=$2 src=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "install_test: $*" >&2
    exit 1
}

# Time figures masked, so that two runs compare.
masked() { "$@" | sed -E '/[Tt]ime/ s/[0-9]+/N/g'; }

# $1: the prefix of an installed tree (the package's is usr/).
check() {
    local prefix=$1 f
    for f in bin/Vornix64 share/man/man1/Vornix64.1 share/vornix64/workflows/Snakefile \
        share/doc/vornix64/README.md share/doc/vornix64/CITATION.cff share/doc/vornix64/docs/manual.md \
        share/doc/vornix64/docs/example-network.svg share/doc/vornix64/examples/two_trees.newick; do
        [ -f "$prefix/$f" ] || fail "$f is missing under $prefix"
    done
    [ "$("$prefix/bin/Vornix64" --version)" = "$("$exe" --version)" ] || fail "$prefix/bin/Vornix64 --version"
    diff <(masked "$prefix/bin/Vornix64" -MAAF "$prefix/share/doc/vornix64/examples/two_trees.newick") \
        <(masked "$exe" -MAAF "$src/examples/two_trees.newick") >&2 ||
        fail "$prefix/bin/Vornix64 -MAAF answers otherwise than the build"
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
check "$work/prefix"
echo "install_test: cmake --install into a fresh prefix: ok"

if ! command -v dpkg-deb >/dev/null 2>&1; then
    echo "install_test: no dpkg-deb here; the package is not checked"
    exit 77
fi
(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
debs=("$work"/package/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb"
deb=${debs[0]}
dpkg-deb -x "$deb" "$work/root"
check "$work/root/usr"
depends=$(dpkg-deb -f "$deb" Depends)
needed=$(readelf -d "$work/root/usr/bin/Vornix64" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if [ -z "$needed" ]; then
    [ -z "$depends" ] || fail "the executable is static, yet the package depends on: $depends"
else
    # the package names of Depends, without versions
    names=$(echo "$depends" | tr ',|' '\n\n' | sed 's/(.*//; s/ //g')
    for lib in $needed; do
        path=$(ldd "$exe" | awk -v lib="$lib" '$1 == lib { print $3 }')
        owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null || true)
        pkg=${owner%%:*}
        [ -n "$pkg" ] || fail "no package holds $lib ($path)"
        grep -qxF "$pkg" <<<"$names" || fail "$lib is in $pkg, which the package does not depend on: $depends"
    done
fi
echo "install_test: $(basename "$deb") unpacked into a scratch root: ok (depends on: ${depends:-nothing})"
