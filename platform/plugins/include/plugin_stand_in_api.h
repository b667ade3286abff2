#pragma once

// Registration functions of the plugins that come as their own DLLs.
#ifdef PLUGIN_STAND_IN_BUILDING_DLL
#define PLUGIN_STAND_IN_DLL_API __declspec(dllexport)
#else
#define PLUGIN_STAND_IN_DLL_API __declspec(dllimport)
#endif
