// fontc: converts TrueType faces into a compiled font file.
//   fontc <out.qcf> <font name> <em size at 800 pixels> <Style>=<face file>...
// e.g. fontc default.qcf "Voidreach Sans" 12 Normal=Sans.ttf Bold=SansBold.ttf. Writes nothing
// and ends with status 1 when a face is missing or cannot be converted.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fontconvert.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: fontc <out.qcf> <font name> <em size at 800> <Style>=<face file>...\n");
    return 2;
  }
  FontConvertInput input;
  input.name = argv[2];
  char* end = nullptr;
  const long size = std::strtol(argv[3], &end, 10);
  if (end == argv[3] || *end != '\0' || size < 1 || size > 200) {
    std::fprintf(stderr, "fontc: bad em size '%s'\n", argv[3]);
    return 2;
  }
  input.sizeAt800 = static_cast<int>(size);
  for (int i = 4; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t equals = arg.find('=');
    if (equals == std::string::npos || equals == 0) {
      std::fprintf(stderr, "fontc: expected <Style>=<face file>, got '%s'\n", argv[i]);
      return 2;
    }
    input.faces.push_back({arg.substr(0, equals), arg.substr(equals + 1)});
  }
  FontFileRecord font;
  std::string error;
  if (!fontConvert(input, font, error) || !fontWriteFile(font, argv[1], error)) {
    std::fprintf(stderr, "fontc: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
