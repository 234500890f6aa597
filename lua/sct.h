#pragma once
// The object-script states: four Lua states of their own (generic, object load, weapon
// load, weapon-fire load), each set up by a list of set-up indices, one of them current
// at a time, with a stack of earlier current states so that a caller can switch and return.
//
// Every sct operation and every script function registered here works on the current
// state (gpLuaState). Tag methods and class fields, which the interpreter may call from any
// of the four states, first make the calling state current for their own duration.
//
// Failures (the policy of lua/luaconfig.h): a broken invariant of the program (a reset without a
// selection, forcing a state that is none of the four, a class field without names) is fatal.
// A script that fails to run is bad content: sctScriptRun returns false, and with its "fatal"
// flag also traces a message naming the file, the reason and the interpreter's error (with the
// line). The generic state and its tuning are start-up data: when one of their scripts fails
// or a tweak row answers false, sctInitialize fails with the message, which fails start-up.
//
// Main thread only; nothing here locks.

#include <cstdint>
#include <string>
#include <map>
#include <vector>

#include "lua.h"

/// The kinds of script value whose Lua tag each state keeps (each state has its own tags).
enum ScriptTag : int32_t {
  ST_UDWORD = 0,           ///< unsigned 32-bit program variable
  ST_SDWORD = 1,           ///< signed 32-bit program variable
  ST_REAL32 = 2,           ///< 32-bit float program variable
  ST_BOOLEAN = 3,          ///< one-byte boolean program variable
  ST_STRING = 4,           ///< character buffer program variable
  ST_VECTOR2 = 5,          ///< two floats, program variable
  ST_VECTOR2_MADE = 6,     ///< two floats made by a script
  ST_VECTOR3 = 7,          ///< three floats, program variable
  ST_VECTOR3_MADE = 8,     ///< three floats made by a script
  ST_COLOUR = 9,           ///< four floats (red, green, blue, alpha), program variable
  ST_COLOUR_MADE = 10,     ///< four floats made by a script
  ST_OBJECT_FIRST = 11,    ///< first tag of the object-definition classes
};

/// The end of a set-up list.
inline constexpr uint8_t SCT_SETUP_END = 0xFF;
/// Number of object-script states.
inline constexpr int SCT_STATE_COUNT = 4;
/// Number of set-up functions.
inline constexpr int SCT_SETUP_COUNT = 7;

/// The state numbers.
enum SctStateIndex : int32_t {
  SCT_STATE_GENERIC = 0,
  SCT_STATE_OBJECT_LOAD = 1,
  SCT_STATE_WEAPON_LOAD = 2,
  SCT_STATE_WEAPON_FIRE_LOAD = 3,
};

/// One object-script state.
struct SctStateConfig {
  /// A field of a class as the program registered it; scripts only ever see its index.
  struct Field {
    int classTag;
    lua_CFunction function;
  };

  lua_State* state = nullptr;             ///< null until created
  std::map<int32_t, int> tags;            ///< ScriptTag -> this state's Lua tag
  std::vector<uint8_t> setupList;         ///< set-up indices ending with SCT_SETUP_END
  int classTableRef = 0;                  ///< locked reference to ClassTable
  // What the program registered, kept out of the scripts' reach: class tag -> base class tag
  // (-1 for none), the getters and setters, and the capacity of each text global by address.
  std::map<int, int> classBases;
  std::vector<Field> fields;
  std::map<const void*, uint32_t> textCapacities;

  /// This state's tag of a ScriptTag; a missing one is recorded as 0.
  int Tag(ScriptTag kind) { return tags[kind]; }
};

/// The four states, by state number.
extern SctStateConfig sctStateConfigs[SCT_STATE_COUNT];
/// The current state, or null outside a selection.
extern SctStateConfig* gpSctState;
/// The current state's Lua state, or null.
extern lua_State* gpLuaState;

/// Builds the four configurations and state 0, and runs the tweak lists; an earlier
/// initialisation is shut down first. False when a script of state 0's set-up fails to run or a
/// tweak row fails: everything is shut down again, and the message ("Script Init: Error
/// initializing global variables. " with the runner's text and the script's error) is traced
/// and given to the start-up list as the failure's reason.
bool sctInitialize();
/// Shuts the tweak lists down and closes every state; false when a row failed to shut down.
bool sctDenitialize();
/// Creates state number (0 to 3) with the set-up list (ending with SCT_SETUP_END) and
/// returns it; the current state afterwards is the one before.
lua_State* sctCreateNewState(int number, const uint8_t* setupList);
/// Pushes the current state and makes state number current, creating it first when needed;
/// true when it was created.
bool sctSetState(int number);
/// Empties the current Lua stack and returns to the state before the matching selection.
void sctResetState();
/// Pushes the current state and makes current the state that owns L; fatal when none does.
bool sctForceState(lua_State* L);
/// The configuration that owns L, or null.
SctStateConfig* sctConfigOf(lua_State* L);

/// Runs the whole script file at path in the current state ("data:" is put in front of a
/// path without an alias). False when it is missing (never reported) or fails to run; with
/// fatal set, a failed run also traces and keeps (sctGetLastError) "<path>: <reason>: <the
/// interpreter's error>". An empty file runs nothing and succeeds.
bool sctScriptRun(const char* path, bool fatal);
/// The message of the last failed run of sctScriptRun with fatal set since sctInitialize; "".
const char* sctGetLastError();
/// The interpreter's message of the last run of sctScriptRun, when it failed with one; "".
const std::string& sctLastScriptError();
/// Sets the global name of the current state to func.
void sctRegister(const char* name, lua_CFunction func);
/// Exposes the program variable at address as the global name, with the current state's tag
/// of its kind. capacity: the size in bytes of a text variable's buffer, terminator included
/// (fatal when 0 for a text); unused for other kinds. typeName and description are unused.
bool sctRegisterGlobal(const char* name, void* address, int tag, uint32_t capacity, const char* typeName,
                       const char* description);

/// Installs the functions of the load-list row name ("Damage Tweaks", "Tactics Tweaks"); false
/// when there is no such row. Their subsystems call this before the scripting layer starts.
bool sctSetLoadRow(const char* name, bool (*startup)(), bool (*shutdown)());

/// Makes the state that owns L current while it lives, without touching the state stack, so
/// that a tag method or class field works on the state that called it. ok() is false when L
/// is none of the four states; the current state is then left alone.
class SctCallingState {
 public:
  explicit SctCallingState(lua_State* L);
  ~SctCallingState();
  SctCallingState(const SctCallingState&) = delete;
  SctCallingState& operator=(const SctCallingState&) = delete;

  bool ok() const { return m_config != nullptr; }
  SctStateConfig& config() const { return *m_config; }

 private:
  SctStateConfig* m_config;
  SctStateConfig* m_savedConfig;
  lua_State* m_savedState;
};
