# Neural-network layer: tensor conversions (one pass, one loop per type pair)
# and whole-file model reads.
calmora_bench(bench_nn_tensor SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/nn_tensor.cpp LIBS calmora_nn)
# The AI tile cache's overhead around one model run on a 1024 x 1024 tile.
calmora_bench(bench_nn_tile_cache SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/nn_tile_cache.cpp LIBS calmora_nn)
add_dependencies(bench_nn_tile_cache calmora_onnxruntime)
