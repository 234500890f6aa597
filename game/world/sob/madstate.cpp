/*
 * Keeps the on/off states of each mesh object and, when one is set, starts the effect and runs the
 * script handler named after it. A type's handlers are looked up once, at type load, in one shared
 * interpreter; a handler receives an integer handle, through which the script functions find the
 * object again. Players started by a handler carry that handler's state in their user data, so
 * their later pause or end runs the handlers of the same state. madsCalledState links the two: it
 * is set before a handler runs and read by the functions the handler calls. MadsSystem::Startup
 * must come before types load their handlers. A restored state keeps its players as plain data
 * until postRestore makes them.
 */
#include "game/world/sob/madstate.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "core/strings.h"
#include "game/world/interpolator.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobvis.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/sob/sobwithmeshstatic.h"
#include "game/world/sob/staticmodel.h"
#include "lua/luabinding.h"
#include "lua/luabinding_call.h"
#include "lua/luaconfig.h"
#include "model/anim/madheader.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "model/hierarchy/hierarchystatic.h"
#include "game/world/upcalls.h"

// Indexed by state number, so the order must match the MADS_ values, and a missing entry would
// leave a null that the name lookups dereference. The leading underscore joins type name and state
// in handler names; scripts, pair tables and effects use the name without it, hence the + 1 at
// those places.
const char* const madsStateStrings[MADS_Count] = {
    "_Normal",        "_Open",
    "_Closed",        "_CodeRed",
    "_CodeGreen",     "_ResourceStart",
    "_ResourceDo",    "_ResourceEnd",
    "_RepairStart",   "_RepairDo",
    "_RepairEnd",     "_DockPathOpen",
    "_DockPathClosed", "_Launched",
    "_Docked",        "_DefenseFieldActivate",
    "_DefenseFieldDeActivate", "_CloakFieldActivate",
    "_CloakFieldDeactivate",   "_HyperspaceGateActivate",
    "_HyperspaceGateDeActivate", "_DoingFlightManeuver",
    "_CaptureActive", "_CaptureInActive",
    "_NIS00",         "_NIS01",
    "_NIS02",
};

// The state whose handler was called last. It keeps its value after the handler returns, so an
// animation started from outside a handler is tagged with whatever state ran before.
int32_t madsCalledState = MADS_NoState;
// For each state, the states switched on with it; madsExclusives holds those switched off. Both
// are filled from the pair tables and read by setState.
std::vector<int32_t> madsInclusives[MADS_Count];
std::vector<int32_t> madsExclusives[MADS_Count];

