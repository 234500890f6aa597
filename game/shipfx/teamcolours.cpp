/*
 * Keeps the table of team colour slots read from a Lua file and turns a team's trail colour into
 * the texture drawn on its engine trails. The slot table is read once, on first need, and answers
 * the players' requests for defaults. teamTrailColourTexture looks for a named texture first, then
 * for a generated one, and builds missing pixels through colourizeTrail, which either recolours
 * reference images or blends four key colours. Both kinds of texture stay in caches until
 * teamColourTexturesRelease empties them. The tuning values come from ITweak when it exists and
 * from fixed defaults otherwise.
 */
#include "game/shipfx/teamcolours.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

#include "base/cmdline.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "game/players/teamcolour.h"
#include "game/world/itweak.h"
#include "lua/luaconfig.h"
#include "render/hyperspace.h"
#include "render/image.h"
#include "render/texregistry.h"
#include "render/texture.h"
#include "game/players/upcalls.h"

namespace {

TCStatics::TeamColourInfo s_colourInfo[TCStatics::kEntries];
bool s_initialised = false;
// Whether the slot table's file was read (meaningful once s_initialised is set).
bool s_found = false;

// The fallback lets colours be computed before or without the tweak object. Its key times are 0,
// 0.33, 0.66 and 1, and its factors (0, 1, 1) add nothing to the hue and multiply lightness and
// saturation by one, so all four keys equal the team's colour. The initialiser is positional: it
// must follow the field order of EngineTrailInfo.
const ITweak::EngineTrailInfo& Tuning() {
  if (const ITweak* tweak = ITweak::i()) return tweak->engineTrail;
  static const ITweak::EngineTrailInfo s_defaults{{0.0f, 0.33f, 0.66f, 1.0f},
                                                  {vector3(0, 1, 1), vector3(0, 1, 1), vector3(0, 1, 1), vector3(0, 1, 1)},
                                                  128,
                                                  750.0f,
                                                  2250.0f,
                                                  0.3f,
                                                  3.4028235e38f,
                                                  3.4028235e38f,
                                                  1.0f,
                                                  false,
                                                  false,
                                                  1.0f,
                                                  1.0f,
                                                  0.1f,
                                                  0.1f,
                                                  0.0f,
                                                  1.0f,
                                                  0.5f,
                                                  vector4(1, 1, 1, 1)};
  return s_defaults;
}

// Up to three numbers of entry name into the colour; the count read.
int ReadColour(LuaConfig& config, const char* name, vector4& colour) {
  float values[3];
  const int count = config.GetFloatArray(name, values, 3);
  if (count > 0) colour.x = values[0];
  if (count > 1) colour.y = values[1];
  if (count > 2) colour.z = values[2];
  return count < 0 ? 0 : count;
}

void SlotDefaults(int slot, TeamColour::SlotDefaults* defaults) {
  // Loads the table if nobody has yet. The result is ignored on purpose of the call: without a
  // file the entries still hold their initial values, and those are handed out.
  TCStatics::InitStatics();
  const TCStatics::TeamColourInfo& entry = TCStatics::Entry(slot);
  defaults->base = entry.base;
  defaults->stripe = entry.stripe;
  defaults->trail = entry.trail;
  defaults->badge = entry.badge;
  defaults->trailTexture = entry.trailTexture;
}

// Holds v to lo..hi; a value that is no number counts as below lo.
float ClampRatio(float v, float lo, float hi) {
  // Written as a negated >= because every comparison with NaN is false: NaN fails the test and
  // becomes lo, where a plain v < lo would let it through to the byte conversion.
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
}

// A trace the first time message is given in this run.
void TraceOnce(const std::string& message) {
  static std::set<std::string> s_traced;
  if (s_traced.insert(message).second) dbTracef("%s", message.c_str());
}

// Text beyond 511 characters is cut off. A format with a single %s is fine, as printf ignores
// surplus arguments.
std::string Format(const char* format, const char* a, const char* b = "") {
  char text[512];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// The TGA image of name; null with the message of what went wrong in failure.
std::unique_ptr<ImageTGA> ReadReference(const char* name, std::string& failure) {
  ByteStreamProxy stream = FilePath::OpenStream(name, SM_Read);
  if (!stream) {
    failure = Format("Error: missing trail colour reference image '%s'", name);
    return nullptr;
  }
  std::unique_ptr<ImageTGA> image = imageReadTarga(*stream);
  if (!image) failure = Format("Error: invalid TGA trail colour reference image '%s'", name);
  return image;
}

}  // namespace

bool TCStatics::InitStatics() {
  if (s_initialised) return s_found;
  s_found = ReadFile("Data:scripts/teamcolour.lua");
  // Set on failure as well, so a missing file is looked for and reported once, and later calls
  // return the remembered false.
  s_initialised = true;
  if (!s_found) dbTracef("Error: could not find file scripts/teamcolour.lua file");
  return s_found;
}

bool TCStatics::ReadFile(const char* path) {
  LuaConfig config("");
  if (!config.LoadFile(path)) return false;
  // Marking the table as initialised here means that a direct ReadFile of another path also keeps
  // InitStatics from loading the standard file over it. A file that loads but has no teamcolours
  // table still counts as found.
  s_initialised = s_found = true;
  if (config.GetType("teamcolours") != LuaConfig::LT_TABLE) return true;
  config.PushTable("teamcolours");
  char key[256] = "";
  LuaConfig::LuaType type = LuaConfig::LT_NIL;
  while (config.NextEntry(key, sizeof key, &type)) {
    if (type != LuaConfig::LT_TABLE) continue;
    char* end = nullptr;
    const long index = std::strtol(key, &end, 10);
    // The whole key must be a number from 1 to kEntries: "3" fills array element 2, while "0",
    // "3a" and "red" are traced and skipped. The one-step shift is needed because the file counts
    // from 1 and the array from 0.
    if (end == key || *end != '\0' || index < 1 || index > kEntries) {
      dbTracef("%s: team colour key '%s' is not 1 to %d; ignored", path, key, kEntries);
      continue;
    }
    TeamColourInfo& entry = s_colourInfo[index - 1];
    entry.base.w = entry.stripe.w = entry.trail.w = 1.0f;
    config.PushTable(key);
    ReadColour(config, "1", entry.base);
    ReadColour(config, "2", entry.stripe);
    config.GetString("3", entry.badge);
    // A trail colour with fewer than three numbers is dropped entirely, including the components
    // just read, and the base colour is used. The base must therefore be read before this line.
    if (ReadColour(config, "4", entry.trail) < 3) entry.trail = entry.base;
    // Emptied first so that an entry without a fifth value ends with no texture name, even when an
    // earlier file had set one. An empty name selects the generated texture later.
    entry.trailTexture.clear();
    config.GetString("5", entry.trailTexture);
    config.PopTable();
  }
  config.PopTable();
  return true;
}

// Slots 0 to 5 have their own entries; any other number, negative ones included, shares element 6,
// so no slot value can index outside the table.
const TCStatics::TeamColourInfo& TCStatics::Entry(int slot) { return s_colourInfo[slot >= 0 && slot < 6 ? slot : 6]; }

void TCStatics::Reset() {
  for (TeamColourInfo& entry : s_colourInfo) entry = TeamColourInfo{};
  // Clearing both flags makes the next InitStatics read the file again.
  s_initialised = s_found = false;
}

void teamColoursFillUpCalls(PlayersUpCalls& players) {
  players.teamColourSlotDefaults = &SlotDefaults;
  players.clampTrailColour = &ClampTrailColour;
  players.trailColourTextureFound = &trailColourTextureFound;
}

namespace {

// The kept trail colour textures: generated ones by the bits of their colour, named ones by name.
std::map<std::array<uint32_t, 4>, Texture*>& GeneratedTextures() {
  static std::map<std::array<uint32_t, 4>, Texture*> s_textures;
  return s_textures;
}
std::map<std::string, Texture*>& NamedTextures() {
  static std::map<std::string, Texture*> s_textures;
  return s_textures;
}

// The named texture, loaded and kept the first time; null when it does not load.
Texture* NamedTrailTexture(TextureRegistry& registry, const std::string& name) {
  auto found = NamedTextures().find(name);
  if (found != NamedTextures().end()) return found->second;
  Texture* texture = registry.find(name.c_str(), true, true, false, "def");
  // A failed load is not stored, so the next request tries again.
  if (texture == nullptr) return nullptr;
  // The texture is bound before its wrap mode and highest level are set. Clamping keeps the two
  // ends of the gradient from bleeding into each other, and level 0 alone is sampled.
  texture->bind(0);
  texture->setWrap(clampToEdgeWrap, clampToEdgeWrap, clampToEdgeWrap);
  texture->setMaxLevel(0);
  NamedTextures()[name] = texture;
  return texture;
}

}  // namespace

bool trailColourTextureFound(const char* name) {
  TextureRegistry* registry = TextureRegistry::existing();
  // Without a registry or a name nothing can be checked, so the answer is true and no warning
  // appears. A successful check also leaves the texture in the cache, ready for drawing.
  if (registry == nullptr || name == nullptr) return true;
  if (NamedTrailTexture(*registry, name) != nullptr) return true;
  dbWarningf(0x5445414D, "Warning: trail colour texture '%s' could not be loaded.\n", name);
  return false;
}

// Returns null when there is no registry or no texture can be created. The pointer belongs to the
// cache and must not be used after teamColourTexturesRelease.
Texture* teamTrailColourTexture(const TeamColour& colour) {
  TextureRegistry* registry = TextureRegistry::existing();
  if (registry == nullptr) return nullptr;
  const std::string& name = colour.getTrailColourTextureName();
  if (!name.empty()) {
    if (Texture* texture = NamedTrailTexture(*registry, name)) return texture;
    TraceOnce("Warning: trail colour texture '" + name + "' could not be loaded; the generated trail colour is drawn");
  }
  const vector4& trail = colour.getTrailColour();
  std::array<uint32_t, 4> key{};
  std::memcpy(key.data(), &trail, sizeof key);
  // A reference into the map, so the assignment below fills the cache. If creation fails, the
  // entry remains null: the next call sees that and tries again, and the release skips it.
  Texture*& texture = GeneratedTextures()[key];
  if (texture != nullptr) return texture;
  texture = registry->createBlank(registry->genTextureName().c_str(), texture2DTarget, true, "def");
  if (texture == nullptr) return nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  const std::vector<uint8_t> pixels = colourizeTrail(trail, &width, &height);
  texture->bind(0);
  texture->setData(rgba32, 0, static_cast<int>(width), static_cast<int>(height), 1, pixels.data());
  texture->setFilter(linearFilter, linearFilter);
  texture->setWrap(clampToEdgeWrap, clampToEdgeWrap, clampToEdgeWrap);
  texture->setMaxLevel(0);
  return texture;
}

void teamColourTexturesRelease() {
  TextureRegistry* registry = TextureRegistry::existing();
  if (registry != nullptr) {
    for (auto& [key, texture] : GeneratedTextures())
      if (texture != nullptr) registry->releaseTexture(texture);
    for (auto& [name, texture] : NamedTextures()) registry->releaseTexture(texture);
  }
  // The pointers are forgotten even when the registry is already gone, so nothing stale is handed
  // out after a restart.
  GeneratedTextures().clear();
  NamedTextures().clear();
}

void ClampTrailColour(vector4& c) {
  const ITweak::EngineTrailInfo& t = Tuning();
  float h = 0.0f;
  float l = 0.0f;
  float s = 0.0f;
  HLSConversion::RGBToHLS(c.x, c.y, c.z, h, l, s);
  if (l < t.trailColourLuminanceMin) {
    // A hue outside 0 to 1 is treated as no hue at all. Such a colour, if also darker than
    // blackLimit, is replaced by the black trail's hue, saturation and lightness; any other dark
    // colour keeps its hue and saturation and is only raised to the minimum lightness.
    if ((h < 0.0f || h > 1.0f) && l < t.blackLimit) {
      h = t.blackTrailHue;
      s = t.blackTrailSat;
      l = t.blackTrailLum;
    } else {
      l = t.trailColourLuminanceMin;
    }
  }
  HLSConversion::HLSToRGB(h, l, s, c.x, c.y, c.z);
}

// Fills first to last, both included, so out needs at least last + 1 elements. From 0 to 1 over
// indices 0 to 4 the step is 0.25. With first equal to last the step is zero, which avoids
// dividing by zero, and that one element gets from. Only the stored values are clamped, not the
// running colour.
void fillGradient(vector4* out, const vector4& from, const vector4& to, unsigned long first, unsigned long last) {
  if (last < first) return;
  const float span = static_cast<float>(last - first);
  const vector4 step = last == first ? vector4(0, 0, 0, 0)
                                     : vector4((to.x - from.x) / span, (to.y - from.y) / span, (to.z - from.z) / span,
                                               (to.w - from.w) / span);
  vector4 colour = from;
  for (unsigned long i = first; i <= last; ++i) {
    out[i] = vector4(std::clamp(colour.x, 0.0f, 1.0f), std::clamp(colour.y, 0.0f, 1.0f), std::clamp(colour.z, 0.0f, 1.0f),
                     std::clamp(colour.w, 0.0f, 1.0f));
    colour = vector4(colour.x + step.x, colour.y + step.y, colour.z + step.z, colour.w + step.w);
  }
}

// Reads the hue at position t of an evenly spaced gradient. With keys 0.1, 0.5, 0.9 and t = 0.75,
// k is 1, the position within that segment is one half and the result is 0.7. Fewer than two keys,
// or t at or below zero, leave the hue unchanged.
float CalcHueShift(float hue, float t, const std::vector<float>& gradient) {
  const std::size_t n = gradient.size();
  if (n < 2 || t <= 0.0f) return hue;
  if (t >= 1.0f) return gradient[n - 1];
  const auto m = static_cast<float>(n - 1);
  // The factor just below 1 keeps k at the segment before the last key when t is nearly 1, so that
  // gradient[k + 1] exists.
  const auto k = static_cast<std::size_t>(0.9999f * t * m);
  const float t0 = static_cast<float>(k) / m;
  const float d = static_cast<float>(k + 1) / m - t0;
  float r = hue;
  if (d > 0.001f) {
    const float a = gradient[k];
    float b = gradient[k + 1];
    // Hue is a circle, so b moves up one turn when that brings it nearer to a. From 0.9 to 0.1 the
    // blend runs to 1.1, a distance of 0.2 instead of 0.8; three quarters along it reaches 1.05,
    // which the wrap below turns into 0.05.
    if (std::fabs(1.0f + b - a) < std::fabs(b - a)) b += 1.0f;
    r = a + (t - t0) / d * (b - a);
  }
  if (r < 0.0f) return r + 1.0f;
  if (r > 2.0f) return r - 2.0f;
  if (r > 1.0f) return r - 1.0f;
  return r;
}

std::vector<uint8_t> colourizeTrailPixels(const vector4& colour, uint32_t* width, uint32_t* height) {
  const ITweak::EngineTrailInfo& t = Tuning();
  // At least one column, so that w - 1 below cannot wrap around.
  const uint32_t w = std::max<uint32_t>(t.trailTextureWidth, 1);
  float times[4];
  bool odd = false;
  for (int k = 0; k < 4; ++k) {
    times[k] = std::clamp(t.baseToTrailTime[k], 0.0f, 1.0f);
    // Any change made by the clamp, or a time before its predecessor, marks the list as odd. It is
    // then sorted, because fillGradient writes nothing for a segment whose end lies before its
    // start.
    odd |= times[k] != t.baseToTrailTime[k] || (k > 0 && times[k] < times[k - 1]);
  }
  if (odd) {
    static bool s_warned = false;
    if (!s_warned) dbTracef("Warning: BaseToTrailTime values outside 0 to 1 or decreasing; clamped and sorted");
    s_warned = true;
    std::sort(times, times + 4);
  }
  vector4 keys[4];
  for (int k = 0; k < 4; ++k) {
    float h = 0.0f;
    float l = 0.0f;
    float s = 0.0f;
    HLSConversion::RGBToHLS(colour.x, colour.y, colour.z, h, l, s);
    const vector3& f = t.baseToTrailFactors[k];
    // The factors shift the hue and scale lightness and saturation. The hue wraps by one turn: 0.9
    // shifted by 0.3 gives 1.2 and then 0.2.
    h += f.x;
    if (h < 0.0f) h += 1.0f;
    if (h > 1.0f) h -= 1.0f;
    l = std::min(l * f.y, 1.0f);
    s = std::min(s * f.z, 1.0f);
    keys[k].w = 1.0f;
    HLSConversion::HLSToRGB(h, l, s, keys[k].x, keys[k].y, keys[k].z);
  }
  std::vector<vector4> gradient(w, vector4(0, 0, 0, 0));
  // Rounds a time to the nearest column. With 128 columns, the times 0, 0.33, 0.66 and 1 give 0,
  // 42, 84 and 127. Neighbouring segments share their border column, where the later one writes
  // the same key colour again. Columns outside the first and last time stay zero in all four
  // channels.
  const auto at = [w](float time) { return static_cast<unsigned long>(0.5f + static_cast<float>(w - 1) * time); };
  for (int k = 0; k < 3; ++k) fillGradient(gradient.data(), keys[k], keys[k + 1], at(times[k]), at(times[k + 1]));
  constexpr uint32_t kRows = 8;
  std::vector<uint8_t> pixels(static_cast<std::size_t>(w) * kRows * 4);
  for (uint32_t i = 0; i < w; ++i) {
    // The gradient is laid down mirrored: the first column takes the last key's end. All eight
    // rows are identical, since the colour varies only along the width.
    const vector4& c = gradient[w - 1 - i];
    const uint8_t bytes[4] = {static_cast<uint8_t>(c.x * 255.0f), static_cast<uint8_t>(c.y * 255.0f),
                              static_cast<uint8_t>(c.z * 255.0f), static_cast<uint8_t>(c.w * 255.0f)};
    for (uint32_t row = 0; row < kRows; ++row) std::copy(bytes, bytes + 4, pixels.begin() + (row * w + i) * 4);
  }
  *width = w;
  *height = kRows;
  return pixels;
}

// Takes one column of the image, chosen by hue, as a list of hues for CalcHueShift. A null image
// leaves the list as it was, which for an empty list means no shift.
void ReadHueGradient(float hue, const ImageTGA* image, std::vector<float>& gradient) {
  if (image == nullptr) return;
  const int rows = std::max(image->height, 0);
  gradient.assign(static_cast<std::size_t>(rows), -1.0f);
  if (hue < 0.0f || hue > 1.0f || rows == 0 || image->width <= 0) return;
  // The min is for a hue of exactly 1, which in a 256-wide image would give column 256, one past
  // the end.
  const int x = std::min(static_cast<int>(hue * static_cast<float>(image->width)), image->width - 1);
  for (int j = 0; j < rows; ++j) {
    const unsigned char* p = &image->pixels[(static_cast<std::size_t>(j) * image->width + x) * 4];
    float h = 0.0f;
    float l = 0.0f;
    float s = 0.0f;
    HLSConversion::RGBToHLS(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, h, l, s);
    // Rows are stored in reverse, so the image's last row comes first in the list.
    gradient[rows - 1 - j] = h;
  }
  // The first key is replaced by the exact hue asked for, so that small shift amounts start from
  // the team's own colour and not from the nearest one in the image.
  gradient[0] = hue;
}

// Applies the reference strip's variations to the team colour: each column's lightness and
// saturation are taken relative to refTextureColour and multiplied onto the colour's own. With a
// reference lightness of 0.5, a column of 0.25 halves the team's lightness. Only the first row of
// the reference and amount images is read, and the output alpha is fully opaque.
std::vector<uint8_t> colourizeTrailFromImages(const vector4& colour, const ImageTGA& reference, const ImageTGA* colourize,
                                              const ImageTGA* amount, uint32_t* width, uint32_t* height) {
  const ITweak::EngineTrailInfo& t = Tuning();
  float H = 0.0f;
  float L = 0.0f;
  float S = 0.0f;
  HLSConversion::RGBToHLS(colour.x, colour.y, colour.z, H, L, S);
  std::vector<float> gradient;
  ReadHueGradient(H, colourize, gradient);
  float Hr = 0.0f;
  float Lr = 0.0f;
  float Sr = 0.0f;
  HLSConversion::RGBToHLS(t.refTextureColour.x, t.refTextureColour.y, t.refTextureColour.z, Hr, Lr, Sr);
  const auto w = static_cast<uint32_t>(std::max(reference.width, 0));
  // Narrower than 8 pixels would make a texture without rows: one row instead.
  const uint32_t rows = std::max<uint32_t>(w / 8, 1);
  // The amount image is indexed by the reference's columns, so another width would read the wrong
  // pixels. Without a usable one the shift is 0 and the hue stays.
  const bool withAmount = amount != nullptr && amount->width == reference.width && amount->height > 0;
  std::vector<uint8_t> pixels(static_cast<std::size_t>(w) * rows * 4);
  for (uint32_t i = 0; i < w; ++i) {
    const unsigned char* p = &reference.pixels[i * 4];
    float hi = 0.0f;
    float li = 0.0f;
    float si = 0.0f;
    HLSConversion::RGBToHLS(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, hi, li, si);
    // A grey or black reference colour has nothing to compare with: the trail keeps its own.
    const HLSFactors f{withAmount ? amount->pixels[i * 4] / 255.0f : 0.0f, Lr > 0.0f ? li / Lr : 1.0f,
                       Sr > 0.0f ? si / Sr : 1.0f};
    const float h = ClampRatio(CalcHueShift(H, f.hueShift, gradient), 0.0f, 1.0f);
    const float l = ClampRatio(L * f.lightnessRatio, 0.0f, 1.0f);
    const float s = ClampRatio(S * f.saturationRatio, 0.0f, t.trailSaturationLimit);
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    HLSConversion::HLSToRGB(h, l, s, r, g, b);
    const uint8_t bytes[4] = {static_cast<uint8_t>(r * 255.0f), static_cast<uint8_t>(g * 255.0f),
                              static_cast<uint8_t>(b * 255.0f), 255};
    for (uint32_t row = 0; row < rows; ++row) std::copy(bytes, bytes + 4, pixels.begin() + (row * w + i) * 4);
  }
  *width = w;
  *height = rows;
  return pixels;
}

std::vector<uint8_t> colourizeTrailFromTexture(const vector4& colour, uint32_t* width, uint32_t* height) {
  std::string failure;
  const std::unique_ptr<ImageTGA> reference = ReadReference(k_RefTexture, failure);
  const std::unique_ptr<ImageTGA> colourize = reference ? ReadReference(k_HueShiftColourizeTexture, failure) : nullptr;
  std::unique_ptr<ImageTGA> amount;
  if (colourize) {
    // A missing amount image is allowed, so its message goes to a throwaway string. One that loads
    // with the wrong width does count as a failure and sends the whole colour to the generated
    // gradient.
    std::string none;
    amount = ReadReference(k_HueShiftAmountTexture, none);
    if (amount && amount->width != reference->width)
      failure = Format("Error: width of the '%s' doesn't match the width of '%s'", k_RefTexture, k_HueShiftAmountTexture);
  }
  if (!failure.empty()) {
    TraceOnce(failure + "; the trail colour texture is generated");
    return colourizeTrailPixels(colour, width, height);
  }
  return colourizeTrailFromImages(colour, *reference, colourize.get(), amount.get(), width, height);
}

// The caller must take the size from width and height, since the two ways differ: the generated
// gradient has 8 rows, while the reference images give an eighth of their width.
std::vector<uint8_t> colourizeTrail(const vector4& colour, uint32_t* width, uint32_t* height) {
  std::vector<uint8_t> pixels =
      Tuning().useRefTexture ? colourizeTrailFromTexture(colour, width, height) : colourizeTrailPixels(colour, width, height);
  if (CmdLine::Exist("trailDebug")) {
    char name[64];
    std::snprintf(name, sizeof name, "log:trailCol[%d][%d][%d].tga", static_cast<int>(colour.x * 255.0f) % 256,
                  static_cast<int>(colour.y * 255.0f) % 256, static_cast<int>(colour.z * 255.0f) % 256);
    // A file that cannot be written is skipped: the option is a look at the texture, no more.
    if (ByteStreamProxy stream = FilePath::OpenStream(name, SM_Write))
      imageWriteTarga(*stream, static_cast<int>(*width), static_cast<int>(*height), pixels.data());
  }
  return pixels;
}
