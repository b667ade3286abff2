# The builders of container images and font files, which the unit tests and
# the fuzz seed tool share. Test code builds at -O1 (see tests.cmake).
add_library(morlix_test_images STATIC
  ${CMAKE_SOURCE_DIR}/tests/support/r2004_test_image.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/r2007_test_image.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/font_files.cpp)
target_compile_options(morlix_test_images PRIVATE -O1)
target_link_libraries(morlix_test_images PUBLIC morlix_container)
