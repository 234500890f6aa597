/*
 * Formats console text and hands it to the installed sink, or to standard error with a newline
 * added.
 */
#include "platform/base/tkconsole.h"

#include <cstdarg>
#include <cstdio>

namespace {
TKConsoleSink s_sink = nullptr;
}

void tkPrintf(const char* format, ...) {
  // Longer texts are cut to 1023 characters.
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (s_sink) {
    s_sink(text);
  } else {
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
  }
}

TKConsoleSink tkSetConsoleSink(TKConsoleSink sink) {
  TKConsoleSink old = s_sink;
  s_sink = sink;
  return old;
}
