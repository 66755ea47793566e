#!/usr/bin/env bash
# The packages on a large frame: N data sets of seven age groups (default 100000) told apart
# by one `by` column, estimated by brass() in Python and in R; the time of the call and the
# peak resident memory of the whole process. A measurement, not a test: it prints figures.
# Usage: bench/frames.sh PYTHON_ENV R_LIBRARY [N]
#   (bindings.sh python BUILD PYTHON_ENV and bindings.sh r BUILD R_LIBRARY install them)
set -euo pipefail
env=$(readlink -f "$1") rlib=$(readlink -f "$2") n=${3:-100000}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/frames-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

cat >"$scratch/frame.py" <<'PY'
import sys, time
import numpy as np, pandas as pd, zolan
n = int(sys.argv[1])
rng = np.random.default_rng(1)
base_born = np.array([200, 1300, 2500, 3400, 4000, 4400, 4600.0])
base_dead = np.array([20, 120, 260, 390, 500, 600, 680.0])
scale = np.repeat(0.9 + 0.2 * rng.random(n), 7)
data = pd.DataFrame({
    "set": np.repeat(np.arange(n), 7),
    "age_group": np.tile(["15-19", "20-24", "25-29", "30-34", "35-39", "40-44", "45-49"], n),
    "women": 1000.0,
    "born": np.tile(base_born, n) * scale,
    "dead": np.tile(base_dead, n) * scale})
start = time.perf_counter()
e = zolan.brass(data, by="set", family="West", date=1998.5)
print(f"python: {len(e)} rows in {time.perf_counter() - start:.2f} s")
PY
cat >"$scratch/frame.R" <<'R'
n <- as.integer(commandArgs(TRUE)[1])
suppressMessages(library(zolan))
set.seed(1)
scale <- rep(0.9 + 0.2 * runif(n), each = 7)
data <- data.frame(
  set = rep(seq_len(n), each = 7),
  age_group = rep(c("15-19", "20-24", "25-29", "30-34", "35-39", "40-44", "45-49"), n),
  women = 1000,
  born = rep(c(200, 1300, 2500, 3400, 4000, 4400, 4600), n) * scale,
  dead = rep(c(20, 120, 260, 390, 500, 600, 680), n) * scale)
t <- system.time(e <- brass(data, by = "set", family = "West", date = 1998.5))
cat(sprintf("R: %d rows in %.2f s\n", nrow(e), t[["elapsed"]]))
R
/usr/bin/time -f "python: peak %M kB" "$env/bin/python" "$scratch/frame.py" "$n"
R_LIBS="$rlib" /usr/bin/time -f "R: peak %M kB" Rscript "$scratch/frame.R" "$n"
