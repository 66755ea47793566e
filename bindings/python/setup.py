# The extension module over the ZOLAN estimator library: its header zolan/estimator.hpp and
# the static libzolan_estimator.a, under ZOLAN_ESTIMATOR_PREFIX or else /usr/local or /usr.
# 'make python' in the ZOLAN sources installs the library into the build tree and points
# ZOLAN_ESTIMATOR_PREFIX at it.
import glob
import os

from pybind11.setup_helpers import Pybind11Extension
from setuptools import setup


def estimator_library():
    given = os.environ.get("ZOLAN_ESTIMATOR_PREFIX")
    prefixes = [given] if given else ["/usr/local", "/usr"]
    for prefix in prefixes:
        include = os.path.join(prefix, "include")
        if not os.path.isfile(os.path.join(include, "zolan", "estimator.hpp")):
            continue
        for lib in ("lib", "lib64", "lib/*-linux-gnu"):
            found = glob.glob(os.path.join(prefix, lib, "libzolan_estimator.a"))
            if found:
                return include, found[0]
    raise SystemExit(
        "zolan: the ZOLAN estimator library was not found under " + " ".join(prefixes) + ".\n"
        "Build and install this package with 'make python' in the ZOLAN sources, or install "
        "the library ('make install') and set ZOLAN_ESTIMATOR_PREFIX to its prefix.")


include, archive = estimator_library()
headers = glob.glob(os.path.join(include, "zolan", "**", "*.hpp"), recursive=True)
setup(ext_modules=[
    Pybind11Extension(
        "zolan._zolan",
        ["src/_zolan.cpp"],
        include_dirs=[include],
        extra_objects=[archive],
        # The library reads files of records with ReadStat.
        libraries=["readstat"],
        # A new library is linked in even when the module's own source is unchanged.
        depends=[archive] + headers,
        cxx_std=20,
    )
])
