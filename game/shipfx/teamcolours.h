#pragma once
// The drawing half of team colours: the slot table of "Data:scripts/teamcolour.lua", the
// lightness clamp of trail colours and the colour arithmetic the trail colour textures are
// made with. The records themselves live with the players (game/players/teamcolour.h), which
// reach this only through the two up-call slots teamColoursFillUpCalls fills.
//
// Tuning comes from the table EngineTrailInfo of the tuning file, or its defaults while none
// is loaded. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vector.h"

struct PlayersUpCalls;

class TCStatics {
 public:
  struct TeamColourInfo {
    vector4 base{1, 1, 1, 1};
    vector4 stripe{1, 1, 1, 1};
    vector4 trail{1, 1, 1, 1};
    std::string badge;
    std::string trailTexture;
  };
  static constexpr int kEntries = 7;

  /// Reads the slot table once: key n of the table `teamcolours` (1 to 7) fills entry n - 1;
  /// other keys are ignored with a trace. A missing file leaves every entry white without a
  /// badge and traces "Error: could not find file scripts/teamcolour.lua file".
  static void InitStatics();
  /// Reads the table from a file in place of the bundled one; false when the file does not load
  /// (entries unchanged).
  static bool ReadFile(const char* path);
  /// The entry of a player slot: slots 0 to 5 their own, every other slot entry 6.
  static const TeamColourInfo& Entry(int slot);
  /// Forgets the table, so that the next InitStatics reads it again; for tests.
  static void Reset();
};

/// Fills the players' team colour slots: slot defaults from the slot table, and the trail
/// colours' lightness clamp.
void teamColoursFillUpCalls(PlayersUpCalls& players);

/// Raises a too dark trail colour to the lowest trail lightness keeping hue and saturation; a
/// black or grey one below BlackLimit becomes the black trail colour (pure red by default).
/// Alpha is untouched.
void ClampTrailColour(vector4& colour);
/// Writes out[first..last] from `from` to `to`, each component clamped to 0..1; nothing when
/// last < first.
void fillGradient(vector4* out, const vector4& from, const vector4& to, unsigned long first, unsigned long last);
/// The hue a fraction t along the hue gradient, the short way round the colour circle.
float CalcHueShift(float hue, float t, const std::vector<float>& gradient);
/// The pixels of the generated trail colour texture for colour: TrailTextureWidth RGBA pixels of
/// one row, from the key colour of time 1 to that of time 0, repeated to 8 rows. Times outside
/// 0 to 1 or decreasing are clamped and sorted, with one warning.
std::vector<uint8_t> colourizeTrailPixels(const vector4& colour, uint32_t* width, uint32_t* height);
