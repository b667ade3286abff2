# The Windows side: the desktop runner morlix_flutter.exe with the embedding,
# wrapper and plugins it builds against, and the Windows tests.
enable_language(RC)

# Wide-character Win32 for the runner, the stand-ins and their tests (not the library).
add_library(win32_unicode INTERFACE)
target_compile_definitions(win32_unicode INTERFACE UNICODE _UNICODE NOMINMAX)

include(${CMAKE_SOURCE_DIR}/platform/platform.cmake)

file(GLOB runner_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/runner/*.cpp)
list(REMOVE_ITEM runner_sources ${CMAKE_SOURCE_DIR}/runner/main.cpp)
add_library(morlix_runner STATIC ${runner_sources})
target_include_directories(morlix_runner PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(morlix_runner PUBLIC
  flutter_wrapper_app ${STAND_IN_PLUGINS} dwmapi shell32 ole32 advapi32 user32)

add_executable(morlix_flutter WIN32
  ${CMAKE_SOURCE_DIR}/runner/main.cpp ${CMAKE_SOURCE_DIR}/runner/resources/resources.rc)
target_link_options(morlix_flutter PRIVATE -municode)
target_link_libraries(morlix_flutter PRIVATE morlix_runner)
# The application bundle folder the engine is started with.
add_custom_command(TARGET morlix_flutter POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:morlix_flutter>/data/flutter_assets)

if(MORLIX_TESTS)
  enable_testing()
  include(${CMAKE_SOURCE_DIR}/tests/windows/windows_tests.cmake OPTIONAL)
endif()
