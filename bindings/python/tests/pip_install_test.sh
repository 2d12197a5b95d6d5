#!/usr/bin/env bash
# pip install . as the manual tells it, offline: Debian's python3 in a venv
# that sees the system's wheel, pip building the module through setup.py and
# CMake from a copy of the source, then the module imported and run. Skipped
# (status 77) where Debian's python3, its venv or wheel is missing.
#   pip_install_test.sh SOURCE_DIR
set -euo pipefail
src=$1
py=/usr/bin/python3
if [ ! -x "$py" ] || ! "$py" -c "import ensurepip, wheel" 2>/dev/null; then
    echo "skipped: Debian's python3 with python3-venv and python3-wheel is needed"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"
# the source without its build trees
tar -C "$src" --exclude='./build*' --exclude='./.git' -cf - . | tar -C "$work/src" -xf -
"$py" -m venv --system-site-packages "$work/venv"
VORNIX_JOBS=${VORNIX_JOBS:-4} "$work/venv/bin/pip" install --no-index --no-build-isolation "$work/src" >"$work/pip.log" 2>&1 ||
    {
        tail -20 "$work/pip.log"
        exit 1
    }
cd "$work"
"$work/venv/bin/python" - <<'PY'
import vornix
assert vornix.rspr_distance("((a,b),c);\n((a,c),b);\n") == 1, "rSPR distance"
r = vornix.maaf("((a,b),c);\n((a,c),b);\n")
assert r["value"] == 1 and len(r["networks"]) == 1, r
print("vornix", vornix.__version__, "installed by pip and run")
PY
