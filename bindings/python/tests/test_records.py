import pathlib
import warnings

import numpy as np
import pandas as pd
import pytest

import zolan
from conftest import Y4, assert_same_as_y4, needs_y4

# DHS women's records of the project's population simulation (the R package's tests and the
# estimator's use the same).
SURVEY = pathlib.Path(__file__).parents[2] / "r" / "tests" / "testthat" / "survey-women.csv"
REGIONS = {1: "North", 2: "South", 3: "East", 4: "West"}


def dhs_file(tmp_path, change=None):
    """The survey as a Stata file, its regions labelled; `change` alters the women first."""
    women = pd.read_csv(SURVEY)
    if change:
        change(women)
    path = tmp_path / "IR.DTA"
    women.to_stata(path, write_index=False, value_labels={"v024": REGIONS},
                   variable_labels={"v201": "total children ever born"})
    return str(path)


def said(call):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        value = call()
    return value, [str(w.message) for w in caught]


def drop_ages(women):
    women.loc[women.index[:5], "v201"] = np.nan


@needs_y4
@pytest.mark.parametrize("change", [None, drop_ages], ids=["whole", "children ever born missing"])
def test_records_by_path_and_as_pandas_reads_them_give_y4s_csv(tmp_path, change):
    path = dhs_file(tmp_path, change)
    want = Y4([path], ["--records", "dhs", "--family", "West", "--by", "v024"])
    assert want.status == 0, want.problems
    got, told = said(lambda: zolan.brass_records(path, "dhs", by="v024", family="West"))
    assert_same_as_y4(got, want.rows)
    # The warnings and the problems apart, each in y4's order.
    assert sorted(told) == sorted(want.problems)
    assert set(got["v024"]) == set(REGIONS.values())
    # The same women as pandas reads them: the regions by their labels.
    frame, told = said(lambda: zolan.brass_records(pd.read_stata(path), "dhs", by="v024",
                                                   family="West"))
    assert_same_as_y4(frame, want.rows, skip=("file", "title"))
    assert sorted(told) == sorted(p.replace(path, "records", 1) for p in want.problems)
    if change:
        assert any("5 women left out" in p for p in told)


@needs_y4
def test_roles_given_as_a_dict_or_as_y4_writes_them(tmp_path):
    path = dhs_file(tmp_path)
    roles = {"born": "v202+v203+v204+v205+v206+v207", "weight": "v005/1000000"}
    want = Y4([path], ["--records", "dhs", "--family", "North", "--se", "none",
                       "--record-columns", ",".join(f"{k}={v}" for k, v in roles.items())])
    for columns in (roles, ",".join(f"{k}={v}" for k, v in roles.items())):
        got = zolan.brass_records(path, "dhs", columns=columns, family="North", se=False)
        assert_same_as_y4(got, want.rows)
    assert got["q_se"].isna().all()


def test_wrong_arguments_of_records_stop(tmp_path):
    with pytest.raises(TypeError, match="^x: "):
        zolan.brass_records([1, 2], "dhs")
    with pytest.raises(TypeError, match="^columns: "):
        zolan.brass_records(str(tmp_path / "IR.DTA"), "dhs", columns=["born"])
    with pytest.raises(ValueError, match="preset"):
        zolan.brass_records(pd.read_csv(SURVEY), "dhx", family="West")


@pytest.mark.parametrize("drop,args,says", [
    ("v201", dict(by="v999", family="West"), [
        "records: no variable v201 for children ever born (the dhs preset's born); give the "
        "argument columns born=NAME", "records: no variable v999 (named in by)"]),
    ("v008", {}, [
        "records: survey date (date): no date of interview was read; give the argument date",
        "records: model family (family): missing; give the argument family"]),
])
def test_the_problems_of_records_name_the_arguments(drop, args, says):
    with pytest.raises(zolan.Refused) as r:
        zolan.brass_records(pd.read_csv(SURVEY).drop(columns=drop), "dhs", **args)
    assert r.value.problems == says
