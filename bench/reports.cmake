# The error log in a flood: a repeat that is only counted against a report
# that is written to the log file.
dravon38_benchmark(dravon38_report_flood_benchmark
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/reports/ReportFloodBenchmark.cpp
  LIBS dravon38_files)
