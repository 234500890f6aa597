#pragma once
// LuaConfig: the program's handle on one Lua 4.0 interpreter state, and the typed access to
// the values of its tables.
//
// Every keyed access goes to the current table, the value on top of the state's Lua stack
// (the global table after construction; PushTable and its siblings push another, PopTable
// returns to the one below). A name whose first character is an ASCII digit is the number
// its leading digits spell ("3" and "3x" both address element 3); any other name is a
// string key. Every operation leaves the stack as it found it, apart from the push and pop
// operations themselves.
//
// Failures, one policy for the whole Lua layer (everything under lua/ above the interpreter):
// - A script error (a syntax, type or runtime error of a script, a bound variable or typed
//   global assigned a value of the wrong kind, a vector of too few components) raises a Lua
//   error in the running script. It fails the call or the load that ran it (RunString,
//   RunBuffer, LoadFile, Load, dofilepath, Call::Execute and sctScriptRun return false); the
//   interpreter traces its message with the file and line ("LUA '<state>' -- <error>"), the
//   state stays usable and the program goes on.
// - A data error of the typed access: an access whose current table is missing or no table
//   (a file that lacks a table its reader pushed) records the first such error on the state
//   (GetDataError: file, table path, field, type expected and found) and gives the access's
//   failure value (false, 0, nothing written; PushTable pushes nil so that PopTable still
//   pairs). The reader that drives the reads asks for the error at the end and fails that load
//   with its message. A missing or wrong-typed field of a table that exists is no error: the
//   getters return false and the field readers of lua/luatable.h take their defaults.
// - A failed load of start-up data the game cannot run without fails start-up with the
//   message and a non-zero exit status, as any failed start does, never by a fatal report:
//   the start-up row answers false and gives the message as its failure reason
//   (initSetFailureReason, core/initlist/initlist.h).
// - Fatal reports ("LUA -- ...") are kept for broken invariants of the program itself, such
//   as a PopTable without a matching push.
// - The host never runs a script's tag methods outside a protected call: its own reads and
//   writes of globals (function and variable registrations, the call objects) are raw, and
//   the standard libraries open inside a protected call.
// - Binding handles and libraries may outlive their state: the state marks them dead when it
//   closes, and releasing them afterwards only frees them.
//
// Host functions find their LuaConfig from the lua_State on the C side (FromState); the
// script-visible global _LuaConfig is never trusted, so a script cannot forge it.
//
// States are created and used on the main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lua.h"

class ByteStream;

class LuaConfig {
 public:
  /// Type codes of Lua values, as the interpreter numbers them.
  enum LuaType : int32_t {
    LT_USERDATA = 0,
    LT_NIL = 1,  ///< nil, also a missing entry
    LT_NUMBER = 2,
    LT_STRING = 3,
    LT_TABLE = 4,
    LT_FUNCTION = 5,
  };

  /// A walk over the current table: the key last reached (empty before the first step) and
  /// the type of its value.
  struct Iterator {
    std::string key;
    LuaType type = LT_NIL;
  };

  /// A registration or clearing hook; receives the global's name.
  using HookFunc = void (*)(const char* name);

  /// A state named name (null or empty: it takes the path of the first file it loads), with
  /// the minimal base and io libraries, the math library and the program's own globals.
  explicit LuaConfig(const char* name);
  /// Closes the state; call it with the global table current.
  ~LuaConfig();
  LuaConfig(const LuaConfig&) = delete;
  LuaConfig& operator=(const LuaConfig&) = delete;

  /// The interpreter state, owned by this object.
  lua_State* GetState() const;
  /// The state's name (the global _LuaConfigName), or "" when that is no string or number.
  /// The text belongs to the state; copy it to keep it past a change of the name.
  const char* GetName() const;
  /// GetName for a bare interpreter state.
  static const char* GetConfigName(lua_State* L);
  /// The LuaConfig that owns L, or null for a state no LuaConfig owns.
  static LuaConfig* FromState(lua_State* L);

