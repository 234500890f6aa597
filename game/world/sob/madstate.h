#pragma once
// The animation states of a mesh-carrying object: 27 named flags (MADSTATE) that game logic
// switches on as things happen to the object (a hangar opens, a ship goes to battle, a
// manoeuvre starts). What switching does is up to the type's ".madState" script of handlers,
// which start, stop and pause the model's animations, start effect events, track gun joints
// and hide joints; "data:Scripts\MeshAnimation.lua" says which states switch others on or off
// with them.
//
// One shared script state holds every type's handlers and the script functions; a handler
// receives its object as a number, a handle checked against the live objects (a number that
// names none does nothing). Names that are no state stand for the state whose handler runs
// (madsCalledState); while none has run (28) they address nothing, nor do state numbers of 27
// or more.
//
// Simulation state: flags and animators change only inside the world step (or a cinematic's
// call) and are saved with the object. Main thread only.

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/savegame/saveobject.h"
#include "model/anim/animators.h"

class LuaConfig;
class Selection;
class SobStatic;
class SobWithMesh;
class StaticRenderModel;
namespace LuaBinding {
class Obj;
}

enum MADSTATE : int32_t {
  MADS_Normal = 0,
  MADS_Open = 1,
  MADS_Closed = 2,
  MADS_CodeRed = 3,
  MADS_CodeGreen = 4,
  MADS_ResourceStart = 5,
  MADS_ResourceDo = 6,
  MADS_ResourceEnd = 7,
  MADS_RepairStart = 8,
  MADS_RepairDo = 9,
  MADS_RepairEnd = 10,
  MADS_DockPathOpen = 11,
  MADS_DockPathClosed = 12,
  MADS_Launched = 13,
  MADS_Docked = 14,
  MADS_DefenseFieldActivate = 15,
  MADS_DefenseFieldDeActivate = 16,
  MADS_CloakFieldActivate = 17,
  MADS_CloakFieldDeactivate = 18,
  MADS_HyperspaceGateActivate = 19,
  MADS_HyperspaceGateDeActivate = 20,
  MADS_DoingFlightManeuver = 21,
  MADS_CaptureActive = 22,
  MADS_CaptureInActive = 23,
  MADS_NIS00 = 24,
  MADS_NIS01 = 25,
  MADS_NIS02 = 26,
  MADS_Count = 27,
  MADS_NoState = 28,  ///< madsCalledState before any handler ran
};

/// The stored names, each with a leading underscore ("_Normal" ...).
extern const char* const madsStateStrings[MADS_Count];
/// The state whose handler the system called last (MADS_NoState at first).
extern int32_t madsCalledState;
/// Per state, the states that go on (inclusive) and off (exclusive) whenever it is set.
extern std::vector<int32_t> madsInclusives[MADS_Count];
extern std::vector<int32_t> madsExclusives[MADS_Count];

/// The state named name (without its underscore, exact case), else madsCalledState.
int32_t madsGetStateFromString(const char* name);
/// Reads the pairs of the global table of that name into lists; false when it is absent.
/// A pair whose first entry names no state or whose second is missing, no state or 256
/// characters long is skipped with a trace.
bool madsParsePairTable(LuaConfig& config, std::vector<int32_t> (&lists)[MADS_Count], const char* table);

class MadsSystem {
 public:
  /// The start-up row: the shared script state with the script functions and the pair tables.
  static bool Startup();
  static bool Shutdown();
  /// Registers the script functions in config and reads the pair tables from script (a
  /// missing or failing script leaves them empty with a warning).
  static bool BindToLua(LuaConfig& config, const char* script = "data:Scripts\\MeshAnimation.lua");
  /// The shared state, or null outside the row's lifetime.
  static LuaConfig* state();
};

/// One type's handlers: per state the set, pause and end handlers (script references; -2 for
/// none) and whether the type's render model has the matching effect events.
class MadStateStatic {
 public:
  static constexpr int kNoHandler = -2;
  enum Handler : int { OnSet = 0, OnPause = 1, OnEnd = 2 };

  /// Runs the file at path in the shared state (a missing file gives no handlers) and finds
  /// typeName's handlers; a file that does not run leaves failed() true with the message
  /// "MadStateStatic: Error: Could not load (<path>)".
  MadStateStatic(const char* path, const char* typeName, const StaticRenderModel* model);
  /// Releases the handler references from the shared state.
  ~MadStateStatic();
  MadStateStatic(const MadStateStatic&) = delete;
  MadStateStatic& operator=(const MadStateStatic&) = delete;

