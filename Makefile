# Two entry points: `make run` starts Folby, `make test` runs the tests.
# Both install the Debian packages they need and build out of source in build/.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# Release keeps CI fast; use BUILD_TYPE=RelWithDebInfo or Debug for debugging.
BUILD_TYPE ?= Release

.PHONY: all deps configure build run test bench clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@$(BUILD_DIR)/app/folby

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR)
