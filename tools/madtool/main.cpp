// madtool: "madtool write <description.txt> <out.mad>" writes an animation file from a text
// description (see model/anim/madwriter.h for its statements); "madtool dump <file.mad>" lists
// its animations, their joints and curve numbers, and its curves with channels, keys and
// infinity modes. The joints are listed as named: no model is bound to them here.
//
//   curve Door_rotateY constant constant
//   key 0 0
//   key 2 1.5708
//   anim Open 0 2
//   joint Door Door_rotateY

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/streams/diskfilestream.h"
#include "model/anim/madheader.h"
#include "model/anim/madwriter.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: madtool write <description.txt> <out.mad>\n       madtool dump <file.mad>\n");
  return 2;
}

int write(const char* description, const char* out) {
  std::ifstream in(description, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "madtool: cannot open '%s'\n", description);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  MadFile file;
  std::string error;
  if (!madParseText(text.str(), file, error)) {
    std::fprintf(stderr, "madtool: %s: %s\n", description, error.c_str());
    return 1;
  }
  if (!madWriteFile(file, out, error)) {
    std::fprintf(stderr, "madtool: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int dump(const char* path) {
  DiskFileStream in;
  if (!in.Open(path, SM_Read)) {
    std::fprintf(stderr, "madtool: cannot open '%s'\n", path);
    return 1;
  }
  std::string error;
  const std::unique_ptr<MadHeader> header = MadHeader::importStream(in, nullptr, &error);
  if (!header) {
    std::fprintf(stderr, "madtool: %s\n", error.c_str());
    return 1;
  }
  std::fputs(madDump(*header).c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "write") == 0) return write(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "dump") == 0) return dump(argv[2]);
  return usage();
}
