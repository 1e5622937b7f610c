#!/bin/bash
# Builds the JMA reader fuzz target with clang's libFuzzer, ASan and UBSan, outside the
# CMake build (it needs clang; the project builds with gcc).
#   fuzz/build_jma.sh [output-folder]       (default: build/fuzz-jma)
# Run (the real documents beside the repository make good extra seeds; prefix list
# bodies with "1" and detail documents with "0" to pick the reader, as the seeds here do):
#   build/fuzz-jma/jma_fuzz -max_total_time=600 -dict=fuzz/jma.dict \
#       build/fuzz-jma/corpus fuzz/jma_seeds
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/fuzz-jma}
mkdir -p "$out/corpus"
sources=(
  fuzz/jma_fuzz.cpp
  jma/jma_list.cpp jma/jma_list_model.cpp jma/jma_details.cpp jma/jma_json.cpp
  common/date_time.cpp common/geodesy.cpp common/log.cpp common/number_format.cpp
  common/records.cpp common/helpers.cpp common/http_client.cpp
)
cd "$root"
clang++ -std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -DQT_NO_CAST_FROM_ASCII -I"$root" \
  $(pkg-config --cflags Qt6Core Qt6Gui libcurl) \
  "${sources[@]}" \
  $(pkg-config --libs Qt6Core Qt6Gui libcurl) \
  -o "$out/jma_fuzz"
echo "built $out/jma_fuzz"
