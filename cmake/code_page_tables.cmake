# The code-page tables of morlix_bits, generated from the build machine's
# iconv by a program built for the build machine, also when cross-compiling:
# every build tree embeds the same data.
if(CMAKE_CROSSCOMPILING)
  find_program(MORLIX_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
else()
  set(MORLIX_HOST_CXX ${CMAKE_CXX_COMPILER})
endif()

set(code_page_generator_source ${CMAKE_SOURCE_DIR}/tools/code_page_generator.cpp)
set(code_page_generator ${CMAKE_BINARY_DIR}/generated/code_page_generator)
set(code_page_tables ${CMAKE_BINARY_DIR}/generated/code_page_tables.cpp)
set(code_page_generator_options -std=c++20 -O0 -Wall -Wextra -Wpedantic)
if(MORLIX_WERROR)
  list(APPEND code_page_generator_options -Werror)
endif()

add_custom_command(OUTPUT ${code_page_generator}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${MORLIX_HOST_CXX} ${code_page_generator_options} -o ${code_page_generator}
          ${code_page_generator_source}
  DEPENDS ${code_page_generator_source}
  COMMENT "Building the code-page table generator for the build machine"
  VERBATIM)
add_custom_command(OUTPUT ${code_page_tables}
  COMMAND ${code_page_generator} ${code_page_tables}
  DEPENDS ${code_page_generator}
  COMMENT "Generating the code-page tables from iconv"
  VERBATIM)

target_sources(morlix_bits PRIVATE ${code_page_tables})
# Apart from the unity batches, so that it compiles beside them.
set_source_files_properties(${code_page_tables} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
