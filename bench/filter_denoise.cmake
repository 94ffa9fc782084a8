# Denoise filter stages.
calmora_bench(bench_filter_denoise SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/filter_denoise.cpp LIBS calmora_filter)

# Against OpenCV's non-local means (benchmark-only dependency,
# libopencv-photo-dev, installed by scripts/setup.sh).
calmora_find_opencv(PHOTO)
if(CALMORA_OPENCV_PHOTO_FOUND)
  calmora_bench(bench_filter_nlmeans SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/filter_nlmeans.cpp
                LIBS calmora_filter Calmora::OpenCVPhoto)
else()
  message(STATUS "OpenCV photo module not found: bench_filter_nlmeans is not built")
endif()
