# The two commands a newcomer runs: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

SANITIZE_DIR ?= build-sanitize

.PHONY: setup build run test bench sanitize clean

setup:
	bash scripts/setup.sh

build: setup
	cmake -S native -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/korvanel

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	bash bench/run.sh $(BUILD_DIR)

# The native tests (bad-input tables included) under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: setup
	cmake -S native -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANEL_SANITIZE=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS) --target korvanel_tests korvanel-invoke
	cd $(SANITIZE_DIR) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) -E '^(e2e|frontend)\.'

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
