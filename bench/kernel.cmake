# Application kernel benchmarks.
calmora_bench(kernel_logger_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/kernel_logger.cpp LIBS calmora_kernel)
calmora_bench(kernel_pool_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/kernel_pool.cpp LIBS calmora_kernel)
