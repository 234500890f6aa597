/*
 * Connects the effects, lens-flare and level-of-detail managers to the rest of the program,
 * through named application calls and through tables of functions that other modules call. The
 * functions filled in here look their manager up at the moment of the call and not when they are
 * installed, so the tables may be filled before a manager starts and stay usable after it shuts
 * down. Effects cross the boundary as handle words: Create turns a manager handle into a word, and
 * OnHandle turns it back for each later operation.
 */
#include "fx/fxinstall.h"

#include <cstdio>

#include "app/appsystems.h"
#include "base/cmdline.h"
#include "core/debug.h"
#include "fx/effectcontainer.h"
#include "fx/fxdynamics.h"
#include "fx/fxmanager.h"
#include "fx/lensflare.h"
#include "fx/lensflarecollision.h"
#include "fx/lodfx.h"
#include "game/view/camera.h"
#include "game/view/frustum.h"
#include "game/view/upcalls.h"
#include "render/rndtable.h"

namespace {

// A setting asked for while no manager exists has nothing to set.
template <class Set>
std::function<void(float)> Setting(Set set) {
  // Only the member pointer is captured, never a manager, so the same function serves whichever
  // manager is running when it is called.
  return [set](float value) {
    if (FXManager* manager = FXManager::Instance()) (manager->*set)(value);
  };
}

// The scene's step goes to the manager unchanged; with no manager the time is simply not counted.
void SceneUpdate(float step) {
  if (FXManager* manager = FXManager::Instance()) manager->Update(0, step);
}

// The far mode is set on each call, before the drawing, so a near and a far pass in one frame
// cannot inherit each other's mode.
void SceneDisplay(const Camera* camera, bool farMode) {
  FXManager* manager = FXManager::Instance();
  if (manager == nullptr || camera == nullptr) return;
  manager->SetFarMode(farMode);
  // Built here: not every camera keeps its own frustum up to date.
  Frustum frustum;
  camera->createFrustum(frustum);
  manager->Display(0, frustum, camera);
  // The command line is looked up once, at the first display that gets this far, and the answer is
  // kept for the rest of the run.
  static const bool s_info = CmdLine::Exist("fxInfo");
  if (s_info) {
    const CullFX* cull = CullFX::Instance();
    // Traced after the drawing. The line goes through "%s" so that its own text is never read as a
    // format. Without a CullFX both culling counters show 0.
    dbTracef("%s", grdInfo_FX(cull != nullptr ? cull->GetStat(CullFX::StatAllowed) : 0.0f,
                              cull != nullptr ? cull->GetStat(CullFX::StatCulled) : 0.0f)
                       .c_str());
  }
}

// The live object a view handle names runs op; nothing without a manager.
template <class Op>
void OnHandle(EffectHandle effect, Op op) {
  // The operation runs before this returns, so it may capture the caller's arguments and locals by
  // reference. Without a manager it does not run at all, so a caller with an answer to give must
  // set that answer beforehand.
  if (FXManager* manager = FXManager::Instance()) op(*manager, manager->HandleFromWord(effect));
}

bool LensFlareStartup() {
  // Static because the manager is given its address, which has to stay valid after this function
  // returns. Later start-ups use the same object.
  static const LensFlareCollision s_collision;
  // Startup has to come first: the next lines use the instance without testing it.
  LensFlareManager::Startup();
  LensFlareManager::Instance()->SetGL(&gl);
  LensFlareManager::Instance()->SetCollisionInterface(&s_collision);
  return true;
}

// Serves both creation calls, which differ only in the manager function they reach. The object is
// made first and its word worked out afterwards, so an object may have to be destroyed again here.
EffectHandle Create(const char* type, int argument, bool farMode) {
  FXManager* manager = FXManager::Instance();
  if (manager == nullptr || type == nullptr) return kInvalidEffect;
  const FXManager::Handle handle = farMode ? manager->ObjectCreateFarMode(type, nullptr, argument)
                                           : manager->ObjectCreate(type, nullptr, argument);
  const uint32_t word = FXManager::HandleToWord(handle);
  // An object no word can name would play on out of its creator's reach.
  if (word == 0 && handle != FXManager::InvalidHandle) manager->ObjectDestroy(handle);
  return word;
}

}  // namespace

