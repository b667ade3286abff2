# Windows tests, run under wine by CTest (CMAKE_CROSSCOMPILING_EMULATOR).
# Tests that start the runner or change the prefix's registry share one lock:
# runner windows of one prefix see each other.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
morlix_test_only(gtest gtest_main)
include(GoogleTest)

set(WINDOWS_TESTS_DIR ${CMAKE_SOURCE_DIR}/tests/windows)

function(windows_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 test "" "LOCK" "SOURCES;LIBRARIES")
  add_executable(${target} ${test_SOURCES})
  morlix_test_only(${target})
  morlix_windows_pch(${target} REUSE_FROM windows_test_pch)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${test_LIBRARIES} win32_unicode GTest::gtest_main)
  set(properties TIMEOUT 120)
  if(test_LOCK)
    list(APPEND properties RESOURCE_LOCK ${test_LOCK})
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ${properties})
endfunction()

windows_gtest(test_windows_codec
  SOURCES ${WINDOWS_TESTS_DIR}/codec_test.cpp
  LIBRARIES flutter_wrapper_codec)

windows_gtest(test_windows_window LOCK wine_desktop
  SOURCES ${WINDOWS_TESTS_DIR}/window_test.cpp ${WINDOWS_TESTS_DIR}/import_patch.cpp
  LIBRARIES morlix_runner)

windows_gtest(test_windows_incoming_files
  SOURCES ${WINDOWS_TESTS_DIR}/incoming_files_test.cpp
  LIBRARIES morlix_runner)

add_executable(open_handler ${WINDOWS_TESTS_DIR}/open_handler.cpp)
morlix_test_only(open_handler)
morlix_windows_pch(open_handler REUSE_FROM windows_test_pch)
target_link_options(open_handler PRIVATE -municode)
target_link_libraries(open_handler PRIVATE win32_unicode)

windows_gtest(test_windows_program LOCK wine_desktop
  SOURCES ${WINDOWS_TESTS_DIR}/program_test.cpp ${WINDOWS_TESTS_DIR}/handoff_test.cpp
          ${WINDOWS_TESTS_DIR}/channel_test.cpp ${WINDOWS_TESTS_DIR}/runner_process.cpp
  LIBRARIES user32 advapi32 version)
add_dependencies(test_windows_program morlix_flutter open_handler)

# The sample drawings beside the project.
cmake_path(ABSOLUTE_PATH CMAKE_SOURCE_DIR NORMALIZE OUTPUT_VARIABLE source_dir)
cmake_path(APPEND source_dir .. shared dwg-samples OUTPUT_VARIABLE samples_dir)
cmake_path(NORMAL_PATH samples_dir)

windows_gtest(test_windows_dll
  SOURCES ${WINDOWS_TESTS_DIR}/dll_test.cpp)
add_dependencies(test_windows_dll morlix_dwg)
# Wine 8 makes no symbolic links: the test's link, to a drawing the test
# writes, is made here on the Unix side. Z: is the Unix root under wine.
set(dll_link_dir ${CMAKE_BINARY_DIR}/dll_test_links)
file(MAKE_DIRECTORY ${dll_link_dir})
file(CREATE_LINK drawing.dwg ${dll_link_dir}/symbolic.dwg SYMBOLIC)
target_compile_definitions(test_windows_dll PRIVATE
  MORLIX_WINE_SAMPLES_DIR="Z:${samples_dir}" MORLIX_WINE_LINK_DIR="Z:${dll_link_dir}")

# Converts drawings through morlix_dwg.dll, for the comparison with the Linux build.
add_executable(morlix_dll_convert ${WINDOWS_TESTS_DIR}/dll_convert.cpp)
morlix_test_only(morlix_dll_convert)
morlix_windows_pch(morlix_dll_convert REUSE_FROM windows_test_pch)
target_include_directories(morlix_dll_convert PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(morlix_dll_convert PRIVATE win32_unicode)
add_dependencies(morlix_dll_convert morlix_dwg)

set(MORLIX_NATIVE_CONVERTER "" CACHE FILEPATH "morlix-dwg-convert of a Linux build, to compare with")
if(MORLIX_NATIVE_CONVERTER)
  add_test(NAME dll_output_matches_native
           COMMAND bash ${WINDOWS_TESTS_DIR}/compare_with_native.sh ${MORLIX_NATIVE_CONVERTER}
                   $<TARGET_FILE:morlix_dll_convert> ${samples_dir}
                   ${CMAKE_BINARY_DIR}/native_comparison)
  set_tests_properties(dll_output_matches_native PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
endif()
