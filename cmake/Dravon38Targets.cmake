# Helpers shared by every target of the project.

# Warnings are errors on our own code.
function(dravon38_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -pedantic -Werror)
endfunction()

# dravon38_library(name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library of one layer with its namespaced alias Dravon38::<short name>.
function(dravon38_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  string(REPLACE "dravon38_" "" short ${name})
  add_library(Dravon38::${short} ALIAS ${name})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
    $<INSTALL_INTERFACE:include/dravon38>)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  dravon38_warnings(${name})
endfunction()

# The core layers never see Qt: fail the configure step if one of them links it.
function(dravon38_forbid_qt target)
  get_target_property(libs ${target} LINK_LIBRARIES)
  foreach(lib IN LISTS libs)
    if(lib MATCHES "Qt")
      message(FATAL_ERROR "${target} is a core target and must not link ${lib}")
    endif()
  endforeach()
endfunction()

# dravon38_test(name SOURCES ... LIBS ... [QT])
# One GoogleTest executable; widget tests (QT) run on the offscreen platform.
function(dravon38_test name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    DRAVON38_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    DRAVON38_DATA_SOURCE="${PROJECT_SOURCE_DIR}/data")
  dravon38_warnings(${name})
  if(ARG_QT)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
