# Two entry points: `make run` starts Folby, `make test` runs the tests.
# Both install the Debian packages they need (through sudo unless run as root) and build
# out of source in build/: `make run` installs and builds what the application needs,
# `make test` everything (tests, benchmarks and their tools).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# Release keeps CI fast; use BUILD_TYPE=RelWithDebInfo or Debug for debugging.
BUILD_TYPE ?= Release

.PHONY: all deps app-deps configure build app run test install bench clean

all: build

deps:
	@bash scripts/install-deps.sh all

app-deps:
	@bash scripts/install-deps.sh app

configure:
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: deps
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

app: app-deps
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target folby

run: app
	@$(BUILD_DIR)/app/folby

# Puts the program, its desktop entry, icon and metainfo under PREFIX (default
# /usr/local); run as root for a system-wide prefix.
PREFIX ?= /usr/local
install: app
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR)
