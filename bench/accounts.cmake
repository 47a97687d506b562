# What a PIN check costs with the parameters new verifiers are made with: one
# check, and a whole login on the account file (the account read, the check,
# the lock state written back).
dravon38_benchmark(dravon38_accounts_benchmark
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/accounts/PinCheckBenchmark.cpp
  LIBS dravon38_accounts)
