calmora_bench(bench_rpc_log SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/rpc_log.cpp LIBS calmora_rpc)
