# The bundle tree under the build folder:
#   Calmora.app/Contents/{Info.plist, MacOS/Calmora, Resources/, Frameworks/libonnxruntime.so}
#   Calmora.app/Contents/PlugIns/CalmoraThunk.plugin/Contents/{Info.plist, MacOS/CalmoraThunk.so}
# The program and plug-in targets place themselves with calmora_bundle();
# while one of them does not exist yet its Info.plist is still written.

if(NOT TARGET Calmora)
  calmora_bundle_plist(BUNDLE "${CALMORA_APP_BUNDLE}" NAME Calmora
                       IDENTIFIER "${CALMORA_APP_IDENTIFIER}" EXECUTABLE Calmora)
endif()
if(NOT TARGET CalmoraThunk)
  calmora_bundle_plist(BUNDLE "${CALMORA_PLUGIN_BUNDLE}" NAME CalmoraThunk
                       IDENTIFIER "${CALMORA_PLUGIN_IDENTIFIER}" EXECUTABLE CalmoraThunk.so
                       STRINGS BrokenSystemMarker "${CALMORA_BROKEN_SYSTEM_MARKER}")
endif()

set(CALMORA_ORT_LIBRARY "${CALMORA_ORT_DIR}/libonnxruntime.so.1.20.1")
set(CALMORA_FRAMEWORKS "${CALMORA_APP_BUNDLE}/Contents/Frameworks")
file(MAKE_DIRECTORY "${CALMORA_FRAMEWORKS}")
if(EXISTS "${CALMORA_ORT_LIBRARY}")
  add_custom_command(OUTPUT "${CALMORA_FRAMEWORKS}/libonnxruntime.so"
    COMMAND ${CMAKE_COMMAND} -E copy "${CALMORA_ORT_LIBRARY}" "${CALMORA_FRAMEWORKS}/libonnxruntime.so"
    DEPENDS "${CALMORA_ORT_LIBRARY}"
    COMMENT "Copying ONNX Runtime into the bundle")
  add_custom_target(calmora_onnxruntime ALL DEPENDS "${CALMORA_FRAMEWORKS}/libonnxruntime.so")
else()
  message(WARNING "ONNX Runtime not found at ${CALMORA_ORT_LIBRARY}; run ./test.sh to fetch it")
  add_custom_target(calmora_onnxruntime)
endif()
