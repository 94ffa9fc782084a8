# Helpers shared by every folder.

# calmora_include_folder(<target> <scope> <folder> [DEPS <targets...>])
# The folder order, enforced: instead of the repository root, <target> gets
# <build>/include/<target> on its include path, a folder holding a link to
# its own source folder and to the folders of every calmora library it links
# (directly or through others). `#include "gpu/..."` from a library that
# does not link calmora_gpu then finds nothing and fails to build. Records
# the folder and the links for the libraries that link <target> later.
function(calmora_include_folder target scope folder)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  set(folders ${folder})
  foreach(dep ${A_DEPS})
    get_property(known GLOBAL PROPERTY CALMORA_FOLDERS_${dep} SET)
    if(known)
      get_property(more GLOBAL PROPERTY CALMORA_FOLDERS_${dep})
      list(APPEND folders ${more})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set_property(GLOBAL PROPERTY CALMORA_FOLDERS_${target} ${folders})
  set(dir ${PROJECT_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${dir})
  # Links left from an earlier configuration go (file(REMOVE) takes the link,
  # never what it points to).
  file(GLOB present LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  foreach(f ${present})
    if(NOT f IN_LIST folders)
      file(REMOVE ${dir}/${f})
    endif()
  endforeach()
  foreach(f ${folders})
    if(NOT IS_SYMLINK ${dir}/${f})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${f} ${dir}/${f} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} ${scope} ${dir} ${PROJECT_BINARY_DIR}/generated)
endfunction()

# calmora_library(<name> [QT] [DEPS <targets...>] [EXCLUDE <paths...>])
# One library per source folder, made of every .cpp/.c/.h in the folder
# (headers too, so that AUTOMOC sees them). Its code includes headers as
# "<folder>/<file>.h", and finds only its own folder's and those of the
# libraries it links (calmora_include_folder). EXCLUDE names files or subfolders,
# relative to the folder, that stay out of the library (a program's main, for
# one). A folder without sources yet is an interface library carrying its
# include path and dependencies.
function(calmora_library name)
  cmake_parse_arguments(A "QT" "" "DEPS;EXCLUDE" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(path ${A_EXCLUDE})
    get_filename_component(path "${path}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "calmora_library(${name}): nothing to exclude at ${path}")
    endif()
    foreach(list srcs hdrs)
      set(kept "")
      foreach(file ${${list}})
        string(FIND "${file}/" "${path}/" at)
        if(NOT at EQUAL 0)
          list(APPEND kept "${file}")
        endif()
      endforeach()
      set(${list} ${kept})
    endforeach()
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs} ${hdrs})
    calmora_include_folder(${name} PUBLIC ${folder} DEPS ${A_DEPS})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
    if(A_QT)
      set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
    endif()
  else()
    add_library(${name} INTERFACE)
    calmora_include_folder(${name} INTERFACE ${folder} DEPS ${A_DEPS})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

set(CALMORA_TEST_WRAPPER ${PROJECT_SOURCE_DIR}/tests/run-isolated.sh)

# The test programs each sanitizer stage of scripts/sanitize.sh runs, so that
# a sanitizer build makes only those (and what they need):
#   calmora_tests_address: label 'asan';
#   calmora_tests_thread: label 'tsan'.
# Neither holds a program labelled 'long' (exhaustive sweeps run only in the
# default build).
add_custom_target(calmora_tests_address)
add_custom_target(calmora_tests_thread)
# Test folders (under tests/) whose plain and offscreen programs the ASan
# stage runs besides those labelled 'asan' or 'tsan'; scripts/sanitize.sh
# sets the list and gives the reasons. Empty: every folder.
set(CALMORA_ASAN_FOLDERS "" CACHE STRING "Test folders whose plain and offscreen programs carry the 'asan' label")

