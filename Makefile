# The two commands a newcomer needs: `make run` and `make test`. Both install
# any missing Debian package first, then configure and build with CMake.
# `make web` builds the web edition into build-web/ with emscripten.
BUILD ?= build
WEB_BUILD ?= build-web
JOBS ?= $(shell nproc)
# Debian's emscripten needs Debian's node-acorn, which a Node.js installed
# from elsewhere does not look for by itself.
EMSCRIPTEN_ENV = NODE_PATH=/usr/share/nodejs$${NODE_PATH:+:$$NODE_PATH}

.PHONY: all deps build web run test bench clean

all: build

deps:
	@tools/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DGLOBE_WEB_DIR=$(abspath $(WEB_BUILD)) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

web: deps
	@$(EMSCRIPTEN_ENV) emcmake cmake -S web -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/plasmaglobe

test: build web
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bin/globe_bench

clean:
	rm -rf $(BUILD) $(WEB_BUILD)
