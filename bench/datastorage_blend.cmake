calmora_bench(bench_datastorage_blend SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/datastorage_blend.cpp
              LIBS calmora_datastorage)
calmora_bench(bench_datastorage_blend_kernels SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/datastorage_blend_kernels.cpp
              LIBS calmora_datastorage)
