# Real transforms through the factory's compiled converters.
calmora_bench(bench_colour_factory SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/colour_factory.cpp
              LIBS calmora_datastorage)
