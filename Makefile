# Every target installs what is missing first, so each works on a fresh Debian 12 machine.
JOBS ?= $(shell nproc)
TEST_DIR := build-test
APP_DIR  := build
# The version of the product, as CMakeLists.txt's project() says it.
VERSION := $(shell sed -n 's/^project.Brevik VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
DEB := $(APP_DIR)/brevik_$(VERSION)_$(shell dpkg --print-architecture).deb
BENCH_DIR := build-bench

FUZZ_DIR := build-fuzz
FUZZ_SECONDS ?= 300
WIN_DIR := build-windows
# A Linux brevik-cli, built beside the Windows one, whose files the Windows build must match.
# One Release brevik-cli for Linux, whose files the Windows build and the web page must match.
LINUX_CLI_DIR := build-linux-cli
LINUX_CLI := $(LINUX_CLI_DIR)/src/cli/brevik-cli
WEB_DIR := build-web
WEB_SITE := $(WEB_DIR)/site
WEB_TEST_DIR := build-web-test
WEB_PORT ?= 8000
# Debian's emscripten runs its JavaScript tools with the machine's Node.js, which finds
# Debian's acorn only here when it is not Debian's own Node.js.
EMSCRIPTEN_ENV := NODE_PATH=/usr/share/nodejs
# The tests under Node.js: the .wasm inside the .js (emscripten 3.1.6's loader cannot fetch it
# under Node.js 20), the machine's own files through Node.js (the tests' temporary folders),
# and the exit status of main as the process's.
EMSCRIPTEN_TOOLCHAIN := -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
WEB_TEST_LINK := -sSINGLE_FILE=1 -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 \
  -sENVIRONMENT=node

.PHONY: deps test build run bench bench-quality install clean fuzz fuzz-smoke fuzz-build windows test-windows \
        format-check format web web-run test-web linux-cli deb test-deb

deps:
	@scripts/install-deps

# Tests run under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer; any report
# fails, and so does any compiler warning in our code.
test: deps
	@scripts/install-deps hydrogen
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBREVIK_SANITIZE=ON -DBREVIK_WERROR=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

# Every C++ file as clang-format writes it.
format-check: deps
	scripts/check-format

format: deps
	scripts/check-format --fix

# The program as users run it and the package holds it: no tests (make test builds those).
build: deps
	cmake -S . -B $(APP_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBREVIK_BUILD_TESTS=OFF
	cmake --build $(APP_DIR) -j $(JOBS)

run: build
	$(APP_DIR)/app/brevik

bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBREVIK_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS) --target brevik_bench brevik_gui_bench brevik-cli
	$(BENCH_DIR)/bench/brevik_bench
	$(BENCH_DIR)/bench/brevik_gui_bench

# The encoders' error against the prepared sound on a generated kit, as Markdown tables.
bench-quality: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBREVIK_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS) --target brevik_encoding_quality
	$(BENCH_DIR)/bench/brevik_encoding_quality

install: build
	cmake --install $(APP_DIR)

# The Debian package of the Release build: brevik_<version>_<arch>.deb in $(APP_DIR), for
# apt install ./build/brevik_<version>_amd64.deb. See cmake/BrevikPackage.cmake.
deb: build
	@scripts/install-deps deb
	rm -f $(DEB)
	cd $(APP_DIR) && cpack -G DEB
	@echo "package: $(DEB)"

# The package under lintian (an error fails), its programs run from the unpacked files, its
# menu entry and AppStream metadata validated.
test-deb: deb
	scripts/test-deb $(DEB)

# Every reader of outside input under libFuzzer, ASan and UBSan: FUZZ_SECONDS per target,
# two targets at a time. fuzz-smoke is the short run CI makes. A compiler warning in our code
# fails the build here too; clang's are stricter than GCC's (-Wsign-conversion).
fuzz-build:
	@scripts/install-deps fuzz
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DBREVIK_FUZZ=ON -DBREVIK_BUILD_GUI=OFF -DBREVIK_BUILD_TESTS=OFF -DBREVIK_WERROR=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS)

fuzz: fuzz-build
	scripts/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS)

fuzz-smoke: fuzz-build
	scripts/run-fuzzers $(FUZZ_DIR) 10

