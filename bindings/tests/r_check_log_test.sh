#!/usr/bin/env bash
# When R CMD check fails, the log its message names is still there once bindings.sh r-check
# has ended. R here is a stand-in that builds an empty tarball and fails its check as R does:
# the log under the output folder (-o), or else the working folder, named on standard output.
# Usage: r_check_log_test.sh BINDINGS_SH BUILD_DIR
set -euo pipefail
bindings=$1 build=$2
fake=$(mktemp -d "${TMPDIR:-/tmp}/zolan-rcheck.XXXXXX")
trap 'rm -rf "$fake"' EXIT
cat >"$fake/R" <<'R'
#!/usr/bin/env bash
[ "$1" = CMD ] || exit 2
case $2 in
    build) touch zolan_1.0.tar.gz ;;
    check)
        out=$PWD
        for ((i = 3; i <= $#; ++i)); do
            case ${!i} in
                -o) j=$((i + 1)); out=${!j} ;;
                --output=*) out=${!i#--output=} ;;
            esac
        done
        mkdir -p "$out/zolan.Rcheck"
        echo "* checking tests ... ERROR" >"$out/zolan.Rcheck/00check.log"
        printf "Status: 1 ERROR\nSee\n  '%s'\nfor details.\n" "$(cd "$out" && pwd)/zolan.Rcheck/00check.log"
        exit 1 ;;
esac
R
chmod +x "$fake/R"
if output=$(PATH="$fake:$PATH" "$bindings" r-check "$build" 2>&1); then
    echo "FAIL: r-check passed a failed check" >&2
    exit 1
fi
log=$(echo "$output" | sed -n "s/^  '\(.*00check.log\)'$/\1/p")
[ -n "$log" ] || { echo "FAIL: no log named in: $output" >&2; exit 1; }
[ -f "$log" ] || { echo "FAIL: the log it names is gone: $log" >&2; exit 1; }
echo "ok: $log"
