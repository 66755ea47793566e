# Entry points: `make run` builds and starts ZOLAN, `make test` builds and runs the tests.
BUILD ?= build
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# Where `make r` installs the R package (empty: R's own library) and `make python` the
# Python package (a virtual environment over Debian's python3, made when missing).
R_LIBRARY ?=
PYTHON_ENV ?= $(CURDIR)/.venv

.PHONY: all deps build run test timing asan release deb install fuzz clean r python estimator-library

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/zolan

# The test suite, then the R package's R CMD check (with its tests) and the Python
# package's tests, each comparing with the build's y4.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE timing
	scripts/bindings.sh r-check $(BUILD)
	scripts/bindings.sh python-test $(BUILD) $(BUILD)/python-env

# Ratios of time of the built programs, one at a time on a quiet machine: kept out of the
# test suite, where a loaded machine would decide them.
timing: build
	cd $(BUILD) && ctest --output-on-failure -L timing

# The estimator library alone, which the R and Python packages are built against.
estimator-library: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS) --target zolan_estimator

# The R package zolan (bindings/r), installed into R_LIBRARY or R's own library.
r: estimator-library
	scripts/bindings.sh r $(BUILD) $(R_LIBRARY)

# The Python package zolan (bindings/python), installed into the environment PYTHON_ENV.
python: estimator-library
	scripts/bindings.sh python $(BUILD) $(PYTHON_ENV)

asan: deps
	cmake --preset asan $(CMAKE_ARGS)
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The optimised build, every warning an error, and its tests.
release: deps
	cmake --preset release $(CMAKE_ARGS)
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS)

# The Debian package, in $(BUILD): zolan_<version>_<arch>.deb.
deb: build
	cd $(BUILD) && cpack -G DEB

# Installs into PREFIX (default /usr/local); DESTDIR is honoured.
install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

# Replays each fuzz target's corpus, then fuzzes each for FUZZ_SECONDS.
fuzz: deps
	scripts/fuzz.sh $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) build-*
