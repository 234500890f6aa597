// The texture registry's reference and release with 5,000 textures registered: a walk of the
// whole map per call against the reverse index the registry keeps; and the box filter that
// makes mip levels against a plain 2 × 2 average.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "nullgl.h"
#include "render/core.h"
#include "render/rglcaps.h"
#include "render/rglstate.h"
#include "render/rndtable.h"
#include "render/texregistry.h"
#include "render/texture.h"

namespace {

// Measures a paired reference and release on textures picked from 5,000, once on a local map that
// is searched from end to end and once on the registry itself. Both variants fill the registry
// through the same helpers and step through the textures in the same order, so only the lookup
// differs. The two halving benchmarks need no registry: they shrink a generated four-channel
// picture into a buffer allocated beforehand.
constexpr int kTextures = 5000;

// Core has to be started before its table is set and before fillRegistry asks for the registry.
// Each caller ends with Core::shutdown.
void startRegistry() {
  installNullGL();
  for (bool& can : rglCan) can = true;
  rglState = glState{};
  rglState.numTextureUnits = 4;
  setupFunctionTable(&gl);
  Core::startup();
  Core::setTable(&gl);
}

// The result holds plain pointers that the benchmarks do not delete themselves; they must not be
// used after Core::shutdown.
std::vector<Texture*> fillRegistry() {
  std::vector<Texture*> textures;
  TextureRegistry* registry = TextureRegistry::instance();
  for (int i = 0; i < kTextures; ++i)
    textures.push_back(registry->createBlank(("ui\\texture" + std::to_string(i) + ".tga").c_str(), texture2DTarget,
                                             true, "def"));
  return textures;
}

// The walk as the registry first did it: find the entry holding the texture, then count.
struct Element {
  int count;
  Texture* texture;
};

// Compares texture pointers and ignores the keys, so a texture that is present costs about 2,500
// steps on average in a map of 5,000. Returns false if no entry holds the texture. An entry stays
// in the map even if its count reaches zero.
bool walkAdd(std::unordered_map<std::string, Element>& map, Texture* texture, int delta) {
  for (auto& [key, element] : map)
    if (element.texture == texture) {
      element.count += delta;
      return true;
    }
  return false;
}

void BM_ReferenceReleaseMapWalk(benchmark::State& state) {
  startRegistry();
  const std::vector<Texture*> textures = fillRegistry();
  std::unordered_map<std::string, Element> map;
  for (int i = 0; i < kTextures; ++i) map["def:UI/TEXTURE" + std::to_string(i) + ".TGA"] = Element{1, textures[i]};
  size_t next = 0;
  for (auto _ : state) {
    Texture* texture = textures[next];
    // 997 shares no factor with 5,000, so every texture is visited once before any repeats: 0,
    // 997, 1994, 2991, 3988, 4985, 982 and so on. The jumps also keep neighbouring entries from
    // being used in a row.
    next = (next + 997) % textures.size();
    benchmark::DoNotOptimize(walkAdd(map, texture, 1));
    benchmark::DoNotOptimize(walkAdd(map, texture, -1));
  }
  Core::shutdown();
}
BENCHMARK(BM_ReferenceReleaseMapWalk);

void BM_ReferenceReleaseReverseIndex(benchmark::State& state) {
  startRegistry();
  const std::vector<Texture*> textures = fillRegistry();
  TextureRegistry* registry = TextureRegistry::instance();
  size_t next = 0;
  for (auto _ : state) {
    Texture* texture = textures[next];
    next = (next + 997) % textures.size();
    // The reference comes first, so the release gives back just what was taken and the counts are
    // the same at the start of every iteration.
    benchmark::DoNotOptimize(registry->referenceTexture(texture));
    benchmark::DoNotOptimize(registry->releaseTexture(texture));
  }
  Core::shutdown();
}
BENCHMARK(BM_ReferenceReleaseReverseIndex);

std::vector<unsigned char> picture(int side) {
  std::vector<unsigned char> pixels(size_t(side) * side * 4);
  // The cast keeps the low eight bits, so byte 9 is 279 - 256 = 23. As 31 is odd, all 256 values
  // occur before the pattern repeats.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 31);
  return pixels;
}

void BM_BoxFilterHalve(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const std::vector<unsigned char> src = picture(side);
  std::vector<unsigned char> dst(size_t(side / 2) * (side / 2) * 4);
  for (auto _ : state) {
    Texture::genMipmap(rgba32, side, side, src.data(), side / 2, side / 2, dst.data(), true);
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_BoxFilterHalve)->Arg(256)->Arg(1024);

// The plain average of each 2 × 2 block, for comparison.
void BM_Plain2x2Halve(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0)), half = side / 2;
  const std::vector<unsigned char> src = picture(side);
  std::vector<unsigned char> dst(size_t(half) * half * 4);
  for (auto _ : state) {
    for (int y = 0; y < half; ++y)
      for (int x = 0; x < half; ++x)
        for (int c = 0; c < 4; ++c) {
          // p is channel c of the block's upper left pixel; p[4] is the same channel one pixel to
          // the right and p[row] one row further on.
          const unsigned char* p = src.data() + (size_t(2 * y) * side + 2 * x) * 4 + c;
          const size_t row = size_t(side) * 4;
          // Adding 2 before the division rounds to nearest: a sum of 10 gives 3, where plain
          // division would give 2. The sum is at most 1022 and is formed in int, so it does not
          // overflow a byte.
          dst[(size_t(y) * half + x) * 4 + c] = static_cast<unsigned char>((p[0] + p[4] + p[row] + p[row + 4] + 2) / 4);
        }
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_Plain2x2Halve)->Arg(256)->Arg(1024);

}  // namespace
