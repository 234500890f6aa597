#pragma once
// Where the effect styles and the motion models join the manager. A definition file names its
// style; the type is made by the maker registered for that style, and a style without one (not
// in this build) loads nothing, so "badfx" stands in. The manager's table of dynamics
// prototypes is built from the makers registered for their classes when it starts; a class
// without one leaves its ids empty (DynamicsGet answers null for them).
//
// Spray, ring, beam, trail, combo, conditional, light, hyperspace and lens flare and the four
// motion models (fx/fxdynamics.h) are registered from the start; each other style registers its
// maker once, before the manager starts. Main thread
// only.

#include <memory>

#include "fx/fxmanager.h"

/// Makes a type of its style named name, every property at its default; null when it cannot.
using FXTypeMaker = std::unique_ptr<FXManager::Type> (*)(const char* name);

/// Registers maker for style (null: the style is not in this build); nothing for a style out of
/// range.
void FXRegisterStyle(FXManager::Style style, FXTypeMaker maker);
/// The maker registered for style, or null.
FXTypeMaker FXStyleMaker(FXManager::Style style);

/// The motion models of the manager's dynamics table.
enum class FXDynamicsClass { Newton, Planar, Local, Gravwell };

/// What a Newton prototype is set to (gravity and wind modifiers, drag, collision response);
/// the other classes keep their own defaults and ignore it.
struct FXDynamicsSetup {
  float gravityModifier = 0.0f;
  float windModifier = 0.0f;
  float drag = 1.0f;
  int collision = 0;
};

/// Makes a prototype of its class with setup; null when it cannot.
using FXDynamicsMaker = std::unique_ptr<FXManager::Dynamics> (*)(const FXDynamicsSetup& setup);

/// Registers maker for the class (null: the class is not in this build).
void FXRegisterDynamics(FXDynamicsClass kind, FXDynamicsMaker maker);
/// The maker registered for the class, or null.
FXDynamicsMaker FXDynamicsMakerOf(FXDynamicsClass kind);