namespace {

bool IsState(int32_t state) { return state >= 0 && state < MADS_Count; }

// Indexed by MadStateStatic::Handler, so the order must stay that of OnSet, OnPause, OnEnd.
const char* const kSuffixes[3] = {"_OnSet", "_OnPause", "_OnEnd"};

// One interpreter serves the scripts of all types, which therefore share their globals; the type
// name at the front of a handler's name keeps them apart.
std::unique_ptr<LuaConfig> s_state;
// Holds the script function bindings from BindToLua until Shutdown.
std::vector<LuaBinding::Obj> s_exported;

// The live state machines by the handle their scripts know them by.
std::unordered_map<int32_t, MadState*> s_live;
// Counts up and does not take handles back, so a handle that a script kept past its object's end
// finds nothing instead of another object. 0 is not given out.
int32_t s_nextHandle = 1;

// The render clock's current time.
float RenderClock() { return Interpolator::m_oldTime + Interpolator::m_renderTime; }

// The cast holds because the players made here are given a SobWithMesh as their owner, and the
// callbacks hand that same owner back.
MadState* StateOf(MadOwner* owner) {
  return owner != nullptr ? static_cast<SobWithMesh*>(owner)->getMadState() : nullptr;
}

// The first listed animation player of that name on the object a script names.
AnimatorMad* ScriptAnimator(int handle, const char* name) {
  MadState* state = MadState::fromHandle(handle);
  return state != nullptr && name != nullptr ? state->findAnimator(name) : nullptr;
}

// ---- the script functions ------------------------------------------------------------------

void MadsLua_SetState(int handle, const char* name, bool on) {
  // Changes just this one flag through setFlag: no pair tables, effect or handler, unlike
  // MadState::setState. A handler can thus switch states without setting off further handlers.
  if (MadState* state = MadState::fromHandle(handle)) state->setFlag(madsGetStateFromString(name), on);
}

// A name that matches no state asks about the state whose handler was called last, because of the
// fallback in madsGetStateFromString.
bool MadsLua_GetState(int handle, const char* name) {
  MadState* state = MadState::fromHandle(handle);
  return state != nullptr && state->getState(madsGetStateFromString(name));
}

void MadsLua_StartAnimation(int handle, const char* name) {
  MadState* state = MadState::fromHandle(handle);
  // An animation that is already listed is left alone: it is not restarted and keeps the state it
  // was started for.
  if (state != nullptr && state->findAnimator(name) == nullptr) madsStartAnimation(state->getOwner(), name, false);
}

// Looks up the world's callback at each call instead of storing it in the player, so the player
// depends only on this function's address.
float HorizontalSource(MadOwner* owner, AnimatorParam* animator) {
  return worldUpCalls().horizontalRotation(owner, animator);
}
float VerticalSource(MadOwner* owner, AnimatorParam* animator) {
  return worldUpCalls().verticalRotation(owner, animator);
}

void MadsLua_StartParamAnimation(int handle, const char* name, const char* parameter) {
  MadState* state = MadState::fromHandle(handle);
  if (state == nullptr || state->findAnimator(name) != nullptr) return;
  // The cast relies on the true passed here, which makes madsStartAnimation create an
  // AnimatorParam.
  auto* animator = static_cast<AnimatorParam*>(madsStartAnimation(state->getOwner(), name, true));
  if (animator == nullptr) return;
  if (parameter != nullptr && strimatch(parameter, "HorizontalRotation")) {
    animator->setParamCallback(&HorizontalSource);
  } else if (parameter != nullptr && strimatch(parameter, "VerticalRotation")) {
    animator->setParamCallback(&VerticalSource);
  }
  // Paused whichever parameter was named; a name that matches neither source leaves the player
  // without a callback.
  animator->pause(true);
}

void MadsLua_StopAnimation(int handle, const char* name) {
  if (MadState* state = MadState::fromHandle(handle)) madsStopAnimation(state->getOwner(), name);
}

void MadsLua_PauseAnimation(int handle, const char* name) {
  if (MadState* state = MadState::fromHandle(handle)) madsPauseAnimation(state->getOwner(), name);
}

void MadsLua_UnpauseAnimation(int handle, const char* name) {
  if (AnimatorMad* animator = ScriptAnimator(handle, name)) {
    // The state that resumes the animation takes it over, so the next pause or end runs this
    // state's handler and not that of the state which started it.
    animator->setUserData(madsCalledState);
    animator->pause(false);
  }
}

// A script's time in seconds from the start, as an animation time within the animation.
float AnimationTime(const AnimatorMad& animator, float t) {
  // Script times count from the animation's own start and are held within it. With startTime 2 and
  // endTime 5, a script time of 1 gives 3, a time of 10 gives 5 and a time of -1 gives 2.
  const MadAnimation& animation = *animator.getAnimation();
  return std::min(std::max(t, 0.0f) + animation.startTime, animation.endTime);
}

void MadsLua_SetPauseTime(int handle, const char* name, float t) {
  if (AnimatorMad* animator = ScriptAnimator(handle, name)) {
    // Whoever sets the pause point gets the handler call when it is reached.
    animator->setUserData(madsCalledState);
    animator->setPauseTime(AnimationTime(*animator, t));
  }
}

float MadsLua_GetPauseTime(int handle, const char* name) {
  const AnimatorMad* animator = ScriptAnimator(handle, name);
  // The reverse of AnimationTime: a player time of 3 in an animation starting at 2 is reported as
  // 1. A missing player also reads as 0, so a script cannot tell it from one at its start.
  return animator != nullptr ? animator->getPauseTime() - animator->getAnimation()->startTime : 0.0f;
}

void MadsLua_SetTime(int handle, const char* name, float t) {
  // Unlike setPauseTime this leaves the user data alone, so the player still belongs to the state
  // it had.
  if (AnimatorMad* animator = ScriptAnimator(handle, name)) animator->setCurrentTime(AnimationTime(*animator, t));
}

float MadsLua_GetTime(int handle, const char* name) {
  const AnimatorMad* animator = ScriptAnimator(handle, name);
  return animator != nullptr ? animator->getCurrentTime() - animator->getAnimation()->startTime : 0.0f;
}

void MadsLua_SetLoopCount(int handle, const char* name, int count) {
  if (AnimatorMad* animator = ScriptAnimator(handle, name)) animator->setLoopCount(count);
}

int MadsLua_GetLoopCount(int handle, const char* name) {
  const AnimatorMad* animator = ScriptAnimator(handle, name);
  return animator != nullptr ? animator->getLoopCount() : 0;
}

float MadsLua_GetAnimLength(int handle, const char* name) {
  const AnimatorMad* animator = ScriptAnimator(handle, name);
  if (animator == nullptr) return 0.0f;
  return animator->getAnimation()->endTime - animator->getAnimation()->startTime;
}

// Gives a number, not a boolean. Only the time is compared, so a player paused before its end
// still counts as running.
float MadsLua_IsAnimRunning(int handle, const char* name) {
  const AnimatorMad* animator = ScriptAnimator(handle, name);
  return animator != nullptr && animator->getCurrentTime() < animator->getAnimation()->endTime ? 1.0f : 0.0f;
}

// Finds a joint by name in the static hierarchy; null when the object has no hierarchy, the name
// is null or the lookup finds nothing.
HierarchyJoint* TypeJoint(const SobWithMesh& owner, const char* name) {
  const HierarchyDynamic* hierarchy = owner.getHierarchy();
  if (hierarchy == nullptr || hierarchy->getStatic() == nullptr || name == nullptr) return nullptr;
  return const_cast<HierarchyStatic*>(hierarchy->getStatic())->getJoint(name);
}

void MadsLua_TrackGunJoint(int handle, const char* joint, float a, float b) {
  MadState* state = MadState::fromHandle(handle);
  if (state == nullptr) return;
  HierarchyJoint* found = TypeJoint(*state->getOwner(), joint);
  if (found == nullptr) return;
  // Pi / 180: scripts give the two angles in degrees, so 90 becomes about 1.5708 radians.
  constexpr float kDegrees = 0.017453292f;
  auto* track = new AnimatorWeaponTrack(found, state->getOwner(), a * kDegrees, b * kDegrees, &madsWeaponTrackFinished);
  // Without the state in its user data, madsWeaponTrackFinished could not tell whose end handler
  // to run.
  track->setUserData(madsCalledState);
  state->appendAnimator(track);
}

void MadsLua_StartEffect(int handle, const char* name) {
  MadState* state = MadState::fromHandle(handle);
  if (state != nullptr && name != nullptr && state->getOwner()->getSobVis() != nullptr)
    state->getOwner()->getSobVis()->startEffectEvent(name, RenderClock());
}

void MadsLua_EndEffect(int handle, const char* name) {
  MadState* state = MadState::fromHandle(handle);
  if (state != nullptr && name != nullptr && state->getOwner()->getSobVis() != nullptr)
    state->getOwner()->getSobVis()->stopEffectEvent(name);
}

// The joint is looked up in the static hierarchy, but its visibility is set on the object's own
// dynamic one.
void MadsLua_SetJointVisible(int handle, const char* joint, bool visible) {
  MadState* state = MadState::fromHandle(handle);
  if (state == nullptr || state->getOwner()->getHierarchy() == nullptr) return;
  if (const HierarchyJoint* found = TypeJoint(*state->getOwner(), joint))
    state->getOwner()->getHierarchy()->setJointVisible(found, visible);
}

// The end of every listed animator; the removal of each takes it out of the list through its
// callback, or here when the callback could not.
void RemoveListed(SobWithMesh* owner, std::vector<MeshAnimator*>& list) {
  // Without an owner or a hierarchy nothing can be removed there, and the list is simply emptied.
  HierarchyDynamic* hierarchy = owner != nullptr ? owner->getHierarchy() : nullptr;
  while (!list.empty()) {
    MeshAnimator* first = list.front();
    const bool removed = hierarchy != nullptr && hierarchy->removeAnimator(first);
    // The player may be destroyed by now, so its address is compared but not followed. With A and
    // B listed, a callback that took A out leaves B in front and nothing more is erased; otherwise
    // A goes here. Each pass therefore shortens the list and the loop ends.
    if (!list.empty() && list.front() == first) list.erase(list.begin());
    (void)removed;
  }
}

// True while some object is losing its players. It holds for all objects, so during that time
// madsStartAnimation starts nothing anywhere.
bool s_tearingDown = false;

// One animation player as saved.
struct SavedAnimator {
  SobWithMesh* m_owner = nullptr;
  // The name, not a pointer: postRestore finds the animation again in the owner's animation
  // header.
  std::string m_animation;
  float m_time = 0.0f;
  float m_pauseTime = 0.0f;
  int32_t m_loopCount = 0;
  // The state whose handlers the player's pause and end run.
  int32_t m_userData = 0;
  bool m_bPaused = false;
  bool m_toBeDeleted = false;
  std::vector<uint32_t> m_jointTimes;  // bit patterns of the joints' deterministic times
};

// The restored players wait here, per state, until postRestore binds them.
std::unordered_map<const MadState*, std::vector<SavedAnimator>> s_restored;

}  // namespace

