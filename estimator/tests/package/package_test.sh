#!/usr/bin/env bash
# Installs the build into a scratch prefix, builds a program of someone else's against the
# installed CMake package of the estimator library, and checks that it estimates the sample
# as y4 does. The program is built by the compiler, with the flags (a sanitizer's, say), of
# the build. Usage: package_test.sh BUILD_DIR SAMPLE Y4 CXX CXXFLAGS
set -euo pipefail
build=$1 sample=$2 y4=$3 cxx=$4 cxxflags=$5
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zolan-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
# A consumer's include path is include/ alone: the library's own headers are reached only as
# zolan/estimator/detail/..., so a header of the consumer's named dataset.hpp stays its own.
include=$scratch/prefix/include
loose=$(find "$include/zolan/estimator" -maxdepth 1 -type f)
[ -z "$loose" ] || { echo "FAIL: headers outside detail/: $loose" >&2; exit 1; }
[ -f "$include/zolan/estimator/detail/dataset.hpp" ] || { echo "FAIL: no detail/dataset.hpp" >&2; exit 1; }
# The public header is the whole surface: it reaches no detail header, not even through another.
inner=$("$cxx" -std=c++20 -fsyntax-only -H -I"$include" -x c++ "$include/zolan/estimator.hpp" 2>&1 |
    grep -o 'zolan/estimator/detail/[a-z_]*\.hpp' || true)
[ -z "$inner" ] || { echo "FAIL: zolan/estimator.hpp includes $inner" >&2; exit 1; }
dirs=$(grep -h 'INTERFACE_INCLUDE_DIRECTORIES' "$scratch"/prefix/lib*/cmake/ZolanEstimator/*.cmake)
[ "$(echo "$dirs" | tr -d ' ')" = 'INTERFACE_INCLUDE_DIRECTORIES"${_IMPORT_PREFIX}/include"' ] ||
    { echo "FAIL: the package puts on the include path: $dirs" >&2; exit 1; }
cmake -S "$here" -B "$scratch/build" -DCMAKE_PREFIX_PATH="$scratch/prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$cxxflags" >/dev/null
cmake --build "$scratch/build" >/dev/null
got=$("$scratch/build/consumer" "$sample")
# The column q counted from the end of the header: a title may hold commas.
want=$("$y4" --format csv --family North "$sample" |
    awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == "q") back = NF - i }
             NR == 5 { printf "%.6f", $(NF - back) }')
[ "$got" = "1.0 North $want" ] || { echo "FAIL: the library gave \"$got\", y4 \"$want\"" >&2; exit 1; }
echo "ok: $got"
