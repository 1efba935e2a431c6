# The front door. `make run` and `make test` are all a newcomer needs.
.PHONY: run test build bench format lint clean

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

format:
	git ls-files --cached --others --exclude-standard -- '*.cpp' '*.hpp' '*.h' | xargs -r clang-format -i

lint:
	scripts/lint

clean:
	rm -rf build test-output console/dist