// Compares exactly, case included, without the underscore of the table. A null or unknown name
// gives the state whose handler was called last, so a caller that needs a real match must compare
// the name again, as madsParsePairTable does.
int32_t madsGetStateFromString(const char* name) {
  if (name != nullptr) {
    for (int32_t s = 0; s < MADS_Count; ++s)
      if (std::strcmp(madsStateStrings[s] + 1, name) == 0) return s;
  }
  return madsCalledState;
}

// Reads a flat list in which entries 1 and 2 form a pair, then 3 and 4, and so on. From "Docked",
// "Closed", "Launched", "Open" it adds Closed to the list of Docked and Open to the list of
// Launched. Returns false only when the table is absent or not a table; bad pairs are skipped.
bool madsParsePairTable(LuaConfig& config, std::vector<int32_t> (&lists)[MADS_Count], const char* table) {
  if (config.GetType(table) != LuaConfig::LT_TABLE) return false;
  config.PushTable(table);
  for (int i = 1;; i += 2) {
    char key[16];
    std::snprintf(key, sizeof key, "%d", i);
    std::string first, second;
    // The first entry that is absent or not a string ends the list, and so does a name of 256
    // characters or more; pairs after it are not read.
    if (config.GetType(key) != LuaConfig::LT_STRING || !config.GetString(key, first) || first.size() >= 256) break;
    std::snprintf(key, sizeof key, "%d", i + 1);
    const bool hasSecond = config.GetType(key) == LuaConfig::LT_STRING && config.GetString(key, second);
    const int32_t from = madsGetStateFromString(first.c_str());
    const int32_t to = hasSecond && second.size() < 256 ? madsGetStateFromString(second.c_str()) : MADS_NoState;
    // The names are compared once more because an unknown one comes back as madsCalledState, which
    // is a valid index once a handler has run. Without this a misspelt name would pair up that
    // unrelated state. An odd last entry fails here too, its second name being empty.
    if (!IsState(from) || !IsState(to) || std::strcmp(madsStateStrings[from] + 1, first.c_str()) != 0 ||
        std::strcmp(madsStateStrings[to] + 1, second.c_str()) != 0) {
      dbTracef("MeshAnimation: the pair %d of the table '%s' ('%s', '%s') names no state; skipped", (i + 1) / 2, table,
               first.c_str(), hasSecond ? second.c_str() : "(none)");
      continue;
    }
    lists[from].push_back(to);
  }
  config.PopTable();
  return true;
}

