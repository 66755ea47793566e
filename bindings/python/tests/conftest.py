"""y4, the estimator program, on the same inputs: what the package must equal. It is found
through ZOLAN_Y4 (make test sets it) or on the PATH."""

import os
import re
import shutil
import subprocess

import pandas as pd
import pytest


def y4_path():
    return os.environ.get("ZOLAN_Y4") or shutil.which("y4")


needs_y4 = pytest.mark.skipif(not y4_path(), reason="y4 not found: set ZOLAN_Y4")


def y4_options(family=None, date=None, srb=None, mean_age=None, by=None, conversion=None,
               standard_e0=None):
    """brass()'s arguments as y4's options."""
    opts = ["--by", ",".join([by] if isinstance(by, str) else by)] if by else []
    if conversion:
        opts += ["--conversion", conversion]
    if family is not None:
        fams = [family] if isinstance(family, (str, int)) else family
        opts += ["--family", ",".join(str(f) for f in fams)]
    for option, value in (("--date", date), ("--srb", srb), ("--mean-age", mean_age),
                          ("--standard-e0", standard_e0)):
        if value is not None:
            opts += [option, value if isinstance(value, str) else repr(value)]
    return opts


class Y4:
    def __init__(self, files, options=()):
        r = subprocess.run([y4_path(), "--format", "csv", *options, *files],
                           capture_output=True, text=True, check=False)
        self.status = r.returncode
        self.problems = r.stderr.splitlines()
        # Every cell as text: the numbers are compared after Python's own exact reading.
        from io import StringIO
        self.rows = pd.read_csv(StringIO(r.stdout), dtype=str, keep_default_na=False)


def table_file(tmp_path, data, name="table.csv"):
    """A data frame as the CSV table y4 reads."""
    path = tmp_path / name
    pd.DataFrame(data).to_csv(path, index=False)
    return str(path)


def assert_same_as_y4(got, want, skip=()):
    """Cell by cell: the same columns in the same order, numbers exactly as y4 wrote them,
    words as they are, NaN or None where y4's cell is empty."""
    assert list(got.columns) == list(want.columns)
    assert len(got) == len(want)
    for col in want.columns:
        if col in skip:
            continue
        for i, (g, w) in enumerate(zip(got[col].tolist(), want[col].tolist())):
            if got[col].dtype == "float64":
                ok = (pd.isna(g) and w == "") or (w != "" and g == float(w))
            else:
                ok = (g is None and w == "") or g == w
            assert ok, f"{col}, row {i + 1}: {g!r}, y4 {w!r}"


def as_frame_problem(line):
    """y4's problem line of a table file as brass() words it for a data frame: no file name,
    rows counted from the first row of figures, the header row's problems told by their
    columns, the arguments' names for the options'."""
    line = re.sub(r"^[^:,]*\.csv(: |, )", "", line)
    m = re.match(r"^((?:[^:]*: )?)line (\d+)(.*)$", line)
    if m:
        lead, row, rest = m.group(1), int(m.group(2)) - 1, m.group(3)
        # The lines a problem names in its words are rows too.
        rest = re.sub(r"\bline (\d+)", lambda n: f"row {int(n.group(1)) - 1}", rest)
        line = lead + (re.sub(r"^(, |: )", "", rest) if row == 0 else f"row {row}{rest}")
    line = line.replace("(named by --by)", "(named in by)").replace("--by", "the argument by")
    line = re.sub(r': "" is not an age group from 15-19 to 45-49$', ": missing", line)
    line = re.sub(r": mean age of childbearing needed for the (.*) family$",
                  r": the \1 family needs it", line)
    for a in ("date", "family", "srb", "mean-age"):
        line = line.replace(f"(--{a})", f"({a.replace('-', '_')})")
    return line


def frame_problems(lines):
    return [as_frame_problem(p) for p in lines]


WOMEN = {
    "age_group": ["15-19", "20-24", "25-29", "30-34", "35-39", "40-44", "45-49"],
    "women": [1000] * 7,
    "born": [200, 1300, 2500, 3400, 4000, 4400, 4600],
    "dead": [20, 120, 260, 390, 500, 600, 680],
    "births": [100, 250, 220, 180, 120, 60, 20],
}
