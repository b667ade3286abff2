/*
 * Builds a view on a freshly created engine, hands the engine handle to a view controller, and
 * forwards redraw and top-level window messages to it. If the engine does not run or the
 * controller cannot be created, engine_ is reset and controller_ and view_ stay null. Each method
 * shown then does nothing.
 */
#include "flutter/flutter_view_controller.h"

namespace flutter {

FlutterViewController::FlutterViewController(int width, int height, const DartProject& project)
    : engine_(std::make_unique<FlutterEngine>(project)) {
  if (!engine_->IsRunning()) {
    engine_.reset();
    return;
  }
  // RelinquishEngine clears the engine wrapper's ownership, so its destructor will not destroy the
  // handle that now goes to the controller.
  controller_ = FlutterDesktopViewControllerCreate(width, height, engine_->RelinquishEngine());
  if (controller_ == nullptr) {
    engine_.reset();
    return;
  }
  view_ = std::make_unique<FlutterView>(FlutterDesktopViewControllerGetView(controller_));
}

FlutterViewController::~FlutterViewController() {
  if (controller_ != nullptr) FlutterDesktopViewControllerDestroy(controller_);
}

void FlutterViewController::ForceRedraw() {
  if (controller_ != nullptr) FlutterDesktopViewControllerForceRedraw(controller_);
}

std::optional<LRESULT> FlutterViewController::HandleTopLevelWindowProc(HWND hwnd, UINT message,
                                                                       WPARAM wparam,
                                                                       LPARAM lparam) {
  // result is returned only when the embedding reports that it handled the message; std::nullopt
  // tells the caller it did not.
  LRESULT result = 0;
  if (controller_ != nullptr && FlutterDesktopViewControllerHandleTopLevelWindowProc(
                                    controller_, hwnd, message, wparam, lparam, &result)) {
    return result;
  }
  return std::nullopt;
}

}  // namespace flutter