// ---- the system ----------------------------------------------------------------------------

bool MadsSystem::BindToLua(LuaConfig& config, const char* script) {
  LuaConfig* c = &config;
  // Each binding is moved into s_exported, since one that stayed local would end with this call.
  auto keep = [](LuaBinding::Obj binding) { s_exported.push_back(std::move(binding)); };
  keep(LuaBinding::Bind(c, "setState", &MadsLua_SetState, "setState(object, state, on)"));
  keep(LuaBinding::Bind(c, "getState", &MadsLua_GetState, "getState(object, state)"));
  keep(LuaBinding::Bind(c, "startAnim", &MadsLua_StartAnimation, "startAnim(object, animation)"));
  keep(LuaBinding::Bind(c, "startParamAnim", &MadsLua_StartParamAnimation,
                        "startParamAnim(object, animation, parameter)"));
  keep(LuaBinding::Bind(c, "stopAnim", &MadsLua_StopAnimation, "stopAnim(object, animation)"));
  keep(LuaBinding::Bind(c, "pauseAnim", &MadsLua_PauseAnimation, "pauseAnim(object, animation)"));
  keep(LuaBinding::Bind(c, "unpauseAnim", &MadsLua_UnpauseAnimation, "unpauseAnim(object, animation)"));
  keep(LuaBinding::Bind(c, "setPauseTime", &MadsLua_SetPauseTime, "setPauseTime(object, animation, seconds)"));
  keep(LuaBinding::Bind(c, "getPauseTime", &MadsLua_GetPauseTime, "getPauseTime(object, animation)"));
  keep(LuaBinding::Bind(c, "setTime", &MadsLua_SetTime, "setTime(object, animation, seconds)"));
  keep(LuaBinding::Bind(c, "getTime", &MadsLua_GetTime, "getTime(object, animation)"));
  keep(LuaBinding::Bind(c, "setLoopCount", &MadsLua_SetLoopCount, "setLoopCount(object, animation, count)"));
  keep(LuaBinding::Bind(c, "getLoopCount", &MadsLua_GetLoopCount, "getLoopCount(object, animation)"));
  keep(LuaBinding::Bind(c, "getAnimLength", &MadsLua_GetAnimLength, "getAnimLength(object, animation)"));
  keep(LuaBinding::Bind(c, "isAnimRunning", &MadsLua_IsAnimRunning, "isAnimRunning(object, animation)"));
  keep(LuaBinding::Bind(c, "trackGunJoint", &MadsLua_TrackGunJoint, "trackGunJoint(object, joint, a, b)"));
  keep(LuaBinding::Bind(c, "startEffect", &MadsLua_StartEffect, "startEffect(object, effect)"));
  keep(LuaBinding::Bind(c, "endEffect", &MadsLua_EndEffect, "endEffect(object, effect)"));
  keep(LuaBinding::Bind(c, "setJointVisible", &MadsLua_SetJointVisible, "setJointVisible(object, joint, visible)"));

  // Cleared first so that binding a second time does not list every pair twice.
  for (auto& list : madsInclusives) list.clear();
  for (auto& list : madsExclusives) list.clear();
  // The pair tables are data: without them no state switches another.
  LuaConfig pairs("MeshAnimation");
  if (!pairs.LoadFile(script)) {
    dbTracef("MeshAnimation: '%s' could not be loaded; no state switches another", script);
    return true;
  }
  // The results are ignored: an absent table just leaves its lists empty. Only state numbers are
  // kept, so the temporary interpreter can go at the end of this function.
  madsParsePairTable(pairs, madsInclusives, "inclusive");
  madsParsePairTable(pairs, madsExclusives, "exclusive");
  return true;
}

bool MadsSystem::Startup() {
  s_state = std::make_unique<LuaConfig>("MadState");
  return BindToLua(*s_state);
}

bool MadsSystem::Shutdown() {
  // The bindings go before the interpreter they were made in.
  s_exported.clear();
  s_state.reset();
  return true;
}

