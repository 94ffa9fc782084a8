# Real transforms through the factory's compiled converters against
# LittleCMS (an oracle for benchmarks only).
find_package(PkgConfig)
if(PkgConfig_FOUND AND NOT TARGET PkgConfig::LCMS2)
  pkg_check_modules(LCMS2 IMPORTED_TARGET GLOBAL lcms2)
endif()
if(TARGET PkgConfig::LCMS2)
  calmora_bench(bench_colour_factory SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/colour_factory.cpp
                LIBS calmora_datastorage PkgConfig::LCMS2)
endif()
