// texgen: "texgen <pattern> <size> <seed> <base RRGGBB> <accent RRGGBB> <out.tga>" writes a
// square procedural texture of size pixels (a power of two, 4 to 1024) as a 32-bit TGA picture:
//   plates  hull plating: panels of the base colour with seams and rivets of the accent colour
//   rock    mottled stone: blotches of both colours in three octaves of value noise
//   stripes bands of the accent colour across the base, for markings
//   arrow   a mouse pointer: an arrow of the base colour outlined in the accent colour, its tip
//           in the top left corner, on a transparent ground
//   reticle a mouse pointer: a ring and a cross of the accent colour around the centre, with a
//           base-coloured halo, on a transparent ground
//   star    a star's glow: the accent colour at the centre fading through the base colour to
//           transparent at the edge
//   spark   an effect's spark: a hot accent-coloured core in a soft round glow of the base
//           colour that fades out well inside the edge
//   puff    an effect's smoke puff: a round cloud mottled between both colours by value noise,
//           thinning to transparent at the edge
//   trail   an engine trail's band: across the rows a hot accent-coloured core fading through
//           the base colour to transparent at both edges, streaked along the columns by noise
//   fade    a mask: the accent colour, opaque across the middle half of the columns and
//           fading to transparent towards the left and right edges, the same in every row
//   ramp    a smooth blend from the base colour in the left column to the accent colour in the
//           right one, the same in every row: the trail colour reference and hue shift amount
//   hues    a hue chart: each column takes the hue of its place across the picture (0 at the
//           left, a full turn at the right), at the base colour's lightness and saturation, and
//           drifts from the top row down to the accent colour's hue the short way round
// The same arguments always give the same bytes (integer noise, no clock), so packed archives
// stay identical from build to build.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/streams/replacementfile.h"
#include "render/hyperspace.h"
#include "render/image.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: texgen plates|rock|stripes|arrow|reticle|star|spark|puff|trail|fade|ramp|hues <size> <seed> <base RRGGBB> <accent RRGGBB> "
               "<out.tga>\n");
  return 2;
}

bool parseColour(const char* text, int (&rgb)[3]) {
  if (std::strlen(text) != 6) return false;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 16);
  if (*end != '\0') return false;
  rgb[0] = static_cast<int>((value >> 16) & 0xFF), rgb[1] = static_cast<int>((value >> 8) & 0xFF), rgb[2] = static_cast<int>(value & 0xFF);
  return true;
}

// A well-mixed 32-bit hash of a lattice point and the seed.
uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x85EBCA6Bu;
  h ^= h >> 16;
  return h;
}

// Value noise in 0..255 with a lattice of cell pixels, wrapping at size so the texture tiles.
int noise(int x, int y, int cell, int size, uint32_t seed) {
  const int cells = size / cell;
  const int cx = x / cell, cy = y / cell, fx = x % cell, fy = y % cell;
  auto corner = [&](int i, int j) { return static_cast<int>(hash(static_cast<uint32_t>((cx + i) % cells), static_cast<uint32_t>((cy + j) % cells), seed) & 0xFF); };
  const int top = corner(0, 0) * (cell - fx) + corner(1, 0) * fx;
  const int bottom = corner(0, 1) * (cell - fx) + corner(1, 1) * fx;
  return (top * (cell - fy) + bottom * fy) / (cell * cell);
}