// Null before Startup and after Shutdown; callers check for it.
LuaConfig* MadsSystem::state() { return s_state.get(); }


// ---- a type's handlers ----------------------------------------------------------------------

MadStateStatic::MadStateStatic(const char* path, const char* typeName, const StaticRenderModel* model)
    : m_typeName(typeName != nullptr ? typeName : "") {
  // Done before any early return, so a type without a script reads as having no handlers.
  for (auto& refs : m_refs) std::fill(std::begin(refs), std::end(refs), kNoHandler);
  // A type with no script file is not an error. It gets neither handlers nor marked effects,
  // because both are looked for further down.
  if (path == nullptr || !FilePath::FileExists(path)) return;
  m_state = MadsSystem::state();
  if (m_state == nullptr || !m_state->LoadFile(path)) {
    m_error = std::string("MadStateStatic: Error: Could not load (") + path + ")";
    // Cleared so that the destructor has no references to remove.
    m_state = nullptr;
    return;
  }
  // For a type "Ship" the state Open looks for the functions Ship_Open_OnSet, Ship_Open_OnPause
  // and Ship_Open_OnEnd, and for the effects Open_OnSet and so on, which carry no type name.
  for (int32_t s = 0; s < MADS_Count; ++s) {
    for (int kind = 0; kind < 3; ++kind) {
      char name[256];
      std::snprintf(name, sizeof name, "%s%s%s", m_typeName.c_str(), madsStateStrings[s], kSuffixes[kind]);
      // Keeping a reference spares the lookup by name at each call; a name the script does not
      // define stays kNoHandler.
      if (m_state->GetType(name) != LuaConfig::LT_NIL) m_refs[kind][s] = m_state->CreateRef(name);
      char effect[256];
      std::snprintf(effect, sizeof effect, "%s%s", madsStateStrings[s] + 1, kSuffixes[kind]);
      // Noted once here, so startStateEffect can skip states without an effect before it builds a
      // name.
      if (model != nullptr && model->hasEffectAnimation(effect)) m_effects[kind].set(static_cast<std::size_t>(s));
    }
  }
  m_loaded = true;
}

MadStateStatic::~MadStateStatic() {
  // References of a state that has closed went with it.
  if (m_state == nullptr || m_state != MadsSystem::state()) return;
  for (auto& refs : m_refs)
    for (int ref : refs)
      if (ref != kNoHandler) m_state->RemoveRef(ref);
}

bool madsLoadTypeStates(SobStatic& s, const char* path, std::string& error) {
  auto* mesh = dynamic_cast<SobWithMeshStatic*>(&s);
  // Having nothing to do counts as success. Handlers already present are not replaced, since each
  // MadState keeps a plain pointer to them.
  if (mesh == nullptr || !mesh->m_meshModel || mesh->m_meshModel->madStatic) return true;
  const StaticRenderModel* model = s.m_model ? s.m_model->renderModel.get() : nullptr;
  auto handlers = std::make_unique<MadStateStatic>(path, s.getName().c_str(), model);
  if (handlers->failed()) {
    error = handlers->error();
    dbTracef("%s", error.c_str());
    return false;
  }
  mesh->m_meshModel->madStatic = std::move(handlers);
  return true;
}

// ---- an object's states --------------------------------------------------------------------

MadState::MadState() : m_handle(s_nextHandle++) { s_live.emplace(m_handle, this); }

// The handle is not among the saved fields, so a restored object has a new one, which its scripts
// receive with the next handler call.
MadState::MadState(SaveGameData*) : MadState() {}

MadState::~MadState() {
  // Comes first, while the handle is still listed, because ending the players calls back into this
  // code.
  removeAllAnimators();
  s_live.erase(m_handle);
  // A state destroyed before postRestore would otherwise leave its records behind under an address
  // that a later state could be given.
  s_restored.erase(this);
}

void MadState::removeAllAnimators() {
  // Only the outermost call clears the flag, so a removal nested in another does not allow new
  // animations before the outer one is done.
  const bool outer = !s_tearingDown;
  s_tearingDown = true;
  RemoveListed(m_owner, m_animators);
  if (outer) s_tearingDown = false;
}

MadState* MadState::fromHandle(int32_t handle) {
  const auto found = s_live.find(handle);
  // A state without an owner counts as not found, which lets the script functions use getOwner()
  // without a check.
  return found != s_live.end() && found->second->m_owner != nullptr ? found->second : nullptr;
}

void MadState::setOwner(SobWithMesh* owner) {
  m_owner = owner;
  const SobWithMeshStatic* s = owner != nullptr ? owner->getStatic() : nullptr;
  // A plain pointer into the type's mesh model, so the handlers must have been loaded before the
  // owner is set; otherwise the object runs none until setOwner is called again.
  m_static = s != nullptr && s->m_meshModel ? s->m_meshModel->madStatic.get() : nullptr;
  // A load binds the owner here: its copy of the poses is rebuilt with it.
  publishPoses();
}

