/*
 * Holds a method name and its optional arguments as one call, the form that codecs decode into and
 * that channel handlers receive.
 */
#pragma once

#include <memory>
#include <string>

#include "flutter/encodable_value.h"

namespace flutter {

// A method name with its (possibly null) arguments.
template <typename T = EncodableValue>
class MethodCall {
 public:
  MethodCall(const std::string& method_name, std::unique_ptr<T> arguments)
      : method_name_(method_name), arguments_(std::move(arguments)) {}

  const std::string& method_name() const { return method_name_; }
  // Null when the call has no arguments; the pointer stays valid as long as the call exists.
  const T* arguments() const { return arguments_.get(); }

 private:
  std::string method_name_;
  std::unique_ptr<T> arguments_;
};

}  // namespace flutter
