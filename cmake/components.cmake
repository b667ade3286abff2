# One static library per folder; each links only the libraries below it, and
# the include check below holds each folder's includes to the same order. The
# shared library and the core library are both built from them.
set_property(GLOBAL PROPERTY MORLIX_LAYER_RULES "")

# Up to eight sources of a folder compile as one unit, which takes about a
# third of the time: names at file scope must differ between the files of a
# folder (the unity_names test checks it). The tests take the same batches.
set(MORLIX_UNITY_BATCH 8)

# morlix_component(NAME FOLDER [DEPENDS lib...])
function(morlix_component name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "DEPENDS")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/export/morlix_dwg_export\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/export/include)
  target_link_libraries(${name} PUBLIC ${arg_DEPENDS})
  target_compile_options(${name} PRIVATE ${MORLIX_COVERAGE_OPTIONS})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${MORLIX_UNITY_BATCH})
  # The folders this one may include: its own and those of its libraries.
  set(allowed ${dir})
  foreach(dep IN LISTS arg_DEPENDS)
    get_property(dep_allowed GLOBAL PROPERTY MORLIX_LAYER_${dep})
    list(APPEND allowed ${dep_allowed})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY MORLIX_LAYER_${name} ${allowed})
  list(JOIN allowed "," allowed_text)
  set_property(GLOBAL APPEND PROPERTY MORLIX_LAYER_RULES "${dir}=${allowed_text}")
endfunction()

morlix_component(morlix_cad cad)
morlix_component(morlix_bits dwg/bits)
include(${CMAKE_SOURCE_DIR}/cmake/code_page_tables.cmake)
morlix_component(morlix_container dwg/container DEPENDS morlix_bits morlix_cad)
morlix_component(morlix_entities dwg/entities DEPENDS morlix_container)
morlix_component(morlix_post dwg/post DEPENDS morlix_entities)
morlix_component(morlix_objects dwg/objects DEPENDS morlix_post)
morlix_component(morlix_export export DEPENDS morlix_objects)
# The macros of the Win32 headers stay out of the other sources of its batch.
set_source_files_properties(export/file_identity_windows.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# The feature writer formats on several threads.
find_package(Threads REQUIRED)
target_link_libraries(morlix_export PUBLIC Threads::Threads)

set(MORLIX_ENTRY ${CMAKE_SOURCE_DIR}/export/morlix_dwg_export.cpp)

# The static library is built only for what links it: the tests.
add_library(morlix_dwg_core STATIC EXCLUDE_FROM_ALL ${MORLIX_ENTRY})
target_compile_options(morlix_dwg_core PRIVATE ${MORLIX_COVERAGE_OPTIONS})
target_compile_definitions(morlix_dwg_core PUBLIC MORLIX_DWG_STATIC)
target_link_libraries(morlix_dwg_core PUBLIC morlix_export)

add_library(morlix_dwg SHARED ${MORLIX_ENTRY})
target_compile_options(morlix_dwg PRIVATE ${MORLIX_COVERAGE_OPTIONS})
target_compile_definitions(morlix_dwg PRIVATE MORLIX_DWG_BUILDING)
target_link_libraries(morlix_dwg PRIVATE morlix_export)
if(WIN32)
  set_target_properties(morlix_dwg PROPERTIES PREFIX "")
else()
  target_link_options(morlix_dwg PRIVATE -Wl,--exclude-libs,ALL)
  # Clang leaves the sanitizer runtime to the executable that loads the library.
  if(NOT (MORLIX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    target_link_options(morlix_dwg PRIVATE -Wl,--no-undefined)
  endif()
endif()