// The outer lambdas capture nothing and pass their arguments to an inner one, which OnHandle runs
// against the current manager. To add an operation, follow the same pattern, and give any result a
// starting value that is right when no manager runs.
void fxFillEffectsUpCalls(EffectsUpCalls& effects) {
  effects.objectCreate = [](const char* type, int argument) { return Create(type, argument, false); };
  effects.objectCreateFarMode = [](const char* type, int argument) { return Create(type, argument, true); };
  effects.objectStop = [](EffectHandle e) { OnHandle(e, [](FXManager& m, FXManager::Handle h) { m.ObjectStop(h); }); };
  effects.objectSetScale = [](EffectHandle e, float scale) {
    OnHandle(e, [scale](FXManager& m, FXManager::Handle h) { m.ObjectSetScale(h, scale); });
  };
  // Capturing the matrix by reference avoids a copy and holds only because OnHandle calls the
  // inner lambda at once.
  effects.objectSetTransform = [](EffectHandle e, const matrix4& transform) {
    OnHandle(e, [&transform](FXManager& m, FXManager::Handle h) { m.ObjectSetTransform(h, transform); });
  };
  effects.objectForceDynamicsUpdate = [](EffectHandle e) {
    OnHandle(e, [](FXManager& m, FXManager::Handle h) { m.ObjectForceDynamicsUpdate(h); });
  };
  effects.objectDestroy = [](EffectHandle e) {
    OnHandle(e, [](FXManager& m, FXManager::Handle h) { m.ObjectDestroy(h); });
  };
  effects.objectSetVisible = [](EffectHandle e, bool visible) {
    OnHandle(e, [visible](FXManager& m, FXManager::Handle h) { m.ObjectSetVisible(h, visible); });
  };
  effects.objectIsDead = [](EffectHandle e) {
    // Starts as true so that code waiting for an effect to end does not wait for ever when no
    // manager runs.
    bool dead = true;
    OnHandle(e, [&dead](FXManager& m, FXManager::Handle h) { dead = m.ObjectIsDead(h); });
    return dead;
  };
  effects.objectForceUpdate = [](EffectHandle e) {
    OnHandle(e, [](FXManager& m, FXManager::Handle h) { m.ObjectForceUpdate(h); });
  };
  effects.objectGetColour = [](EffectHandle e, vector4& colour) {
    // Starts as false; with no manager the caller's colour is left as it was, so the result has to
    // be tested before the colour is used. The transform and offset queries below work the same
    // way.
    bool found = false;
    OnHandle(e, [&](FXManager& m, FXManager::Handle h) { found = m.ObjectGetColour(h, colour); });
    return found;
  };
  effects.objectSetLength = [](EffectHandle e, float length) {
    OnHandle(e, [length](FXManager& m, FXManager::Handle h) { m.ObjectSetLength(h, length); });
  };
  effects.objectSetHeight = [](EffectHandle e, float height) {
    OnHandle(e, [height](FXManager& m, FXManager::Handle h) { m.ObjectSetHeight(h, height); });
  };
  effects.objectSetOffset = [](EffectHandle e, const vector3& offset) {
    OnHandle(e, [&offset](FXManager& m, FXManager::Handle h) { m.ObjectSetOffset(h, offset); });
  };
  effects.objectSetVelocity = [](EffectHandle e, const vector3& velocity) {
    OnHandle(e, [&velocity](FXManager& m, FXManager::Handle h) { m.ObjectSetVelocity(h, velocity); });
  };
  effects.objectGetTransform = [](EffectHandle e, matrix4& out) {
    bool found = false;
    OnHandle(e, [&](FXManager& m, FXManager::Handle h) { found = m.ObjectGetTransform(h, out); });
    return found;
  };
  effects.objectGetOffset = [](EffectHandle e, vector3& out) {
    bool found = false;
    OnHandle(e, [&](FXManager& m, FXManager::Handle h) { found = m.ObjectGetOffset(h, out); });
    return found;
  };
  effects.managerRunning = [] { return FXManager::Instance() != nullptr; };
  // The result of the creation is dropped, so the caller gets nothing by which to move or delete
  // this flare later.
  effects.lensFlareCreate = [](const char* type, const vector3& position, bool infinite) {
    if (LensFlareManager* flares = LensFlareManager::Instance()) flares->ObjectCreate(type, position, infinite);
  };
  effects.makeContainer = &effectContainerMake;
  // While LodFX is down the answer is the caller's own pointer, so it lasts no longer than the
  // string passed in.
  effects.lodGetFX = [](const char* type, const vector3& position) -> const char* {
    LodFX* lod = LodFX::Instance();
    return lod != nullptr ? lod->GetFX(type, position) : type;
  };
}

