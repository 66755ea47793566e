"""Child mortality by the Brass method, computed by the ZOLAN estimator library.

The figures are those of the estimator program ``y4``: the same C++ code computes them.

    >>> import pandas as pd, zolan
    >>> women = pd.DataFrame({"age_group": ["15-19", "20-24", "25-29", "30-34"],
    ...                       "women": [1000, 1000, 1000, 1000],
    ...                       "born": [200, 1300, 2500, 3400], "dead": [20, 120, 260, 390]})
    >>> e = zolan.brass(women, family="West", date=1998.5)
    >>> e[["age_group", "q", "reference_date", "level", "q5"]]  # doctest: +SKIP
"""

import datetime as _datetime
import math as _math
import numbers as _numbers
import os as _os
import re as _re
import warnings as _warnings

import numpy as _np
import pandas as _pd

from . import _zolan

__all__ = ["brass", "brass_records", "read_dataset", "Refused", "PartlyRefused",
           "EstimationWarning"]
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
          conversion="level", standard_e0=60, se=True):
    """Estimates a table of women and their children by age group.

    data: a pandas DataFrame or a dict of columns, one row per age group of women, with the
    columns of a CSV table of y4 (any order; case, blanks and underscores alike): age_group,
    and women, born, dead (or surviving); or women, born_male, born_female, dead_male,
    dead_female (or surviving_male, surviving_female); or parity, proportion_dead; births
    optional (the births in the last 12 months). Columns title, survey_date, family, srb and
    mean_age give those values (the same on every row of a data set) where the arguments do
    not; any other column is told of by a warning, unless ``by`` names it. A column of dates
    (datetime64) is taken as decimal years, as ``date`` is.

    family: a model family by name or code, a list of them, or "all". date: the survey date
    as a decimal year such as 1998.5, or a date (datetime.date, pandas.Timestamp), taken as
    the decimal year of the middle of that day. srb: the sex ratio at birth (default 1.05).
    mean_age: the mean age at childbearing the United Nations families need (else computed
    from the births). by: a column name or a list of them that part a table of several data
    sets, each distinct combination of their values one data set, as ``y4 --by``.
    conversion: "level" (the level of the model family gives q(1) and q(5)) or "logit" (a
    relational logit model on the family's extended table of e0 ``standard_e0``, as the
    IUSSP's Tools do; the results then give alpha in place of the level). standard_e0: a
    number (default 60), or "auto" for each series' own level: the median e0 of the model
    tables that its rows 25-29 to 35-39 match. q(1) and q(5) of the logit conversion grow
    biased the further the population's level lies from the standard's; "auto" avoids it.
    The standard_e0 column gives the standard used. se: False leaves out the standard
    errors that a table with a cluster column (one row per cluster and age group) gets.

    Returns a DataFrame with the columns of ``y4 --format csv``, one row per data set,
    family, series and age group, the ``by`` columns first (a categorical one keeps its
    dtype): numbers as float64 (NaN where a value does not exist), words as objects (None
    where there are none; file and title for a table in memory). Raises Refused when nothing
    could be estimated; warns PartlyRefused for the data sets and families refused beside
    others, EstimationWarning for what refuses nothing. Problems name the rows of ``data``
    counted from 1 (its first row is row 1, whatever its index) and its columns.

    Memory: beside the data, the call needs about 400 bytes a row of the result (its
    numbers, and each word once however many rows hold it), and the data sets are read one
    at a time: a table of a million data sets of seven age groups (seven million rows) takes
    some 3 GB besides the data, and about 30 s. Ctrl-C stops it between data sets
    (KeyboardInterrupt), returning nothing.
    """
    choices = _choices(family, date, srb, mean_age, by, conversion, standard_e0, se)
    frame = _frame(_zolan.estimate_columns(_columns(data), choices))
    return _keep_categories(frame, data, _names(by))


