# The floors of the program, bottom up, and the one list of who may include whom. A folder
# may include its own files and those of the folders named after its colon; an include of
# any other of these folders fails the build (cmake/CheckFloors.cmake). common/ is the
# ground, settings/ stands on it, the subsystems on those, app/ on top. A subsystem may
# include another only along the few sideways edges written here.
#
# These are the product's source folders too. tests/, tools/, bench/ and fuzz/ stand
# outside the house and may include anything.
set(TAVRIO_FLOORS
  "common:"
  "settings: common"
  "maps: common settings"
  "monitor: common settings maps"
  "training: common settings monitor"
  "jma: common settings maps monitor"
  "volcano: common settings"
  "location: common settings"
  "sitelist: common settings monitor"
  "app: common settings maps monitor training jma volcano location sitelist")

# Sets <folders_var> to the folders in floor order and, for each folder F, TAVRIO_BELOW_F to
# the other folders F may include.
macro(tavrio_read_floors folders_var)
  set(${folders_var})
  foreach(_floor IN LISTS TAVRIO_FLOORS)
    if(NOT _floor MATCHES "^([a-z_]+):(.*)$")
      message(FATAL_ERROR "cmake/TavrioFloors.cmake: cannot read the floor \"${_floor}\"")
    endif()
    set(_name "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" _below)
    string(REGEX REPLACE "[ \t]+" ";" _below "${_below}")
    list(APPEND ${folders_var} "${_name}")
    set(TAVRIO_BELOW_${_name} "${_below}")
  endforeach()
endmacro()
