import math
import warnings

import pandas as pd
import pytest

import zolan
from conftest import (WOMEN, Y4, assert_same_as_y4, frame_problems, needs_y4,
                      table_file, y4_options)

BY_SEX = {
    "age_group": ["15-19", "20-24", "25-29", "30-34", "35-39", "40-44", "45-49"],
    "women": [2350, 2050, 1800, 1600, 1500, 1400, 1300],
    "born_male": [412, 1748, 3131, 4047, 4622, 4659, 4402],
    "born_female": [385, 1652, 2969, 3871, 4390, 4452, 4176],
    "dead_male": [37, 214, 452, 691, 913, 1068, 1186],
    "dead_female": [28, 171, 386, 580, 782, 957, 1039],
}
RATIOS = {
    "age_group": ["15-19", "20-24", "25-29", "30-34", "35-39"],
    "parity": [0.25, 1.4, 2.6, 3.5, 4.1],
    "proportion_dead": [0.09, 0.1, 0.11, 0.125, 0.14],
}
# Group 1 with hardly any children, group 6 missing, and mortality so high that the older
# groups lie beyond the model levels.
ODD = {
    "age_group": ["15-19", "20-24", "25-29", "30-34", "35-39", "45-49"],
    "women": [500] * 6,
    "born": [3, 700, 1300, 1800, 2100, 2400],
    "dead": [3, 200, 420, 700, 950, 1300],
}

# Two regions and two years in one table, the years as numbers: four data sets.
REGIONS = pd.concat([
    pd.DataFrame({k: WOMEN[k] for k in ("age_group", "women")}).assign(
        born=[b + 37 * i for b in WOMEN["born"]], dead=[d + 11 * i for d in WOMEN["dead"]],
        region=["North", "North", "South", "South"][i - 1], year=[1990, 1995][(i - 1) % 2])
    for i in range(1, 5)], ignore_index=True)

CASES = {
    "counts under one family": (WOMEN, dict(family="West", date=1998.5)),
    "a UN family, M from the births": (WOMEN, dict(family="Latin American", date=1998.5)),
    "every family, M and srb given": (WOMEN, dict(family="all", date=2001, srb=1.03,
                                                  mean_age=27.25)),
    "a list of families by code and name": (WOMEN, dict(family=[2, "far eastern"],
                                                        date=1990.4)),
    "weighted counts, three decimals": (
        dict(WOMEN, women=[1000.125] * 7, born=[b + 0.375 for b in WOMEN["born"]]),
        dict(family="West", date=1998.5)),
    "counts by sex": (BY_SEX, dict(family="North", date=1978.5, srb=1.06)),
    "parities and proportions dead": (RATIOS, dict(family="General", date=1985, mean_age=29)),
    "levels outside, a group missing": (ODD, dict(family=["South", "Chilean"], date=1970,
                                                  mean_age=26)),
    "a table of several data sets": (REGIONS, dict(by=["region", "year"],
                                                   family=["East", "South Asian"],
                                                   date=1998.5, mean_age=28)),
    "the logit conversion on a standard": (BY_SEX, dict(family=["West", "General"], date=1978.5,
                                                        mean_age=27, conversion="logit",
                                                        standard_e0=65)),
    "the logit conversion on each series' own level": (
        BY_SEX, dict(family=["North", "Chilean"], date=1978.5, mean_age=27, conversion="logit",
                     standard_e0="auto")),
    "the values a data set holds, from columns of the table": (
        dict(WOMEN, survey_date=[1988.75] * 7, family=["Far Eastern"] * 7, srb=[1.04] * 7), {}),
}


@needs_y4
@pytest.mark.parametrize("data,args", CASES.values(), ids=CASES.keys())
def test_brass_gives_y4s_csv_cell_by_cell(tmp_path, data, args):
    want = Y4([table_file(tmp_path, data)], y4_options(**args))
    assert want.status == 0, want.problems
    for given in (pd.DataFrame(data), pd.DataFrame(data).to_dict("list")):
        got = zolan.brass(given, **args)
        assert_same_as_y4(got, want.rows, skip=("file", "title"))
        assert got["file"].isna().all() and got["title"].isna().all()


def test_columns_are_numbers_or_words_with_nothing_where_there_is_no_value():
    e = zolan.brass(ODD, family="West", date=1970)
    words = {"file", "title", "family", "series", "age_group", "level_meaning", "level_note",
             "M_source", "check"}
    for col in e.columns:
        assert (e[col].dtype == object) == (col in words), col
    beyond = e["level_note"].notna()
    assert beyond.any()
    assert e.loc[beyond, "level"].isna().all() and e.loc[beyond, "q5"].isna().all()
    assert e["M"].isna().all() and e["M_source"].isna().all()


