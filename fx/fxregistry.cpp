/*
 * Holds two tables of function pointers, one indexed by effect style and one by motion model,
 * which the register functions overwrite and the lookups read.
 */
#include "fx/fxregistry.h"

#include "fx/fxbeam.h"
#include "fx/fxcombo.h"
#include "fx/fxdynamics.h"
#include "fx/fxhyperspace.h"
#include "fx/fxlight.h"
#include "fx/fxring.h"
#include "fx/fxspray.h"
#include "fx/fxtrail.h"

namespace {

// A maker's position must equal its style's enum value; styles past the last entry start as null.
FXTypeMaker s_styles[FXManager::kStyleCount] = {
    FXSpray::Make,       FXRing::Make,  FXBeam::Make,       FXTrail::Make,       FXCombo::Make,
    FXConditional::Make, FXLight::Make, FXHyperspace::Make, FXLensFlare::Make,
};

constexpr int kDynamicsClasses = 4;
// In the order of FXDynamicsClass.
FXDynamicsMaker s_dynamics[kDynamicsClasses] = {FXMakeNewton, FXMakePlanar, FXMakeLocal, FXMakeGravwell};

}  // namespace

void FXRegisterStyle(FXManager::Style style, FXTypeMaker maker) {
  if (style >= 0 && style < FXManager::kStyleCount) s_styles[style] = maker;
}

FXTypeMaker FXStyleMaker(FXManager::Style style) {
  return style >= 0 && style < FXManager::kStyleCount ? s_styles[style] : nullptr;
}

// The class is the index itself, so kind must be one of the four enumerators.
void FXRegisterDynamics(FXDynamicsClass kind, FXDynamicsMaker maker) { s_dynamics[static_cast<int>(kind)] = maker; }

FXDynamicsMaker FXDynamicsMakerOf(FXDynamicsClass kind) { return s_dynamics[static_cast<int>(kind)]; }
