# Host plane load and store on an in-memory host record, against memcpy.
calmora_bench(bench_host_planes SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/host_planes.cpp LIBS calmora_hostbridge)
