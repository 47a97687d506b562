# One refresh tick of the component against the in-memory variable store.
dravon38_benchmark(dravon38_refresh_benchmark
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/refresh/RefreshBenchmark.cpp
  LIBS dravon38_control dravon38_memory dravon38_trend)
