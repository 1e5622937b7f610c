#!/bin/bash
# Builds the volcano page reader fuzz target with clang's libFuzzer, ASan and UBSan,
# outside the CMake build (it needs clang; the project builds with gcc).
#   fuzz/build_volcano.sh [output-folder]       (default: build/fuzz-volcano)
# Run:
#   build/fuzz-volcano/volcano_page_fuzz -max_total_time=600 -dict=fuzz/volcano.dict \
#       build/fuzz-volcano/corpus fuzz/volcano_seeds
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/fuzz-volcano}
mkdir -p "$out/corpus"
sources=(
  fuzz/volcano_page_fuzz.cpp
  volcano/volcano_page_scanner.cpp volcano/volcano_records.cpp
  common/date_time.cpp common/log.cpp common/number_format.cpp common/records.cpp
  common/helpers.cpp common/http_client.cpp
)
cd "$root"
clang++ -std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -DQT_NO_CAST_FROM_ASCII -I"$root" \
  $(pkg-config --cflags Qt6Core Qt6Gui libcurl) \
  "${sources[@]}" \
  $(pkg-config --libs Qt6Core Qt6Gui libcurl) \
  -o "$out/volcano_page_fuzz"
echo "built $out/volcano_page_fuzz"
