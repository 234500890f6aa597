#pragma once
// The interface's sounds by name: a sound map names the patch of each sound, and the player's
// interface volume is given to every sound started.

#include <string>
#include <unordered_map>

#include "ui/render/soundview.h"

namespace UI {

class UISoundManager {
 public:
  static constexpr const char* kSoundMap = "data:ui\\newui\\uisound.lua";

  /// Makes the manager and loads the sound map, when there is none.
  static void Startup();
  /// The manager; made, with the sound map loaded, on first use.
  static UISoundManager* Instance();
  static void Shutdown();
  /// Installs SetVolume as the application's entry "UISoundManager::SetVolume".
  static void Install();

  /// Loads the patch of every table of file that names a "filename".
  void LoadSoundMap(const char* file);
  /// Starts the named sound once, at the interface volume; an unknown name is traced.
  void PlaySound(const char* name);
  /// The volume of the sounds started from now on.
  void SetVolume(float volume) { m_volume = volume; }
  float GetVolume() const { return m_volume; }
  const std::string& GetSoundMapFile() const { return m_soundMapFile; }
  bool HasPatch(const std::string& name) const { return m_patches.count(name) != 0; }

 private:
  std::unordered_map<std::string, UISoundView::PatchID> m_patches;
  std::string m_soundMapFile;
  float m_volume = 1.0f;
};

}  // namespace UI
