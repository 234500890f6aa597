/*
 * A sound map is read once into a table from sound name to patch, and PlaySound then needs only a
 * lookup. The sound view should be installed before the first Startup or Instance call, because
 * names loaded without one keep an invalid patch until a map is loaded again.
 */
#include "ui/render/uisound.h"

#include <vector>

#include "app/appcalls.h"
#include "core/debug.h"
#include "lua/luaconfig.h"

namespace UI {

namespace {
UISoundManager* s_uiSound = nullptr;
/// The longest patch file name a sound map may give.
constexpr size_t kMaxPatchFile = 254;
}  // namespace

void UISoundManager::Startup() {
  if (s_uiSound != nullptr) return;
  s_uiSound = new UISoundManager;
  s_uiSound->LoadSoundMap(kSoundMap);
}

UISoundManager* UISoundManager::Instance() {
  Startup();
  return s_uiSound;
}

void UISoundManager::Shutdown() {
  delete s_uiSound;
  s_uiSound = nullptr;
}

void UISoundManager::Install() {
  // Going through Instance means that a volume set early creates the manager and loads the map.
  AppCall::UISoundSetVolume.install([](float volume) { Instance()->SetVolume(volume); });
}

void UISoundManager::LoadSoundMap(const char* file) {
  LuaConfig state("");
  if (!state.LoadFile(file)) {
    dbWarningfAux(0, "Failed to load sound map %s", file);
    return;
  }
  // The sound tables first: loading patches must not disturb the walk over the globals.
  std::vector<std::string> sounds;
  LuaConfig::Iterator it;
  while (state.NextEntry(it))
    if (it.type == LuaConfig::LT_TABLE) sounds.push_back(it.key);
  UISoundView* sound = UISoundView::instance();
  for (const std::string& name : sounds) {
    state.PushTable(name.c_str());
    std::string patchFile;
    if (state.GetString("filename", patchFile)) {
      // A name of 254 characters still loads; one of 255 is skipped and the remaining sounds go
      // on.
      if (patchFile.size() > kMaxPatchFile) {
        dbTracef("%s: sound '%s': its \"filename\" of %zu characters is too long, skipped", file, name.c_str(),
                 patchFile.size());
      } else {
        // The name is stored even when its patch is invalid, so HasPatch tells that it was listed,
        // not that it can play. A repeated name takes the newer patch.
        m_patches[name] = sound != nullptr ? sound->LoadPatch(patchFile.c_str()) : UISoundView::kInvalidPatch;
      }
    }
    state.PopTable();
  }
  m_soundMapFile = file;
}

void UISoundManager::PlaySound(const char* name) {
  auto found = m_patches.find(name != nullptr ? name : "");
  if (found == m_patches.end()) {
    dbTracef("no patch with name %s has been loaded, check that the patch is in uisound.lua", name != nullptr ? name : "");
    return;
  }
  UISoundView* sound = UISoundView::instance();
  if (sound == nullptr) return;
  long handle = sound->PlayPatch(found->second);
  // The volume needs the handle, so it can only follow the start.
  if (handle != -1) sound->SetSoundVolume(handle, m_volume);
}

}  // namespace UI
