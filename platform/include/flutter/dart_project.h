#pragma once

#include <string>
#include <utility>
#include <vector>

namespace flutter {

// Where the compiled Dart program and its data live, and its arguments.
class DartProject {
 public:
  // path: the bundle folder, relative paths taken from the executable's folder.
  explicit DartProject(const std::wstring& path)
      : assets_path_(path + L"\\flutter_assets"),
        icu_data_path_(path + L"\\icudtl.dat"),
        aot_library_path_(path + L"\\app.so") {}

  // UTF-8 arguments of the Dart entry point.
  void set_dart_entrypoint_arguments(std::vector<std::string> arguments) {
    dart_entrypoint_arguments_ = std::move(arguments);
  }
  const std::vector<std::string>& dart_entrypoint_arguments() const {
    return dart_entrypoint_arguments_;
  }

  const std::wstring& assets_path() const { return assets_path_; }
  const std::wstring& icu_data_path() const { return icu_data_path_; }
  const std::wstring& aot_library_path() const { return aot_library_path_; }

 private:
  std::wstring assets_path_;
  std::wstring icu_data_path_;
  std::wstring aot_library_path_;
  std::vector<std::string> dart_entrypoint_arguments_;
};

}  // namespace flutter
