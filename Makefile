# make          release build of every deliverable (build/release)
# make run      release build, then the demo game in a window
# make test     sanitized test build, then every test (build/test)
# make bench    release build of the benchmarks (build/bench)
# make fuzz     libFuzzer targets built with clang (build/fuzz)
JOBS := $(shell nproc)
TEST_ENV := SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

.PHONY: all release run test bench fuzz clean

all: release

release:
	scripts/setup
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKESTREL_TESTS=OFF
	cmake --build build/release -j $(JOBS)

run: release
	build/release/demo/Kestrel Play Title Window

test:
	scripts/setup
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DKESTREL_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG="-g -O1"
	cmake --build build/test -j $(JOBS)
	cd build/test && $(TEST_ENV) ctest --output-on-failure -j $(JOBS)

bench:
	scripts/setup
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DKESTREL_TESTS=OFF -DKESTREL_BENCH=ON
	cmake --build build/bench -j $(JOBS)

fuzz:
	scripts/setup
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_TESTS=OFF \
	  -DKESTREL_FUZZ=ON -DKESTREL_SANITIZE=ON
	cmake --build build/fuzz -j $(JOBS)

clean:
	rm -rf build
