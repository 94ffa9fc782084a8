# Image rectangle requests served by the plug-in to the scripted fake child.
calmora_bench(bench_plugin_rect SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/plugin_rect.cpp LIBS calmora_plugin)
add_dependencies(bench_plugin_rect fake_child)
target_compile_definitions(bench_plugin_rect PRIVATE FAKE_CHILD="$<TARGET_FILE:fake_child>")
