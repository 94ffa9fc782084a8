# Neural-network layer: tensor conversions (one pass, one loop per type pair)
# and whole-file model reads.
calmora_bench(bench_nn_tensor SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/nn_tensor.cpp LIBS calmora_nn)
# The AI tile cache's overhead around one model run on a 1024 x 1024 tile.
calmora_bench(bench_nn_tile_cache SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/nn_tile_cache.cpp LIBS calmora_nn)
add_dependencies(bench_nn_tile_cache calmora_onnxruntime)
# The project's three denoising models: RunNN on one 1152 x 1152 model input
# each, seconds and GMAC per tile (needs the models in the bundle).
calmora_bench(bench_nn_models SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/nn_models.cpp LIBS calmora_nn)
target_compile_definitions(bench_nn_models PRIVATE CALMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench_nn_models calmora_onnxruntime)
if(TARGET calmora_models)
  add_dependencies(bench_nn_models calmora_models)
endif()
