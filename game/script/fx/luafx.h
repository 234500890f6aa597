#pragma once
// The effect script functions a match's scripts call, in the library "luafx" the game's script
// state opens by name:
// - "FX_FlushLod" () forgets the loaded level-of-detail descriptions of the effects, so that
//   the next lookups read their files again.
// - "FX_PlayEffectOnBackground" (type, direction, scale) plays an effect on the background: it
//   stays in that direction from the camera, far away, however the camera moves; its number
//   (from 1), or 0 when it cannot be played.
// - "FX_PlayEffectOnBackgroundVolume" (type, volume name, scale) plays one in the direction of
//   a map volume from the world's origin (+z for a volume at the origin), turned as the volume
//   is; 0, with a message, when no awake volume has that name.
// - "FX_StopEffectOnBackground" (number) lets that background effect finish;
//   "FX_DestroyEffectOnBackground" (number) removes it at once.
// Each does nothing (and the player gets 0) outside a match. Main thread only.

#include "lua/lualibrary.h"

class LuaFXLib final : public LuaLibrary {
 public:
  static constexpr const char* kName = "luafx";
  LuaFXLib();
  ~LuaFXLib() override;
  bool Register(LuaConfig& config) override;
  bool DeRegister(LuaConfig& config) override;
  static LuaFXLib& instance();
};

/// Makes sure the library is in the registry (it enters it as the program starts).
void luaFXLibraryInstall();