  /// Opens the standard libraries of the mask bits not opened yet: 1 base, 2 io (without
  /// "execute", its file functions confined to the aliased folders), 4 string, 8 math,
  /// 16 debug; then removes the global "exit" whether or not anything was opened.
  void RegisterDefaultLibs(int mask);
  /// The library bits of RegisterDefaultLibs.
  static constexpr int kLibBase = 1;
  static constexpr int kLibIo = 2;
  static constexpr int kLibString = 4;
  static constexpr int kLibMath = 8;
  static constexpr int kLibDebug = 16;

  // ---- the current table ------------------------------------------------------------------
  /// Pushes the entry name of the current table (nil when missing), making it current; pushes
  /// nil (a data error) when the current table is none.
  void PushTable(const char* name);
  /// The type of the entry name of the current table; LT_NIL when missing.
  LuaType GetType(const char* name);
  /// As PushTable, first replacing an entry that is no table by a new empty table.
  void PushTableEx(const char* name);
  /// Pushes the global table, making it current.
  void PushGlobalTable();
  /// Pops what the matching push pushed, returning to the table below; fatal when nothing was
  /// pushed and the top is no table.
  void PopTable();
  /// Sets the entry name of the current table to a new empty table.
  void AddTable(const char* name);

  // ---- data errors of the typed access ----------------------------------------------------
  /// The first access since construction (or ClearDataError) whose current table was missing or
  /// no table.
  struct DataError {
    std::string file;       ///< the file last loaded into the state, else the state's name
    std::string tablePath;  ///< the names pushed to reach the current table, joined by "."
    std::string field;      ///< the entry being read or written
    std::string expected;   ///< the type the access needed
    std::string found;      ///< the type it met
    std::string message;    ///< all of the above as one line
  };
  /// The first data error, or null when there has been none.
  const DataError* GetDataError() const;
  /// Forgets the recorded data error.
  void ClearDataError();

  // ---- running code (true on success; script errors are traced, never fatal) --------------
  /// Runs text (null: false). With bareName, a text without "(" or "=" that names a function
  /// of the current table is called ("();" appended); a text too long for that test runs as
  /// it is. A full collection follows when automatic collection is on.
  bool RunString(const char* text, bool bareName);
  /// Runs length bytes of buffer as one chunk; no collection follows.
  bool RunBuffer(const char* buffer, unsigned long length);
  /// Runs the file of the data tree at path; false when it cannot be opened, read whole or
  /// run. A full collection follows success when automatic collection is on.
  bool LoadFile(const char* path);
  /// Runs the whole of stream as one chunk; false for a null stream or a negative length
  /// (which is otherwise unused). No collection follows.
  bool Load(ByteStream* stream, long length);

  // ---- C functions ------------------------------------------------------------------------
  /// Sets the global name to func (no upvalues) and calls the registration hook.
  void RegisterCFunc(const char* name, lua_CFunction func);
  /// As above with count upvalues, each a plain userdata carrying one pointer of upvalues.
  void RegisterCFunc(const char* name, lua_CFunction func, unsigned long count, void* const* upvalues);
  /// Sets a non-nil entry name of the current table to nil and calls the clearing hook.
  void ClearFunction(const char* name);
  /// Same as ClearFunction.
  void ClearVariable(const char* name);
  /// On: scripts cannot replace or delete a global function ("Cannot overwrite function %s"
  /// is printed instead); C functions from the program still replace it. On after construction.
  void FunctionOverwriteProtection(bool on);
  /// Hook called with each name registered (functions and bound variables); null: none.
  void SetOnRegister(HookFunc hook);
  /// Hook called with each name cleared; null: none.
  void SetOnClear(HookFunc hook);

  // ---- program variables bound to globals ---------------------------------------------------
  /// Creates the tags of bound variables; call once before the Add operations below.
  void RegisterDefaultTypes();
  /// Binds *variable to the global name: scripts read and assign the variable itself. The
  /// variable must outlive the state or the binding. Assigned numbers convert: bool true when
  /// not 0; int and unsigned long by truncation, clamped to their 32-bit ranges; float rounded.
  void AddBool(bool* variable, const char* name);
  void AddInt(int* variable, const char* name);
  void AddULong(unsigned long* variable, const char* name);
  void AddFloat(float* variable, const char* name);

