# The two commands a newcomer needs: `make play` and `make check`. Both start with
# scripts/setup.sh, so they work on a fresh Debian 12 machine.

BUILD       ?= build
ASAN_BUILD  ?= build-asan
FUZZ_BUILD  ?= build-fuzz
DATA        ?= $(BUILD)/data
FUZZ_SECONDS ?= 10
JOBS        ?= $(shell nproc)
CMAKE_FLAGS ?=
# One virtual X server for a whole test run. -noreset: by default the server
# resets whenever its last client disconnects, and a test starting in that
# moment cannot connect.
XVFB        ?= xvfb-run -a -s "-screen 0 1280x1024x24 -noreset"

.PHONY: all setup build data play check test asan fuzz-smoke fuzz bench clean

all: build

setup:
	@bash scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALCYRA_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

data: build
	bash scripts/build-data.sh $(BUILD)/halcyra-tool data-src $(DATA)

play: data
	$(BUILD)/halcyra --data $(DATA)

# Every test, headless: the unit tests (GL tests under a virtual X server, audio on
# OpenAL's null device), the same tests under ASan+UBSan, and each fuzzer briefly.
check: build
	cd $(BUILD) && ALSOFT_DRIVERS=null $(XVFB) ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory asan
	$(MAKE) --no-print-directory fuzz-smoke

test: build
	cd $(BUILD) && ALSOFT_DRIVERS=null $(XVFB) ctest --output-on-failure -j $(JOBS)

asan: setup
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHALCYRA_WERROR=ON -DHALCYRA_SANITIZE=ON -DHALCYRA_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ALSOFT_DRIVERS=null ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		$(XVFB) ctest --output-on-failure -j $(JOBS)

fuzz-build: setup
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALCYRA_WERROR=ON -DHALCYRA_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz-smoke: fuzz-build
	bash scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz: fuzz-build
	bash scripts/run-fuzz.sh $(FUZZ_BUILD) 300

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	$(XVFB) bash scripts/run-bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
