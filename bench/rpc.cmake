calmora_bench(bench_rpc_log SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/rpc_log.cpp LIBS calmora_rpc)
calmora_bench(bench_rpc_channel SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/rpc_channel.cpp LIBS calmora_plugin)
add_dependencies(bench_rpc_channel fake_child)
target_compile_definitions(bench_rpc_channel PRIVATE FAKE_CHILD="$<TARGET_FILE:fake_child>")