# The core, brevik-cli.exe and the core's tests cross-built for 64-bit Windows (mingw-w64,
# linked statically: no DLL beside the .exe). No Qt program there.
windows:
	@scripts/install-deps windows
	cmake -S . -B $(WIN_DIR) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DBREVIK_BUILD_GUI=OFF \
	  -DBREVIK_LINUX_CLI=$(CURDIR)/$(LINUX_CLI)
	cmake --build $(WIN_DIR) -j $(JOBS)

# Those tests and brevik-cli.exe under Wine (its prefix is $(WIN_DIR)/wine), and the files
# brevik-cli.exe writes compared byte for byte with the Linux brevik-cli's.
test-windows: windows linux-cli
	cd $(WIN_DIR) && ctest --output-on-failure -j $(JOBS)

linux-cli: deps
	cmake -S . -B $(LINUX_CLI_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DBREVIK_BUILD_GUI=OFF -DBREVIK_BUILD_TESTS=OFF
	cmake --build $(LINUX_CLI_DIR) -j $(JOBS) --target brevik-cli

# The web page: the core compiled to WebAssembly with Debian's emscripten, and the static site
# in $(WEB_SITE) (relative URLs only: any static host serves it), with the manual as a page,
# the icons painted from the SVG by Chromium, and the service worker that keeps it all offline.
web:
	@scripts/install-deps web
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DBREVIK_BUILD_GUI=OFF -DBREVIK_BUILD_TESTS=OFF
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_DIR) -j $(JOBS) --target brevik_web
	rm -rf $(WEB_SITE) && mkdir -p $(WEB_SITE)
	cp web/*.html web/*.js web/*.css web/*.svg web/*.webmanifest $(WEB_DIR)/src/web/brevik.js \
	  $(WEB_DIR)/src/web/brevik.wasm $(WEB_SITE)/
	{ printf '%s\n' '<!doctype html>' '<html lang="en"><head><meta charset="utf-8">' \
	    '<meta name="viewport" content="width=device-width, initial-scale=1">' \
	    '<title>Brevik User Manual</title><link rel="stylesheet" href="manual.css"></head><body>' \
	    '<nav><a class="back" href="./">Back to the page</a></nav><main>' \
	    '<p class="note">The manual of the desktop program. The web page has the same 24 slots' \
	    'and builds, opens and joins the same images.</p>'; \
	  cmark-gfm -e table docs/manual.md; printf '%s\n' '</main></body></html>'; } > $(WEB_SITE)/manual.html
	for size in 192 512; do \
	  chromium --headless=new --no-sandbox --disable-gpu --hide-scrollbars \
	    --default-background-color=00000000 --window-size=$$size,$$size \
	    --screenshot=$(CURDIR)/$(WEB_SITE)/icon-$$size.png file://$(CURDIR)/web/icon.svg 2>/dev/null; \
	  test -s $(WEB_SITE)/icon-$$size.png; \
	done
	scripts/stamp-site $(WEB_SITE)

web-run: web
	@echo "Brevik in the browser: http://127.0.0.1:$(WEB_PORT)/"
	cd $(WEB_SITE) && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

# The core's tests compiled to WebAssembly and run under Node.js, then the page in headless
# Chromium, its images compared byte for byte with a Linux brevik-cli's. The tests are built at
# -O1 with assertions on: optimising every test binary fully would take most of the run.
test-web: web linux-cli
	$(EMSCRIPTEN_ENV) cmake -S . -B $(WEB_TEST_DIR) -G Ninja $(EMSCRIPTEN_TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1 -DBREVIK_BUILD_GUI=OFF \
	  -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node "-DCMAKE_EXE_LINKER_FLAGS=$(WEB_TEST_LINK)"
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_TEST_DIR) -j $(JOBS)
	cd $(WEB_TEST_DIR) && ctest --output-on-failure -j $(JOBS)
	PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund
	BREVIK_SITE=$(WEB_SITE) BREVIK_CLI=$(LINUX_CLI) \
	  node --test tests/web/

clean:
	rm -rf $(TEST_DIR) $(APP_DIR) $(BENCH_DIR) $(FUZZ_DIR) $(WIN_DIR) $(WEB_DIR) $(WEB_TEST_DIR) \
	  $(LINUX_CLI_DIR)
