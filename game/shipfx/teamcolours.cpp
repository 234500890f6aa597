#include "game/shipfx/teamcolours.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/debug.h"
#include "game/players/teamcolour.h"
#include "game/world/itweak.h"
#include "lua/luaconfig.h"
#include "render/hyperspace.h"
#include "game/players/upcalls.h"

namespace {

TCStatics::TeamColourInfo s_colourInfo[TCStatics::kEntries];
bool s_initialised = false;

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
  TCStatics::InitStatics();
  const TCStatics::TeamColourInfo& entry = TCStatics::Entry(slot);
  defaults->base = entry.base;
  defaults->stripe = entry.stripe;
  defaults->trail = entry.trail;
  defaults->badge = entry.badge;
}

}  // namespace

void TCStatics::InitStatics() {
  if (s_initialised) return;
  s_initialised = true;
  if (!ReadFile("Data:scripts/teamcolour.lua")) dbTracef("Error: could not find file scripts/teamcolour.lua file");
}

bool TCStatics::ReadFile(const char* path) {
  LuaConfig config("");
  if (!config.LoadFile(path)) return false;
  s_initialised = true;
  if (config.GetType("teamcolours") != LuaConfig::LT_TABLE) return true;
  config.PushTable("teamcolours");
  char key[256] = "";
  LuaConfig::LuaType type = LuaConfig::LT_NIL;
  while (config.NextEntry(key, sizeof key, &type)) {
    if (type != LuaConfig::LT_TABLE) continue;
    char* end = nullptr;
    const long index = std::strtol(key, &end, 10);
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
    if (ReadColour(config, "4", entry.trail) < 3) entry.trail = entry.base;
    entry.trailTexture.clear();
    config.GetString("5", entry.trailTexture);
    config.PopTable();
  }
  config.PopTable();
  return true;
}

const TCStatics::TeamColourInfo& TCStatics::Entry(int slot) { return s_colourInfo[slot >= 0 && slot < 6 ? slot : 6]; }

void TCStatics::Reset() {
  for (TeamColourInfo& entry : s_colourInfo) entry = TeamColourInfo{};
  s_initialised = false;
}

void teamColoursFillUpCalls(PlayersUpCalls& players) {
  players.teamColourSlotDefaults = &SlotDefaults;
  players.clampTrailColour = &ClampTrailColour;
}

void ClampTrailColour(vector4& c) {
  const ITweak::EngineTrailInfo& t = Tuning();
  float h = 0.0f;
  float l = 0.0f;
  float s = 0.0f;
  HLSConversion::RGBToHLS(c.x, c.y, c.z, h, l, s);
  if (l < t.trailColourLuminanceMin) {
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

float CalcHueShift(float hue, float t, const std::vector<float>& gradient) {
  const std::size_t n = gradient.size();
  if (n < 2 || t <= 0.0f) return hue;
  if (t >= 1.0f) return gradient[n - 1];
  const auto m = static_cast<float>(n - 1);
  const auto k = static_cast<std::size_t>(0.9999f * t * m);
  const float t0 = static_cast<float>(k) / m;
  const float d = static_cast<float>(k + 1) / m - t0;
  float r = hue;
  if (d > 0.001f) {
    const float a = gradient[k];
    float b = gradient[k + 1];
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
  const uint32_t w = std::max<uint32_t>(t.trailTextureWidth, 1);
  float times[4];
  bool odd = false;
  for (int k = 0; k < 4; ++k) {
    times[k] = std::clamp(t.baseToTrailTime[k], 0.0f, 1.0f);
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
    h += f.x;
    if (h < 0.0f) h += 1.0f;
    if (h > 1.0f) h -= 1.0f;
    l = std::min(l * f.y, 1.0f);
    s = std::min(s * f.z, 1.0f);
    keys[k].w = 1.0f;
    HLSConversion::HLSToRGB(h, l, s, keys[k].x, keys[k].y, keys[k].z);
  }
  std::vector<vector4> gradient(w, vector4(0, 0, 0, 0));
  const auto at = [w](float time) { return static_cast<unsigned long>(0.5f + static_cast<float>(w - 1) * time); };
  for (int k = 0; k < 3; ++k) fillGradient(gradient.data(), keys[k], keys[k + 1], at(times[k]), at(times[k + 1]));
  constexpr uint32_t kRows = 8;
  std::vector<uint8_t> pixels(static_cast<std::size_t>(w) * kRows * 4);
  for (uint32_t i = 0; i < w; ++i) {
    const vector4& c = gradient[w - 1 - i];
    const uint8_t bytes[4] = {static_cast<uint8_t>(c.x * 255.0f), static_cast<uint8_t>(c.y * 255.0f),
                              static_cast<uint8_t>(c.z * 255.0f), static_cast<uint8_t>(c.w * 255.0f)};
    for (uint32_t row = 0; row < kRows; ++row) std::copy(bytes, bytes + 4, pixels.begin() + (row * w + i) * 4);
  }
  *width = w;
  *height = kRows;
  return pixels;
}
