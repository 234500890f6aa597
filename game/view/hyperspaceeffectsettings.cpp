/*
 * Keeps one instance of the tuning values and lays the file's numbers over the member defaults.
 * Readers go through hyperspaceEffectSettings, which also answers before start-up and after
 * shutdown, from a constant set of defaults. Startup succeeds whatever the file holds, because a
 * failed load still leaves an instance behind.
 */
#include "game/view/hyperspaceeffectsettings.h"

#include <memory>

#include "core/debug.h"
#include "core/filepath.h"
#include "lua/luaconfig.h"

namespace {

std::unique_ptr<HyperspaceEffectSettings> s_hyperspaceEffectSettings;

}  // namespace

bool HyperspaceEffectSettings::Startup() {
  if (s_hyperspaceEffectSettings != nullptr) return true;
  s_hyperspaceEffectSettings = std::make_unique<HyperspaceEffectSettings>();
  LoadSettings();
  return true;
}

bool HyperspaceEffectSettings::Shutdown() {
  s_hyperspaceEffectSettings.reset();
  return true;
}

HyperspaceEffectSettings* HyperspaceEffectSettings::instance() { return s_hyperspaceEffectSettings.get(); }

void HyperspaceEffectSettings::LoadSettings(const char* path) {
  // A direct call before Startup makes the instance here; Startup then finds it and returns
  // without reading the file again.
  if (s_hyperspaceEffectSettings == nullptr) s_hyperspaceEffectSettings = std::make_unique<HyperspaceEffectSettings>();
  HyperspaceEffectSettings& settings = *s_hyperspaceEffectSettings;
  if (!FilePath::FileExists(path)) {
    dbTracefAux("Unable to load hyperspace effect settings (%s)", path);
    return;
  }
  LuaConfig config("HyperspaceEffectSettings");
  if (!config.LoadFile(path)) {
    dbTracefAux("Unable to load file (%s)", path);
    return;
  }
  if (!config.GetFloat("effectSize", settings.effectSize)) dbTracefAux("unable to get effect size in %s", path);
  if (!config.GetFloat("effectLead", settings.effectLead)) dbTracefAux("unable to get effect lead in %s", path);
  // Read into a local so that a zero never reaches the settings: with 0 in the file, clipSize
  // keeps its earlier value, 1.25 on a first load.
  float clip = settings.clipSize;
  if (!config.GetFloat("clipSize", clip))
    dbTracefAux("unable to get clip size in %s", path);
  else if (clip == 0.0f)
    dbTracefAux("Don't use a clip size of zero in %s", path);
  else
    settings.clipSize = clip;
}

const HyperspaceEffectSettings& hyperspaceEffectSettings() {
  static const HyperspaceEffectSettings kDefaults;
  return s_hyperspaceEffectSettings != nullptr ? *s_hyperspaceEffectSettings : kDefaults;
}
