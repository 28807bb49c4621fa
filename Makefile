# The commands a newcomer needs: `make run` and `make test`, then `make
# install` (or `make deb`) and `make uninstall`. Each installs any missing
# Debian package first, then configures and builds with CMake.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=
DEBDIR ?= $(BUILD)

.PHONY: all deps build run test bench install uninstall deb clean

all: build

deps:
	@tools/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/plasmaglobe

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bin/globe_bench

# PREFIX is where the programs will be found (PREFIX/bin, PREFIX/share/...);
# DESTDIR, when set, is a folder to put that tree in instead, for packaging.
check-prefix = case '$(PREFIX)' in /*) ;; *) echo "make $@: PREFIX must be an absolute folder, such as /usr/local, not '$(PREFIX)'" >&2; exit 2;; esac

install: build
	@$(check-prefix)
	DESTDIR='$(DESTDIR)' cmake --install $(BUILD) --prefix '$(PREFIX)'

uninstall: build
	@$(check-prefix)
	DESTDIR='$(DESTDIR)' cmake -DGLOBE_BUILD='$(BUILD)' -DGLOBE_PREFIX='$(PREFIX)' -P packaging/uninstall.cmake

# globe_VERSION_ARCH.deb and globe-dev_VERSION_ARCH.deb, in DEBDIR.
deb: build
	cpack --config $(BUILD)/CPackConfig.cmake -B '$(abspath $(DEBDIR))'

clean:
	rm -rf $(BUILD)