// An FXLight object compares this maximum with its type's priority in its constructor, and its
// Update does not look at it again.
void fxFillViewUpCalls(ViewUpCalls& view) {
  view.setMaxLightPriority = [](int priority) {
    if (FXManager* manager = FXManager::Instance()) manager->SetMaxLightPriority(priority);
  };
}

void fxLensFlareSetColourMultiplier(float multiplier) {
  if (LensFlareManager* flares = LensFlareManager::Instance()) flares->SetColourMultiplier(multiplier);
}

// The camera supplies both matrices, so it has to be up to date for the frame before this call.
void fxLensFlareRender(const Camera* camera, float time) {
  LensFlareManager* flares = LensFlareManager::Instance();
  if (flares == nullptr || camera == nullptr) return;
  flares->Render(camera, camera->getViewMatrix(), camera->getProjectionMatrix(), time);
}

// Results are gathered with &= and not &&, which would stop at the first failure: every call is
// still installed when an earlier one fails, and the answer is true only if all succeeded.
bool fxInstall() {
  bool ok = AppSystemInstall<bool()>(CallName::FXManager_Initialize, FXManager::Initialize);
  ok &= AppSystemInstall<bool()>(CallName::FXManager_Shutdown, FXManager::Shutdown);
  ok &= AppSystemInstall<void(float)>(CallName::FXManager_SetAlternateFOV, Setting(&FXManager::SetAlternateFOV));
  ok &= AppSystemInstall<void(float)>(CallName::FXManager_SetFadePointDistance,
                                      Setting(&FXManager::SetFadePointDistance));
  ok &= AppSystemInstall<void(float)>(CallName::FXManager_SetMaxPointDistance, Setting(&FXManager::SetMaxPointDistance));
  // Despite its name, the argument is passed on to the manager.
  ok &= AppSystemInstall<void(int)>(CallName::FXManager_ObjectDestroyAll, [](int unused) {
    if (FXManager* manager = FXManager::Instance()) manager->ObjectDestroyAll(unused);
  });
  // Installs the local wrapper and not the manager's own Startup, since the flares also need the
  // render table and the collision interface before use.
  ok &= AppSystemInstall<bool()>(CallName::LensFlareManager_Startup, LensFlareStartup);
  ok &= AppSystemInstall<bool()>(CallName::LensFlareManager_Shutdown, LensFlareManager::Shutdown);
  ok &= lodfxInstall();
  ok &= AppSystemInstall<void(float, float, float)>(CallName::FXDynamicsNewton_SetWind, [](float x, float y, float z) {
    FXDynamicsNewton::SetWind(vector3(x, y, z));
  });
  return ok;
}

// The pointers stay valid for the whole run, as both are plain functions with no state of their
// own.
void fxFillSceneUpCalls(SceneFrameUpCalls& scene) {
  scene.fxUpdate = &SceneUpdate;
  scene.fxDisplay = &SceneDisplay;
}

std::string grdInfo_FX(float cullPass, float cullFail) {
  FXManager::Stats stats;
  // With no manager the counters keep the values that a new Stats has.
  if (const FXManager* manager = FXManager::Instance()) manager->StatsGet(stats);
  char line[256];
  // The casts make each argument match its %g or %d whatever type the counters have. snprintf cuts
  // a longer text to the buffer and still ends it with a null, so the returned string is well
  // formed.
  std::snprintf(line, sizeof line,
                "  cullPass(%g), cullFail(%g), objectCount(%d), renderCount(%d), distCull(%d), shaderApply(%d)",
                static_cast<double>(cullPass), static_cast<double>(cullFail), static_cast<int>(stats.objectCount),
                static_cast<int>(stats.renderCount), static_cast<int>(stats.distCull),
                static_cast<int>(stats.shaderApply));
  return line;
}
