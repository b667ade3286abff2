#pragma once

#include <windows.h>

namespace stand_in {

// Posted to the view window: draw a frame; run the Dart side's next steps.
constexpr UINT kFrameMessage = WM_APP + 1;
constexpr UINT kDartStepMessage = WM_APP + 2;

}  // namespace stand_in
