#!/usr/bin/env bash
# Builds and installs the R and Python packages over the estimator library of a CMake build,
# and runs their tests. The library is installed alone (the component estimator_library);
# each package compiles against it and links it in, so an installed package needs nothing of
# the build afterwards. The packages are built from copies, which leaves the sources clean.
#
#   bindings.sh r BUILD [LIBRARY]       R CMD INSTALL into LIBRARY (default: R's own library)
#   bindings.sh python BUILD ENV        pip install into the virtual environment ENV, made
#                                       with Debian's python3 and its packages when missing
#   bindings.sh r-check BUILD           R CMD build and R CMD check, whose testthat tests
#                                       compare with the build's y4; a warning fails. Its
#                                       log stays in BUILD/r-check/zolan.Rcheck, as it says
#   bindings.sh python-test BUILD ENV   the package into ENV, then its pytest tests likewise
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: bindings.sh r|python|r-check|python-test BUILD [DIR]" >&2; exit 2; }
what=$1 build=$(realpath "$2")
# Debian's Python, whatever python3 comes first on the PATH: its pandas, pybind11 and pytest
# are the ones installed.
python=/usr/bin/python3
export ZOLAN_Y4=${ZOLAN_Y4:-$build/estimator/y4}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zolan-bindings.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/library" --component estimator_library >/dev/null
export ZOLAN_ESTIMATOR_PREFIX=$scratch/library

# The R package's source tarball, in the scratch directory.
r_tarball() {
    (cd "$scratch" && R CMD build --no-manual "$here/bindings/r" >/dev/null)
    echo "$scratch"/zolan_*.tar.gz
}

python_install() {
    local env=$1
    [ -x "$env/bin/python" ] || "$python" -m venv --system-site-packages "$env"
    cp -r "$here/bindings/python" "$scratch/python"
    # Offline: the build tools and pandas are Debian's, seen through the system site packages.
    "$env/bin/python" -m pip install --quiet --no-build-isolation --no-index --no-cache-dir \
        "$scratch/python"
}

case $what in
    r)
        [ -z "${3:-}" ] || mkdir -p "$3"
        R CMD INSTALL --no-multiarch ${3:+-l "$3"} "$(r_tarball)"
        ;;
    r-check)
        tarball=$(r_tarball)
        # In the build, not the scratch directory: the log R CMD check names must outlive it.
        out=$build/r-check
        rm -rf "$out"
        mkdir -p "$out"
        cd "$scratch"
        # No manual (it needs LaTeX) and no look at the time on the network.
        if ! _R_CHECK_FUTURE_FILE_TIMESTAMPS_=FALSE _R_CHECK_SYSTEM_CLOCK_=FALSE \
            R CMD check --no-manual -o "$out" "$tarball"; then
            cat "$out"/zolan.Rcheck/tests/*.Rout.fail 2>/dev/null || true
            exit 1
        fi
        if grep -q '^\* .*\(WARNING\|ERROR\)$' "$out/zolan.Rcheck/00check.log"; then
            echo "FAIL: R CMD check gave warnings" >&2
            exit 1
        fi
        ;;
    python)
        python_install "$(realpath -m "$3")"
        ;;
    python-test)
        env=$(realpath -m "$3")
        python_install "$env"
        # From the tests' own directory, so that `import zolan` is the installed package and
        # not the sources beside them.
        cd "$here/bindings/python/tests"
        "$env/bin/python" -m pytest -q -p no:cacheprovider .
        ;;
    *)
        echo "usage: bindings.sh r|python|r-check|python-test BUILD [DIR]" >&2
        exit 2
        ;;
esac
