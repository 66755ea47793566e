"""Child mortality by the Brass method, computed by the ZOLAN estimator library.

The figures are those of the estimator program ``y4``: the same C++ code computes them.

    >>> import pandas as pd, zolan
    >>> women = pd.DataFrame({"age_group": ["15-19", "20-24", "25-29", "30-34"],
    ...                       "women": [1000, 1000, 1000, 1000],
    ...                       "born": [200, 1300, 2500, 3400], "dead": [20, 120, 260, 390]})
    >>> e = zolan.brass(women, family="West", date=1998.5)
    >>> e[["age_group", "q", "reference_date", "level", "q5"]]  # doctest: +SKIP
"""

import math
import numbers
import os
import warnings

import pandas as pd

from . import _zolan

__all__ = ["brass", "read_dataset", "Refused", "PartlyRefused", "EstimationWarning"]
__version__ = _zolan.version


class Refused(Exception):
    """Nothing could be estimated; ``problems`` holds every problem, one line each."""

    def __init__(self, problems):
        self.problems = list(problems)
        super().__init__("the input was refused:\n" + "\n".join(self.problems))


class EstimationWarning(UserWarning):
    """What is said of an input without refusing it: a column that nothing reads, a row of
    totals that does not add up."""


class PartlyRefused(EstimationWarning):
    """Some inputs, data sets or families were refused while others were estimated: one
    warning for each problem of those refused."""


def brass(data, family=None, date=None, srb=None, mean_age=None, by=None,
          conversion="level", standard_e0=60):
    """Estimates a table of women and their children by age group.

    data: a pandas DataFrame or a dict of columns, one row per age group of women, with the
    columns of a CSV table of y4 (any order; case, blanks and underscores alike): age_group,
    and women, born, dead (or surviving); or women, born_male, born_female, dead_male,
    dead_female (or surviving_male, surviving_female); or parity, proportion_dead; births
    optional (the births in the last 12 months). Columns title, survey_date, family, srb and
    mean_age give those values (the same on every row of a data set) where the arguments do
    not; any other column is told of by a warning, unless ``by`` names it.

    family: a model family by name or code, a list of them, or "all". date: the survey date
    as a decimal year. srb: the sex ratio at birth (default 1.05). mean_age: the mean age at
    childbearing the United Nations families need (else computed from the births).
    by: a column name or a list of them that part a table of several data sets, each
    distinct combination of their values one data set, as ``y4 --by``. conversion: "level" (the level of the model family gives q(1) and q(5)) or "logit"
    (a relational logit model on the family's extended table of e0 ``standard_e0``, as the
    IUSSP's Tools do; the results then give alpha in place of the level).

    Returns a DataFrame with the columns of ``y4 --format csv``, one row per data set,
    family, series and age group, the ``by`` columns first: numbers as float64 (NaN where a
    value does not exist), words as objects (None where there are none; file and title for
    a table in memory). Raises Refused when nothing could be estimated; warns PartlyRefused
    for the data sets and families refused beside others, EstimationWarning for what refuses
    nothing.
    """
    if conversion not in ("level", "logit"):
        raise ValueError('conversion: "level" or "logit"')
    e0 = _number(standard_e0, "standard_e0")
    if e0 is None:
        raise TypeError("standard_e0: one number")
    if conversion == "level" and e0 != 60:
        raise ValueError('standard_e0: the standard of conversion="logit"')
    return _frame(_zolan.estimate_columns(
        _columns(data), _families(family), _number(date, "date"), _number(srb, "srb"),
        _number(mean_age, "mean_age"), _names(by), conversion == "logit", e0))


def read_dataset(paths):
    """Estimates data sets as the ZOLAN worksheet saves them (or y4's CSV tables, by a name
    ending in .csv), each under its own family and values, as ``y4 --format csv`` does.

    paths: a file name or a list of them. Returns the DataFrame that brass() returns, its
    file column the names given. Raises OSError for a file that cannot be read, Refused when
    every file is refused; warns PartlyRefused for each problem when only some are.
    """
    if isinstance(paths, (str, bytes, os.PathLike)):
        paths = [paths]
    inputs = []
    for p in paths:
        name = os.fsdecode(p)
        with open(name, "rb") as f:
            inputs.append((name, f.read()))
    if not inputs:
        raise ValueError("paths: the names of one or more files")
    return _frame(_zolan.estimate_files(inputs))


def _columns(data):
    if isinstance(data, pd.DataFrame):
        items = data.items()
    elif isinstance(data, dict):
        items = data.items()
    else:
        raise TypeError("data: a pandas DataFrame or a dict of columns")
    columns = []
    for name, values in items:
        s = pd.Series(values)
        if pd.api.types.is_numeric_dtype(s) and not pd.api.types.is_bool_dtype(s):
            columns.append((str(name), True, s.astype("float64").tolist(), []))
        else:
            texts = ["" if _missing(v) else str(v) for v in s.tolist()]
            columns.append((str(name), False, [], texts))
    return columns


def _missing(v):
    return v is None or v is pd.NA or (isinstance(v, float) and math.isnan(v))


def _families(family):
    if family is None:
        return []
    if isinstance(family, (str, numbers.Integral)):
        family = [family]
    names = [str(f) for f in family if isinstance(f, (str, numbers.Integral))]
    if not names or len(names) != len(family):
        raise ValueError('family: model families by name or code, or "all"')
    return names


def _names(by):
    if by is None:
        return []
    if isinstance(by, str):
        by = [by]
    if not all(isinstance(b, str) and b for b in by):
        raise ValueError("by: the names of the columns that part the data sets")
    return list(by)


def _number(x, name):
    if x is None or x is pd.NA:
        return None
    if isinstance(x, bool) or not isinstance(x, numbers.Real):
        raise TypeError(name + ": one number")
    return None if math.isnan(x) else float(x)


def _frame(result):
    columns, problems, said = result
    for w in said:
        warnings.warn(w, EstimationWarning, stacklevel=3)
    rows = len(columns[0][1]) if columns else 0
    if rows == 0 and problems:
        raise Refused(problems)
    for p in problems:
        warnings.warn(p, PartlyRefused, stacklevel=3)
    return pd.DataFrame({
        name: pd.Series(values, dtype="float64" if not isinstance(values, list) else object)
        for name, values in columns})
