calmora_bench(bench_filter_blur SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/filter_blur.cpp LIBS calmora_filter)
# OpenCV's Gaussian blur runs beside ours when its image processing module
# is there (a test-only package; see tests/filter).
calmora_find_opencv()
if(CALMORA_OPENCV_FOUND)
  target_link_libraries(bench_filter_blur PRIVATE Calmora::OpenCV)
  target_compile_definitions(bench_filter_blur PRIVATE CALMORA_BENCH_OPENCV)
endif()
# The classic pipeline at the default settings, 3 MP and 12 MP.
calmora_bench(bench_filter_core SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/filter_core.cpp LIBS calmora_filter)
