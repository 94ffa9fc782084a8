# The classic pipeline's plane stages against OpenCV (test-only dependency,
# libopencv-imgproc-dev, installed by scripts/setup.sh).
calmora_find_opencv()
if(CALMORA_OPENCV_FOUND)
  calmora_bench(bench_filter_lcc SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/filter_lcc.cpp LIBS calmora_filter Calmora::OpenCV)
  calmora_bench(bench_filter_median SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/filter_median.cpp
                LIBS calmora_filter Calmora::OpenCV)
else()
  message(STATUS "OpenCV not found: the filter plane benchmarks are not built")
endif()

calmora_bench(bench_filter_megatiles SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/filter_megatiles.cpp LIBS calmora_filter)