def brass_records(x, preset=None, columns=None, by=None, family=None, date=None, srb=None,
                  mean_age=None, conversion="level", standard_e0=60, el_badry=False, se=True):
    """Estimates women's records, one record a woman, as ``y4 --records`` does: weighted and
    summed by age group (and cluster), with the standard errors of the jackknife over the
    clusters.

    x: the name of a file the library reads (Stata .dta, SPSS .sav, .zsav or .por, SAS
    .sas7bdat or .xpt, or CSV with a header row), or a DataFrame as pandas.read_stata or
    pandas.read_spss give one: numbers, NaN where missing; a categorical column (value
    labels) as its labels, which then name the data sets of ``by``. preset: "dhs", "mics" or
    "ipums", the layout of the records. columns: the variables of roles, as a dict
    ({"born": "v201", "dead": "v206+v207", "weight": "v005/1000000"}) or as y4's
    --record-columns takes them ("born=v201,dead=v206+v207"); with no preset, age, born and
    dead at least. by: variables whose values part the women into data sets. el_badry: the
    El-Badry correction for women whose parity is not stated. se: False leaves out the
    standard errors. family, date, srb, mean_age, conversion, standard_e0: as brass() takes
    them; the survey date is else the women's mean interview date.

    Returns the DataFrame brass() returns, with sample_women and clusters and the standard
    errors and 95% intervals; the women left out and the checks of the data are warnings
    (EstimationWarning). Raises Refused as brass() does.
    """
    choices = _choices(family, date, srb, mean_age, by, conversion, standard_e0, se)
    if preset is None:
        preset = ""
    elif not isinstance(preset, str):
        raise TypeError('preset: "dhs", "mics" or "ipums"')
    if not isinstance(el_badry, bool):
        raise TypeError("el_badry: True or False")
    if isinstance(x, (str, _os.PathLike)):
        records, name = _os.fsdecode(x), ""
    elif isinstance(x, _pd.DataFrame):
        records, name = [_record_column(n, v) for n, v in x.items()], "records"
    else:
        raise TypeError("x: the name of a file, or a pandas DataFrame of records")
    return _frame(_zolan.estimate_records(records, name, preset, _role_columns(columns),
                                          el_badry, choices))


def _choices(family, date, srb, mean_age, by, conversion, standard_e0, se):
    """The arguments that shape every estimate, checked, as the library takes them."""
    if conversion not in ("level", "logit"):
        raise ValueError('conversion: "level" or "logit"')
    automatic = isinstance(standard_e0, str) and standard_e0 == "auto"
    e0 = 60.0 if automatic else _number(standard_e0, "standard_e0", 'one number, or "auto"')
    if e0 is None:
        raise TypeError('standard_e0: one number, or "auto"')
    if conversion == "level" and (automatic or e0 != 60):
        raise ValueError('standard_e0: the standard of conversion="logit"')
    if not isinstance(se, bool):
        raise TypeError("se: True or False")
    return (_families(family), _date(date), _number(srb, "srb"), _number(mean_age, "mean_age"),
            _names(by), conversion == "logit", e0, automatic, se)


def _role_columns(columns):
    """The roles and their variables as y4 --record-columns takes them."""
    if columns is None:
        return ""
    if isinstance(columns, str):
        return columns
    if isinstance(columns, dict) and all(isinstance(k, str) and isinstance(v, str)
                                         for k, v in columns.items()):
        return ",".join(f"{k}={v}" for k, v in columns.items())
    raise TypeError('columns: roles and their variables, such as {"born": "v201"}')


def _record_column(name, s):
    """A variable of records: numbers (a categorical of numbers as those), or words (a
    categorical of value labels as its labels), as the library takes it."""
    if isinstance(s.dtype, _pd.CategoricalDtype):
        if _pd.api.types.is_numeric_dtype(s.cat.categories.dtype):
            s = s.astype("float64")
        else:
            s = s.astype(object)
    if _pd.api.types.is_numeric_dtype(s) and not _pd.api.types.is_bool_dtype(s):
        return (str(name), "", s.to_numpy(dtype="float64", na_value=_np.nan), [], [])
    return (str(name), "", [None if _pd.isna(v) else str(v) for v in s], [], [])


