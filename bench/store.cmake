# The presets on the plant store beside the preset file: a limit save's round
# trip and the read of a show, on a PostgreSQL server of the benchmark's own.
if(TARGET dravon38_postgres_server)
  dravon38_benchmark(dravon38_store_benchmark
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/store/StoreBenchmark.cpp
    LIBS dravon38_services dravon38_sqlite dravon38_store dravon38_files dravon38_postgres_server)
endif()