# calmora_test(<name> SOURCES <files...> LIBS <targets...> [KIND plain|offscreen|display|display-uhd]
#              [LABELS <labels...>] [TIMEOUT <seconds>] [QT])
# A GoogleTest binary whose cases are discovered when the tests run, linked
# with tests/support (calmora_test_support). Test programs are named
# <folder>_<subject> (rpc_channel, datastorage_tiles). Every
# case runs through tests/run-isolated.sh, which gives it its own HOME, XDG
# folders and channel folder, and a display for the 'display' kind.
# Every case carries the ctest label of its kind, the labels of the folder's
# CALMORA_TEST_LABELS variable and those of LABELS:
#   asan  run by the ASan stage; given by calmora_test itself to the plain and
#         offscreen programs of the folders in CALMORA_ASAN_FOLDERS and to
#         every program labelled 'tsan';
#   tsan  run by the TSan stage (code whose threads TSan sees: no Qt threads);
#   long  an exhaustive sweep, run only in the default build.
# Labels belong to the whole program: a case that needs other labels goes into
# a program of its own.
function(calmora_test name)
  cmake_parse_arguments(A "QT" "KIND;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT A_KIND)
    set(A_KIND plain)
  endif()
  set(labels ${A_KIND} ${CALMORA_TEST_LABELS} ${A_LABELS})
  file(RELATIVE_PATH test_folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT "long" IN_LIST labels AND ("tsan" IN_LIST labels OR (A_KIND MATCHES "^(plain|offscreen)$" AND
     (NOT CALMORA_ASAN_FOLDERS OR test_folder IN_LIST CALMORA_ASAN_FOLDERS))))
    list(APPEND labels asan)
  endif()
  list(REMOVE_DUPLICATES labels)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} calmora_test_support calmora_test_isolation GTest::gtest GTest::gtest_main GTest::gmock
                                        Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    CALMORA_BUILD_DIR="${PROJECT_BINARY_DIR}"
    CALMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(A_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  endif()
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "${CALMORA_TEST_WRAPPER};${A_KIND}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS ${A_KIND})
  # The discovery passes its properties on as a flat list, which would split
  # a list of labels; the whole set is applied to the discovered cases by a
  # file ctest reads after the discovery's.
  if(NOT labels STREQUAL A_KIND)
    set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${label_file}
      "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
  endif()
  if(NOT "long" IN_LIST labels)
    if("asan" IN_LIST labels)
      add_dependencies(calmora_tests_address ${name})
    endif()
    if("tsan" IN_LIST labels)
      add_dependencies(calmora_tests_thread ${name})
    endif()
  endif()
endfunction()

# calmora_find_opencv([PHOTO])
# OpenCV for tests and benchmarks that compare with it (never for the
# product): its Debian packages ship no CMake configuration, so the headers
# and libraries are looked up by file. Defines the imported target
# Calmora::OpenCV (core and imgproc) and sets CALMORA_OPENCV_FOUND; with
# PHOTO also Calmora::OpenCVPhoto and CALMORA_OPENCV_PHOTO_FOUND.
function(calmora_find_opencv)
  cmake_parse_arguments(A "PHOTO" "" "" ${ARGN})
  _calmora_opencv_module(Calmora::OpenCV opencv2/imgproc.hpp found opencv_imgproc opencv_core)
  set(CALMORA_OPENCV_FOUND ${found} PARENT_SCOPE)
  if(A_PHOTO)
    _calmora_opencv_module(Calmora::OpenCVPhoto opencv2/photo.hpp found opencv_photo opencv_core)
    set(CALMORA_OPENCV_PHOTO_FOUND ${found} PARENT_SCOPE)
  endif()
endfunction()

# One OpenCV module: its header and libraries as an imported target.
function(_calmora_opencv_module target header found_var)
  string(MAKE_C_IDENTIFIER "${target}" id)
  string(TOUPPER "${id}" id)
  find_path(${id}_INCLUDE ${header} PATH_SUFFIXES opencv4)
  set(found TRUE)
  if(NOT ${id}_INCLUDE)
    set(found FALSE)
  endif()
  set(libs "")
  foreach(lib ${ARGN})
    find_library(${id}_${lib} ${lib})
    if(NOT ${id}_${lib})
      set(found FALSE)
    endif()
    list(APPEND libs ${${id}_${lib}})
  endforeach()
  if(found AND NOT TARGET ${target})
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    target_include_directories(${target} INTERFACE ${${id}_INCLUDE})
    target_link_libraries(${target} INTERFACE ${libs})
  endif()
  set(${found_var} ${found} PARENT_SCOPE)
endfunction()

# Info.plist lines for key/value pairs of strings.
function(_calmora_plist_strings out)
  set(text "")
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs key value)
    string(APPEND text "\t<key>${key}</key>\n\t<string>${value}</string>\n")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# calmora_bundle(<target> BUNDLE <dir.app|dir.plugin> NAME <CFBundleName>
