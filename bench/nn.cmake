# Neural-network layer: tensor conversions (one pass, one loop per type pair)
# and whole-file model reads.
calmora_bench(bench_nn_tensor SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/nn_tensor.cpp LIBS calmora_nn)
