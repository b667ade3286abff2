# libFuzzer targets, the whole conversion and one per layer, and the tool
# that writes their seeds from the sample drawings; scripts/fuzz.sh builds
# and runs them. They share the sanitizer tree's libraries, which carry the
# coverage instrumentation.
set(fuzz_dir ${CMAKE_SOURCE_DIR}/tests/fuzz)

# The heap bound of the targets and the input layouts of the object and
# writer targets, which the seed tool writes.
add_library(morlix_fuzz_support STATIC ${fuzz_dir}/heap_limit.cpp ${fuzz_dir}/object_inputs.cpp
  ${fuzz_dir}/writer_inputs.cpp)
target_compile_options(morlix_fuzz_support PRIVATE ${MORLIX_COVERAGE_OPTIONS})
target_link_libraries(morlix_fuzz_support PUBLIC morlix_container)

# morlix_fuzz_target(NAME SOURCE LIBRARY...): the binary morlix-fuzz-NAME.
function(morlix_fuzz_target name source)
  add_executable(morlix-fuzz-${name} ${fuzz_dir}/${source})
  target_compile_options(morlix-fuzz-${name} PRIVATE ${MORLIX_COVERAGE_OPTIONS})
  target_link_libraries(morlix-fuzz-${name} PRIVATE morlix_fuzz_support ${ARGN})
  target_link_options(morlix-fuzz-${name} PRIVATE -fsanitize=fuzzer)
endfunction()

morlix_fuzz_target(export export_fuzzer.cpp morlix_export)
morlix_fuzz_target(r2004 r2004_fuzzer.cpp morlix_container)
morlix_fuzz_target(r2007 r2007_fuzzer.cpp morlix_container)
morlix_fuzz_target(object-map object_map_fuzzer.cpp)
morlix_fuzz_target(object object_fuzzer.cpp morlix_objects)
morlix_fuzz_target(font font_fuzzer.cpp morlix_cad)
morlix_fuzz_target(writer writer_fuzzer.cpp morlix_export)

file(GLOB seed_sources CONFIGURE_DEPENDS ${fuzz_dir}/seeds/*.cpp)
add_executable(morlix-fuzz-seeds ${seed_sources})
target_link_libraries(morlix-fuzz-seeds PRIVATE morlix_fuzz_support morlix_test_images morlix_objects)
# The tool itself needs no checks; uninstrumented, it compiles in a third of
# the time.
target_compile_options(morlix-fuzz-seeds PRIVATE -fno-sanitize=all)
set_target_properties(morlix-fuzz-seeds PROPERTIES UNITY_BUILD ON)
