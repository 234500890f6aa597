/*
 * Makes a short label for a chunk from its source string and tells precompiled chunks by their
 * first byte. The first character picks the form: `=' takes the rest literally, `@' marks a file
 * name, and other text is quoted by its first line.
 */
#include <cstdio>
#include <cstring>

#include "lua/interp/funcproto.h"

namespace lua4 {

void chunkId(char* out, const char* source, size_t bufflen) {
  if (bufflen == 0) return;
  out[0] = '\0';
  if (source == nullptr) return;
  if (source[0] == '=') {
    std::snprintf(out, bufflen, "%s", source + 1);
    return;
  }
  const long room = static_cast<long>(bufflen);
  if (source[0] == '@') {
    // A long file name keeps its end, which tells more than its beginning.
    const char* name = source + 1;
    // The sizeof counts the `%s' and the terminating zero: with bufflen 60, keep is 60 - 13 = 47.
    long keep = room - static_cast<long>(sizeof("file `...%s'"));
    long length = static_cast<long>(std::strlen(name));
    if (keep < 0) keep = 0;
    if (length > keep)
      std::snprintf(out, bufflen, "file `...%.99s'", name + (length - keep));
    else
      std::snprintf(out, bufflen, "file `%.99s'", name);
    return;
  }
  // Source text: its first line, cut to fit.
  long length = static_cast<long>(std::strcspn(source, "\n"));
  long keep = room - static_cast<long>(sizeof("string \"%.*s...\""));
  if (keep < 0) keep = 0;
  if (length > keep) length = keep;
  // True when the line was cut or more lines follow.
  if (source[length] != '\0')
    std::snprintf(out, bufflen, "string \"%.*s...\"", static_cast<int>(length), source);
  else
    std::snprintf(out, bufflen, "string \"%.99s\"", source);
}

bool isPrecompiled(const char* bytes, size_t size) { return size > 0 && bytes[0] == '\033'; }

}  // namespace lua4
