# Brush masks and coverage strokes of the retouching brushes.
calmora_bench(bench_dataview_brush SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dataview_brush.cpp LIBS calmora_dataview)
# The navigator's share of a pan of the image window (run under Xvfb).
calmora_bench(bench_dataview_navigator SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dataview_navigator.cpp LIBS calmora_dataview)
# The preview box's marching ants on an idle 1920 x 1080 view (run under Xvfb).
calmora_bench(bench_dataview_preview_rect SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dataview_preview_rect.cpp
              LIBS calmora_dataview calmora_resources)
# Brush latency of the retouching brushes on a shown image window (run
# under Xvfb).
calmora_bench(bench_dataview_brush_latency SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dataview_brush_latency.cpp
              LIBS calmora_dataview)
