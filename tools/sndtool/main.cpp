// sndtool: the project's own sounds for the streamed codec.
//   sndtool encode <recipe.txt | in.wav> <out.nmx> [-bits <n>]
//       codes the sound into an AIFC file of the codec's blocks (22050 Hz)
//   sndtool wave <recipe.txt | in.wav> <out.wav>
//       writes the sound as 16-bit PCM WAVE, to listen to or compare
//   sndtool decode <in.nmx> <out.wav>
//       decodes a file of the codec's blocks into 16-bit PCM WAVE
// A source file ending in ".wav" is read as 16-bit PCM WAVE, any other as a recipe (see
// sndtool.h). Output goes through a replacement file, so a failed run leaves no partial file.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/byteio.h"
#include "core/streams/replacementfile.h"
#include "sndtool.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: sndtool encode <recipe.txt|in.wav> <out.nmx> [-bits <n>]\n"
               "       sndtool wave <recipe.txt|in.wav> <out.wav>\n"
               "       sndtool decode <in.nmx> <out.wav>\n");
  return 2;
}

bool readFile(const char* path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool endsWith(const std::string& text, const char* tail) {
  const size_t n = std::strlen(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

bool writeFile(const char* path, const std::vector<uint8_t>& bytes) {
  ReplacementFile out(path);
  if (!out.IsOpen()) return false;
  out.Write(bytes.data(), bytes.size());
  return out.Commit();
}

// The blocks, channels and bits per block of a file sndtool wrote.
bool readCoded(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& blocks, int& channels, int& bits) {
  ByteReader reader(bytes.data(), bytes.size());
  char id[4];
  reader.Skip(12);
  channels = 0, bits = 0;
  while (reader.Ok() && reader.Remaining() >= 8) {
    reader.Bytes(id, 4);
    const uint32_t size = reader.U32BE();
    if (!reader.Ok() || size > reader.Remaining()) return false;
    ByteReader chunk = reader.Slice(reader.Position(), size);
    reader.Skip(size + ((size & 1u) != 0 && size < reader.Remaining() ? 1u : 0u));
    if (std::memcmp(id, "COMM", 4) == 0) {
      channels = chunk.I16BE();
    } else if (std::memcmp(id, "SSND", 4) == 0 && chunk.Skip(8)) {
      bits = chunk.U16BE();
      const size_t count = chunk.Remaining();
      const uint8_t* data = chunk.View(count);
      if (data != nullptr) blocks.assign(data, data + count);
    }
  }
  return channels >= 1 && channels <= 2 && bits > 0 && bits % 8 == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  const std::string command = argv[1], source = argv[2];
  const char* target = argv[3];
  std::vector<uint8_t> input;
  if (!readFile(source.c_str(), input)) {
    std::fprintf(stderr, "sndtool: cannot read '%s'\n", source.c_str());
    return 1;
  }
  if (command == "decode") {
    if (argc != 4) return usage();
    std::vector<uint8_t> blocks;
    int channels = 0, bits = 0;
    if (!readCoded(input, blocks, channels, bits)) {
      std::fprintf(stderr, "sndtool: '%s' is not a file of the codec's blocks\n", source.c_str());
      return 1;
    }
    if (!writeFile(target, sndWaveFile(sndDecode(blocks.data(), blocks.size(), channels, bits)))) {
      std::fprintf(stderr, "sndtool: cannot write '%s'\n", target);
      return 1;
    }
    return 0;
  }
  if (command != "encode" && command != "wave") return usage();
  SndSound sound;
  std::string error;
  const bool ok = endsWith(source, ".wav") ? sndFromWave(input, sound, error)
                                           : sndFromRecipe(std::string(input.begin(), input.end()), sound, error);
  if (!ok) {
    std::fprintf(stderr, "sndtool: %s: %s\n", source.c_str(), error.c_str());
    return 1;
  }
  if (argc == 6 && command == "encode" && std::strcmp(argv[4], "-bits") == 0) {
    const long bits = std::strtol(argv[5], nullptr, 10);
    if (bits < 64 || bits > 2080 || bits % 8 != 0) {
      std::fprintf(stderr, "sndtool: -bits must be a multiple of 8 from 64 to 2080\n");
      return 1;
    }
    sound.blockBits = static_cast<int>(bits);
  } else if (argc != 4) {
    return usage();
  }
  const std::vector<uint8_t> bytes = command == "encode" ? sndAifcFile(sound) : sndWaveFile(sound.samples);
  if (!writeFile(target, bytes)) {
    std::fprintf(stderr, "sndtool: cannot write '%s'\n", target);
    return 1;
  }
  return 0;
}
