# The Windows side: the desktop runner morlix_flutter.exe with the embedding,
# wrapper and plugins it builds against, and the Windows tests.
enable_language(RC)

# Wide-character Win32 for the runner, the stand-ins and their tests (not the library).
add_library(win32_unicode INTERFACE)
target_compile_definitions(win32_unicode INTERFACE UNICODE _UNICODE NOMINMAX)

# Code that is not shipped (the stand-ins, the tests and GoogleTest) builds at
# -O1, in about half the time; the library and the runner keep the release
# optimisation.
function(morlix_test_only)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE -O1)
  endforeach()
endfunction()

# Parsing <windows.h> takes most of the time of a file that includes it: the
# targets of several such files precompile it once. -Winvalid-pch turns a
# header that stops fitting the flags into an error instead of a slow build.
function(morlix_windows_pch target)
  target_compile_options(${target} PRIVATE -Winvalid-pch)
  target_precompile_headers(${target} ${ARGN})
endfunction()

# <windows.h> compiled once for the stand-ins and the tests; the runner, at
# its own optimisation, has its own.
add_library(windows_test_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
morlix_test_only(windows_test_pch)
target_link_libraries(windows_test_pch PRIVATE win32_unicode)
morlix_windows_pch(windows_test_pch PRIVATE <windows.h>)

include(${CMAKE_SOURCE_DIR}/platform/platform.cmake)
morlix_test_only(flutter_wrapper_codec flutter_windows flutter_wrapper_app ${STAND_IN_PLUGINS})
foreach(stand_in flutter_windows flutter_wrapper_app)
  morlix_windows_pch(${stand_in} REUSE_FROM windows_test_pch)
endforeach()

file(GLOB runner_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/runner/*.cpp)
list(REMOVE_ITEM runner_sources ${CMAKE_SOURCE_DIR}/runner/main.cpp)
add_library(morlix_runner STATIC ${runner_sources})
target_include_directories(morlix_runner PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(morlix_runner PUBLIC
  flutter_wrapper_app ${STAND_IN_PLUGINS} dwmapi shell32 ole32 advapi32 user32)
morlix_windows_pch(morlix_runner PRIVATE <windows.h> <memory> <optional> <string> <vector>)

add_executable(morlix_flutter WIN32
  ${CMAKE_SOURCE_DIR}/runner/main.cpp ${CMAKE_SOURCE_DIR}/runner/resources/resources.rc)
target_link_options(morlix_flutter PRIVATE -municode)
target_link_libraries(morlix_flutter PRIVATE morlix_runner)
morlix_windows_pch(morlix_flutter REUSE_FROM morlix_runner)
# The application bundle folder the engine is started with.
add_custom_command(TARGET morlix_flutter POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:morlix_flutter>/data/flutter_assets)

if(MORLIX_TESTS)
  enable_testing()
  include(${CMAKE_SOURCE_DIR}/tests/windows/windows_tests.cmake OPTIONAL)
endif()
