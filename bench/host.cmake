# The host stand-in's image files.
calmora_bench(bench_host_png SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/host_png.cpp LIBS calmora_hoststandin)
