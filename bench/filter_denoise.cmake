# Denoise filter stages.
calmora_bench(bench_filter_denoise SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/filter_denoise.cpp LIBS calmora_filter)

# Against OpenCV's non-local means (benchmark-only dependency,
# libopencv-photo-dev, installed by scripts/setup.sh; looked up by file).
find_path(CALMORA_OPENCV_PHOTO_INCLUDE opencv2/photo.hpp PATH_SUFFIXES opencv4)
find_library(CALMORA_OPENCV_PHOTO opencv_photo)
find_library(CALMORA_OPENCV_CORE_LIB opencv_core)
if(CALMORA_OPENCV_PHOTO_INCLUDE AND CALMORA_OPENCV_PHOTO AND CALMORA_OPENCV_CORE_LIB)
  calmora_bench(bench_filter_nlmeans SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/filter_nlmeans.cpp
                LIBS calmora_filter ${CALMORA_OPENCV_PHOTO} ${CALMORA_OPENCV_CORE_LIB})
  target_include_directories(bench_filter_nlmeans PRIVATE ${CALMORA_OPENCV_PHOTO_INCLUDE})
else()
  message(STATUS "OpenCV photo module not found: bench_filter_nlmeans is not built")
endif()
