# Every target installs what is missing first, so each works on a fresh Debian 12 machine.
JOBS ?= $(shell nproc)
TEST_DIR := build-test
APP_DIR  := build
BENCH_DIR := build-bench

.PHONY: deps test build run bench install clean

deps:
	@scripts/install-deps

# Tests run under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer; any report fails.
test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBREVIK_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

build: deps
	cmake -S . -B $(APP_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(APP_DIR) -j $(JOBS)

run: build
	$(APP_DIR)/src/app/brevik

bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBREVIK_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS) --target brevik_bench brevik-cli
	$(BENCH_DIR)/bench/brevik_bench

install: build
	cmake --install $(APP_DIR)

clean:
	rm -rf $(TEST_DIR) $(APP_DIR) $(BENCH_DIR)
