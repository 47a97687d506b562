# The house rules for includes: dependencies run one way (app -> component ->
# control -> services -> platform; the simulator stands on platform alone),
# the core never includes Qt, and the public face below include/dravon38
# includes nothing of ours but itself.
#
# Checked at configure time (include() this file) and by the test house_rules
# (cmake -DDRAVON38_SOURCE_DIR=<top> -P cmake/Dravon38HouseRules.cmake).

if(NOT DEFINED DRAVON38_SOURCE_DIR)
  get_filename_component(DRAVON38_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

# dravon38_include_rule(folder [FLAT] [NO_QT] FORBID rooms...)
# No file in folder (FLAT: only directly in it) includes a header of the
# forbidden rooms ("services/IniAccess.h"); NO_QT: nor a Qt header.
function(dravon38_include_rule folder)
  cmake_parse_arguments(ARG "FLAT;NO_QT" "" "FORBID" ${ARGN})
  set(root "${DRAVON38_SOURCE_DIR}/${folder}")
  if(ARG_FLAT)
    file(GLOB files "${root}/*.h" "${root}/*.cpp")
  else()
    file(GLOB_RECURSE files "${root}/*.h" "${root}/*.cpp")
  endif()
  set(broken)
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" header "${line}")
      string(REGEX MATCH "^[^/]+" room "${header}")
      if((header MATCHES "/" AND room IN_LIST ARG_FORBID) OR (ARG_NO_QT AND header MATCHES "^Q[A-Za-z]*(/|$)"))
        file(RELATIVE_PATH shown "${DRAVON38_SOURCE_DIR}" "${file}")
        list(APPEND broken "  ${shown} includes ${header}")
      endif()
    endforeach()
  endforeach()
  if(broken)
    list(JOIN broken "\n" text)
    message(FATAL_ERROR "House rule broken: ${folder} must not include these:\n${text}")
  endif()
endfunction()

set(above_platform app component control services simulator)
dravon38_include_rule(src/platform FLAT NO_QT FORBID ${above_platform})
foreach(room memory files sqlite audit accounts link trend store)
  dravon38_include_rule(src/platform/${room} NO_QT FORBID ${above_platform})
endforeach()
dravon38_include_rule(src/platform/qt FORBID ${above_platform})
dravon38_include_rule(src/services NO_QT FORBID app component control simulator)
dravon38_include_rule(src/control NO_QT FORBID app component simulator)
dravon38_include_rule(src/simulator NO_QT FORBID app component control services)
dravon38_include_rule(include/dravon38 FORBID ${above_platform} platform)
