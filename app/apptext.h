#pragma once
// Bounded copies of the application's fixed-size texts.

#include <cstddef>
#include <cstring>

/// Copies text into out (size bytes) when it fits; false, out untouched, otherwise.
inline bool appCopyText(char* out, size_t size, const char* text) {
  const size_t length = std::strlen(text);
  if (length >= size) return false;
  std::memcpy(out, text, length + 1);
  return true;
}
