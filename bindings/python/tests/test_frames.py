import datetime
import os
import signal
import sys
import threading
import time
import warnings

import numpy as np
import pandas as pd
import pytest

import zolan
from conftest import WOMEN

PLAIN = {k: WOMEN[k] for k in ("age_group", "women", "born", "dead")}


def refusal(data, **args):
    with pytest.raises(zolan.Refused) as r:
        zolan.brass(data, **args)
    return r.value.problems


@pytest.mark.parametrize("change,args,says", [
    ({"age_group": ["15-19", "20-24", "20-24", "30-34", "35-39", "40-44", "45-49"]}, {},
     "row 3 (age group 20-24), column age_group: given twice (also on row 2); a table of "
     "several data sets needs the argument by, naming the columns that tell them apart"),
    ({"survey_date": [1990.0] * 6 + [1991.0]}, {"date": None},
     'row 7 (age group 45-49), column survey_date: "1991", but "1990" on row 1: one data set '
     "has one survey date"),
] + [({"age_group": ["15-19", "20-24", missing, "30-34", "35-39", "40-44", "45-49"]}, {},
      "row 3, column age_group: missing") for missing in (None, np.nan, pd.NA)])
def test_problems_name_the_rows_of_the_frame_and_its_arguments(change, args, says):
    call = dict(dict(family="West", date=1998.5), **args)
    assert refusal(dict(PLAIN, **change), **call) == [says]


def test_a_mean_age_that_several_families_lack_is_one_warning():
    with pytest.warns(zolan.PartlyRefused) as said:
        got = zolan.brass(PLAIN, family="all", date=1998.5)
    assert [str(w.message) for w in said] == [
        "mean age at childbearing (mean_age): not given, and the table has no births column: "
        "the families Latin American, Chilean, South Asian, Far Eastern and General need it"]
    assert list(dict.fromkeys(got["family"])) == ["North", "South", "East", "West"]


DAY = 1998 + 181.5 / 365  # the middle of 1 July 1998


@pytest.mark.parametrize("date", [datetime.date(1998, 7, 1), datetime.datetime(1998, 7, 1, 8),
                                  pd.Timestamp("1998-07-01"), np.datetime64("1998-07-01")],
                         ids=["date", "datetime", "Timestamp", "datetime64"])
def test_a_date_is_the_decimal_year_of_its_day(date):
    want = zolan.brass(PLAIN, family="West", date=DAY)
    pd.testing.assert_frame_equal(zolan.brass(PLAIN, family="West", date=date), want)
    # A column of dates likewise.
    column = dict(PLAIN, survey_date=pd.to_datetime([date] * 7))
    pd.testing.assert_frame_equal(zolan.brass(column, family="West"), want)


@pytest.mark.parametrize("date", ["1998-07-01", [1998.5], pd.NaT])
def test_a_date_that_is_neither_number_nor_day_says_what_is_wanted(date):
    with pytest.raises(TypeError, match=r"^date: a decimal year such as 1998\.5, or a date$"):
        zolan.brass(PLAIN, family="West", date=date)


def test_the_package_shows_only_its_own_names():
    public = [n for n in dir(zolan) if not n.startswith("_")]
    assert sorted(public) == sorted(zolan.__all__)


def test_a_categorical_by_column_keeps_its_categories():
    regions = pd.concat([pd.DataFrame(PLAIN).assign(region=r) for r in ("South", "North")])
    regions["region"] = pd.Categorical(regions["region"], categories=["North", "South", "East"],
                                       ordered=True)
    got = zolan.brass(regions, by="region", family="West", date=1998.5)
    assert got["region"].dtype == regions["region"].dtype
    assert list(dict.fromkeys(got["region"])) == ["South", "North"]


def test_words_of_the_frame_are_one_object_per_level():
    e = zolan.brass(pd.concat([pd.DataFrame(PLAIN).assign(set=i) for i in range(3)]), by="set",
                    family="West", date=1998.5)
    for col in ("family", "series", "level_meaning"):
        assert len({id(v) for v in e[col]}) == 1, col


def test_read_dataset_estimates_a_table_with_its_date_and_family_and_names_what_one_lacks(
        tmp_path):
    lacking = tmp_path / "plain.csv"
    pd.DataFrame(PLAIN).to_csv(lacking, index=False)
    with pytest.raises(zolan.Refused) as r:
        zolan.read_dataset(str(lacking))
    assert [p.split(": ", 1)[1].split(":")[0] for p in r.value.problems] == [
        "survey date (the table's column survey_date)", "model family (the table's column family)"]
    whole = tmp_path / "whole.csv"
    pd.DataFrame(PLAIN).assign(survey_date=1998.5, family="West").to_csv(whole, index=False)
    got = zolan.read_dataset(str(whole))
    want = zolan.brass(PLAIN, family="West", date=1998.5)
    pd.testing.assert_series_equal(got["q5"], want["q5"])


def test_ctrl_c_stops_a_long_call_from_inside_it():
    n = 60000
    big = pd.DataFrame({
        "set": np.repeat(np.arange(n), 7),
        "age_group": np.tile(PLAIN["age_group"], n),
        "women": 1000.0,
        "born": np.tile(PLAIN["born"], n) * np.repeat(np.linspace(0.9, 1.1, n), 7),
        "dead": np.tile(PLAIN["dead"], n) * 1.0})
    columns = zolan._columns(big)
    # Python runs its handler between its own steps: only a check made inside the library
    # makes the call end by the interrupt rather than by returning.
    ended = []
    def watch(frame, event, arg):
        if event in ("c_return", "c_exception") and arg is zolan._zolan.estimate_columns:
            ended.append(event)
    # Sent only while the call may still run: never after the test.
    done = threading.Event()
    def interrupt():
        if not done.wait(0.3):
            os.kill(os.getpid(), signal.SIGINT)
    sender = threading.Thread(target=interrupt)
    choices = zolan._choices("West", 1998.5, None, None, "set", "level", 60, True)
    sender.start()
    sys.setprofile(watch)
    try:
        with pytest.raises(KeyboardInterrupt):
            zolan._zolan.estimate_columns(columns, choices)
    finally:
        sys.setprofile(None)
        done.set()
        sender.join()
    assert ended == ["c_exception"]
