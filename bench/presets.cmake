# Loading the preset table and saving it back, on a real SQLite file.
dravon38_benchmark(dravon38_presets_benchmark
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/presets/PresetBenchmark.cpp
  LIBS dravon38_services dravon38_sqlite dravon38_files)
