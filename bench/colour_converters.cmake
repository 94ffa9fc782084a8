# Compiled colour converters against the run-time converter.
calmora_bench(bench_colour_converters SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/colour_converters.cpp
              LIBS calmora_datastorage)
