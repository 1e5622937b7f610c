# Run as a script (CTest's FloorsCheck): -DCHECK=<CheckFloors.cmake> -DWORK=<scratch folder>.
# Runs the floors check with the real floors on small throwaway trees: a tree whose includes
# all point down passes, and every include up or along an unlisted sideways edge fails,
# naming the file and the include.
cmake_minimum_required(VERSION 3.25)

set(failures "")

# tree_case(<name> PASS|FAIL <text the message must hold, or ""> <file>=<include> ...)
# Each <file> gets the line #include "<include>" (or #include <...> when the include is
# written with angle brackets).
function(tree_case name expect text)
  set(root "${WORK}/${name}")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}")
  foreach(entry IN LISTS ARGN)
    string(FIND "${entry}" "=" eq)
    string(SUBSTRING "${entry}" 0 ${eq} path)
    math(EXPR start "${eq} + 1")
    string(SUBSTRING "${entry}" ${start} -1 included)
    if(included MATCHES "^<")
      file(APPEND "${root}/${path}" "#include ${included}\n")
    else()
      file(APPEND "${root}/${path}" "#include \"${included}\"\n")
    endif()
  endforeach()
  execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${root} -P "${CHECK}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expect STREQUAL "PASS" AND NOT rc EQUAL 0)
    list(APPEND failures "${name}: expected to pass, failed with:\n${out}")
  elseif(expect STREQUAL "FAIL" AND rc EQUAL 0)
    list(APPEND failures "${name}: expected to fail, passed")
  elseif(NOT text STREQUAL "")
    string(FIND "${out}" "${text}" at)
    if(at EQUAL -1)
      list(APPEND failures "${name}: the message does not name '${text}':\n${out}")
    endif()
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

tree_case(clean PASS ""
  "common/a.h=common/b.h"
  "common/a.cpp=<sys/time.h>"
  "common/b.cpp=<QtCore/QString>"
  "settings/options.cpp=common/a.h"
  "maps/map.cpp=settings/options.h"
  "monitor/view.h=maps/map.h"
  "training/console.cpp=monitor/view.h"
  "jma/list.cpp=monitor/view.h"
  "jma/list.cpp=maps/map.h"
  "sitelist/page.cpp=monitor/view.h"
  "app/main.cpp=jma/list_form.h"
  "app/window.cpp=sitelist/page.h"
  "tests/ui/window_test.cpp=app/window.h"
  "tools/probe/main.cpp=app/window.h"
  "bench/engine_bench.cpp=app/window.h")

tree_case(common_reads_settings FAIL
  "common/net_settings.cpp: #include \"settings/options.h\" (common/ may include nothing of ours)"
  "common/net_settings.cpp=common/http_client.h"
  "common/net_settings.cpp=settings/options.h")
tree_case(subsystem_includes_app FAIL "monitor/monitor_view.h: #include \"app/page_items.h\""
  "monitor/monitor_view.h=app/page_items.h")
tree_case(settings_includes_a_subsystem FAIL "settings/options.cpp: #include \"monitor/view.h\""
  "settings/options.cpp=monitor/view.h")
tree_case(unlisted_sideways_edge FAIL "maps/map.cpp: #include \"jma/list.h\""
  "maps/map.cpp=jma/list.h")
tree_case(sideways_edge_runs_one_way FAIL "monitor/engine.cpp: #include \"training/queue.h\""
  "training/console.cpp=monitor/engine.h"
  "monitor/engine.cpp=training/queue.h")
tree_case(angle_brackets FAIL "sitelist/page.cpp: #include \"app/title_bar_widget.h\""
  "sitelist/page.cpp=<app/title_bar_widget.h>")
tree_case(every_offender_named FAIL "jma/pages_form.cpp: #include \"app/main_window.h\""
  "common/push_sender.cpp=settings/options.h"
  "jma/pages_form.cpp=app/main_window.h")

if(failures)
  list(JOIN failures "\n" msg)
  message(FATAL_ERROR "${msg}")
endif()
