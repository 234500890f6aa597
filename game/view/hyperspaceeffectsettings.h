#pragma once
// The tuning of the hyperspace window effect, read from "data:effect/hyperspaceeffecttweaks.lua"
// when the game renderer starts: how far the window reaches across a ship ("effectSize") and
// along it ("effectLead"), and the size of the clip plane drawn where ships cross the window
// ("clipSize", never 0). Each problem of the file (missing, not loadable, a key missing, a
// clip size of 0) is traced and leaves that value at its default; the program goes on. Main
// thread only; nothing of it is simulation state.

/// The sizes of the hyperspace window effect relative to the ship's box.
class HyperspaceEffectSettings {
 public:
  static constexpr const char* kFile = "data:effect/hyperspaceeffecttweaks.lua";

  float effectSize = 1.5f;
  float effectLead = 1.7f;
  float clipSize = 1.25f;

  /// Makes the instance with the defaults and loads the file, unless an instance exists; true.
  static bool Startup();
  /// Deletes the instance; true.
  static bool Shutdown();
  /// The instance, or null outside Startup and Shutdown.
  static HyperspaceEffectSettings* instance();
  /// Reads the three keys of path into the instance (made when there is none).
  static void LoadSettings(const char* path = kFile);
};

/// The instance, or the defaults while none is started.
const HyperspaceEffectSettings& hyperspaceEffectSettings();
