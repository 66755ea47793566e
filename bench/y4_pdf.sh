#!/usr/bin/env bash
# The estimator's PDF and the front end's run: peak resident memory and time of --pdf for
# 100, 1000 and 10000 inputs (the pages written as they are made, so memory stays flat), and
# the front end's run (input.res in, output.res and output.pdf out) against a bare start of
# the same program (y4 --version), as the median of many runs of each, taken in turns.
# A measurement, not a test: it prints figures.
# Usage: bench/y4_pdf.sh Y4 SAMPLE [RUNS]
set -euo pipefail
y4=$(readlink -f "$1") sample=$(readlink -f "$2") runs=${3:-51}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/y4-pdf-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
for n in 100 1000 10000; do
    for ((i = 0; i < n; ++i)); do echo "$sample"; done >list
    start=$(date +%s.%N)
    /usr/bin/time -f %M -o rss "$y4" --pdf out.pdf --files-from list
    end=$(date +%s.%N)
    printf '%5d inputs: %6.2f s, peak %6d kB, %d pages\n' "$n" \
        "$(awk "BEGIN { print $end - $start }")" "$(cat rss)" \
        "$(pdfinfo out.pdf 2>/dev/null | awk '/^Pages:/ { print $2 }')"
done
mkdir fe && cp "$sample" fe/input.res && cd fe
python3 - "$y4" "$runs" <<'PY'
import resource, subprocess, sys, time
y4, runs = sys.argv[1], int(sys.argv[2])
def once(cmd):
    r0 = resource.getrusage(resource.RUSAGE_CHILDREN)
    s = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, check=False)
    wall = time.perf_counter() - s
    r1 = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (r1.ru_utime + r1.ru_stime) - (r0.ru_utime + r0.ru_stime)
bare, run = [], []
for _ in range(runs):
    bare.append(once([y4, "--version"]))
    run.append(once([y4]))
med = lambda v, i: sorted(x[i] for x in v)[len(v) // 2]
for i, what in ((0, "wall time"), (1, "processor time")):
    print("%-15s bare start (y4 --version) %.2f ms, front end's run %.2f ms: ratio %.2f"
          % (what + ":", med(bare, i) * 1e3, med(run, i) * 1e3, med(run, i) / med(bare, i)))
PY
