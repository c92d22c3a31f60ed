#!/bin/sh
# Builds the image fuzz targets with clang (libraries instrumented for coverage) and runs each for
# a short time from a corpus made by the test writers. A crash, leak, hang or sanitizer report
# stops the run with a non-zero status and leaves the input in the build folder.
#   fuzz/image/run-fuzz.sh [seconds per target, default 30]
set -eu
seconds=${1:-30}
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-fuzz"
sanitize="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTYR5_FUZZ=ON -DTYR5_TESTS=ON -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_C_FLAGS="$sanitize" >/dev/null
ninja -C "$build" fuzz_image_iar_reader fuzz_image_set_reader fuzz_image_lz fuzz_image_seeds
corpus="$build/fuzz-image-corpus"
mkdir -p "$corpus/iar" "$corpus/set" "$corpus/lz"
"$build/fuzz/image/fuzz_image_seeds" "$corpus/iar" "$corpus/set" "$corpus/lz"
cd "$build"
for pair in iar_reader:iar set_reader:set lz:lz; do
    target=${pair%%:*}
    folder=${pair##*:}
    echo "fuzz_image_$target for $seconds s"
    "$build/fuzz/image/fuzz_image_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "$corpus/$folder"
done
