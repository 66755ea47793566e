#!/bin/sh
# The functions of the program (src/, estimator/, common/; not tests, bench or fuzz) longer
# than LIMIT lines (default 100), counted from the line of the opening brace to the line of
# the closing one, both included, by clang-tidy's readability-function-size. Lambdas count
# in the function that holds them. Needs a build configured with
# -DCMAKE_EXPORT_COMPILE_COMMANDS=ON.
#   scripts/long-functions.sh BUILD [LIMIT]
# Prints "file:line: function: N lines", longest first; the exit status is 1 when any is found.
set -eu
build=${1:?usage: scripts/long-functions.sh BUILD [LIMIT]}
limit=${2:-100}
root=$(cd "$(dirname "$0")/.." && pwd)
db="$build/compile_commands.json"
[ -f "$db" ] || {
    echo "$db: none; configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON" >&2
    exit 2
}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# clang-tidy counts the lines after the first, so the threshold is one less.
config="{CheckOptions: [{key: readability-function-size.LineThreshold, value: $((limit - 1))}]}"
sed -n 's/^ *"file": "\(.*\)",*$/\1/p' "$db" | sort -u |
    grep -E "^$root/(src|estimator/lib|estimator/cli|common)/" |
    xargs -r -P "${JOBS:-6}" -n 4 clang-tidy -p "$build" --quiet \
        -checks='-*,readability-function-size' -config="$config" \
        -header-filter="^$root/(src|estimator/lib|estimator/cli|common)/" 2>/dev/null |
    awk -v root="$root/" '
        / warning: function .* exceeds recommended size/ {
            split($0, at, ":"); where = at[1] ":" at[2]
            name = $0; sub(/^.*function \047/, "", name); sub(/\047 exceeds.*$/, "", name)
        }
        / note: [0-9]+ lines including whitespace/ && where != "" {
            n = $0; sub(/^.* note: /, "", n); sub(/ lines.*$/, "", n)
            sub(root, "", where)
            print n + 1 "\t" where ": " name ": " n + 1 " lines"
            where = ""
        }' | sort -u | sort -t "$(printf '\t')" -k1,1nr | cut -f2 >"$out"
cat "$out"
[ ! -s "$out" ]
