# The two commands a newcomer runs: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: setup build run test bench clean

setup:
	bash scripts/setup.sh

build: setup
	cmake -S native -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Until the desktop shell exists, the command-line harness stands in for the application.
run: build
	@echo "korvanel: the desktop window is not built yet; starting the command-line harness (korvanel-invoke)."
	@echo "Type lines such as: open_file {\"id\":\"d1\",\"path\":\"/path/to/plan.pdf\"}"
	$(BUILD_DIR)/korvanel-invoke

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	bash bench/run.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
