#pragma once
// The game options of a player profile in five groups (audio, video, gameplay, controls,
// effects), kept as the table "Options" of the profile's Lua file. The controls group has no
// values: the player's key bindings stand for it, and only those that differ from the defaults
// are stored ("keys", in the binding-file layout). Apply pushes the values that act at once into
// the running systems, through the registry of named calls for systems of other layers.
//
// Main thread only. Load reports nothing: a false result makes the profile fall back to the
// default profile's options. Save and Apply cannot fail.

#include <cstdint>

class LuaConfig;

struct ProfileAudioOptions {
  float sfxVolume = 1.0f;
  float speechVolume = 1.0f;
  float musicVolume = 1.0f;
  float uiVolume = 1.0f;
  int32_t sfxChannels = 0;
  int32_t soundQuality = 0;
  bool enableBattleChatter = true;
  bool enableSelectionSpeech = true;
  float voiceFrequency = 1.0f;  ///< factor on how often battle chatter speaks; 1: its own
};

struct ProfileVideoOptions {
  int32_t screenResolutionW = 0;
  int32_t screenResolutionH = 0;
  int32_t textureQuality = 0;
  int32_t anisotropicFiltering = 0;
  int32_t minLOD = 0;
  int32_t maxLOD = 0;
  bool enableVsync = false;
};

struct ProfileGameplayOptions {
  bool enableNLIPS = false;
  bool enablePan = false;
  bool enableMilitary = false;
  bool enableRightClickMenu = false;
  float orderFeedbackDelay = 0.0f;  ///< 0 to 1 between the order feedback's least and most fade
  float mouseSensitivity = 1.0f;
};

/// No values of its own: the key bindings stand for it.
struct ProfileControlsOptions {};

struct ProfileFXOptions {
  int32_t shadows = 0;  ///< number of shadow-casting objects
  int32_t distanceFog = 0;
  int32_t damageFX = 0;           ///< 0: battle scars off
  int32_t hyperspaceQuality = 0;  ///< 0: the reduced hyperspace effect
  int32_t weaponFX = 0;
  int32_t lightLOD = 0;
  int32_t goblins = 0;  ///< 0: off
  int32_t autoLOD = 0;  ///< 0: automatic level-of-detail scaling off
};

/// The chatter frequency modifier of a voice frequency factor: factor x 256 (256 stands for
/// 1), bounded to 0 .. 65536; NaN and negative factors give 0.
uint32_t VoiceFrequencyModifier(float voiceFrequency);

class PlayerProfileGameOptions {
 public:
  ProfileAudioOptions GetAudioOptions() const { return m_audio; }
  ProfileVideoOptions GetVideoOptions() const { return m_video; }
  ProfileGameplayOptions GetGameplayOptions() const { return m_gameplay; }
  ProfileControlsOptions GetControlsOptions() const { return {}; }
  ProfileFXOptions GetFXOptions() const { return m_fx; }
  void SetAudioOptions(const ProfileAudioOptions& options) { m_audio = options; }
  void SetVideoOptions(const ProfileVideoOptions& options) { m_video = options; }
  void SetGameplayOptions(const ProfileGameplayOptions& options) { m_gameplay = options; }
  /// Changes nothing: key bindings are changed through their lists.
  void SetControlsOptions(const ProfileControlsOptions&) {}
  void SetFXOptions(const ProfileFXOptions& options) { m_fx = options; }

  /// Writes the five group tables into the current table of config (the profile's "Options");
  /// true.
  bool Save(LuaConfig& config) const;
  /// Reads the groups back from the current table of config. False, nothing changed, when a
  /// group table is missing; a group stops at its first missing key (values read before it
  /// stay) and Load answers false at once. A "keys" table of the controls group replaces the
  /// application's bindings by the defaults with the stored ones bound over them.
  bool Load(LuaConfig& config);
  /// Pushes volumes, chatter frequency, vertical sync, shadows and the effects options into the
  /// running systems, and the gameplay options only while a game runs; true.
  bool Apply() const;

 private:
  ProfileAudioOptions m_audio;
  ProfileVideoOptions m_video;
  ProfileGameplayOptions m_gameplay;
  ProfileFXOptions m_fx;
};

/// Writes the table "keys" into the current table of config: each binding in use whose bind id
/// has no default binding of an equal combination, under 1, 2, ... in list order.
void SaveKeyBindings(LuaConfig& config);
