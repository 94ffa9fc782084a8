# Display conversion of texture tiles.
calmora_bench(bench_gpu_display_conversion SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gpu_display_conversion.cpp
              LIBS calmora_gpu)

# Texture uploads through locks against bare uploads, and shared single-colour tiles.
calmora_bench(bench_gpu_textures SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gpu_textures.cpp LIBS calmora_gpu)

# Texture grid passes: conversion and upload of a window of tiles, direct and
# through a colour transform.
calmora_bench(bench_gpu_texture_grid SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gpu_texture_grid.cpp LIBS calmora_gpu)

# Viewport frames: a pan of a full-HD view of a converted image against a bare
# draw of the same quads.
calmora_bench(bench_gpu_viewport SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gpu_viewport.cpp LIBS calmora_gpu)
