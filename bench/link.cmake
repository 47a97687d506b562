# The refresh tick over the MQTT link (a broker on loopback) and over Modbus
# TCP (a tag server on loopback) against the in-memory store, how fast a
# machine's value reaches the screen, and the requests of one Modbus poll.
dravon38_benchmark(dravon38_link_benchmark
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/link/LinkBenchmark.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/Processes.cpp
  LIBS dravon38_control dravon38_memory dravon38_link dravon38_defaults)
target_include_directories(dravon38_link_benchmark PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(dravon38_link_benchmark PRIVATE
  DRAVON38_MACHINE_PEER="${PROJECT_SOURCE_DIR}/tests/support/machine_peer.py"
  DRAVON38_MODBUS_PEER="${PROJECT_SOURCE_DIR}/tests/support/modbus_peer.py"
  DRAVON38_DEMO_MAP="${PROJECT_SOURCE_DIR}/data/Parameter/Modbus.csv")
