#pragma once

// Gives the process a console of its own for standard output and error.
void AttachDebugConsole();
