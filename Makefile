# The two commands of the project: `make demo` and `make test`.
# Both install missing Debian packages, configure and build first.

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
CMAKE_ARGS ?=
# Seconds each fuzz target runs for in `make fuzz`.
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build demo test test-asan fuzz bench install uninstall clean

all: build

deps:
	@./scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The demo needs plughost, the plug-in bundles and its picture writer, and
# the README's next steps the installer (the build's target demo_programs),
# not the tests and benchmarks.
demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target demo_programs
	@./scripts/demo.sh $(BUILD)

# UI tests need a display: the whole suite runs inside a virtual X server of
# its own (scripts/with-xvfb.sh), also when other runs go on side by side.
test: build
	./scripts/with-xvfb.sh \
	  ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 900

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVELLO_SANITIZE=ON -DTARVELLO_BUILD_BENCH=OFF $(CMAKE_ARGS)

# The build runs generators made with the sanitizers too: their libraries'
# leaks at exit (fontconfig's) must not stop it.
test-asan: deps $(ASAN_BUILD)/build.ninja
	ASAN_OPTIONS=detect_leaks=0 cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	./scripts/with-xvfb.sh \
	  ctest --test-dir $(ASAN_BUILD) -j $(JOBS) --output-on-failure --timeout 1800

# plughost and the installer, their manual pages, the plug-in bundles with
# their user guides and the installer's product folders under PREFIX (bin/,
# share/man/man1/, lib/tarvello/Plug-ins/, lib/tarvello/Installer/); DESTDIR
# stages them elsewhere. Only what is installed is built (the build's
# target install_programs), not the tests and benchmarks. The files
# installed are listed in $(BUILD)/install_manifest.txt.
install: configure
	cmake --build $(BUILD) -j $(JOBS) --target install_programs
	cmake --install $(BUILD) --prefix $(PREFIX)

# Removes what the last `make install` from this build installed (the
# files of $(BUILD)/install_manifest.txt, then the folders they leave
# empty under lib/tarvello); links a host's "Tarvello" folder holds to them
# are the host's, and stay.
uninstall:
	cmake -DMANIFEST=$(BUILD)/install_manifest.txt -P cmake/Uninstall.cmake

# The fuzz targets (fuzz/) are built with clang and libFuzzer, with the
# sanitizers, in a build of their own; each runs FUZZ_SECONDS on its seeds.
$(FUZZ_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTARVELLO_FUZZ=ON -DTARVELLO_BUILD_TESTS=OFF -DTARVELLO_BUILD_BENCH=OFF $(CMAKE_ARGS)

fuzz: deps $(FUZZ_BUILD)/build.ninja
	ASAN_OPTIONS=detect_leaks=0 cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	./scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build
	@./scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
