// otxtool: writes the program's own texture files. "otxtool <in.tga> <out.otx>" turns a 24- or
// 32-bit uncompressed TGA picture into an rgba32 OTX file of one level; "otxtool -info <file>"
// prints an OTX file's size, format and levels.

#include <cstdio>
#include <cstring>

#include "core/streams/diskfilestream.h"
#include "core/streams/replacementfile.h"
#include "render/image.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: otxtool <in.tga> <out.otx>\n       otxtool -info <file.otx>\n");
  return 2;
}

int info(const char* path) {
  DiskFileStream in;
  if (!in.Open(path, SM_Read)) {
    std::fprintf(stderr, "otxtool: cannot open '%s'\n", path);
    return 1;
  }
  auto image = imageReadOTX(in);
  if (image->numMipLevels() == 0) {
    std::fprintf(stderr, "otxtool: '%s' is not a readable OTX file\n", path);
    return 1;
  }
  std::printf("%s: %d x %d, format 0x%X, %d levels\n", path, image->width, image->height,
              static_cast<unsigned>(image->format), image->numMipLevels());
  return 0;
}

int convert(const char* from, const char* to) {
  DiskFileStream in;
  if (!in.Open(from, SM_Read)) {
    std::fprintf(stderr, "otxtool: cannot open '%s'\n", from);
    return 1;
  }
  auto picture = imageReadTarga(in);
  if (!picture) {
    std::fprintf(stderr, "otxtool: '%s' is not an uncompressed 24- or 32-bit TGA picture\n", from);
    return 1;
  }
  ImageOTX image;
  image.width = picture->width;
  image.height = picture->height;
  image.format = rgba32;
  image.levels.push_back(std::move(picture->pixels));
  // Written beside the target and renamed over it only when whole.
  ReplacementFile out(to);
  if (!out.IsOpen() || !imageWriteOTX(out, image) || !out.Commit()) {
    std::fprintf(stderr, "otxtool: cannot write '%s'\n", to);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "-info") == 0) return info(argv[2]);
  if (argc == 3 && argv[1][0] != '-') return convert(argv[1], argv[2]);
  return usage();
}