  // ---- saving as Lua text (written by lua/luasave.cpp) -------------------------------------------
  /// Starts a save to the file at path (through the file paths): the text goes to a temporary
  /// file beside it, and the file itself is not touched until EndSave. False when a save is
  /// open, the state still owns a stream, or the file cannot be written.
  bool StartSave(const char* path);
  /// Makes stream (kept by the caller) this state's save; false for null or when a save is open.
  bool StartSave(ByteStream* stream);
  /// Ends the open save. A file that StartSave opened is renamed over the old one; when a write
  /// of the save failed or the rename fails, the old file is kept, with a trace, and the result
  /// is false. False when no save is open. A state destroyed during a save keeps the old file.
  bool EndSave();
  /// Writes every variable of the global table to the open save; false when none is open, a
  /// write failed, or tables nested too deep to load again were left out (the rest is written).
  bool SaveAll(bool indent, bool sorted);
  /// Writes the entry name of the current table to the open save; false for a null or empty
  /// name, no open save, an entry that is left out, tables within it nested too deep to load
  /// again (the rest is written), or a failed write. The number is unused.
  bool SaveVar(const char* name, unsigned long unused, bool indent, bool sorted);

  // ---- script libraries -----------------------------------------------------------------------
  /// Registers the library of that name (LuaLibMan) into this state and lists it, so that the
  /// destructor undoes it; false when the name is unknown or the library refuses.
  bool RegisterLibrary(const char* name);
  /// Undoes one registration of the named library; false when the name is unknown or the
  /// library is not registered in this state.
  bool DeRegisterLibrary(const char* name);

  // ---- tags and references --------------------------------------------------------------------
  /// The tag registered under name, created (with the optional "setglobal" and "getglobal"
  /// handlers) on first use; 0 when a script has replaced _tagTable by a non-table.
  int AddTag(const char* name, lua_CFunction setHandler = nullptr, lua_CFunction getHandler = nullptr);
  /// The tag registered under name in L (the script-visible _tagTable); 0 when there is none.
  static int GetTag(lua_State* L, const char* name);
  /// The tag AddTag created under name in L, recorded where scripts cannot reach it; 0 when
  /// AddTag made none there.
  static int GetProgramTag(lua_State* L, const char* name);
  /// An unlocked reference to the entry name of the current table; LUA_NOREF (a data error)
  /// when the current table is none.
  int CreateRef(const char* name);
  /// Releases a reference made by CreateRef.
  void RemoveRef(int ref);

  // ---- garbage collection ---------------------------------------------------------------------
  /// A full collection now.
  void GarbageCollect();
  /// Turns the collection after RunString and LoadFile on or off.
  void EnableGarbageCollect(bool on);

  // ---- typed access: presence -----------------------------------------------------------------
  /// True when the current table has a key whose text equals name; false when the top is no table.
  bool DoesExist(const char* name);
  /// The number of entries of the current table; 0 when the top is no table.
  int CountEntry();

  // ---- typed access: numbers (a string that converts counts as a number) ----------------------
  /// False, result untouched, when the entry is no number. True when the number is not 0.
  bool GetBool(const char* name, bool& result);
  /// Truncated toward zero and clamped to the int range.
  bool GetInt(const char* name, int& result);
  bool GetDouble(const char* name, double& result);
  /// Rounded to single precision.
  bool GetFloat(const char* name, float& result);
  /// Sets the entry to value.
  void SetNumber(const char* name, double value);

  // ---- typed access: strings --------------------------------------------------------------------
  /// Copies the entry's text (numbers give their text) with its terminator into buffer; false
  /// when it is no string or number or has capacity characters or more.
  bool GetString(const char* name, char* buffer, unsigned long capacity);
  /// The entry's text, any length; false when it is no string or number.
  bool GetString(const char* name, std::string& result);
  /// Sets the entry to value; nothing for a null or empty name, a null value or a value of more
  /// than 512 characters.
  void SetString(const char* name, const char* value);
  /// Stores value as a string when every character is "0" to "z", space, "/", "\" or ":", else
  /// as an array of character codes ending in 0; nothing for 256 characters or more.
  void SetWString(const char* name, const wchar_t* value);
  /// Reads either form of SetWString into buffer, terminated; false when the entry is neither,
  /// does not fit capacity or holds a code outside 0 to 65535.
  bool GetWString(const char* name, wchar_t* buffer, unsigned long capacity);

