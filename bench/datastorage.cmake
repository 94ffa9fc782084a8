calmora_bench(bench_datastorage_conversion SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/datastorage_conversion.cpp
              LIBS calmora_datastorage)
calmora_bench(bench_datastorage_channel SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/datastorage_channel.cpp
              LIBS calmora_datastorage)
calmora_bench(bench_datastorage_apply SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/datastorage_apply.cpp
              LIBS calmora_datastorage)
calmora_bench(bench_datastorage_plane SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/datastorage_plane.cpp
              LIBS calmora_datastorage)