def read_dataset(paths):
    """Estimates data sets as the ZOLAN worksheet saves them, each under its own family,
    survey date and other values, as ``y4 --format csv`` does. A name ending in .csv is a
    CSV table of y4, estimated when its columns give the survey date and the family
    (survey_date, family); estimate one without them with brass(), which takes both.

    paths: a file name or a list of them. Returns the DataFrame that brass() returns, its
    file column the names given. Raises OSError for a file that cannot be read, Refused when
    every file is refused; warns PartlyRefused for each problem when only some are.
    """
    if isinstance(paths, (str, bytes, _os.PathLike)):
        paths = [paths]
    inputs = []
    for p in paths:
        name = _os.fsdecode(p)
        with open(name, "rb") as f:
            inputs.append((name, f.read()))
    if not inputs:
        raise ValueError("paths: the names of one or more files")
    return _frame(_zolan.estimate_files(inputs))


def _columns(data):
    if isinstance(data, (_pd.DataFrame, dict)):
        items = data.items()
    else:
        raise TypeError("data: a pandas DataFrame or a dict of columns")
    columns = []
    for name, values in items:
        s = values if isinstance(values, _pd.Series) else _pd.Series(values)
        if _pd.api.types.is_datetime64_any_dtype(s):
            years = [_decimal_year(v) if not _pd.isna(v) else _math.nan for v in s]
            columns.append((str(name), _np.asarray(years, dtype="float64")))
        elif _pd.api.types.is_numeric_dtype(s) and not _pd.api.types.is_bool_dtype(s):
            columns.append((str(name), s.to_numpy(dtype="float64", na_value=_np.nan)))
        else:
            # As a factor: each distinct word once, whatever the number of rows.
            codes, levels = _pd.factorize(s.to_numpy(dtype=object))
            columns.append((str(name), codes + 1, [str(v) for v in levels]))
    return columns


def _key(name):
    """A column's name as the library matches it: small letters, words parted by one '_'."""
    return "_".join(w for w in _re.split(r"[ _\t.\-]+", str(name).lower()) if w)


def _keep_categories(frame, data, by):
    """The by columns (the frame's first) of a categorical column of data as categorical,
    with its categories, ordered or not."""
    if not by or not isinstance(data, (_pd.DataFrame, dict)):
        return frame
    given = {_key(name): values for name, values in data.items()}
    for i, b in enumerate(by):
        values = given.get(_key(b))
        if not isinstance(getattr(values, "dtype", None), _pd.CategoricalDtype):
            continue
        categories = values.cat.categories
        named = {str(c): c for c in categories}
        col = frame.columns[i]
        frame[col] = _pd.Categorical([named.get(v, v) if v is not None else None
                                      for v in frame[col]],
                                     categories=categories, ordered=values.cat.ordered)
    return frame


def _families(family):
    if family is None:
        return []
    if isinstance(family, (str, _numbers.Integral)):
        family = [family]
    names = [str(f) for f in family if isinstance(f, (str, _numbers.Integral))]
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


def _number(x, name, wanted="one number"):
    if x is None or x is _pd.NA:
        return None
    if isinstance(x, bool) or not isinstance(x, _numbers.Real):
        raise TypeError(name + ": " + wanted)
    return None if _math.isnan(x) else float(x)


def _decimal_year(day):
    """The middle of a day as a decimal year: 1998-07-01 is 1998 + 181.5 / 365."""
    day = _pd.Timestamp(day)
    days = 366 if day.is_leap_year else 365
    return day.year + (day.dayofyear - 0.5) / days


def _date(x):
    if isinstance(x, (_datetime.date, _np.datetime64)) and not _pd.isna(x):
        return _decimal_year(x)
    return _number(x, "date", "a decimal year such as 1998.5, or a date")


def _frame(result):
    names, numbers, words, problems, said = result
    for w in said:
        _warnings.warn(w, EstimationWarning, stacklevel=3)
    if len(numbers) == 0 and problems:
        raise Refused(problems)
    for p in problems:
        _warnings.warn(p, PartlyRefused, stacklevel=3)
    # The numbers as the one block the library made, the words put in at their places, each
    # row of a word the one object of its level.
    frame = _pd.DataFrame(numbers, columns=names, copy=False)
    for at, name, codes, levels in words:
        objects = _np.empty(len(levels) + 1, dtype=object)
        objects[1:] = levels
        frame.insert(at, name, objects[codes])
    return frame
