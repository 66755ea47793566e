import os
import subprocess
import warnings

import pytest

import zolan
from conftest import WOMEN, Y4, assert_same_as_y4, needs_y4, table_file, y4_path

pytestmark = needs_y4


def data_set(tmp_path, name, data, options):
    """A data set as the worksheet saves it, made by y4 from a table."""
    path = str(tmp_path / name)
    subprocess.run([y4_path(), "--to-dataset", *options, "-o", path,
                    table_file(tmp_path, data, name + ".csv")], check=True)
    return path


def test_read_dataset_gives_y4s_csv_of_the_same_files(tmp_path):
    files = [data_set(tmp_path, "west.dat", WOMEN, ["--family", "4", "--date", "1998.5"]),
             data_set(tmp_path, "asia.dat", WOMEN,
                      ["--family", "7", "--date", "1991.25", "--title", 'A, "quoted" one'])]
    want = Y4(files)
    assert want.status == 0
    got = zolan.read_dataset(files)
    assert_same_as_y4(got, want.rows)
    assert list(dict.fromkeys(got["file"])) == files
    # One name alone, as a path object too.
    assert_same_as_y4(zolan.read_dataset(os.path.abspath(files[0])), Y4(files[:1]).rows)


def test_refused_data_sets_are_told_by_file(tmp_path):
    good = data_set(tmp_path, "good.dat", WOMEN, ["--family", "4", "--date", "1998.5"])
    with open(good, "rb") as f:
        lines = f.read().split(b"\r\n")
    lines[1] = lines[1].replace(b"1998.5", b"199x.5")
    lines[3] = lines[3].replace(b"  1000", b"  -100", 1)
    broken = str(tmp_path / "broken.dat")
    with open(broken, "wb") as f:
        f.write(b"\r\n".join(lines))

    want = Y4([broken])
    assert want.status == 1 and len(want.problems) == 2
    with pytest.raises(zolan.Refused) as r:
        zolan.read_dataset([broken])
    assert r.value.problems == want.problems

    want = Y4([broken, good])
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        got = zolan.read_dataset([broken, good])
    assert [str(w.message) for w in caught] == want.problems
    assert_same_as_y4(got, want.rows)


def test_a_file_that_cannot_be_read_is_an_os_error(tmp_path):
    with pytest.raises(FileNotFoundError):
        zolan.read_dataset(str(tmp_path / "no-such.dat"))
    with pytest.raises(IsADirectoryError):
        zolan.read_dataset(str(tmp_path))
    with pytest.raises(ValueError, match="paths:"):
        zolan.read_dataset([])
