# The Program.ini keys of one creation, read from files of growing size.
dravon38_benchmark(dravon38_profile_benchmark
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/profile/ProgramIniBenchmark.cpp
  LIBS dravon38_files)
