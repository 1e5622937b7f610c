#!/bin/bash
# Builds the decoder fuzz target with clang's libFuzzer, ASan and UBSan, outside the
# CMake build (it needs clang; the project builds with gcc).
#   fuzz/build.sh [output-folder]       (default: build/fuzz)
# Run:  build/fuzz/decoder_fuzz -max_total_time=600 -dict=fuzz/feed.dict \
#           build/fuzz/corpus fuzz/seeds
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/fuzz}
mkdir -p "$out/corpus"
sources=(
  fuzz/decoder_fuzz.cpp
  monitor/realtime_decoder.cpp monitor/feed_document_reader.cpp monitor/site_tables.cpp
  monitor/strict_number.cpp
  common/date_time.cpp common/geodesy.cpp common/log.cpp common/number_format.cpp
  common/records.cpp common/helpers.cpp
)
cd "$root"
clang++ -std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -DQT_NO_CAST_FROM_ASCII -I"$root" \
  $(pkg-config --cflags Qt6Core Qt6Gui) \
  "${sources[@]}" \
  $(pkg-config --libs Qt6Core Qt6Gui) \
  -o "$out/decoder_fuzz"
echo "built $out/decoder_fuzz"
