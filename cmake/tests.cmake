find_package(GTest REQUIRED)
include(GoogleTest)

set(MORLIX_SAMPLES_DEFAULT "${CMAKE_SOURCE_DIR}/../shared/dwg-samples")

# GoogleTest and the standard headers most test files share, compiled once and
# reused by every test executable. The owner takes their flags (executable code,
# include folders, definitions) without linking the library, so it builds beside
# it; -Winvalid-pch reports a header that stops fitting those flags instead of
# parsing it again in silence. Test code builds at -O1, which compiles much
# faster; the library under test keeps the tree's optimisation.
set(test_pch_options ${CMAKE_CXX_COMPILE_OPTIONS_PIE} -Winvalid-pch -O1)
add_library(morlix_test_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
set_target_properties(morlix_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
target_compile_options(morlix_test_pch PRIVATE ${test_pch_options})
target_include_directories(morlix_test_pch PRIVATE
  $<TARGET_PROPERTY:morlix_dwg_core,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(morlix_test_pch PRIVATE
  $<TARGET_PROPERTY:morlix_dwg_core,INTERFACE_COMPILE_DEFINITIONS>)
target_link_libraries(morlix_test_pch PRIVATE GTest::gtest)
target_precompile_headers(morlix_test_pch PRIVATE
  <gtest/gtest.h> <algorithm> <cmath> <cstdint> <cstring> <filesystem> <fstream> <functional>
  <limits> <optional> <random> <sstream> <string> <string_view> <vector>)

file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(morlix_test_support STATIC ${support_sources})
target_include_directories(morlix_test_support PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(morlix_test_support PRIVATE MORLIX_SAMPLES_DEFAULT="${MORLIX_SAMPLES_DEFAULT}")
target_compile_options(morlix_test_support PRIVATE -O1)
target_link_libraries(morlix_test_support PUBLIC morlix_dwg_core GTest::gtest)

foreach(component bits cad container objects post export integration)
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${component}/*.cpp)
  if(test_sources)
    add_executable(test_${component} ${test_sources})
    target_link_libraries(test_${component} PRIVATE morlix_test_support morlix_dwg_core GTest::gtest_main)
    target_compile_options(test_${component} PRIVATE -Winvalid-pch -O1)
    target_precompile_headers(test_${component} REUSE_FROM morlix_test_pch)
    # Up to eight test files compile as one: names at file scope must differ
    # between the files of a folder.
    set_target_properties(test_${component} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    gtest_discover_tests(test_${component} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
  endif()
endforeach()

# The shared library must export exactly one symbol.
add_test(NAME shared_library_exports
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/check_exports.sh $<TARGET_FILE:morlix_dwg>)

# Each folder includes only the folders of the libraries it links.
get_property(layer_rules GLOBAL PROPERTY MORLIX_LAYER_RULES)
add_test(NAME layer_includes
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/check_layers.sh ${CMAKE_SOURCE_DIR} ${layer_rules})

# No two sources of one folder define the same name at file scope, so any
# unity batch of the folder compiles.
list(TRANSFORM layer_rules REPLACE "=.*" "" OUTPUT_VARIABLE layer_folders)
add_test(NAME unity_names
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/check_unity_names.sh ${CMAKE_SOURCE_DIR}
                 ${CMAKE_CXX_COMPILER} ${layer_folders})

# The command-line converter's messages on bad inputs and outputs, and its
# summary on standard error.
add_test(NAME convert_driver
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/convert_driver_test.sh
                 $<TARGET_FILE:morlix-dwg-convert> ${MORLIX_SAMPLES_DEFAULT}
                 ${CMAKE_BINARY_DIR}/convert_driver_test)
set_tests_properties(convert_driver PROPERTIES SKIP_RETURN_CODE 77)
