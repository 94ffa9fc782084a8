# The classic pipeline's plane stages against OpenCV (test-only dependency,
# libopencv-imgproc-dev, installed by scripts/setup.sh; it ships no CMake
# configuration, so it is looked up by file).
find_path(CALMORA_OPENCV_INCLUDE opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
find_library(CALMORA_OPENCV_CORE opencv_core)
find_library(CALMORA_OPENCV_IMGPROC opencv_imgproc)
if(CALMORA_OPENCV_INCLUDE AND CALMORA_OPENCV_CORE AND CALMORA_OPENCV_IMGPROC)
  calmora_bench(bench_filter_lcc SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/filter_lcc.cpp
                LIBS calmora_filter ${CALMORA_OPENCV_IMGPROC} ${CALMORA_OPENCV_CORE})
  target_include_directories(bench_filter_lcc PRIVATE ${CALMORA_OPENCV_INCLUDE})
  calmora_bench(bench_filter_median SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/filter_median.cpp
                LIBS calmora_filter ${CALMORA_OPENCV_IMGPROC} ${CALMORA_OPENCV_CORE})
  target_include_directories(bench_filter_median PRIVATE ${CALMORA_OPENCV_INCLUDE})
else()
  message(STATUS "OpenCV not found: the filter plane benchmarks are not built")
endif()

calmora_bench(bench_filter_megatiles SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/filter_megatiles.cpp LIBS calmora_filter)
