#pragma once

#include <windows.h>

namespace stand_in {

// Posted to the view window: draw a frame; run the Dart side's next steps;
// deliver the Dart side's oldest waiting answer.
constexpr UINT kFrameMessage = WM_APP + 1;
constexpr UINT kDartStepMessage = WM_APP + 2;
constexpr UINT kDartAnswerMessage = WM_APP + 3;

}  // namespace stand_in
