// luachunk: writes a precompiled Lua 4.0 chunk from a source file, and lists compiled code.
//
//   luachunk [-l] [-p] [-o out.lub] in.lua
//     -o out.lub   write the precompiled chunk to out.lub
//     -l           list the instructions of the compiled chunk
//     -p           only check the syntax
// A source file that already is a precompiled chunk is loaded (and checked) as one.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "lua/interp/front_listing.h"
#include "lua/interp/funcproto.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: luachunk [-l] [-p] [-o out.lub] in.lua\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* output = nullptr;
  const char* input = nullptr;
  bool list = false;
  bool parseOnly = false;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "-o") == 0 && k + 1 < argc) {
      output = argv[++k];
    } else if (std::strcmp(argv[k], "-l") == 0) {
      list = true;
    } else if (std::strcmp(argv[k], "-p") == 0) {
      parseOnly = true;
    } else if (argv[k][0] == '-' || input != nullptr) {
      return usage();
    } else {
      input = argv[k];
    }
  }
  if (input == nullptr || (output == nullptr && !list && !parseOnly)) return usage();

  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "luachunk: cannot open %s\n", input);
    return 1;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string chunkName = std::string("@") + input;
  try {
    std::unique_ptr<lua4::FuncProto> proto;
    if (lua4::isPrecompiled(text.data(), text.size())) {
      proto = lua4::undump(text.data(), text.size(), chunkName.c_str());
    } else {
      size_t skip = 0;
      if (!text.empty() && text[0] == '#') {  // a first line "#!..." is not Lua; its line break is kept
        skip = text.find('\n');
        if (skip == std::string::npos) skip = text.size();
      }
      proto = lua4::compile(text.data() + skip, text.size() - skip, chunkName.c_str());
    }
    if (list) std::fputs(lua4::listCode(*proto).c_str(), stdout);
    if (output != nullptr && !parseOnly) {
      lua4::Str bytes = lua4::dump(*proto);
      std::ofstream out(output, std::ios::binary);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      out.close();
      if (!out) {
        std::fprintf(stderr, "luachunk: cannot write %s\n", output);
        return 1;
      }
    }
  } catch (const lua4::Error& e) {
    std::fprintf(stderr, "luachunk: %s\n", e.message.c_str());
    return 1;
  }
  return 0;
}
