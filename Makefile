# The two commands of the README: `make run` and `make test`.  `make` builds the release program.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
.PHONY: all release run test bench measure fuzz fuzz-ci images package clean deps-build deps-test deps-web deps-measure web windows windows-package deps-windows

all: release

deps-build:
	@scripts/ensure-deps.sh build

deps-test:
	@scripts/ensure-deps.sh test

deps-web:
	@scripts/ensure-deps.sh web

deps-measure:
	@scripts/ensure-deps.sh measure

deps-windows:
	@scripts/ensure-deps.sh windows

release: deps-build
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

# Only the program (and the window module it loads) is built before it starts.
run: deps-build
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target chronoluminax
	./build/release/chronoluminax $(ARGS)

test: deps-test
	cmake --preset test >/dev/null
	cmake --build --preset test -j $(JOBS)
	ctest --preset test

# The Debian package of the release build, build/release/chronoluminax_VERSION_ARCH.deb.
package: release
	cmake --build --preset release --target package

# The clock in a web page: build/web/chronoluminax.html, one file to open or serve as it is.
web: deps-web
	JOBS=$(JOBS) scripts/build-web.sh

# Windows, cross-built with mingw-w64: build/windows/chronoluminax.exe (static, no DLL beside it)
# and its screensaver chronoluminax.scr; windows-package adds the zip and the installer.
windows: deps-windows
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j $(JOBS) --target chronoluminax

windows-package: windows
	cmake --build --preset windows --target windows_package
	@ls build/windows/chronoluminax-*-setup.exe build/windows/chronoluminax-*-windows-x64.zip

bench: release
	./build/release/clx_bench

# The running clock side by side with the floors (bench/floor.c, bench/floor_x11.c), idle and under
# load, as ratios, then the page beside bench/floor_page.html: the README's Performance table.
# About MEASURE_SECONDS * 6 + 90 s.
MEASURE_SECONDS ?= 60
measure: release deps-measure
	@status=0; bench/measure.py build/release/chronoluminax --floor --seconds $(MEASURE_SECONDS) || status=$$?; \
	if [ -f build/web/chronoluminax.html ] && command -v node >/dev/null && { command -v chromium || command -v chromium-browser; } >/dev/null; then \
	  node bench/web_idle.mjs --seconds $(MEASURE_SECONDS) || status=1; \
	else echo "(no page beside it: make web builds build/web/chronoluminax.html)"; fi; exit $$status

fuzz: deps-test
	CXX=clang++ cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)

# The saved fuzz inputs once, then every fuzz target for FUZZ_SECONDS at once (as CI does).
FUZZ_SECONDS ?= 60
fuzz-ci: deps-test
	JOBS=$(JOBS) scripts/run-fuzz.sh $(FUZZ_SECONDS)

clean:
	rm -rf build