  // ---- typed access: arrays (elements 1 to n, read and written raw) -----------------------------
  /// The count n read into buffer; 0 when the top or the entry is no table or n exceeds capacity.
  /// Elements that are no numbers read as 0.
  int GetFloatArray(const char* name, float* buffer, unsigned long capacity);
  int GetIntArray(const char* name, int* buffer, unsigned long capacity);
  /// The whole array (at most 256 floats or 512 ints, else empty); true when not empty.
  bool GetFloatArray(const char* name, std::vector<float>& result);
  bool GetIntArray(const char* name, std::vector<int>& result);
  /// The low 8 bits of each element; the count, 0 (nothing written) when the array does not fit.
  int GetByteArray(const char* name, unsigned char* buffer, unsigned long capacity);
  /// Appends the array's strings to result (not cleared), stopping with false at the first
  /// element of another type.
  bool GetStringArray(const char* name, std::vector<std::string>& result);
  /// Each replaces the entry by a new array of the count values, in order.
  void SetIntArray(const char* name, const int* values, unsigned long count);
  void SetByteArray(const char* name, const unsigned char* values, unsigned long count);
  void SetNumberArray(const char* name, const double* values, unsigned long count);
  void SetStringArray(const char* name, const std::vector<std::string>& values);

  // ---- typed access: walks ------------------------------------------------------------------------
  /// Steps from the key in key (empty: the first entry) to the next entry of the current table:
  /// writes its key's text and stores its value's type through type (when not null). False at
  /// the end, when the top is no table, or when the key is no string or number or does not fit
  /// capacity (key unchanged). Walks are for tables with integer keys and names not beginning
  /// with a digit.
  bool NextEntry(char* key, unsigned long capacity, LuaType* type = nullptr);
  /// The same with the iterator's key, of any length.
  bool NextEntry(Iterator& iterator);

  struct Data;
  /// The private record of the LuaConfig that owns L, or null; for the lua/ files that
  /// implement the state's operations.
  static Data* FromStateData(lua_State* L);

 private:
  // True when the top is a table; otherwise records the data error of an access to field.
  bool CurrentTable(const char* field);
  bool ReadNumber(const char* name, double& value);
  template <class T, class Convert>
  int ReadArray(const char* name, T* buffer, unsigned long capacity, Convert convert);
  template <class T, class Push>
  void WriteArray(const char* name, const T* values, unsigned long count, Push push);
  bool StepEntry(const char* continueKey, std::string& key, LuaType* type, unsigned long capacity);
  void BindVariable(void* variable, int tag, const char* name);

  std::unique_ptr<Data> m_data;
};

/// Pushes name as a key of the current table by the key rule (leading digits: a number).
void lua_pushvarname(lua_State* L, const char* name);

/// The application's global state, which LuaScopedGuard works on; set by the application
/// object while it lives, null otherwise.
void LuaSetGlobalState(LuaConfig* state);
LuaConfig* LuaGetGlobalState();

/// Holds the global table of the application's global state current while it lives.
class LuaScopedGuard {
 public:
  LuaScopedGuard();
  ~LuaScopedGuard();
  LuaScopedGuard(const LuaScopedGuard&) = delete;
  LuaScopedGuard& operator=(const LuaScopedGuard&) = delete;

 private:
  LuaConfig* m_state;
};

/// Static operations over a state and a stream; the text savers join them.
class LuaConfigSave {
 public:
  /// Runs the whole content of stream (from its position) as one chunk in config; an empty
  /// stream succeeds without running anything, a stream that reads short fails with a trace.
  static bool LoadLua(LuaConfig& config, ByteStream& stream);
  /// Writes every variable of the global table of config to stream, then an empty line.
  static bool SaveLua(LuaConfig& config, bool indent, bool sorted, ByteStream& stream);
  /// Writes the entry name of config's current table to stream at level 0.
  static bool SaveLuaVar(LuaConfig& config, const char* name, bool indent, bool sorted, ByteStream& stream);
};
