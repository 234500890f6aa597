#pragma once
// Model chunks holding an embedded texture, written with the chunk writer and read back
// through imageGetTexture.

#include <string>
#include <vector>

#include "core/iff.h"
#include "render/imagetexture.h"
#include "texture_fixture.h"

struct EmbeddedLevel {
  int width, height;
};

/// Writes an embedded texture chunk of name, tag and levels (bytes of 5) under "data:file",
/// announcing declared levels when not negative.
inline void WriteEmbedded(const char* file, const std::string& name, const char* tag,
                          const std::vector<EmbeddedLevel>& levels, TextureFormat format, int declared = -1) {
  ByteStreamProxy out = FilePath::OpenStream((std::string("data:") + file).c_str(), SM_Write);
  IFF iff;
  iff.attach(out.get());
  iff.push(IFF_FORM, IFFId("MODL"));
  iff.push(IFFId("TEXT"));
  iff.currentChunk()->write(name);
  iff.write(tag, 4, 1, true);
  const int32_t count = declared >= 0 ? declared : static_cast<int32_t>(levels.size());
  iff.write(&count, 1, 4, false);
  for (const EmbeddedLevel& level : levels) {
    const int32_t size[2] = {level.width, level.height};
    iff.write(size, 2, 4, false);
    const std::vector<unsigned char> data(imageLevelBytes(format, level.width, level.height), 5);
    iff.write(data.data(), static_cast<unsigned>(data.size()), 1, true);
  }
  iff.pop();
  iff.pop();
}

/// Reads the chunk of "data:file"; the texture and the name handed back.
inline Texture* ReadEmbedded(const char* file, std::string& name) {
  ByteStreamProxy in = FilePath::OpenStream((std::string("data:") + file).c_str(), SM_Read);
  IFF iff;
  iff.attach(in.get());
  struct Result {
    Texture* texture = nullptr;
    std::string* name;
  } result{nullptr, &name};
  iff.addHandler(IFFId("MODL"), IFF_FORM,
                 [](IFF* inner, IFFChunk*, void* context, void*) {
                   inner->addHandler(IFFId("TEXT"), IFF_DATA,
                                     [](IFF*, IFFChunk* chunk, void* context, void*) {
                                       auto* r = static_cast<Result*>(context);
                                       r->texture = imageGetTexture(chunk, *r->name);
                                       return 0;
                                     },
                                     context, nullptr, 0);
                   return inner->parse() == IFF_PARSE_ERROR ? IFF_PARSE_ERROR : 0;
                 },
                 &result, nullptr, 0);
  iff.parse();
  return result.texture;
}

/// Levels from side × side down to 1 × 1.
inline std::vector<EmbeddedLevel> Chain(int side) {
  std::vector<EmbeddedLevel> levels;
  for (int s = side; s >= 1; s /= 2) levels.push_back({s, s});
  return levels;
}
