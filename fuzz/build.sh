#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build/fuzz (override with BUILD_DIR).
#   fuzz/build.sh            build
#   fuzz/build.sh check      build, replay every committed corpus, then a
#                            short fixed-seed run of each harness; fails on
#                            any finding (what .ci/run does)
# A longer run of one harness, e.g. ten minutes:
#   build/fuzz/fuzz/fuzz_image_drive -max_total_time=600 fuzz/corpus/image_drive
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build/fuzz}
JOBS=${JOBS:-8}

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DVELA_FUZZ=ON -DVELA_WITH_QT=OFF -DVELA_WITH_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j"$JOBS" --target vela_fuzzers

[ "${1:-}" = check ] || exit 0

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The harnesses' scratch folders go to memory where there is some.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
# name:max input length:executions of the fixed-seed run (each under a minute)
HARNESSES=(image_drive:4096:2000 project_file:2048:10000 ini:4096:10000 batch:2048:1200 settings_block:1024:200000 settings_edit:1024:100000)
for h in "${HARNESSES[@]}"; do
  IFS=: read -r name maxlen runs <<<"$h"
  bin="$BUILD_DIR/fuzz/fuzz_$name"
  corpus="fuzz/corpus/$name"
  echo "fuzz: $name: replaying $(ls "$corpus" | wc -l) inputs"
  "$bin" -runs=0 "$corpus" 2>"$BUILD_DIR/fuzz_$name.replay.log" ||
    { tail -40 "$BUILD_DIR/fuzz_$name.replay.log"; echo "fuzz: $name: a committed input fails"; exit 1; }
  # The short run reads the corpus and writes new inputs only to a scratch
  # copy, so the committed corpus stays as it is.
  work=$(mktemp -d)
  cp "$corpus"/* "$work"/
  echo "fuzz: $name: $runs executions from seed 1"
  "$bin" -seed=1 -max_len="$maxlen" -runs="$runs" -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$BUILD_DIR/fuzz_$name-" "$work" 2>"$BUILD_DIR/fuzz_$name.run.log" ||
    { tail -60 "$BUILD_DIR/fuzz_$name.run.log"; rm -rf "$work"; echo "fuzz: $name: finding (input saved as $BUILD_DIR/fuzz_$name-*)"; exit 1; }
  grep -E "^Done [0-9]+ runs" "$BUILD_DIR/fuzz_$name.run.log" || true
  rm -rf "$work"
done
echo "fuzz: no findings"
