#pragma once
// The platform console: where fatal errors and console-bound warnings are echoed.

/// Writes formatted text to the platform console (standard error unless a sink is set).
void tkPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Receives each formatted console text; tests install one to see what reaches the console.
using TKConsoleSink = void (*)(const char* text);

/// Replaces the console sink; null restores standard error. Returns the previous sink.
TKConsoleSink tkSetConsoleSink(TKConsoleSink sink);
