find_package(GTest REQUIRED)
include(GoogleTest)

set(MORLIX_SAMPLES_DEFAULT "${CMAKE_SOURCE_DIR}/../shared/dwg-samples")

file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(morlix_test_support STATIC ${support_sources})
target_include_directories(morlix_test_support PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(morlix_test_support PRIVATE MORLIX_SAMPLES_DEFAULT="${MORLIX_SAMPLES_DEFAULT}")
target_link_libraries(morlix_test_support PUBLIC morlix_dwg_core GTest::gtest)

foreach(component bits cad container objects export integration)
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${component}/*.cpp)
  if(test_sources)
    add_executable(test_${component} ${test_sources})
    target_link_libraries(test_${component} PRIVATE morlix_test_support morlix_dwg_core GTest::gtest_main)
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