// Packs the three states that the owner keeps a copy of into one byte, one bit each.
uint8_t MadState::poses() const {
  return static_cast<uint8_t>((m_bState[MADS_CodeRed] ? SobWithMesh::PoseCodeRed : 0) |
                              (m_bState[MADS_CodeGreen] ? SobWithMesh::PoseCodeGreen : 0) |
                              (m_bState[MADS_DoingFlightManeuver] ? SobWithMesh::PoseFlightManeuver : 0));
}

void MadState::publishPoses() {
  // A state that its owner does not hold must not overwrite the copy made by the one it does hold.
  if (m_owner == nullptr || m_owner->m_madState.get() != this) return;
  // An unchanged copy is not stored again: the line stays clean.
  const uint8_t now = poses();
  if (m_owner->m_madPoses != now) m_owner->m_madPoses = now;
}

// A number outside the table reads as off.
bool MadState::getState(int32_t state) const { return IsState(state) && m_bState[state]; }

void MadState::setFlag(int32_t state, bool on) {
  if (!IsState(state)) return;
  m_bState[state] = on;
  publishPoses();
}

void MadState::startStateEffect(int32_t state, MadStateStatic::Handler kind) {
  if (m_static == nullptr || !IsState(state) || !m_static->hasEffect(state, kind)) return;
  SobVis* vis = m_owner != nullptr ? m_owner->getSobVis() : nullptr;
  if (vis == nullptr) return;
  char name[256];
  // Must build the same name as the MadStateStatic constructor, which checked the model for it.
  std::snprintf(name, sizeof name, "%s%s", madsStateStrings[state] + 1, kSuffixes[kind]);
  vis->startEffectEvent(name, RenderClock());
}

void MadState::runHandler(int32_t state, MadStateStatic::Handler kind) {
  if (m_static == nullptr || !IsState(state)) return;
  const int ref = m_static->handler(state, kind);
  LuaConfig* config = MadsSystem::state();
  if (ref == MadStateStatic::kNoHandler || config == nullptr) return;
  // Set before the call, because the animation functions used by the handler tag their players
  // with it.
  madsCalledState = state;
  // A failing handler has been traced by the interpreter; the caller goes on.
  LuaBinding::CallRef<void>().Execute(config, ref, static_cast<int>(m_handle));
}

// Switches the state on with its pairs, then starts its effect and runs its handler. The handler
// runs even when the state was already on; madsSetStateWhereOff is for callers that do not want
// that.
bool MadState::setState(int32_t state) {
  if (!IsState(state)) return false;
  m_bState[state] = true;
  // The order decides conflicts: exclusives go off before inclusives come on, so a state in both
  // lists ends on. Only the pairs of the state being set apply; those of the states it switches
  // are not followed.
  for (int32_t off : madsExclusives[state]) m_bState[off] = false;
  for (int32_t on : madsInclusives[state]) m_bState[on] = true;
  // The owner's copy is brought up to date before the handler can act on the new state.
  publishPoses();
  startStateEffect(state, MadStateStatic::OnSet);
  runHandler(state, MadStateStatic::OnSet);
  // Read again because the handler, or an exclusive pair naming the state itself, may have
  // switched it off.
  return m_bState[state];
}

// Takes the player off the list without destroying it. False means it was not listed, which is
// normal after a callback has already removed it.
bool MadState::removeAnimatorReference(MeshAnimator* animator) {
  const auto found = std::find(m_animators.begin(), m_animators.end(), animator);
  if (found == m_animators.end()) return false;
  m_animators.erase(found);
  return true;
}

AnimatorMad* MadState::findAnimator(const char* name) const {
  if (name == nullptr) return nullptr;
  for (MeshAnimator* entry : m_animators) {
    // Gun tracks carry no animation and never match.
    auto* animator = dynamic_cast<AnimatorMad*>(entry);
    if (animator != nullptr && animator->getAnimation() != nullptr && std::strcmp(animator->getAnimation()->name, name) == 0)
      return animator;
  }
  return nullptr;
}

void madsSetStateWhereOff(const Selection& objects, int32_t state) {
  for (uint32_t i = 0; i < objects.size(); ++i) {
    SobWithMesh* mesh = objects[i] != nullptr ? objects[i]->getSobMeshPtr() : nullptr;
    MadState* states = mesh != nullptr ? mesh->getMadState() : nullptr;
    // Objects already in the state are passed over, since setting it again would repeat the effect
    // and the handler.
    if (states != nullptr && !states->getState(state)) states->setState(state);
  }
}

// ---- starting and ending animations ----------------------------------------------------------

AnimatorMad* madsStartAnimation(SobWithMesh* owner, const char* name, bool param) {
  MadState* state = owner != nullptr ? owner->getMadState() : nullptr;
  // An object being torn down starts nothing (an end handler could otherwise restart forever).
  if (state == nullptr || s_tearingDown) return nullptr;
  const MadHeader* header = owner->madHeader();
  const MadAnimation* animation = header != nullptr ? header->findAnimationByName(name) : nullptr;
  // Checked before the player is made, so a missing animation or hierarchy leaves nothing behind.
  if (animation == nullptr || owner->getHierarchy() == nullptr) return nullptr;
  AnimatorMad* animator = param ? new AnimatorParam(animation, owner, &madsAnimFinished)
                                : new AnimatorMad(animation, owner, &madsAnimFinished);
  // Ties the player's later pause and end to the state whose handler is asking for it.
  animator->setUserData(madsCalledState);
  state->appendAnimator(animator);
  return animator;
}

