# SPDX-License-Identifier: MIT
# The commands a newcomer needs: `make run` and `make test`, then `make
# install` (or `make deb`) and `make uninstall`. Each installs any missing
# Debian package first, then configures and builds with CMake. `make web`
# builds the web edition into build-web/ with emscripten. Only `make test`
# needs npm, for the browser tests' packages, and it asks for them first.
BUILD ?= build
WEB_BUILD ?= build-web
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=
DEBDIR ?= $(BUILD)

# Debian's emscripten needs Debian's node-acorn, which a Node.js installed
# from elsewhere does not look for by itself.
EMSCRIPTEN_ENV = NODE_PATH=/usr/share/nodejs$${NODE_PATH:+:$$NODE_PATH}

.PHONY: all deps test-deps build web run test bench bench-page install uninstall deb arm64 fuzz sanitize clean

all: build

deps:
	@tools/install-deps

test-deps:
	@tools/install-deps --tests

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DGLOBE_WEB_DIR=$(abspath $(WEB_BUILD)) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The page takes the programs' icons from the native build.
web: build
	@$(EMSCRIPTEN_ENV) emcmake cmake -S web -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DGLOBE_ICON_DIR=$(abspath $(BUILD))/icons >/dev/null
	@$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/plasmaglobe

test: test-deps build web
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bin/globe_bench
	GLOBE_VIDEO=none $(BUILD)/bin/terminal_bench
	GLOBE_VIDEO=none GLOBE_TIME=1766200000 $(BUILD)/bin/capture_bench

# The page beside the native programs, in the browser the web tests use.
bench-page: build web
	node bench/page.js $(BUILD) $(WEB_BUILD)

# PREFIX is where the programs will be found (PREFIX/bin, PREFIX/share/...);
# DESTDIR, when set, is a folder to put that tree in instead, for packaging.
check-prefix = case '$(PREFIX)' in /*) ;; *) echo "make $@: PREFIX must be an absolute folder, such as /usr/local, not '$(PREFIX)'" >&2; exit 2;; esac

install: build
	@$(check-prefix)
	DESTDIR='$(DESTDIR)' cmake --install $(BUILD) --prefix '$(PREFIX)'

uninstall: build
	@$(check-prefix)
	DESTDIR='$(DESTDIR)' cmake -DGLOBE_BUILD='$(BUILD)' -DGLOBE_PREFIX='$(PREFIX)' -P packaging/uninstall.cmake

# globe_VERSION-1_ARCH.deb and globe-dev_VERSION-1_ARCH.deb, in DEBDIR: built
# into DEB_BUILD as Debian builds its packages, with the compiler and linker
# flags of dpkg-buildflags (all its hardening), for /usr and laid out as
# Debian's are; no tests. For another architecture (make arm64 does so),
# DEB_HOST_ARCH names it and DEB_CMAKE gives CMake its toolchain.
DEB_BUILD ?= $(BUILD)-deb
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all $(if $(DEB_HOST_ARCH),DEB_HOST_ARCH=$(DEB_HOST_ARCH)) dpkg-buildflags --get
deb: deps
	@cmake -S . -B $(DEB_BUILD) $(DEB_CMAKE) -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr -DGLOBE_DEB=ON -DBUILD_TESTING=OFF \
	  -DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" >/dev/null
	@cmake --build $(DEB_BUILD) -j $(JOBS)
	cpack --config $(DEB_BUILD)/CPackConfig.cmake -B '$(abspath $(DEBDIR))'

# The cross build for 64-bit Arm, into ARM64_BUILD, with Debian's cross
# compiler against the arm64 libraries of ARM64_SYSROOT (which
# tools/make-arm64-sysroot makes when it is not there); its tests run under
# qemu-user, the packages' among them (arm64 ones), but for those that
# watch the programs in this machine's X server and terminals.
ARM64_BUILD ?= build-arm64
ARM64_SYSROOT ?= build-arm64-sysroot
arm64:
	@tools/install-deps --arm64
	@[ -d '$(ARM64_SYSROOT)' ] || tools/make-arm64-sysroot '$(ARM64_SYSROOT)'
	@cmake -S . -B $(ARM64_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/tools/toolchain-arm64.cmake \
	  -DGLOBE_ARM64_SYSROOT='$(abspath $(ARM64_SYSROOT))' >/dev/null
	@cmake --build $(ARM64_BUILD) -j $(JOBS)
	cd $(ARM64_BUILD) && ctest --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS from the seed corpus in fuzz/corpus,
# with the dictionary fuzz/TARGET.dict where there is one; what it finds
# lands in build-fuzz/found/TARGET/, to be saved in fuzz/regressions/TARGET/
# once mended. Each reports the inputs it ran, and so its rate.
# AddressSanitizer keeps freed memory aside to catch a later use of it (256
# MB by default), which counts against the fuzzer's memory limit though no
# input holds it: kept to an eighth of the limit, it leaves the rest to the
# inputs, so that only an input that takes too much ends the run.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= raw pal settings keys answers picture
FUZZ_RSS_MB ?= 512
FUZZ_ASAN_OPTIONS = quarantine_size_mb=$(shell echo $$(( $(FUZZ_RSS_MB) / 8 )))
fuzz: deps
	@cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLOBE_FUZZ=ON \
	  -DBUILD_TESTING=OFF -DGLOBE_PROGRAMS=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p build-fuzz/corpus/$$t build-fuzz/found/$$t; \
	  echo "fuzz_$$t for $(FUZZ_SECONDS) s"; \
	  dict=; [ -f fuzz/$$t.dict ] && dict=-dict=fuzz/$$t.dict; \
	  GLOBE_VIDEO=none GLOBE_CLOCK=virtual ASAN_OPTIONS=$(FUZZ_ASAN_OPTIONS)$${ASAN_OPTIONS:+:$$ASAN_OPTIONS} \
	    build-fuzz/bin/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=5 \
	    -rss_limit_mb=$(FUZZ_RSS_MB) -print_final_stats=1 -artifact_prefix=build-fuzz/found/$$t/ $$dict \
	    build-fuzz/corpus/$$t fuzz/corpus/$$t 2>build-fuzz/$$t.log || { tail -n 30 build-fuzz/$$t.log; exit 1; }; \
	  grep -E '^stat::number_of_executed_units|^Done' build-fuzz/$$t.log; \
	done

# Every test, built with AddressSanitizer and UndefinedBehaviorSanitizer, and
# leaks looked for at every program's end; then the tests whose programs run
# threads (labelled `threads`), built with ThreadSanitizer in build-tsan/,
# where a race that any program reports (also one run inside a terminal,
# whose messages the test does not see) fails the run.
sanitize: test-deps
	@cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLOBE_SANITIZE=ON >/dev/null
	@cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j $(JOBS)
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLOBE_THREAD_SANITIZE=ON >/dev/null
	@cmake --build build-tsan -j $(JOBS)
	@rm -rf build-tsan/races && mkdir build-tsan/races
	cd build-tsan && TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp log_path=$(CURDIR)/build-tsan/races/race" \
	  ctest -L threads --output-on-failure -j $(JOBS)
	@if [ -n "$$(ls build-tsan/races)" ]; then cat build-tsan/races/*; echo "make sanitize: ThreadSanitizer reported the races above"; exit 1; fi

clean:
	rm -rf $(BUILD) $(WEB_BUILD) $(DEB_BUILD) $(ARM64_BUILD) build-fuzz build-sanitize build-tsan
