# Our stand-in for the Flutter Windows embedding (flutter_windows.dll), its C++
# client wrapper and the eight plugins: just enough for the runner to build and
# run, with a log and a scripted Dart side for the tests.
set(STAND_IN_DIR ${CMAKE_SOURCE_DIR}/platform)

add_library(flutter_wrapper_codec STATIC
  ${STAND_IN_DIR}/client_wrapper/standard_codec.cpp
  ${STAND_IN_DIR}/client_wrapper/standard_codec_serializer.cpp)
target_include_directories(flutter_wrapper_codec PUBLIC ${STAND_IN_DIR}/include ${CMAKE_SOURCE_DIR})
target_link_libraries(flutter_wrapper_codec PUBLIC win32_unicode)

file(GLOB embedding_sources CONFIGURE_DEPENDS ${STAND_IN_DIR}/embedding/*.cpp)
add_library(flutter_windows SHARED ${embedding_sources})
set_target_properties(flutter_windows PROPERTIES PREFIX "")
target_compile_definitions(flutter_windows PRIVATE FLUTTER_STAND_IN_BUILDING)
target_include_directories(flutter_windows PUBLIC ${STAND_IN_DIR}/include)
target_link_libraries(flutter_windows PUBLIC win32_unicode PRIVATE flutter_wrapper_codec user32 gdi32)

add_library(flutter_wrapper_app STATIC
  ${STAND_IN_DIR}/client_wrapper/engine_messenger.cpp
  ${STAND_IN_DIR}/client_wrapper/flutter_engine.cpp
  ${STAND_IN_DIR}/client_wrapper/flutter_view_controller.cpp)
target_link_libraries(flutter_wrapper_app PUBLIC flutter_windows flutter_wrapper_codec)

# One plugin: kind STATIC (linked into the executable) or SHARED (its own DLL).
function(stand_in_plugin target kind header function)
  add_library(${target} ${kind} ${STAND_IN_DIR}/plugins/plugin_stand_in.cpp)
  target_include_directories(${target} PUBLIC ${STAND_IN_DIR}/plugins/include)
  target_compile_definitions(${target} PRIVATE
    PLUGIN_STAND_IN_HEADER="${header}" PLUGIN_STAND_IN_FUNCTION=${function})
  target_link_libraries(${target} PUBLIC flutter_windows)
  if(kind STREQUAL "SHARED")
    set_target_properties(${target} PROPERTIES PREFIX "")
    target_compile_definitions(${target} PRIVATE PLUGIN_STAND_IN_BUILDING_DLL)
  endif()
endfunction()

stand_in_plugin(cloud_firestore_plugin STATIC
  cloud_firestore/cloud_firestore_plugin_c_api.h CloudFirestorePluginCApiRegisterWithRegistrar)
stand_in_plugin(firebase_app_check_plugin STATIC
  firebase_app_check/firebase_app_check_plugin_c_api.h FirebaseAppCheckPluginCApiRegisterWithRegistrar)
stand_in_plugin(firebase_auth_plugin STATIC
  firebase_auth/firebase_auth_plugin_c_api.h FirebaseAuthPluginCApiRegisterWithRegistrar)
stand_in_plugin(firebase_core_plugin STATIC
  firebase_core/firebase_core_plugin_c_api.h FirebaseCorePluginCApiRegisterWithRegistrar)
stand_in_plugin(firebase_storage_plugin STATIC
  firebase_storage/firebase_storage_plugin_c_api.h FirebaseStoragePluginCApiRegisterWithRegistrar)
stand_in_plugin(geolocator_windows_plugin SHARED
  geolocator_windows/geolocator_windows.h GeolocatorWindowsRegisterWithRegistrar)
stand_in_plugin(permission_handler_windows_plugin SHARED
  permission_handler_windows/permission_handler_windows_plugin.h
  PermissionHandlerWindowsPluginRegisterWithRegistrar)
stand_in_plugin(url_launcher_windows_plugin SHARED
  url_launcher_windows/url_launcher_windows.h UrlLauncherWindowsRegisterWithRegistrar)

set(STAND_IN_PLUGINS
  cloud_firestore_plugin firebase_app_check_plugin firebase_auth_plugin firebase_core_plugin
  firebase_storage_plugin geolocator_windows_plugin permission_handler_windows_plugin
  url_launcher_windows_plugin)
