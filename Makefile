# make run   - installs what is missing, builds, runs the presentation with
#              the shipped assets in a window
# make test  - installs what is missing, builds with sanitizers, runs every
#              test suite and a short fuzz run
JOBS ?= $(shell nproc)

.PHONY: run build test deps deps-test bench format

run: deps build
	./build/morvo --dir assets

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMORVO_TESTS=OFF -DMORVO_BENCH=OFF
	cmake --build build -j$(JOBS) --target morvo

deps:
	scripts/install-deps.sh run

deps-test:
	scripts/install-deps.sh test

test: deps-test
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DMORVO_SANITIZE=ON
	cmake --build build-test -j$(JOBS)
	FUZZ_BUILD_JOBS=$(JOBS) scripts/fuzz-short.sh
	cd build-test && ctest --output-on-failure -j$(JOBS)

bench: deps-test
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMORVO_TESTS=OFF
	cmake --build build-bench -j$(JOBS)
	for b in build-bench/bench/bench_*; do $$b; done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')
