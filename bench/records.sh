#!/usr/bin/env bash
# The records benchmark: y4 --records dhs on synthetic DHS women's files, a long one (a
# million women, the preset's variables) and a wide one (100,000 women among 600 other
# variables), against a bare ReadStat parse of the same variables (a callback that only adds
# their values) and against pandas reading the same columns and summing them by cluster and
# age group; with the peak resident memory of each. Goals: y4 at most 1.5 times the bare
# parse, no slower than pandas, at most 64 MB. And the jackknife's standard errors on a
# million women in 1,000 clusters: at most 20% more than the run without them (--se none).
# A measurement, not a test: it prints figures.
# Usage: bench/records.sh BUILD_DIR [WOMEN]
set -euo pipefail
build=$(readlink -f "$1") women=${2:-1000000}
# Debian's pandas (python3-pandas) is the system Python's.
python=${PYTHON:-/usr/bin/python3}
y4=$build/estimator/y4 make=$build/bench/make_survey bare=$build/bench/readstat_sum
scratch=$(mktemp -d "${TMPDIR:-/tmp}/records-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

"$make" dhs "$women" 0 "$scratch/long.dta"
"$make" dhs 100000 600 "$scratch/wide.dta"
"$make" dhs "$women" 0 "$scratch/clusters.dta" $((women / 1000))
# The variables y4's dhs preset reads from these files.
vars="v012 v201 v206 v207 v202 v204 v203 v205 v209 v005 v021 v022 v008"

cat >"$scratch/pandas_sums.py" <<'EOF'
import sys, time
import pandas as pd
path, cols = sys.argv[1], sys.argv[2].split()
start = time.monotonic()
d = pd.read_stata(path, columns=cols, convert_categoricals=False)
d = d[(d.v012 >= 15) & (d.v012 <= 49)]
w = d.v005 / 1e6
sums = pd.DataFrame({
    "stratum": d.v022, "cluster": d.v021, "group": (d.v012 - 15) // 5,
    "women": w, "born": w * d.v201, "dead": w * (d.v206 + d.v207), "births": w * d.v209,
    "sons_born": w * (d.v202 + d.v204 + d.v206), "daughters_born": w * (d.v203 + d.v205 + d.v207),
    "sons_dead": w * d.v206, "daughters_dead": w * d.v207, "date": w * (1900 + (d.v008 - 0.5) / 12),
}).groupby(["stratum", "cluster", "group"]).sum()
print(f"{time.monotonic() - start:.3f} {len(sums)}")
EOF

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
# Wall time (best of three) and peak resident memory (kB) of a command, its output dropped.
measure() {
    local best="" rss=0
    for _ in 1 2 3; do
        local start end
        start=$(now)
        /usr/bin/time -f %M -o "$scratch/rss" "$@" >/dev/null 2>"$scratch/err" ||
            { cat "$scratch/err" >&2; exit 1; }
        end=$(now)
        local t
        t=$(calc "$end - $start")
        if [ -z "$best" ] || awk "BEGIN { exit !($t < $best) }"; then best=$t; fi
        rss=$(cat "$scratch/rss")
    done
    echo "$best $rss"
}

report() {
    local name=$1 file=$2
    read -r tBare mBare < <(measure "$bare" "$file" $vars)
    read -r tNone mNone < <(measure "$y4" --records dhs --family West --format csv --se none "$file")
    read -r tJack mJack < <(measure "$y4" --records dhs --family West --format csv "$file")
    # pandas' own time of reading and summing, its start-up left out; and the whole process.
    local tPandas best=""
    for _ in 1 2 3; do
        tPandas=$("$python" "$scratch/pandas_sums.py" "$file" "$vars" | cut -d' ' -f1)
        if [ -z "$best" ] || awk "BEGIN { exit !($tPandas < $best) }"; then best=$tPandas; fi
    done
    tPandas=$best
    read -r tPandasAll mPandas < <(measure "$python" "$scratch/pandas_sums.py" "$file" "$vars")
    printf '%s (%s MB)\n' "$name" "$(calc "$(stat -c %s "$file") / 1048576" | cut -d. -f1)"
    printf '  bare ReadStat parse      %6.2f s  %6.1f MB\n' "$tBare" "$(calc "$mBare / 1024")"
    printf '  y4 --records --se none   %6.2f s  %6.1f MB  %.2f x bare, %.2f x pandas\n' \
        "$tNone" "$(calc "$mNone / 1024")" "$(calc "$tNone / $tBare")" "$(calc "$tNone / $tPandas")"
    printf '  y4 --records (jackknife) %6.2f s  %6.1f MB  %.2f x bare, %.2f x pandas\n' \
        "$tJack" "$(calc "$mJack / 1024")" "$(calc "$tJack / $tBare")" "$(calc "$tJack / $tPandas")"
    printf '  pandas (read and sums)   %6.2f s  (whole process %.2f s, %.1f MB)\n' \
        "$tPandas" "$tPandasAll" "$(calc "$mPandas / 1024")"
    for run in "--se none:$tNone:$mNone" "jackknife:$tJack:$mJack"; do
        IFS=: read -r label t m <<<"$run"
        local met=yes
        awk "BEGIN { exit !($t <= 1.5 * $tBare && $t <= $tPandas && $m <= 65536) }" || met=no
        printf '  goals (1.5 x bare, pandas, 64 MB) with %s: %s\n' "$label" "$met"
    done
}

# The jackknife alone: the same run with and without it, on a survey of 1,000 clusters.
jackknife() {
    local file=$1
    read -r tNone mNone < <(measure "$y4" --records dhs --family West --format csv --se none "$file")
    read -r tJack mJack < <(measure "$y4" --records dhs --family West --format csv "$file")
    printf 'jackknife: %s women in 1000 clusters\n' "$women"
    printf '  y4 --records --se none   %6.2f s  %6.1f MB\n' "$tNone" "$(calc "$mNone / 1024")"
    printf '  y4 --records (jackknife) %6.2f s  %6.1f MB  %+.0f%% (goal: at most +20%%)\n' \
        "$tJack" "$(calc "$mJack / 1024")" "$(calc "100 * ($tJack / $tNone - 1)")"
}

report "long: $women women, the preset's variables" "$scratch/long.dta"
report "wide: 100000 women among 600 other variables" "$scratch/wide.dta"
jackknife "$scratch/clusters.dta"
