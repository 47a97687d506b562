# cmake -DSOURCE_DIR=<source> -DWORK=<folder> -DTHRESHOLD=<0..100> -P UnitSecurity.cmake
# The panel's unit as a package installs it (prefix /usr) must score THRESHOLD
# (tenths: 20 is 2.0) or lower in `systemd-analyze security --offline=yes`.
find_program(ANALYZE systemd-analyze)
if(NOT ANALYZE)
  message("systemd-analyze is not installed (scripts/install-deps test installs systemd)")
  if("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "CI must check the unit")
  endif()
  return()
endif()
include("${SOURCE_DIR}/cmake/Dravon38Layout.cmake")
file(MAKE_DIRECTORY "${WORK}")
set(unit "${WORK}/dravon38-panel.service")
dravon38_configure_unit("${SOURCE_DIR}/src/app/panel/dravon38-panel.service.in" "${unit}" /usr bin share /etc /var)
execute_process(COMMAND ${ANALYZE} security --offline=yes --threshold=${THRESHOLD} "${unit}"
  RESULT_VARIABLE failed OUTPUT_VARIABLE table ERROR_VARIABLE table)
string(REGEX MATCH "Overall exposure level[^\n]*" overall "${table}")
message("${overall}")
if(failed)
  message(FATAL_ERROR "the unit scores above ${THRESHOLD} tenths:\n${table}")
endif()
