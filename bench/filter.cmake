calmora_bench(bench_filter_blur SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/filter_blur.cpp LIBS calmora_filter)
# OpenCV's Gaussian blur runs beside ours when its image processing module
# is there (a test-only package; see tests/filter).
find_path(CALMORA_OPENCV_INCLUDE opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
find_library(CALMORA_OPENCV_CORE opencv_core)
find_library(CALMORA_OPENCV_IMGPROC opencv_imgproc)
if(CALMORA_OPENCV_INCLUDE AND CALMORA_OPENCV_CORE AND CALMORA_OPENCV_IMGPROC)
  target_include_directories(bench_filter_blur PRIVATE ${CALMORA_OPENCV_INCLUDE})
  target_link_libraries(bench_filter_blur PRIVATE ${CALMORA_OPENCV_IMGPROC} ${CALMORA_OPENCV_CORE})
  target_compile_definitions(bench_filter_blur PRIVATE CALMORA_BENCH_OPENCV)
endif()
# The classic pipeline at the default settings, 3 MP and 12 MP.
calmora_bench(bench_filter_core SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/filter_core.cpp LIBS calmora_filter)
