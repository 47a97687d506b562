# Start-up to the first frame: the panel as a process against a hello-world
# window of the same size (bench/startup/HelloWindow.cpp), at 800, 1024 and
# 1280; and the paints of a refresh tick with eight values changing.
if(DRAVON38_BUILD_QT)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_executable(hello_window startup/HelloWindow.cpp)
  target_link_libraries(hello_window PRIVATE Qt6::Widgets)
  dravon38_warnings(hello_window)

  set(startup_base "${PROJECT_BINARY_DIR}/data/filebase")
  if(DEFINED DRAVON38_DEMO_BASE)
    set(startup_base "${DRAVON38_DEMO_BASE}")
  endif()
  dravon38_benchmark(startup_benchmark SOURCES startup/StartupBenchmark.cpp LIBS)
  target_compile_definitions(startup_benchmark PRIVATE DRAVON38_DEMO_FILEBASE="${startup_base}"
    DRAVON38_PANEL_PROGRAM="$<TARGET_FILE:dravon38-panel>" DRAVON38_HELLO_PROGRAM="$<TARGET_FILE:hello_window>")
  add_dependencies(startup_benchmark dravon38-panel hello_window)

  dravon38_benchmark(repaint_benchmark SOURCES repaint/RepaintBenchmark.cpp
    LIBS Dravon38::Dravon38 dravon38_simulator)
  target_compile_definitions(repaint_benchmark PRIVATE DRAVON38_DEMO_FILEBASE="${startup_base}")
endif()