def test_columns_are_found_whatever_their_spelling_and_type():
    spelt = pd.DataFrame({
        "Age Group": pd.Categorical(WOMEN["age_group"]),
        "WOMEN": pd.array(WOMEN["women"], dtype="Int64"),
        "Born": [float(b) for b in WOMEN["born"]],
        "dead": WOMEN["dead"],
        "region": "north",
    })
    plain = {k: WOMEN[k] for k in ("age_group", "women", "born", "dead")}
    with pytest.warns(zolan.EstimationWarning) as said:
        got = zolan.brass(spelt, family="West", date=1998.5)
    # As y4 says of a column that nothing reads.
    assert [str(w.message) for w in said] == ["column region: not used"]
    pd.testing.assert_frame_equal(got, zolan.brass(plain, family="West", date=1998.5))
    # A cell without a value is an empty cell, whatever marks it.
    for missing in (None, math.nan, pd.NA):
        with pytest.raises(zolan.Refused) as r:
            zolan.brass(dict(plain, dead=[20, missing] + plain["dead"][2:]), family=4, date=1990)
        assert r.value.problems == ["row 2 (age group 20-24), column dead: missing"]


BAD = dict(WOMEN, women=["1000", "1000", "many"] + ["1000"] * 4,
           dead=[20, 120, 260, 390, None, 600, 680])
@needs_y4
def test_a_by_tables_data_sets_are_estimated_and_refused_each_on_its_own(tmp_path):
    data = REGIONS.assign(comment="from the survey")
    data.loc[(data.region == "South") & (data.year == 1995) & (data.age_group == "20-24"),
             "dead"] = 9999
    args = dict(by=["region", "year"], family="West", date=1998.5)
    want = Y4([table_file(tmp_path, data)], y4_options(**args))
    assert want.status == 1
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        got = zolan.brass(data, **args)
    assert_same_as_y4(got, want.rows, skip=("file", "title"))
    assert sorted(str(w.message) for w in caught) == sorted(frame_problems(want.problems))
    assert any(str(w.message).startswith("region South, year 1995: row ") for w in caught)
    assert got["year"].dtype == "float64" and got["region"].dtype == object


REFUSALS = {
    "cells of the table": (BAD, dict(family="West", date=1990)),
    "values a table cannot hold": ({k: WOMEN[k] for k in ("age_group", "women", "born", "dead")},
                                   dict(family="General", srb=2)),
    "no column of counts": ({k: WOMEN[k] for k in ("age_group", "women", "born")},
                            dict(family="West", date=1990)),
    "a by column that is not there": (WOMEN, dict(family="West", date=1990, by="district")),
}


@needs_y4
@pytest.mark.parametrize("data,args", REFUSALS.values(), ids=REFUSALS.keys())
def test_a_refusal_carries_every_problem_as_y4_tells_it(tmp_path, data, args):
    want = Y4([table_file(tmp_path, data)], y4_options(**args))
    assert want.status == 1 and want.problems
    with warnings.catch_warnings(record=True) as caught, pytest.raises(zolan.Refused) as r:
        warnings.simplefilter("always")
        zolan.brass(data, **args)
    said = [str(w.message) for w in caught]
    assert sorted(r.value.problems + said) == sorted(frame_problems(want.problems))
    assert r.value.problems and all(p in str(r.value) for p in r.value.problems)


@needs_y4
def test_families_refused_beside_others_are_warnings(tmp_path):
    data = {k: WOMEN[k] for k in ("age_group", "women", "born", "dead")}
    args = dict(family=["West", "General", "Chilean"], date=1998.5)
    want = Y4([table_file(tmp_path, data)], y4_options(**args))
    assert want.status == 1
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        got = zolan.brass(data, **args)
    # One warning for the families that lack the mean age, where y4 tells each.
    assert [str(w.message) for w in caught] == [
        "mean age at childbearing (mean_age): not given, and the table has no births column: "
        "the families General and Chilean need it"]
    assert all(w.category is zolan.PartlyRefused for w in caught)
    assert set(got["family"]) == {"West"}
    assert_same_as_y4(got, want.rows, skip=("file", "title"))


@pytest.mark.parametrize("args,error,says", [
    (dict(family="Westish", date=1990), ValueError, "not a model family"),
    (dict(family="West", date="1990"), TypeError,
     "date: a decimal year such as 1998.5, or a date"),
    (dict(family="West", date=[1990]), TypeError, "date: a decimal year"),
    (dict(family=[None], date=1990), ValueError, "family:"),
    (dict(family="West", date=1990, conversion="alpha"), ValueError, "conversion"),
    (dict(family="West", date=1990, standard_e0=65), ValueError, "standard_e0"),
    (dict(family="West", date=1990, conversion="logit", standard_e0=10), ValueError,
     "standard e0: 10 is not an e0"),
    (dict(family="West", date=1990, by=[3]), ValueError, "by:"),
])
def test_wrong_arguments_stop_before_any_estimate(args, error, says):
    with pytest.raises(error, match=says):
        zolan.brass(WOMEN, **args)


def test_columns_of_different_lengths_are_an_error():
    with pytest.raises(ValueError, match="not all of one length"):
        zolan.brass(dict(WOMEN, births=[1, 2]), family="West", date=1990)
    with pytest.raises(TypeError, match="data:"):
        zolan.brass([1, 2, 3], family="West")
