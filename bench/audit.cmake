# What one entry of the audit trail costs: committed on its own, in a burst,
# and what the screen's thread pays to hand it over.
dravon38_benchmark(dravon38_audit_benchmark
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/audit/AuditBenchmark.cpp
  LIBS dravon38_audit)
