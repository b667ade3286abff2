#pragma once

#include <flutter/plugin_registry.h>

// Registers the eight plugins with their registrars, in a fixed order.
void RegisterAllPlugins(flutter::PluginRegistry* registry);
