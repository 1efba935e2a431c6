# The front door. `make run` and `make test` are all a newcomer needs.
.PHONY: run test build bench fuzz format lint clean

# Seconds each fuzz target runs in `make fuzz` (e.g. make fuzz FUZZ_SECONDS=600).
FUZZ_SECONDS ?= 60

run:
	scripts/setup
	scripts/run

test:
	scripts/test

build:
	scripts/setup
	scripts/build-release

bench:
	scripts/setup
	scripts/bench

fuzz:
	scripts/setup
	scripts/fuzz --seconds $(FUZZ_SECONDS)

format:
	git ls-files --cached --others --exclude-standard -- '*.cpp' '*.hpp' '*.h' | xargs -r clang-format -i

lint:
	scripts/lint

clean:
	rm -rf build test-output console/dist
