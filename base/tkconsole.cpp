/*
 * Formats console text and hands it to the installed sink, or to standard error with a line end
 * added. Both entry points share one writer.
 */
#include "base/tkconsole.h"

#include <cstdarg>
#include <cstdio>

namespace {
TKConsoleSink s_sink = nullptr;

void consoleWrite(const char* format, va_list args) {
  // Longer text is cut to 1023 characters and the terminator.
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  if (s_sink) {
    s_sink(text);
  } else {
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
  }
}
}  // namespace

void tkPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  consoleWrite(format, args);
  va_end(args);
}

void tkFatalError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  consoleWrite(format, args);
  va_end(args);
}

TKConsoleSink tkSetConsoleSink(TKConsoleSink sink) {
  TKConsoleSink old = s_sink;
  s_sink = sink;
  return old;
}
