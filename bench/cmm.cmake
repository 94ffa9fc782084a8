# Colour engine: table evaluation, pixel packing, shaper stage, profile loading.
calmora_bench(bench_cmm SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cmm.cpp LIBS calmora_cmm)
