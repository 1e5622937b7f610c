#!/bin/bash
# Builds the GIF block reader fuzz target with clang's libFuzzer, ASan and UBSan, outside
# the CMake build (it needs clang; the project builds with gcc).
#   fuzz/build_gif.sh [output-folder]       (default: build/fuzz-gif)
# Run:  build/fuzz-gif/gif_block_fuzz -max_total_time=600 -dict=fuzz/gif_block.dict \
#           build/fuzz-gif/corpus fuzz/gif_seeds
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/fuzz-gif}
mkdir -p "$out/corpus"
sources=(
  fuzz/gif_block_fuzz.cpp
  volcano/gif_blocks.cpp
)
cd "$root"
clang++ -std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -DQT_NO_CAST_FROM_ASCII -I"$root" \
  $(pkg-config --cflags Qt6Core) \
  "${sources[@]}" \
  $(pkg-config --libs Qt6Core) \
  -o "$out/gif_block_fuzz"
echo "built $out/gif_block_fuzz"