void madsStopAnimation(SobWithMesh* owner, const char* name) {
  MadState* state = owner != nullptr ? owner->getMadState() : nullptr;
  AnimatorMad* animator = state != nullptr ? state->findAnimator(name) : nullptr;
  if (animator == nullptr) return;
  // Set before the removal, whose callback may read it.
  animator->setUserData(madsCalledState);
  // Outside an update pass this destroys it (its callback unlists it); inside, it is flagged.
  owner->getHierarchy()->removeAnimator(animator);
  // In an update pass the player is merely flagged, so it is unlisted here and its name can be
  // started again at once. Otherwise the callback has done this already and nothing is found; the
  // pointer may then be dead and is only compared.
  state->removeAnimatorReference(animator);
}

void madsPauseAnimation(SobWithMesh* owner, const char* name) {
  MadState* state = owner != nullptr ? owner->getMadState() : nullptr;
  AnimatorMad* animator = state != nullptr ? state->findAnimator(name) : nullptr;
  if (animator == nullptr) return;
  animator->pause(true);
  // The pausing state takes the player over, as when resuming or setting a pause time.
  animator->setUserData(madsCalledState);
}

void madsAnimFinished(MadOwner* owner, AnimatorMad* animator, AnimatorMad::CallbackEvent event) {
  MadState* state = StateOf(owner);
  if (state == nullptr) return;
  // The state stored when the player was started or last taken over, which need not be the state
  // set most recently.
  const int32_t s = animator->getUserData();
  switch (event) {
    case AnimatorMad::PauseReached:
      state->startStateEffect(s, MadStateStatic::OnPause);
      state->runHandler(s, MadStateStatic::OnPause);
      break;
    case AnimatorMad::EndReached:
      state->startStateEffect(s, MadStateStatic::OnEnd);
      state->runHandler(s, MadStateStatic::OnEnd);
      // Unlisted only after the handler, which can therefore still read the finished player by
      // name. For the same reason startAnim with that name does nothing inside its own end
      // handler.
      state->removeAnimatorReference(animator);
      break;
    // A player removed before its end starts no effect and runs no handler.
    case AnimatorMad::DestroyedEarly:
      state->removeAnimatorReference(animator);
      break;
  }
}

void madsWeaponTrackFinished(MadOwner* owner, AnimatorWeaponTrack* track, int event) {
  MadState* state = StateOf(owner);
  if (state == nullptr) return;
  // Only event 0 runs the end handler, and it starts no effect; other events just take the track
  // off the list.
  if (event == 0) state->runHandler(track->getUserData(), MadStateStatic::OnEnd);
  state->removeAnimatorReference(track);
}

// ---- save and restore ------------------------------------------------------------------------

