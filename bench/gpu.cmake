# Display conversion of texture tiles.
calmora_bench(bench_gpu_display_conversion SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gpu_display_conversion.cpp
              LIBS calmora_gpu)
