find_package(GTest REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

set(MORLIX_SAMPLES_DEFAULT "${CMAKE_SOURCE_DIR}/../shared/dwg-samples")

# What all test code shares: code for executables, the default samples folder
# and -Winvalid-pch, which reports a precompiled header that stops fitting the
# flags instead of parsing it again in silence.
add_library(morlix_test_options INTERFACE)
target_compile_options(morlix_test_options INTERFACE ${CMAKE_CXX_COMPILE_OPTIONS_PIE} -Winvalid-pch)
target_compile_definitions(morlix_test_options INTERFACE
  MORLIX_SAMPLES_DEFAULT="${MORLIX_SAMPLES_DEFAULT}")
target_link_libraries(morlix_test_options INTERFACE GTest::gtest nlohmann_json::nlohmann_json)

# Test code compiles at -O1, much faster than at the tree's optimisation,
# which the library under test keeps. The unit tests, whose own code does
# little work at run time, compile at -O0, in half the time again; the
# writer's and the integration tests would run 60% longer so.
set(unit_test_folders bits cad container objects post)

# morlix_test_code(TARGET LEVEL): test code at -LEVEL, in unity batches, with
# GoogleTest and the standard headers most test files share precompiled, once
# per level, by morlix_test_pch_LEVEL. That owner takes the test code's flags
# (include folders, definitions) without linking the library, so it builds
# beside it.
function(morlix_test_code target level)
  set(pch morlix_test_pch_${level})
  if(NOT TARGET ${pch})
    add_library(${pch} OBJECT ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    target_include_directories(${pch} PRIVATE
      $<TARGET_PROPERTY:morlix_dwg_core,INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${pch} PRIVATE
      $<TARGET_PROPERTY:morlix_dwg_core,INTERFACE_COMPILE_DEFINITIONS>)
    set_target_properties(${pch} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_link_libraries(${pch} PRIVATE morlix_test_options)
    target_compile_options(${pch} PRIVATE -${level})
    target_precompile_headers(${pch} PRIVATE
      <gtest/gtest.h> <algorithm> <cmath> <cstdint> <cstring> <filesystem> <fstream> <functional>
      <limits> <optional> <random> <sstream> <string> <string_view> <vector>)
  endif()
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF UNITY_BUILD ON
                                             UNITY_BUILD_BATCH_SIZE ${MORLIX_UNITY_BATCH})
  target_link_libraries(${target} PRIVATE morlix_test_options)
  target_compile_options(${target} PRIVATE -${level})
  target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()

file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
get_target_property(image_sources morlix_test_images SOURCES)
list(REMOVE_ITEM support_sources ${image_sources})
add_library(morlix_test_support STATIC ${support_sources})
target_include_directories(morlix_test_support PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(morlix_test_support PUBLIC morlix_test_images morlix_dwg_core GTest::gtest)
morlix_test_code(morlix_test_support O1)

# Each folder's tests are one executable. CTest runs it in shards, each one
# process: the integration tests in eight, so that they spread over the
# processors and a shard loads the sample drawings it checks once.
set(test_folders bits cad container objects post export integration)
foreach(component IN LISTS test_folders)
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${component}/*.cpp)
  add_executable(test_${component} ${test_sources})
  target_link_libraries(test_${component} PRIVATE morlix_test_support morlix_dwg_core
                                                  GTest::gtest_main)
  if(component IN_LIST unit_test_folders)
    morlix_test_code(test_${component} O0)
  else()
    morlix_test_code(test_${component} O1)
  endif()
  set(shards 1)
  if(component STREQUAL "integration")
    set(shards 8)
  endif()
  foreach(shard RANGE 1 ${shards})
    set(name test_${component})
    if(shards GREATER 1)
      string(APPEND name "_${shard}of${shards}")
    endif()
    math(EXPR index "${shard} - 1")
    add_test(NAME ${name} COMMAND test_${component} --gtest_brief=1)
    # The shards start before the other test programs: they take longer.
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 COST ${shards}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
  endforeach()
endforeach()

# The shared library must export exactly one symbol.
add_test(NAME shared_library_exports
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/check_exports.sh $<TARGET_FILE:morlix_dwg>)

# Each folder includes only the folders of the libraries it links.
get_property(layer_rules GLOBAL PROPERTY MORLIX_LAYER_RULES)
add_test(NAME layer_includes
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/check_layers.sh ${CMAKE_SOURCE_DIR} ${layer_rules})

# No two sources of one folder define the same name at file scope, so any
# unity batch of the folder compiles: the library's folders, then the test
# folders.
list(TRANSFORM layer_rules REPLACE "=.*" "" OUTPUT_VARIABLE layer_folders)
add_test(NAME unity_names
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/check_unity_names.sh ${CMAKE_SOURCE_DIR}
                 ${CMAKE_CXX_COMPILER} ${MORLIX_UNITY_BATCH} ${layer_folders})
# The test folders' units see the test code's include folders (less the
# compiler's own) and definitions.
list(TRANSFORM test_folders PREPEND tests/ OUTPUT_VARIABLE test_unity_folders)
set(test_options "")
foreach(target GTest::gtest nlohmann_json::nlohmann_json)
  get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  list(REMOVE_ITEM dirs ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
  list(TRANSFORM dirs PREPEND -I)
  list(APPEND test_options ${dirs})
endforeach()
get_target_property(definitions morlix_test_options INTERFACE_COMPILE_DEFINITIONS)
list(TRANSFORM definitions PREPEND -D)
add_test(NAME unity_names_tests
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/check_unity_names.sh ${CMAKE_SOURCE_DIR}
                 ${CMAKE_CXX_COMPILER} ${MORLIX_UNITY_BATCH} ${test_options} ${definitions}
                 tests/support
                 ${test_unity_folders})
# The two checks start first: they take longest.
set_tests_properties(unity_names unity_names_tests PROPERTIES COST 20)

# The command-line converter's messages on bad inputs and outputs, and its
# summary on standard error.
add_test(NAME convert_driver
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/convert_driver_test.sh
                 $<TARGET_FILE:morlix-dwg-convert> ${MORLIX_SAMPLES_DEFAULT}
                 ${CMAKE_BINARY_DIR}/convert_driver_test)
set_tests_properties(convert_driver PROPERTIES SKIP_RETURN_CODE 77)
