/*
 * Lets Lua scripts start, stop and remove background effects and flush the effect level-of-detail
 * data. Plain functions look up the singleton they need on each call and pass the request on, or
 * do nothing when it is absent. The static library object enters itself in the library registry
 * when it is constructed, before any script state asks for it by name. Register then binds the
 * functions to one script state, and DeRegister clears those bindings again.
 */
#include "game/script/fx/luafx.h"

#include "core/debug.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "fx/lodfx.h"
#include "game/view/background/backgroundfx.h"
#include "game/world/sob/volume.h"
#include "game/world/universe.h"
#include "lua/luabinding.h"

namespace {

void flushLod() {
  if (LodFX* lod = LodFX::Instance()) lod->Flush();
}

unsigned playEffectOnBackground(const char* type, vector3 direction, float scale) {
  // The identity matrix means the effect is not turned; the volume variant below passes the
  // volume's own axes instead. 0 stands for "not played", so a script can test the result.
  BackgroundFX* background = BackgroundFX::Instance();
  return background != nullptr ? background->AddFX(type, direction, matrix3::ident, scale) : 0u;
}

// The effect stands in the direction of the volume as seen from the world's origin, turned as
// the volume is; a volume at the origin gives no direction, which the background takes as +z.
unsigned playEffectOnBackgroundVolume(const char* type, const char* volumeName, float scale) {
  BackgroundFX* background = BackgroundFX::Instance();
  if (background == nullptr) return 0u;
  // With no universe the lookup is skipped and the call ends in the same message as an unknown
  // name.
  const Volume* volume = universe != nullptr ? FindAwakeVolume(*universe, volumeName) : nullptr;
  if (volume == nullptr) {
    // A null name is printed as an empty string, because %s must not be given a null pointer.
    dbTracef("FX_PlayEffectOnBackgroundVolume: could not find object to spawn effect from (%s)",
             volumeName != nullptr ? volumeName : "");
    return 0u;
  }
  return background->AddFX(type, volume->getPosition(), volume->getCoordSys(), scale);
}

void stopEffectOnBackground(unsigned index) {
  if (BackgroundFX* background = BackgroundFX::Instance()) background->StopFX(index);
}

void destroyEffectOnBackground(unsigned index) {
  if (BackgroundFX* background = BackgroundFX::Instance()) background->DestroyFX(index);
}

LuaFXLib s_fx;

}  // namespace

LuaFXLib::LuaFXLib() { LuaLibMan::AddLibrary(kName, this); }
LuaFXLib::~LuaFXLib() { LuaLibMan::RemLibrary(kName, this); }
LuaFXLib& LuaFXLib::instance() { return s_fx; }

bool LuaFXLib::Register(LuaConfig& config) {
  LuaConfig* c = &config;
  // Storing the binding in the library is what lets DeRegister find and clear it later.
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "FX_FlushLod", &flushLod, ""));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "FX_PlayEffectOnBackground", &playEffectOnBackground, ""));
  StoreLuaBindingObj(config,
                     LuaBinding::Bind(c, "FX_PlayEffectOnBackgroundVolume", &playEffectOnBackgroundVolume, ""));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "FX_StopEffectOnBackground", &stopEffectOnBackground, ""));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "FX_DestroyEffectOnBackground", &destroyEffectOnBackground, ""));
  return true;
}

bool LuaFXLib::DeRegister(LuaConfig& config) {
  ClearLuaBindingObj(config);
  return true;
}

void luaFXLibraryInstall() {
  // Naming the object keeps it, and so its registration, in the program.
  (void)LuaFXLib::instance();
}
