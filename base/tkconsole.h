#pragma once
// The platform console: where fatal errors and console-bound warnings are echoed.

/// Writes formatted text to the platform console (standard error unless a sink is set).
void tkPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// Writes the formatted text of a platform error to the console, as tkPrintf does; it does
/// not end the program (the caller goes on with its fallback).
void tkFatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Receives each formatted console text; tests install one to see what reaches the console.
using TKConsoleSink = void (*)(const char* text);

/// Replaces the console sink; null restores standard error. Returns the previous sink.
TKConsoleSink tkSetConsoleSink(TKConsoleSink sink);
