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

class ImageTGA;
class TeamColour;
class Texture;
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
  /// badge, traces "Error: could not find file scripts/teamcolour.lua file" and answers false,
  /// then and on every later call, so that the game's start-up step that needs the table
  /// fails with it instead of a match running on the white defaults.
  static bool InitStatics();
  /// Reads the table from a file in place of the bundled one; false when the file does not load
  /// (entries unchanged).
  static bool ReadFile(const char* path);
  /// The entry of a player slot: slots 0 to 5 their own, every other slot entry 6.
  static const TeamColourInfo& Entry(int slot);
  /// Forgets the table, so that the next InitStatics reads it again; for tests.
  static void Reset();
};

/// Fills the players' team colour slots: slot defaults from the slot table, the trail colours'
/// lightness clamp, and the check of trail colour texture names (trailColourTextureFound).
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

/// The reference images the trail colour texture is derived from when the tuning asks for it
/// (UseRefTexture): the trail as painted for RefTextureColour, the hue each row of the colourize
/// image shifts to, and per column how far along that shift the trail is (optional).
inline constexpr const char* k_RefTexture = "data:effect/trails/trailref.tga";
inline constexpr const char* k_HueShiftAmountTexture = "data:effect/trails/trailhueshift.tga";
inline constexpr const char* k_HueShiftColourizeTexture = "data:effect/trails/trailhuecolourize.tga";

/// Per column of the reference image: hue shift amount, lightness ratio, saturation ratio. A
/// ratio to a reference colour without lightness or saturation (the default white) is 1.
struct HLSFactors {
  float hueShift;
  float lightnessRatio;
  float saturationRatio;
};

/// The hues of the image's column at hue (one per row, the last row first), the first replaced
/// by hue itself; all -1 for a hue outside 0 to 1; nothing without an image.
void ReadHueGradient(float hue, const ImageTGA* image, std::vector<float>& gradient);
/// The pixels of the trail colour texture derived from the reference images for colour:
/// reference width × width / 8 rows (at least one). The colourize and amount images may be null.
std::vector<uint8_t> colourizeTrailFromImages(const vector4& colour, const ImageTGA& reference, const ImageTGA* colourize,
                                              const ImageTGA* amount, uint32_t* width, uint32_t* height);
/// colourizeTrailFromImages over the bundled reference images. A missing or unreadable
/// reference or colourize image, or an amount image of another width, gives the generated
/// texture instead, with one trace naming the file.
std::vector<uint8_t> colourizeTrailFromTexture(const vector4& colour, uint32_t* width, uint32_t* height);
/// The trail colour texture's pixels for colour as the tuning asks (UseRefTexture or not). With
/// the command-line option "trailDebug" they are also written to "log:trailCol[r][g][b].tga".
std::vector<uint8_t> colourizeTrail(const vector4& colour, uint32_t* width, uint32_t* height);

/// Whether the trail colour texture name loads (in the texture group "def"); warns "Warning:
/// trail colour texture '%s' could not be loaded." when it does not. Without a renderer every
/// name is taken as it is.
bool trailColourTextureFound(const char* name);
/// The texture an engine trail of colour samples: the trail colour texture the record names,
/// or else the one generated for its trail colour. Textures are kept by trail colour and by
/// name, made the first time they are asked for: a record whose trail colour changes, a copy
/// and a restored record find theirs the same way. A named texture that no longer loads (a
/// restored record's) gives the generated one, with one trace. Null without a renderer.
Texture* teamTrailColourTexture(const TeamColour& colour);
/// Releases every kept trail colour texture (the game module's shut-down).
void teamColourTexturesRelease();
