# The two commands of a fresh machine: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

# clang with AddressSanitizer and UndefinedBehaviorSanitizer; line tables
# only, enough for the reports' stack traces.
CLANG_CONFIGURE = CC=clang CXX=clang++ cmake -S . -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" \
  -DTV_SANITIZE=ON -DTV_FUZZ=ON

.PHONY: run test build program deps configure clean sanitize fuzz

deps:
	@scripts/install-deps

# Extra CMake settings of the build folder ($(BUILD)); .ci/run uses them.
CMAKE_ARGS ?=
# A new build folder without settings is optimised without debug information,
# which costs a third more compiling and nobody opening a font needs.
NEW_BUILD_ARGS = -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"

# CMake runs once per build folder, or again when settings are given; after
# that ninja reruns it itself whenever a CMakeLists.txt changes.
# The settings are tested by make, not by the shell: they hold quotes.
configure: deps
ifneq ($(strip $(CMAKE_ARGS)),)
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS) >/dev/null
else
	@if [ ! -f $(BUILD)/build.ninja ]; then \
	  cmake -S . -B $(BUILD) -G Ninja $(NEW_BUILD_ARGS) >/dev/null; \
	fi
endif

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The program alone and the libraries it links: no test, no benchmark.
program: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tarvenel-control

# What `make run` opens; `make run RUN_ARGS=~/fonts/MyFamily.ufo` opens another font.
RUN_ARGS ?= examples/Specimen.tarvenel

run: program
	@$(BUILD)/control/tarvenel-control $(RUN_ARGS)

# The whole project, its tests and the fuzz targets under clang with
# AddressSanitizer and UndefinedBehaviorSanitizer, in a build folder of its
# own; the tests run, then every fuzz target once over its corpus. Leaks are
# not reported by the tests: detached worker threads still hold memory when
# a test ends.
sanitize: deps
	@$(CLANG_CONFIGURE) -B $(SANITIZE_BUILD) >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)
	@JOBS=$(JOBS) scripts/fuzz $(SANITIZE_BUILD) once

# Every fuzz target for FUZZ_SECONDS seconds over a copy of its corpus, the
# libraries instrumented for coverage, in a build folder of its own.
fuzz: deps
	@$(CLANG_CONFIGURE) -B $(FUZZ_BUILD) -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
	  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all
	@JOBS=$(JOBS) scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