// How much of the accent colour a pixel takes, 0..255.
int accentOf(const std::string& pattern, int x, int y, int size, uint32_t seed) {
  if (pattern == "plates") {
    const int panel = size / 4;
    const int px = x % panel, py = y % panel;
    if (px == 0 || py == 0) return 200;                                   // seams
    if ((px == 3 || px == panel - 3) && (py == 3 || py == panel - 3)) return 255;  // rivets
    const int shade = static_cast<int>(hash(static_cast<uint32_t>(x / panel), static_cast<uint32_t>(y / panel), seed) % 40);
    return shade + noise(x, y, 4 < size ? 4 : 1, size, seed + 1) / 16;
  }
  if (pattern == "rock") {
    int sum = 0, weight = 0;
    for (int octave = 0, cell = size / 8; octave < 3 && cell >= 1; ++octave, cell /= 2) {
      sum += noise(x, y, cell, size, seed + static_cast<uint32_t>(octave)) * (4 >> octave);
      weight += 4 >> octave;
    }
    // Averaged octaves crowd around the middle: stretch them back over the whole range.
    const int stretched = (sum / weight - 128) * 3 + 128;
    return stretched < 0 ? 0 : (stretched > 255 ? 255 : stretched);
  }
  if (pattern == "ramp") return x * 255 / (size - 1);
  // stripes
  const int band = size / 8;
  return ((x + y) / band) % 2 == 0 ? 230 : noise(x, y, band, size, seed) / 8;
}

// The shapes with a transparent ground: how much of the accent colour a pixel takes and how
// opaque it is, both 0..255. x runs right and y down from the picture's top left corner.
struct Shaded {
  int accent;
  int alpha;
};

Shaded shapeOf(const std::string& pattern, int x, int y, int size, uint32_t seed) {
  if (pattern == "arrow") {
    // A pointer arrow in texel units of a 16 × 16 grid; the picture is shown half as wide as
    // it is high, so the arrow is drawn twice as wide as it looks.
    static const float kArrow[][2] = {{0, 0}, {0, 12}, {6, 9.4f}, {10.5f, 15.5f}, {13.5f, 14.3f}, {9.5f, 8.6f}, {16, 8.6f}};
    auto inside = [&](int px, int py) {
      if (px < 0 || py < 0 || px >= size || py >= size) return false;
      const float fx = (static_cast<float>(px) + 0.5f) * 16.0f / static_cast<float>(size);
      const float fy = (static_cast<float>(py) + 0.5f) * 16.0f / static_cast<float>(size);
      bool in = false;
      constexpr int n = sizeof kArrow / sizeof kArrow[0];
      for (int i = 0, j = n - 1; i < n; j = i++) {
        const float* a = kArrow[i];
        const float* b = kArrow[j];
        if ((a[1] > fy) != (b[1] > fy) && fx < (b[0] - a[0]) * (fy - a[1]) / (b[1] - a[1]) + a[0]) in = !in;
      }
      return in;
    };
    if (!inside(x, y)) return {0, 0};
    const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
    return {edge ? 255 : 0, 255};
  }
  if (pattern == "trail") {
    // Across (y): brightest in the middle row, gone at the edges; along (x): streaks.
    const int across = std::abs(2 * y - (size - 1));
    const int fall = 255 - across * 255 / size;
    const int streak = noise(x, 0, size >= 16 ? size / 8 : 1, size, seed);
    const int core = fall * fall / 255;
    return {core, fall * (160 + streak * 3 / 8) / 255};
  }
  if (pattern == "fade") {
    // Columns from either edge: transparent at the edge, opaque from a quarter of the way in.
    const int fromEdge = std::min(x, size - 1 - x);
    const int ramp = std::max(size / 4 - 1, 1);
    return {255, std::min(fromEdge * 255 / ramp, 255)};
  }
  const int c2 = size - 1;  // twice the centre, so odd and even sizes share one centre rule
  const int dx = 2 * x - c2, dy = 2 * y - c2;
  const int d = static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));  // twice the distance
  if (pattern == "reticle") {
    const int ring = size * 3 / 4;  // twice the ring's radius
    const bool onRing = d >= ring - 3 && d <= ring + 1;
    const bool onCross = (std::abs(dx) <= 1 || std::abs(dy) <= 1) && d <= size - 2 && d >= size / 4;
    if (onRing || onCross) return {255, 255};
    const bool halo = (d >= ring - 5 && d <= ring + 3) ||
                      ((std::abs(dx) <= 3 || std::abs(dy) <= 3) && d <= size && d >= size / 4 - 2);
    return halo ? Shaded{0, 160} : Shaded{0, 0};
  }
  const int edge = size;  // twice the radius
  if (d >= edge) return {0, 0};
  const int fall = 255 - d * 255 / edge;
  if (pattern == "spark") return {fall * fall / 255, fall * fall / 255 * fall / 255};
  if (pattern == "puff") {
    const int mottle = noise(x, y, size >= 16 ? size / 4 : 1, size, seed);
    return {mottle, fall * (96 + mottle * 5 / 8) / 255};
  }
  // star
  return {fall, fall * fall / 255};
}

