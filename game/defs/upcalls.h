#pragma once
// The definition loader's calls into higher layers: the classes the ship and weapon layers
// make their types of, the lookups of names other subsystems own (flight manoeuvres, subsystem
// types), and the loading of what a definition names (effects, models, animation states). An
// unfilled slot answers its neutral value and traces once (core/upcall.h); the layers that own
// the answers fill their slots when they are installed. Main thread only.

#include <cstdint>
#include <string>

#include "core/upcall.h"

class ShipStaticBase;
class SobStatic;
class WeaponStaticBase;

struct DefsUpCalls {
  /// A new ship type of the ship layer's class; unfilled: none, and the loader makes a plain
  /// ShipStaticBase.
  UpCall<ShipStaticBase*(const std::string& name)> makeShipStatic{"DefsUpCalls.makeShipStatic", nullptr};
  /// A new weapon type of the weapon layer's class; unfilled: none, and the loader makes a plain
  /// WeaponStaticBase.
  UpCall<WeaponStaticBase*(const std::string& name)> makeWeaponStatic{"DefsUpCalls.makeWeaponStatic", nullptr};
  /// The set-up run after the definition vocabulary (the engine-trail functions).
  UpCall<void()> scriptingInit{"DefsUpCalls.scriptingInit"};
  /// A flight manoeuvre's id by name; false for an unknown name ("None" is always 0).
  UpCall<bool(const char* name, int32_t* id)> maneuverId{"DefsUpCalls.maneuverId", false};
  /// A subsystem type by keyword, for the type ownerName being defined; false when unknown.
  UpCall<bool(const char* keyword, const char* ownerName, int32_t* type)> subSystemType{"DefsUpCalls.subSystemType",
                                                                                        false};
  /// Loads an effect type ahead of use.
  UpCall<void(const char* effectName)> precacheEffect{"DefsUpCalls.precacheEffect"};
  /// Loads the model of a type: its own (sharedName empty) or that of the type sharedName of
  /// the same kind.
  UpCall<bool(SobStatic& s, const char* sharedName)> loadModel{"DefsUpCalls.loadModel", false};
  /// Gives a type its animation states from the file at path unless its model already has
  /// some; false (with error) fails the type's load. Unfilled: nothing to load, no failure.
  UpCall<bool(SobStatic& s, const char* path, std::string& error)> loadAnimationStates{
      "DefsUpCalls.loadAnimationStates", true};
};
void setDefsUpCalls(const DefsUpCalls& calls);
/// The message of a definition that names a flight manoeuvre that is not loaded.
std::string maneuverNotFoundMessage(const char* name);
const DefsUpCalls& defsUpCalls();
