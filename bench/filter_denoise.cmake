# Denoise filter stages.
calmora_bench(bench_filter_denoise SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/filter_denoise.cpp LIBS calmora_filter)
