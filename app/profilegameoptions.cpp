/*
 * Moves a player's options between plain structs, a Lua table and the running systems. Each group
 * with values has one visit function that names its keys and fields once; Save runs it with a
 * writer and Load with a reader, so both directions share keys and order. Key bindings take
 * another way: they live in the application object, and only their differences from its default
 * list pass through the table. Load changes the held values and the bindings; Apply must follow
 * before volumes, graphics and effects take up what was read.
 */
#include "app/profilegameoptions.h"

#include <cmath>
#include <string>

#include "app/appcalls.h"
#include "app/appobj.h"
#include "app/keybinding.h"
#include "lua/luaconfig.h"

namespace {

constexpr float kVoiceFrequencyOne = 256.0f;
// The chatter modifier never goes past 256 times the events' own frequency.
constexpr float kVoiceFrequencyMost = 256.0f * 256.0f;

// A group's reader: stops at the first missing key, keeping what it read before.
class GroupReader {
 public:
  explicit GroupReader(LuaConfig& config) : m_config(config) {}
  GroupReader& operator()(const char* key, float& value) {
    // The value goes to a local first, so a missing key leaves the field with what it held before.
    // After one miss, m_ok short-circuits the lookup for the rest of the chain.
    float read = 0.0f;
    if (m_ok && m_config.GetFloat(key, read)) value = read;
    else m_ok = false;
    return *this;
  }
  GroupReader& operator()(const char* key, int32_t& value) {
    int read = 0;
    if (m_ok && m_config.GetInt(key, read)) value = read;
    else m_ok = false;
    return *this;
  }
  GroupReader& operator()(const char* key, bool& value) {
    bool read = false;
    if (m_ok && m_config.GetBool(key, read)) value = read;
    else m_ok = false;
    return *this;
  }
  bool ok() const { return m_ok; }

 private:
  LuaConfig& m_config;
  bool m_ok = true;
};

// Has the call shape of GroupReader, so one visit function takes either. It keeps no result,
// because its writes report none.
class GroupWriter {
 public:
  explicit GroupWriter(LuaConfig& config) : m_config(config) {}
  GroupWriter& operator()(const char* key, float value) {
    m_config.SetNumber(key, value);
    return *this;
  }
  GroupWriter& operator()(const char* key, int32_t value) {
    m_config.SetNumber(key, value);
    return *this;
  }
  GroupWriter& operator()(const char* key, bool value) {
    m_config.SetNumber(key, value ? 1 : 0);
    return *this;
  }

 private:
  LuaConfig& m_config;
};

// Each group's keys in the order they are written and read.
template <class Visit>
void visitAudio(Visit&& v, ProfileAudioOptions& o) {
  // Adding a key makes tables stored without it fail on reading: with uiVolume absent, the three
  // volumes before it come from the file, the rest keep their values and Load answers false. The
  // other groups behave the same way.
  v("sfxVolume", o.sfxVolume)("speechVolume", o.speechVolume)("musicVolume", o.musicVolume)("uiVolume", o.uiVolume)(
      "sfxChannels", o.sfxChannels)("soundQuality", o.soundQuality)("enableBattleChatter", o.enableBattleChatter)(
      "enableSelectionSpeech", o.enableSelectionSpeech)("voiceFrequency", o.voiceFrequency);
}

template <class Visit>
void visitVideo(Visit&& v, ProfileVideoOptions& o) {
  v("screenResolutionW", o.screenResolutionW)("screenResolutionH", o.screenResolutionH)(
      "textureQuality", o.textureQuality)("anisotropicFiltering", o.anisotropicFiltering)("minLOD", o.minLOD)(
      "maxLOD", o.maxLOD)("enableVsync", o.enableVsync);
}

template <class Visit>
void visitGameplay(Visit&& v, ProfileGameplayOptions& o) {
  v("enableNLIPS", o.enableNLIPS)("enablePan", o.enablePan)("enableMilitary", o.enableMilitary)(
      "enableRightClickMenu", o.enableRightClickMenu)("orderFeedbackDelay", o.orderFeedbackDelay)(
      "mouseSensitivity", o.mouseSensitivity);
}

template <class Visit>
void visitFX(Visit&& v, ProfileFXOptions& o) {
  v("shadows", o.shadows)("distanceFog", o.distanceFog)("damageFX", o.damageFX)("weaponFX", o.weaponFX)(
      "hyperspaceQuality", o.hyperspaceQuality)("lightLOD", o.lightLOD)("goblins", o.goblins)("autoLOD", o.autoLOD);
}

// The group comes by value because the visit functions take a non-const reference while Save is
// const; the writer only reads the copy.
template <class Group, class Visit>
void writeGroup(LuaConfig& config, const char* table, Group group, Visit visit) {
  config.PushTableEx(table);
  GroupWriter writer(config);
  visit(writer, group);
  config.PopTable();
}

template <class Group, class Visit>
bool readGroup(LuaConfig& config, const char* table, Group& group, Visit visit) {
  config.PushTable(table);
  GroupReader reader(config);
  visit(reader, group);
  // Popped before the result is looked at, so a group that stopped early still leaves config at
  // the caller's table.
  config.PopTable();
  return reader.ok();
}

}  // namespace

uint32_t VoiceFrequencyModifier(float voiceFrequency) {
  const float scaled = voiceFrequency * kVoiceFrequencyOne;
  // Written as a negated comparison so that NaN takes this exit too; converting NaN to an unsigned
  // integer would be undefined.
  if (!(scaled > 0.0f)) return 0;
  // A factor of 0.5 gives 128; a factor of 300 gives 76800 and is cut to 65536. Fractions are
  // dropped.
  return static_cast<uint32_t>(std::fmin(scaled, kVoiceFrequencyMost));
}

