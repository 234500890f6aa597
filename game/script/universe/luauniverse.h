#pragma once
// The universe library "luauniverse" a match's scripts reach the world through, opened by name in
// the game's script state while a game runs. This build holds "Universe_NebulaDelete" (name,
// seconds), which fades the nebula group of exactly that name out over the time (an unknown name
// is reported as "Universe_NebulaDelete: could not find nebula (%s)" and changes nothing), and
// its event pointer functions, which mark an object on the screen through the world's event
// pointer manager:
// - "EventPointer_AddVolume" (volume, colour, radius): a pointer on the named volume, of any kind.
// - "EventPointer_AddSobGroup" (group, colour, radius): a pointer on the lead ship of the group's
//   first squadron; 0, without a report, when that squadron has no lead ship.
// - "EventPointer_AddSubSystemFromSobGroup" (group, subsystem, colour, radius): a pointer on the
//   first subsystem, walking the ships of the group's squadrons and each ship's subsystems in
//   order, whose type has the name's identity number or exactly that name.
// - "EventPointer_Remove" (id): takes the pointer away; an unknown id changes nothing.
// The colour is a number 0xRRGGBB (each channel / 255, alpha 1); a radius of 0 means the object's
// own size. Each adding function answers the pointer's id (the object's id; the one pointer an
// object has keeps its first colour and radius), or 0 when nothing was added. Failures are reports
// and an answer of 0, never script errors: "<function>: could not find volume (%s)",
// "<function>: could not find sobgroup (%s)", "EventPointer_AddSobGroup: sobgroup is empty (%s)",
// "EventPointer_AddSubSystemFromSobGroup: could not find subsystem (%s) on sobgroup (%s)"; a
// negative radius is reported and 0 used. Main thread only; outside a match every call adds
// nothing and answers 0.

#include <cstdint>

#include "lua/lualibrary.h"

class LuaUniverseLib final : public LuaLibrary {
 public:
  static constexpr const char* kName = "luauniverse";
  LuaUniverseLib();
  ~LuaUniverseLib() override;
  bool Register(LuaConfig& config) override;
  bool DeRegister(LuaConfig& config) override;
  static LuaUniverseLib& instance();
};

namespace luauniverse {
/// The functions the library binds, callable from the program too.
uint32_t EventPointer_AddVolume(const char* volume, uint32_t colour, float radius);
uint32_t EventPointer_AddSobGroup(const char* group, uint32_t colour, float radius);
uint32_t EventPointer_AddSubSystemFromSobGroup(const char* group, const char* subsystem, uint32_t colour,
                                                float radius);
void EventPointer_Remove(uint32_t id);
void Universe_NebulaDelete(const char* name, float seconds);
}  // namespace luauniverse

/// Makes sure the library is in the registry (it enters it as the program starts).
void luaUniverseLibraryInstall();