namespace {

// Used for both writing and reading, so a changed row changes the saved form on both sides.
const SaveData kAnimatorRows[] = {
    VR2_SAVE_ROW(SavedAnimator, m_owner, 1, sizeof(SobWithMesh*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(SavedAnimator, m_animation, 1, 0, SK_Strings, SDF_Deterministic),
    VR2_SAVE_ROW(SavedAnimator, m_time, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(SavedAnimator, m_pauseTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(SavedAnimator, m_loopCount, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(SavedAnimator, m_userData, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(SavedAnimator, m_bPaused, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(SavedAnimator, m_toBeDeleted, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(SavedAnimator, m_jointTimes, 1, 0, SK_WordVectors, SDF_Deterministic),
};
constexpr unsigned kAnimatorRowCount = sizeof kAnimatorRows / sizeof kAnimatorRows[0];


// The state's fields as saved; the animators are a custom row.
struct SavedState {
  // A temporary image of a MadState. m_animators is set only for saving and m_restored only for
  // loading.
  bool m_bState[MADS_Count] = {};
  SobWithMesh* m_owner = nullptr;
  std::vector<MeshAnimator*>* m_animators = nullptr;
  std::vector<SavedAnimator>* m_restored = nullptr;
};

bool SaveAnimators(void* field, SaveGameData* data, SaveType type) {
  // The callback is given the address of the m_animators field; stepping back by its offset
  // reaches the whole record, whose owner is needed too.
  const SavedState& state = *reinterpret_cast<SavedState*>(static_cast<char*>(field) - offsetof(SavedState, m_animators));
  // Gun tracks carry no animation and are not saved; parameter animators save as players.
  std::vector<const AnimatorMad*> players;
  for (MeshAnimator* entry : *state.m_animators)
    if (auto* animator = dynamic_cast<const AnimatorMad*>(entry); animator != nullptr && animator->getAnimation() != nullptr)
      players.push_back(animator);
  // The count comes first, as RestoreAnimators relies on it, so the players are filtered before
  // anything is written.
  data->stream()->Write(static_cast<unsigned>(players.size()));
  data->stream()->writeNewLine();
  for (const AnimatorMad* animator : players) {
    SavedAnimator saved;
    saved.m_owner = state.m_owner;
    saved.m_animation = animator->getAnimation()->name;
    saved.m_time = animator->getCurrentTime();
    saved.m_pauseTime = animator->getPauseTime();
    saved.m_loopCount = animator->getLoopCount();
    saved.m_userData = animator->getUserData();
    saved.m_bPaused = animator->isPaused();
    saved.m_toBeDeleted = animator->isToBeDeleted();
    // Kept as bits so that the deterministic times come back exactly, without rounding.
    for (float t : animator->getJointTimes()) saved.m_jointTimes.push_back(std::bit_cast<uint32_t>(t));
    if (!data->saveChunks("AnimatorMad", &saved, kAnimatorRows, kAnimatorRowCount, type)) return false;
  }
  return true;
}

bool RestoreAnimators(void* field, SaveGameData* data) {
  SavedState& state = *reinterpret_cast<SavedState*>(static_cast<char*>(field) - offsetof(SavedState, m_animators));
  unsigned count = 0;
  if (!data->stream()->Read(count)) return false;
  // Each record takes several bytes: a count beyond what remains is a damaged image.
  if (count > SaveStream::MAX_FILE_BYTES / 16) return data->fail("the field m_animators lists %u animators", count);
  for (unsigned i = 0; i < count; ++i) {
    SavedAnimator saved;
    if (!data->readChunks("AnimatorMad", &saved, kAnimatorRows, kAnimatorRowCount)) return false;
    // Kept as data only; postRestore turns it into a player once the owner can be used.
    state.m_restored->push_back(std::move(saved));
  }
  return true;
}

// save and restore both pass the number of these rows as a literal 3, which must follow any change
// here.
const SaveData kStateRows[] = {
    VR2_SAVE_ROW(SavedState, m_bState, MADS_Count, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(SavedState, m_owner, 1, sizeof(SobWithMesh*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(SavedState, m_animators, 1, 0, SK_Callback, SDF_Deterministic, &SaveAnimators, &RestoreAnimators),
};

}  // namespace

bool MadState::save(SaveGameData* data, SaveType type) {
  SavedState saved;
  std::copy(std::begin(m_bState), std::end(m_bState), saved.m_bState);
  saved.m_owner = m_owner;
  saved.m_animators = &m_animators;
  return data->saveChunks("MadState", &saved, kStateRows, 3, type);
}

bool MadState::restore(SaveGameData* data) {
  SavedState saved;
  // References into an unordered_map stay valid when other entries are added, so this one holds
  // while the chunks are read.
  std::vector<SavedAnimator>& restored = s_restored[this];
  restored.clear();
  saved.m_restored = &restored;
  if (!data->readChunks("MadState", &saved, kStateRows, 3)) {
    s_restored.erase(this);
    return false;
  }
  // Taken over only after a complete read, so a failed load leaves the flags as they were. The
  // owner's copy of the poses follows in postRestore.
  std::copy(std::begin(saved.m_bState), std::end(saved.m_bState), m_bState);
  return true;
}

void MadState::postRestore() {
  // Setting the same owner again looks up the type's handlers and publishes the restored poses.
  setOwner(m_owner);
  const auto found = s_restored.find(this);
  if (found == s_restored.end()) return;
  // Moved out and erased first, so that a second call makes no second set of players.
  std::vector<SavedAnimator> restored = std::move(found->second);
  s_restored.erase(found);
  const MadHeader* header = m_owner != nullptr ? m_owner->madHeader() : nullptr;
  for (const SavedAnimator& saved : restored) {
    // Without an owner the header is null and so is the animation; the test below then stops
    // before it uses m_owner.
    const MadAnimation* animation = header != nullptr ? header->findAnimationByName(saved.m_animation.c_str()) : nullptr;
    if (animation == nullptr || m_owner->getHierarchy() == nullptr) {
      dbTracef("MadState: the animation '%s' of a restored %s is no longer in its animation file; dropped",
               saved.m_animation.c_str(), m_owner != nullptr ? m_owner->getSobName().c_str() : "object");
      continue;
    }
    // Every restored animator is a plain player: parameter sources and gun tracks are not saved.
    auto* animator = new AnimatorMad(animation, m_owner, &madsAnimFinished);
    // The user data comes back too, so the pause or end of a resumed animation still runs the
    // handlers of the state it belonged to.
    animator->setRestored(saved.m_time, saved.m_pauseTime, saved.m_loopCount, saved.m_userData, saved.m_bPaused, false);
    if (saved.m_toBeDeleted) animator->flagForDeletion();
    std::vector<float> times;
    for (uint32_t bits : saved.m_jointTimes) times.push_back(std::bit_cast<float>(bits));
    animator->restoreJointTimes(times);
    // Listed in the saved order, so findAnimator picks the same one as before when two share a
    // name.
    m_animators.push_back(animator);
  }
}
