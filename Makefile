# The two commands of a fresh machine: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build deps configure clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: build
	@if [ -x $(BUILD)/control/tarvenel-control ]; then \
	  $(BUILD)/control/tarvenel-control examples/Specimen.tarvenel; \
	else \
	  echo "The application is not built yet: only the font library and its tests exist."; \
	fi

clean:
	rm -rf $(BUILD)
