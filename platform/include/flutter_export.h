/*
 * Exports marked functions when building the library, and imports them otherwise.
 */
#pragma once

#ifdef FLUTTER_STAND_IN_BUILDING
#define FLUTTER_EXPORT __declspec(dllexport)
#else
#define FLUTTER_EXPORT __declspec(dllimport)
#endif
