# Helpers shared by every target of the project.

# Our own code is built with all warnings; DRAVON38_WERROR (on in scripts/test
# and CI) makes them errors. A packager's plain build keeps them warnings, so
# a newer compiler's new warning never stops a build it does not concern.
function(dravon38_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -pedantic)
  if(DRAVON38_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# dravon38_library(name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library of one room with its namespaced alias Dravon38::<short name>.
# It sees the rooms below src/ and the public face below include/.
function(dravon38_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  string(REPLACE "dravon38_" "" short ${name})
  add_library(Dravon38::${short} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  dravon38_warnings(${name})
endfunction()

# A program a user runs, installed in bin; it finds the component library
# installed beside it, also below a prefix the loader does not search.
function(dravon38_install_program target)
  file(RELATIVE_PATH libdir "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")
  if(NOT "${CMAKE_INSTALL_FULL_LIBDIR}" IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${libdir}")
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
endfunction()

# Every target that `target` links, directly or through other targets, in `out`.
function(dravon38_linked_targets target out)
  set(seen)
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(real ${t} ALIASED_TARGET)
    if(real)
      set(t ${real})
    endif()
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libs ${t} ${property})
      foreach(lib IN LISTS libs)
        # $<LINK_ONLY:x> and the like name their target inside.
        string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" lib "${lib}")
        list(APPEND todo ${lib})
      endforeach()
    endforeach()
  endwhile()
  list(REMOVE_AT seen 0)
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# dravon38_forbid_links(target WHY forbidden...): fail the configure step when
# target links one of the forbidden targets, directly or through another.
function(dravon38_forbid_links target why)
  dravon38_linked_targets(${target} linked)
  foreach(lib IN LISTS linked)
    if(lib IN_LIST ARGN)
      message(FATAL_ERROR "${target} ${why} and must not link ${lib}")
    endif()
  endforeach()
endfunction()

# The core layers never see Qt: fail the configure step if one of them links it.
function(dravon38_forbid_qt target)
  dravon38_linked_targets(${target} linked)
  foreach(lib IN LISTS linked)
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
