# Creation plus show of the screen at 1280 x 1024 on the demo file base with every picture.
if(DRAVON38_BUILD_QT)
  dravon38_benchmark(show_benchmark SOURCES show/ShowBenchmark.cpp
    LIBS Dravon38::Dravon38 dravon38_simulator)
  set(show_base "${PROJECT_BINARY_DIR}/data/filebase")
  if(DEFINED DRAVON38_DEMO_BASE)
    set(show_base "${DRAVON38_DEMO_BASE}")
  endif()
  target_compile_definitions(show_benchmark PRIVATE DRAVON38_DEMO_FILEBASE="${show_base}")
endif()