  int handler(int32_t state, Handler kind) const { return m_refs[kind][state]; }
  bool hasEffect(int32_t state, Handler kind) const { return m_effects[kind].test(static_cast<std::size_t>(state)); }
  bool loaded() const { return m_loaded; }
  bool failed() const { return !m_error.empty(); }
  const std::string& error() const { return m_error; }
  const std::string& typeName() const { return m_typeName; }

 private:
  int m_refs[3][MADS_Count];
  std::bitset<MADS_Count> m_effects[3];
  std::string m_typeName;
  LuaConfig* m_state = nullptr;  // the shared state the references belong to
  bool m_loaded = false;
  std::string m_error;
};

/// Gives the mesh type s the handlers of the ".madState" file at path unless its model has
/// some already; false with error when the file exists but does not run.
bool madsLoadTypeStates(SobStatic& s, const char* path, std::string& error);

/// An object's states and the animators started through them (owned by the object's joint
/// hierarchy; listed here in start order).
class MadState {
 public:
  MadState();
  /// Restoring: an empty state that restore and postRestore complete.
  explicit MadState(SaveGameData* data);
  /// Removes every listed animator from the owner's hierarchy (end handlers of animators at
  /// their end still run).
  ~MadState();
  MadState(const MadState&) = delete;
  MadState& operator=(const MadState&) = delete;

  /// The owner, and the handlers of its type; the owner takes its copy of the poses.
  void setOwner(SobWithMesh* owner);
  SobWithMesh* getOwner() const { return m_owner; }
  /// Whether state is on; false for a number that is no state.
  bool getState(int32_t state) const;
  /// Switches state on, the exclusive ones off and the inclusive ones on, starts its set
  /// effect and runs its set handler; whether it is still on afterwards (false for no state).
  bool setState(int32_t state);
  /// Sets the flag alone (the script function "setState").
  void setFlag(int32_t state, bool on);
  /// Removes every listed animator from the owner's hierarchy, from the front; nothing can be
  /// started meanwhile.
  void removeAllAnimators();
  /// Forgets the first listed entry equal to animator; whether there was one.
  bool removeAnimatorReference(MeshAnimator* animator);
  const std::vector<MeshAnimator*>& getAnimators() const { return m_animators; }
  void appendAnimator(MeshAnimator* animator) { m_animators.push_back(animator); }
  /// The first listed animation player of that name, or null.
  AnimatorMad* findAnimator(const char* name) const;
  const MadStateStatic* getStatic() const { return m_static; }
  /// The number scripts name this object by.
  int32_t getHandle() const { return m_handle; }
  /// The live state of a script's handle, or null.
  static MadState* fromHandle(int32_t handle);

  /// The chunk "MadState": the flags, the owner and the animation players.
  bool save(SaveGameData* data, SaveType type);
  bool restore(SaveGameData* data);
  /// Binds the restored animators to their animations again (dropping, with a trace, one whose
  /// animation the type no longer has) and gives them their callback.
  void postRestore();

  /// Calls the handler of state of that kind with this object's handle.
  void runHandler(int32_t state, MadStateStatic::Handler kind);
  /// Starts the effect event of state and kind when the type's model has it.
  void startStateEffect(int32_t state, MadStateStatic::Handler kind);
  /// The owner's poses (SobWithMesh::MadPose) as these flags have them.
  uint8_t poses() const;

 private:
  // Copies the poses to the owner whose states these are.
  void publishPoses();

  SobWithMesh* m_owner = nullptr;
  bool m_bState[MADS_Count] = {};
  const MadStateStatic* m_static = nullptr;
  std::vector<MeshAnimator*> m_animators;
  int32_t m_handle = 0;
};

/// Switches state on for every mesh-carrying object of the selection where it is off.
void madsSetStateWhereOff(const Selection& objects, int32_t state);

/// Starts the animation of that name on owner (a parameter animator when param) with the
/// state callback; null when the type has no such animation. No check for a running one.
AnimatorMad* madsStartAnimation(SobWithMesh* owner, const char* name, bool param);
/// Stops (removes) the first listed animator of that name.
void madsStopAnimation(SobWithMesh* owner, const char* name);
/// Pauses the first listed animator of that name.
void madsPauseAnimation(SobWithMesh* owner, const char* name);
/// The callbacks of the animators and gun tracks the state machine starts.
void madsAnimFinished(MadOwner* owner, AnimatorMad* animator, AnimatorMad::CallbackEvent event);
void madsWeaponTrackFinished(MadOwner* owner, AnimatorWeaponTrack* track, int event);
