# Colour transforms: pixels per second through a processing, and creation time.
calmora_bench(bench_cmm_transform SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cmm_transform.cpp LIBS calmora_cmm)