bool PlayerProfileGameOptions::Save(LuaConfig& config) const {
  writeGroup(config, "AudioOptions", m_audio, [](auto& w, auto& o) { visitAudio(w, o); });
  writeGroup(config, "VideoOptions", m_video, [](auto& w, auto& o) { visitVideo(w, o); });
  writeGroup(config, "GameplayOptions", m_gameplay, [](auto& w, auto& o) { visitGameplay(w, o); });
  config.PushTableEx("ControlsOptions");
  SaveKeyBindings(config);
  config.PopTable();
  writeGroup(config, "FXOptions", m_fx, [](auto& w, auto& o) { visitFX(w, o); });
  return true;
}

bool PlayerProfileGameOptions::Load(LuaConfig& config) {
  // This pass comes before the reads because they write straight into the members and cannot be
  // undone.
  for (const char* table : {"AudioOptions", "VideoOptions", "GameplayOptions", "ControlsOptions", "FXOptions"}) {
    if (config.GetType(table) != LuaConfig::LT_TABLE) return false;
  }
  if (!readGroup(config, "AudioOptions", m_audio, [](auto& r, auto& o) { visitAudio(r, o); })) return false;
  if (!readGroup(config, "VideoOptions", m_video, [](auto& r, auto& o) { visitVideo(r, o); })) return false;
  if (!readGroup(config, "GameplayOptions", m_gameplay, [](auto& r, auto& o) { visitGameplay(r, o); })) return false;

  config.PushTable("ControlsOptions");
  AppObj* app = AppObj::Instance();
  if (app && config.GetType("keys") == LuaConfig::LT_TABLE) {
    // The stored list holds only what differs from the defaults, so the defaults go back first:
    // otherwise a binding changed under an earlier profile and absent here would stay in force.
    KeyBindingList saved;
    saved.load(config, "keys");
    app->RestoreDefaultKeyBindings();
    app->GetKeyBindingList().bind(saved);
  }
  config.PopTable();

  // The bindings are already replaced at this point, so a false answer from this group does not
  // bring the earlier ones back.
  return readGroup(config, "FXOptions", m_fx, [](auto& r, auto& o) { visitFX(r, o); });
}

bool PlayerProfileGameOptions::Apply() const {
  AppCall::SoundSetSFXVolume(m_audio.sfxVolume);
  AppCall::SoundSetSpeechVolume(m_audio.speechVolume);
  AppCall::SoundSetMusicVolume(m_audio.musicVolume);
  AppCall::UISoundSetVolume(m_audio.uiVolume);
  AppCall::SoundSetChatterFrequency(VoiceFrequencyModifier(m_audio.voiceFrequency));
  AppCall::GraphicsSetVSync(m_video.enableVsync);
  // Without a running game these options are only held; Apply has to run again once a game is up
  // for them to act.
  if (AppCall::GameObjIsRunning()) {
    AppCall::SetUseNLips(m_gameplay.enableNLIPS);
    AppCall::MainUIEnableMousePanning(m_gameplay.enablePan);
    AppCall::MainUISetMilitary(m_gameplay.enableMilitary);
    AppCall::MainUIEnableRightClickMenu(m_gameplay.enableRightClickMenu);
    const int least = AppCall::OrderFeedbackMinFade();
    const int most = AppCall::OrderFeedbackMaxFade();
    // A delay from the file outside 0 .. 1 (or NaN) would convert out of the int range.
    const float delay = m_gameplay.orderFeedbackDelay;
    const float bounded = !(delay >= 0.0f) ? 0.0f : std::fmin(delay, 1.0f);
    // With fades from 10 to 50, a delay of 0.25 gives 10 + 10 = 20; 0 gives the least fade and 1
    // the most.
    AppCall::OrderFeedbackSetFade(least + static_cast<int>(bounded * static_cast<float>(most - least)));
  }
  AppCall::GraphicsSetNumShadows(m_fx.shadows);
  // The call has the opposite sense of the option: quality 0 turns the reduction on, other values
  // turn it off.
  AppCall::GraphicsSetReducedHyperspace(m_fx.hyperspaceQuality == 0);
  AppCall::BattleScarsEnable(m_fx.damageFX != 0);
  AppCall::SetLightLOD(m_fx.lightLOD);
  AppCall::GoblinsEnable(m_fx.goblins != 0);
  AppCall::AutoLODEnable(m_fx.autoLOD != 0);
  return true;
}

void SaveKeyBindings(LuaConfig& config) {
  // Cleared first, so that numbered entries of an earlier, longer save do not survive beside the
  // new ones.
  config.ClearVariable("keys");
  config.AddTable("keys");
  config.PushTable("keys");
  if (AppObj* app = AppObj::Instance()) {
    const KeyBindingList& defaults = app->GetDefaultKeyBindingList();
    // Counts stored bindings, not list positions: when only the first and third binding differ,
    // they go under "1" and "2".
    int n = 1;
    for (const std::unique_ptr<KeyBinding>& binding : app->GetKeyBindingList().bindings()) {
      // Bindings are matched across lists by their unique id.
      const KeyBinding* original = defaults.findBindId(binding->id);
      // A binding without a default counterpart is stored as well, since there is nothing it could
      // be restored from.
      if (original && KeyCombosEqual(original->keys, binding->keys)) continue;
      const std::string key = std::to_string(n++);
      config.AddTable(key.c_str());
      config.PushTable(key.c_str());
      binding->Save(config);
      config.PopTable();
    }
  }
  config.PopTable();
}
