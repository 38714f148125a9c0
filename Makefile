# Pulsor2: `make run` builds, installs the plug-ins for this user and renders the demo;
# `make test` builds and runs the whole test suite.

BUILD_DIR   ?= build
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
ARTEFACTS   := $(BUILD_DIR)/VorlaPulsor2_artefacts/Release
RENDER      := $(BUILD_DIR)/tools/pulsor-render
DEMO_WAV    := out/demo.wav

.PHONY: all deps configure build install run test bench test-asan test-tsan test-fuzz clean

all: build

deps:
	@tools/setup/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD_DIR) -j$(JOBS)

install: build
	mkdir -p $(HOME)/.vst $(HOME)/.vst3 $(HOME)/.lv2
	rm -rf $(HOME)/.vst3/VorlaPulsor2.vst3 $(HOME)/.lv2/VorlaPulsor2.lv2
	cp $(ARTEFACTS)/VST/VorlaPulsor2.so $(HOME)/.vst/VorlaPulsor2.so
	cp -r $(ARTEFACTS)/VST3/VorlaPulsor2.vst3 $(HOME)/.vst3/
	cp -r $(ARTEFACTS)/LV2/VorlaPulsor2.lv2 $(HOME)/.lv2/

run: install
	mkdir -p out
	$(RENDER) --demo --out $(DEMO_WAV)
	@echo
	@echo "Plug-ins installed:"
	@echo "  VST2: $(HOME)/.vst/VorlaPulsor2.so"
	@echo "  VST3: $(HOME)/.vst3/VorlaPulsor2.vst3"
	@echo "  LV2:  $(HOME)/.lv2/VorlaPulsor2.lv2"
	@echo "Standalone app: $(ARTEFACTS)/Standalone/VorlaPulsor2"
	@echo "Demo groove:    $(abspath $(DEMO_WAV))"

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)

# The benchmarks run on one core (the figures are per core); the whole-instrument table comes last.
PIN_ONE_CORE := $(shell command -v taskset >/dev/null 2>&1 && echo taskset -c 0)

bench: configure
	cmake --build $(BUILD_DIR) -j$(JOBS) --target pulsor_bench pulsor_instrument_bench pulsor_vst3_bench
	$(PIN_ONE_CORE) $(BUILD_DIR)/bench/pulsor_bench
	$(PIN_ONE_CORE) $(BUILD_DIR)/bench/pulsor_instrument_bench
	$(PIN_ONE_CORE) $(BUILD_DIR)/bench/pulsor_vst3_bench

# Sanitizer builds skip the plug-in formats: they check the engine, the state and the loaders.
test-asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPULSOR_SANITIZER=address -DPULSOR_BUILD_PLUGIN=OFF -DPULSOR_BUILD_BENCHMARKS=OFF
	cmake --build build-asan -j$(JOBS)
	ctest --test-dir build-asan --output-on-failure -j$(JOBS)

test-tsan: deps
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPULSOR_SANITIZER=thread -DPULSOR_BUILD_PLUGIN=OFF -DPULSOR_BUILD_BENCHMARKS=OFF
	cmake --build build-tsan -j$(JOBS)
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --test-dir build-tsan --output-on-failure -j$(JOBS)

# libFuzzer targets (clang): each runs FUZZ_SECONDS from a generated seed corpus (the state's
# document reader alone, then the state applied to an instance, whose held texture builds
# would look like leaks); findings go to build-fuzz/artifacts/.
FUZZ_SECONDS ?= 60
FUZZ_DIR     := build-fuzz

test-fuzz:
	@tools/setup/install-deps.sh clang libclang-rt-14-dev
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPULSOR_FUZZ=ON -DPULSOR_BUILD_PLUGIN=OFF -DPULSOR_BUILD_TESTS=OFF -DPULSOR_BUILD_BENCHMARKS=OFF
	cmake --build $(FUZZ_DIR) -j$(JOBS) --target pulsor_fuzzers
	mkdir -p $(FUZZ_DIR)/corpus/sample_loader $(FUZZ_DIR)/artifacts
	$(FUZZ_DIR)/tests/fuzz/make_sample_seeds $(FUZZ_DIR)/corpus/sample_loader
	$(FUZZ_DIR)/tests/fuzz/sample_loader_fuzzer -max_total_time=$(FUZZ_SECONDS) -timeout=30 -rss_limit_mb=4096 \
		-artifact_prefix=$(FUZZ_DIR)/artifacts/ $(FUZZ_DIR)/corpus/sample_loader
	mkdir -p $(FUZZ_DIR)/corpus/state_reader $(FUZZ_DIR)/corpus/plugin_state
	$(FUZZ_DIR)/tests/fuzz/make_state_seeds $(FUZZ_DIR)/corpus/state_reader
	$(FUZZ_DIR)/tests/fuzz/state_reader_fuzzer -max_total_time=$(FUZZ_SECONDS) -timeout=30 -rss_limit_mb=4096 \
		-dict=tests/fuzz/state.dict -artifact_prefix=$(FUZZ_DIR)/artifacts/ $(FUZZ_DIR)/corpus/state_reader
	$(FUZZ_DIR)/tests/fuzz/make_state_seeds $(FUZZ_DIR)/corpus/plugin_state
	$(FUZZ_DIR)/tests/fuzz/plugin_state_fuzzer -max_total_time=$(FUZZ_SECONDS) -timeout=60 -rss_limit_mb=4096 -detect_leaks=0 \
		-dict=tests/fuzz/state.dict -artifact_prefix=$(FUZZ_DIR)/artifacts/ $(FUZZ_DIR)/corpus/plugin_state

clean:
	rm -rf $(BUILD_DIR) build-asan build-tsan build-fuzz out
