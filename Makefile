# make run      - installs what is missing, builds, runs the presentation with
#                 the shipped assets in a window
# make build    - builds the Release build in build/: the program, its icons
#                 and manual page, all that cmake --install build installs
# make test     - installs what is missing, builds with sanitizers, runs every
#                 test suite and a short fuzz run, builds and checks the
#                 Debian package, then builds the page and runs its browser
#                 tests
# make install  - builds the Release build and installs it under PREFIX
#                 (default /usr/local; DESTDIR is honoured)
# make package  - builds build/morvo_VERSION_ARCH.deb and
#                 build/morvo-record_VERSION_ARCH.deb (the recording module)
# make web      - builds the page: a static site in build-web/site/
# make web-serve - serves that site on http://localhost:8000/ (PORT=N for
#                 another port)
# make web-asyncify-list - makes the page's list of the functions that
#                 unwind at its switches, src/host/web/asyncify_only.txt;
#                 run it when make web fails naming a caller the list
#                 leaves out, or the browser tests stop at an unwinding
JOBS ?= $(shell nproc)
PORT ?= 8000
PREFIX ?= /usr/local
VERSION := $(shell sed -n 's/^project.morvo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
ARCH := $(shell dpkg --print-architecture)
PACKAGES = build/morvo_$(VERSION)_$(ARCH).deb build/morvo-record_$(VERSION)_$(ARCH).deb
# The packages' Maintainer ("Name <address>") and Homepage; see README.
MAINTAINER ?=
HOMEPAGE ?=
# The packages that make test builds and checks say they are a test build.
TEST_MAINTAINER = morvo package test <package-test@example.org>
TEST_HOMEPAGE = https://example.org/morvo
# Emscripten's JS optimizer finds Debian's acorn here.
WEB_ENV = NODE_PATH=/usr/share/nodejs

.PHONY: run build install package test test-web deps deps-package deps-web deps-test \
        bench bench-web format web web-checked web-serve web-asyncify-list

run: deps build
	./build/morvo --dir assets

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMORVO_TESTS=OFF -DMORVO_BENCH=OFF \
	  "-DMORVO_PACKAGE_MAINTAINER=$(MAINTAINER)" "-DMORVO_PACKAGE_HOMEPAGE=$(HOMEPAGE)"
	cmake --build build -j$(JOBS)

install: deps build
	cmake --install build --prefix $(PREFIX)

package: deps-package build
	cd build && cpack -G DEB

deps:
	scripts/install-deps.sh run

deps-package:
	scripts/install-deps.sh package

deps-web:
	scripts/install-deps.sh web

deps-test:
	scripts/install-deps.sh test

test: deps-test
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DMORVO_SANITIZE=ON
	cmake --build build-test -j$(JOBS)
	FUZZ_BUILD_JOBS=$(JOBS) scripts/fuzz-short.sh
	cd build-test && ctest --output-on-failure -j$(JOBS)
	$(MAKE) package "MAINTAINER=$(TEST_MAINTAINER)" "HOMEPAGE=$(TEST_HOMEPAGE)"
	tests/install/package_test.sh $(PACKAGES) "$(TEST_MAINTAINER)" "$(TEST_HOMEPAGE)"
	$(MAKE) test-web

# The page in Debian's Chromium, compared with the native binary of the
# test build: the page as it ships, then the same page with Emscripten's
# run-time checks, which stop it at any unwinding that its Asyncify list
# does not allow.
test-web: deps-test web web-checked
	cd tests/web && npm ci --no-audit --no-fund
	for site in build-web build-web-checked; do \
	  MORVO_SITE=$(CURDIR)/$$site/site MORVO_BINARY=$(CURDIR)/build-test/morvo \
	    MORVO_ASSETS=$(CURDIR)/assets node --test tests/web/*.test.mjs || exit 1; \
	done

web: deps-web
	$(WEB_ENV) emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release
	$(WEB_ENV) cmake --build build-web -j$(JOBS)

web-checked: deps-web
	$(WEB_ENV) emcmake cmake -S . -B build-web-checked -DCMAKE_BUILD_TYPE=Release -DMORVO_PAGE_CHECKED=ON
	$(WEB_ENV) cmake --build build-web-checked -j$(JOBS)

web-serve: web
	cd build-web/site && python3 -m http.server $(PORT)

web-asyncify-list: deps-test deps-web
	$(WEB_ENV) emcmake cmake -S . -B build-web-stacks -DCMAKE_BUILD_TYPE=Release \
	  -DMORVO_PAGE_STACKS=ON -DMORVO_PAGE_ASYNCIFY_LISTS=OFF
	$(WEB_ENV) cmake --build build-web-stacks -j$(JOBS)
	$(WEB_ENV) emcmake cmake -S . -B build-web-stacks-listed -DCMAKE_BUILD_TYPE=Release \
	  -DMORVO_PAGE_STACKS=ON
	$(WEB_ENV) emcmake cmake -S . -B build-web-stacks-checked -DCMAKE_BUILD_TYPE=Release \
	  -DMORVO_PAGE_STACKS=ON -DMORVO_PAGE_CHECKED=ON
	cd tests/web && npm ci --no-audit --no-fund
	$(WEB_ENV) MORVO_SITE=$(CURDIR)/build-web-stacks/site JOBS=$(JOBS) \
	  MORVO_LIST_BUILDS="$(CURDIR)/build-web-stacks-listed $(CURDIR)/build-web-stacks-checked" \
	  node scripts/page-asyncify-list.mjs

bench: deps-test
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMORVO_TESTS=OFF
	cmake --build build-bench -j$(JOBS)
	build-bench/bench/morvo_bench

# The page's size and the tab's CPU over a paced run.
bench-web: deps-test web
	cd tests/web && npm ci --no-audit --no-fund
	MORVO_SITE=$(CURDIR)/build-web/site node bench/page_cost.mjs

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')
