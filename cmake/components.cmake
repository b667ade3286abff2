# One static library per component; the shared library and the core library
# are both built from them.
function(morlix_component name)
  set(sources)
  foreach(dir IN LISTS ARGN)
    file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/export/morlix_dwg_export\\.cpp$")
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/export/include)
endfunction()

morlix_component(morlix_bits dwg/bits)
morlix_component(morlix_cad cad)
morlix_component(morlix_container dwg/container)
morlix_component(morlix_objects dwg/objects dwg/entities dwg/post)
morlix_component(morlix_export export)

target_link_libraries(morlix_container PUBLIC morlix_bits morlix_cad)
target_link_libraries(morlix_objects PUBLIC morlix_container morlix_bits morlix_cad)
target_link_libraries(morlix_export PUBLIC morlix_bits morlix_cad)
# The object loop and the writer meet only through the drawing model, but the
# container, objects and bits libraries may reference each other.
target_link_libraries(morlix_bits PUBLIC morlix_cad)

set(MORLIX_ENTRY ${CMAKE_SOURCE_DIR}/export/morlix_dwg_export.cpp)

add_library(morlix_dwg_core STATIC ${MORLIX_ENTRY})
target_compile_definitions(morlix_dwg_core PUBLIC MORLIX_DWG_STATIC)
target_link_libraries(morlix_dwg_core PUBLIC morlix_export morlix_objects morlix_container morlix_bits morlix_cad)

add_library(morlix_dwg SHARED ${MORLIX_ENTRY})
target_compile_definitions(morlix_dwg PRIVATE MORLIX_DWG_BUILDING)
target_link_libraries(morlix_dwg PRIVATE morlix_export morlix_objects morlix_container morlix_bits morlix_cad)
if(WIN32)
  set_target_properties(morlix_dwg PROPERTIES PREFIX "")
else()
  target_link_options(morlix_dwg PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
endif()
