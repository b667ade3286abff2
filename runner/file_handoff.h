#pragma once

#include <windows.h>

#include <string>

// A second launch whose first argument names an existing file or folder hands
// its full path to the running window. True when that window took it.
bool ForwardFileToRunningInstance();

// The UTF-8 path of a hand-off WM_COPYDATA (its lParam); empty when the
// message is not a well-formed hand-off.
std::string ReadFileHandOff(LPARAM copy_data);
