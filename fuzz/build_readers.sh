#!/bin/bash
# Builds the fuzz targets of the program's own file readers with clang's libFuzzer, ASan
# and UBSan, outside the CMake build (it needs clang; the project builds with gcc):
#   ini_fuzz            the settings file, alone and through the whole settings model
#   tables_fuzz         the site list, area, municipality, municipality code and station
#                       tables
#   eewdata_fuzz        the recorded early warnings of the training console
#   sitelist_json_fuzz  the feed's site list as the site list builder downloads it
#
#   fuzz/build_readers.sh [output-folder] [target...]   (default: build/fuzz-readers, all)
# Run one (scripts/fuzz runs them all):
#   build/fuzz-readers/ini_fuzz -max_total_time=600 -dict=fuzz/ini.dict \
#       build/fuzz-readers/ini_corpus fuzz/ini_seeds
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/fuzz-readers}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(ini_fuzz tables_fuzz eewdata_fuzz sitelist_json_fuzz)
mkdir -p "$out"
cd "$root"

# The ground every reader stands on.
common=(
  common/date_time.cpp common/geodesy.cpp common/log.cpp common/number_format.cpp
  common/records.cpp common/helpers.cpp common/http_client.cpp common/endpoints.cpp
  common/ui_thread.cpp
)
settings=(
  settings/ini_file.cpp settings/options.cpp settings/options_item.cpp
  settings/options_sections.cpp settings/options_label_sections.cpp settings/option_value.cpp
  settings/options_error_log.cpp settings/last_applied_options.cpp settings/net_settings.cpp
  settings/location_settings.cpp
)

declare -A sources
sources[ini_fuzz]="fuzz/ini_fuzz.cpp ${settings[*]} ${common[*]}"
sources[tables_fuzz]="fuzz/tables_fuzz.cpp monitor/site_tables.cpp monitor/strict_number.cpp
  location/area_code_location.cpp location/city_code_table.cpp sitelist/site_list_builder.cpp
  ${settings[*]} ${common[*]}"
sources[eewdata_fuzz]="fuzz/eewdata_fuzz.cpp training/training_data.cpp
  training/training_console.cpp training/epicenter_table.cpp common/travel_time.cpp
  monitor/map_positions.cpp $out/moc_training_console.cpp ${common[*]}"
sources[sitelist_json_fuzz]="fuzz/sitelist_json_fuzz.cpp sitelist/site_list_builder.cpp
  monitor/site_tables.cpp monitor/strict_number.cpp ${settings[*]} ${common[*]}"

# The training console is a QObject: its meta-object code comes from moc.
moc=$(pkg-config --variable=libexecdir Qt6Core 2>/dev/null || true)/moc
[ -x "$moc" ] || moc=/usr/lib/qt6/libexec/moc
"$moc" -I"$root" training/training_console.h -o "$out/moc_training_console.cpp.new"
if cmp -s "$out/moc_training_console.cpp.new" "$out/moc_training_console.cpp"; then
  rm "$out/moc_training_console.cpp.new"
else
  mv "$out/moc_training_console.cpp.new" "$out/moc_training_console.cpp"
fi

flags=(-std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
  -DQT_NO_CAST_FROM_ASCII -DTAVRIO_SOURCE_DIR="\"$root\"" -I"$root")
# shellcheck disable=SC2207 # pkg-config's flags are words
flags+=($(pkg-config --cflags Qt6Core Qt6Gui libcurl))
# shellcheck disable=SC2207
libs=($(pkg-config --libs Qt6Core Qt6Gui libcurl) -lcpp-httplib)

# Each source is compiled once for all the targets that share it, and again only when
# it changed (or a header it includes did: the compiler's dependency file says).
mkdir -p "$out/obj"
object() {
  local source=$1
  local name=${source#"$root"/}
  local obj="$out/obj/${name//\//_}.o"
  local stale=0
  if [ ! -f "$obj" ] || [ ! -f "$obj.d" ]; then
    stale=1
  else
    # The dependency file lists the source and every header; any newer one rebuilds.
    for dep in $(sed -e 's/\\$//' -e 's/^[^:]*://' "$obj.d"); do
      if [ "$dep" -nt "$obj" ]; then
        stale=1
        break
      fi
    done
  fi
  if [ $stale -eq 1 ]; then
    clang++ "${flags[@]}" -MMD -MF "$obj.d" -c "$source" -o "$obj" >&2
  fi
  echo "$obj"
}

for target in "${targets[@]}"; do
  if [ -z "${sources[$target]:-}" ]; then
    echo "unknown target $target" >&2
    exit 2
  fi
  objects=()
  for source in ${sources[$target]}; do
    objects+=("$(object "$source")")
  done
  clang++ "${flags[@]}" "${objects[@]}" "${libs[@]}" -o "$out/$target"
  echo "built $out/$target"
done
