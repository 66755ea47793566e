#!/usr/bin/env bash
# The streaming benchmark of the estimator: N data sets (default 10000) estimated in one
# call as CSV, against 100 separate runs of y4 on one data set each; data sets per second
# and the peak memory at 100 and at N inputs. A measurement, not a test: it prints figures.
# Usage: bench/y4_stream.sh Y4 SAMPLE [N]
set -euo pipefail
y4=$(readlink -f "$1") sample=$2 n=${3:-10000}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/y4-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# N variants of the sample: each count of children scaled by its own factor, so that no two
# data sets give the same estimates.
head -c $((2 * 74)) "$sample" >"$scratch/head"
tail -c $((7 * 74)) "$sample" | tr -d '\r' >"$scratch/groups"
mkdir "$scratch/sets"
awk -v n="$n" -v dir="$scratch/sets" -v head="$scratch/head" '
    BEGIN { srand(1); while ((getline l < head) > 0) h = h l "\n" }
    { for (i = 1; i <= 5; ++i) v[NR, i] = substr($0, 10 * i - 9, 10) + 0 }
    END {
        for (s = 0; s < n; ++s) {
            f = sprintf("%s/s%06d.dat", dir, s)
            printf "%s", h > f
            for (g = 1; g <= 7; ++g) {
                born = 0.9 + 0.2 * rand(); dead = born * (0.8 + 0.2 * rand())
                printf "%10d%10d%10d%10d%10d%22s\r\n", v[g, 1], v[g, 2] * born, v[g, 3] * born,
                       v[g, 4] * dead, v[g, 5] * dead, "" > f
            }
            close(f)
        }
    }' "$scratch/groups"

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
# Wall time and peak resident memory (kB) of one command, its output thrown away.
measure() {
    local start end
    start=$(now)
    /usr/bin/time -f %M -o "$scratch/rss" "$@" >/dev/null
    end=$(now)
    echo "$(calc "$end - $start") $(cat "$scratch/rss")"
}

cd "$scratch/sets"
mapfile -t files < <(ls)
first100=("${files[@]:0:100}")
start=$(now)
for f in "${first100[@]}"; do "$y4" --format csv "$f" >/dev/null; done
separate=$(calc "$(now) - $start")
read -r t100 m100 < <(measure "$y4" --format csv "${first100[@]}")
read -r tn mn < <(measure "$y4" --format csv "${files[@]}")
"$y4" --format csv "${files[@]}" | tail -n +2 | cut -d, -f1 | sort -u | wc -l >"$scratch/count"
[ "$(cat "$scratch/count")" = "$n" ] || { echo "FAIL: $(cat "$scratch/count") of $n estimated" >&2; exit 1; }

printf '100 separate runs:          %6.3f s\n' "$separate"
printf '100 data sets in one call:  %6.3f s, peak %d kB\n' "$t100" "$m100"
printf '%d data sets in one call: %6.3f s, peak %d kB\n' "$n" "$tn" "$mn"
printf 'data sets per second:       %.0f\n' "$(calc "$n / $tn")"
printf 'one call / 100 runs:        %.2f (at most 2)\n' "$(calc "$tn / $separate")"
printf 'the command line of %d names: %d kB\n' "$n" "$(( $(printf '%s\0' "${files[@]}" | wc -c) / 1024 ))"