#                IDENTIFIER <id> [EXECUTABLE <file name>] [STRINGS <key> <value>...])
# Places a module or executable into a bundle tree:
# <bundle>/Contents/Info.plist and <bundle>/Contents/MacOS/<file>. STRINGS adds
# further string keys to the Info.plist.
function(calmora_bundle target)
  cmake_parse_arguments(A "" "BUNDLE;NAME;IDENTIFIER;EXECUTABLE;VERSION" "STRINGS" ${ARGN})
  if(NOT A_VERSION)
    set(A_VERSION ${CALMORA_VERSION})
  endif()
  get_target_property(type ${target} TYPE)
  if(NOT A_EXECUTABLE)
    if(type STREQUAL "MODULE_LIBRARY" OR type STREQUAL "SHARED_LIBRARY")
      set(A_EXECUTABLE "${target}.so")
    else()
      set(A_EXECUTABLE "${target}")
    endif()
  endif()
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${A_BUNDLE}/Contents/MacOS"
    LIBRARY_OUTPUT_DIRECTORY "${A_BUNDLE}/Contents/MacOS"
    PREFIX ""
    OUTPUT_NAME "${A_EXECUTABLE}"
    SUFFIX "")
  calmora_bundle_plist(BUNDLE "${A_BUNDLE}" NAME "${A_NAME}" IDENTIFIER "${A_IDENTIFIER}"
                       EXECUTABLE "${A_EXECUTABLE}" VERSION "${A_VERSION}" STRINGS ${A_STRINGS})
endfunction()

# Writes a bundle's Info.plist without a target (used while a bundle's
# executable does not exist yet).
function(calmora_bundle_plist)
  cmake_parse_arguments(A "" "BUNDLE;NAME;IDENTIFIER;EXECUTABLE;VERSION" "STRINGS" ${ARGN})
  if(NOT A_VERSION)
    set(A_VERSION ${CALMORA_VERSION})
  endif()
  set(BUNDLE_EXECUTABLE "${A_EXECUTABLE}")
  set(BUNDLE_NAME "${A_NAME}")
  set(BUNDLE_IDENTIFIER "${A_IDENTIFIER}")
  set(BUNDLE_VERSION "${A_VERSION}")
  _calmora_plist_strings(BUNDLE_EXTRA ${A_STRINGS})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/Info.plist.in "${A_BUNDLE}/Contents/Info.plist" @ONLY)
  file(MAKE_DIRECTORY "${A_BUNDLE}/Contents/Resources" "${A_BUNDLE}/Contents/MacOS")
endfunction()

# calmora_translations(<out_var> <name> <ts files...>)
# Compiles Qt Linguist sources with lrelease into <binary dir>/<name>/ and
# writes <name>.qrc listing the catalogues under ":/translate/Translations",
# where the application object loads them. <out_var> receives the generated
# resource source (and the catalogues) to add to a target.
function(calmora_translations out name)
  find_package(Qt5 5.15 REQUIRED COMPONENTS LinguistTools)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set_source_files_properties(${ARGN} PROPERTIES OUTPUT_LOCATION ${dir})
  qt5_add_translation(qm_files ${ARGN})
  set(text "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/translate/Translations\">\n")
  foreach(qm ${qm_files})
    get_filename_component(file ${qm} NAME)
    string(APPEND text "    <file alias=\"${file}\">${qm}</file>\n")
  endforeach()
  string(APPEND text "</qresource>\n</RCC>\n")
  file(CONFIGURE OUTPUT ${dir}.qrc CONTENT "${text}" @ONLY)
  qt5_add_resources(rcc_sources ${dir}.qrc)
  set(${out} ${rcc_sources} ${qm_files} PARENT_SCOPE)
endfunction()
