# make run      - installs what is missing, builds, runs the presentation with
#                 the shipped assets in a window
# make test     - installs what is missing, builds with sanitizers, runs every
#                 test suite and a short fuzz run, then builds and checks the
#                 Debian package
# make install  - builds the Release build and installs it under PREFIX
#                 (default /usr/local; DESTDIR is honoured)
# make package  - builds build/morvo_VERSION_ARCH.deb
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
VERSION := $(shell sed -n 's/^project.morvo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
PACKAGE = build/morvo_$(VERSION)_$(shell dpkg --print-architecture).deb

.PHONY: run build build-all install package test deps deps-package deps-test bench format

run: deps build
	./build/morvo --dir assets

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMORVO_TESTS=OFF -DMORVO_BENCH=OFF
	cmake --build build -j$(JOBS) --target morvo

# The program with its icons and manual page.
build-all: build
	cmake --build build -j$(JOBS)

install: deps build-all
	cmake --install build --prefix $(PREFIX)

package: deps-package build-all
	cd build && cpack -G DEB

deps:
	scripts/install-deps.sh run

deps-package:
	scripts/install-deps.sh package

deps-test:
	scripts/install-deps.sh test

test: deps-test
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DMORVO_SANITIZE=ON
	cmake --build build-test -j$(JOBS)
	FUZZ_BUILD_JOBS=$(JOBS) scripts/fuzz-short.sh
	cd build-test && ctest --output-on-failure -j$(JOBS)
	$(MAKE) package
	tests/install/package_test.sh $(PACKAGE)

bench: deps-test
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMORVO_TESTS=OFF
	cmake --build build-bench -j$(JOBS)
	build-bench/bench/morvo_bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')