// A pixel of the hue chart at column x and row y (y counted down from the top edge).
void huePixel(int x, int y, int size, const int (&base)[3], const int (&accent)[3], unsigned char* p) {
  float bh = 0.0f, bl = 0.0f, bs = 0.0f, ah = 0.0f, al = 0.0f, as = 0.0f;
  HLSConversion::RGBToHLS(base[0] / 255.0f, base[1] / 255.0f, base[2] / 255.0f, bh, bl, bs);
  HLSConversion::RGBToHLS(accent[0] / 255.0f, accent[1] / 255.0f, accent[2] / 255.0f, ah, al, as);
  float h = static_cast<float>(x) / static_cast<float>(size);
  if (ah >= 0.0f) {  // a grey accent has no hue to drift to
    float d = ah - h;
    if (d > 0.5f) d -= 1.0f;
    if (d < -0.5f) d += 1.0f;
    h += d * static_cast<float>(y) / static_cast<float>(size - 1);
    if (h < 0.0f) h += 1.0f;
    if (h >= 1.0f) h -= 1.0f;
  }
  float r = 0.0f, g = 0.0f, b = 0.0f;
  HLSConversion::HLSToRGB(h, bl, bs, r, g, b);
  const float rgb[3] = {r, g, b};
  for (int c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>(std::lround(std::clamp(rgb[c], 0.0f, 1.0f) * 255.0f));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) return usage();
  const std::string pattern = argv[1];
  const int size = std::atoi(argv[2]);
  const uint32_t seed = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
  int base[3], accent[3];
  const bool shape =
      pattern == "arrow" || pattern == "reticle" || pattern == "star" || pattern == "spark" || pattern == "puff" ||
      pattern == "trail" || pattern == "fade";
  const bool flat = pattern == "plates" || pattern == "rock" || pattern == "stripes" || pattern == "ramp";
  if ((!flat && pattern != "hues" && !shape) || size < 4 || size > 1024 ||
      (size & (size - 1)) != 0 || !parseColour(argv[4], base) || !parseColour(argv[5], accent))
    return usage();
  std::vector<unsigned char> pixels(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      unsigned char* p = &pixels[(static_cast<std::size_t>(y) * size + x) * 4];
      if (pattern == "hues") {
        huePixel(x, size - 1 - y, size, base, accent, p);
        p[3] = 0;  // opaque
        continue;
      }
      // The picture's rows run from its bottom edge up.
      const Shaded shaded = shape ? shapeOf(pattern, x, size - 1 - y, size, seed) : Shaded{accentOf(pattern, x, y, size, seed), 255};
      const int a = shaded.accent;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>((base[c] * (255 - a) + accent[c] * a) / 255);
      p[3] = static_cast<unsigned char>(255 - shaded.alpha);  // the writer stores alpha inverted
    }
  }
  // Written beside the target and renamed over it only when whole.
  ReplacementFile out(argv[6]);
  if (!out.IsOpen() || !imageWriteTarga(out, size, size, pixels.data()) || !out.Commit()) {
    std::fprintf(stderr, "texgen: cannot write '%s'\n", argv[6]);
    return 1;
  }
  return 0;
}
