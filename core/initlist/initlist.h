#pragma once
// Start-up lists: tables of named rows, each with start-up, shut-down, save and restore
// functions, walked by the list runners. Rows start in table order and shut down in reverse;
// a row that fails to start stops the walk, and the rows already started are shut down again.
// The application's own table, the game's module table and the scripting layer's set-up
// lists all run through these runners.
//
// The runners share one error-text buffer of INIT_ERROR_SIZE characters (longer text is cut);
// the texts they return point into it and stay valid until the next runner call.

#include <cstdint>

class SaveGameData;
/// What a save holds (0 normal, 1 deterministic); defined with the save-game framework.
enum SaveType : int32_t;

/// One row of a start-up table. Any function may be null, which counts as success. A table
/// ends with a row whose name is null.
struct InitItem {
  const char* name;
  bool (*startup)();
  bool (*shutdown)();
  bool (*save)(SaveGameData* data, SaveType type);
  bool (*restore)(SaveGameData* data);
};

/// A table and the count of its rows started so far (0 before start-up and after shut-down).
struct InitList {
  int32_t count;
  const InitItem* items;
};

/// Progress of a start-up walk: the index of the row about to start, the number of rows in
/// the table, and the row's name as localised text.
using InitProgressFunc = void (*)(int32_t index, int32_t total, const wchar_t* name);

/// Size of the shared error-text buffer, terminator included.
inline constexpr int INIT_ERROR_SIZE = 512;

/// Starts the rows from list.count on, calling progress (may be null) before each. Null when
/// every row started; otherwise "Error starting up <name>. ", the row's failure reason (if it
/// gave one) and the shut-down errors of the rows started before it, which have been shut down
/// in reverse order.
const char* initStartupSystems(InitList& list, InitProgressFunc progress);

/// Shuts the started rows down from the last to the first and sets list.count to 0. Null when
/// every shut-down succeeded, else "Error shutting down <name>" with ", <name>" for each further
/// failing row.
const char* initShutdownSystems(InitList& list);

/// Saves every row that has a save function, in order, with data and type. Null when all
/// succeeded; else "Problem Saving the game (module: <name>)" for the first that failed, where
/// the walk stops. The count is not used.
const char* initSaveSystems(InitList& list, SaveGameData* data, SaveType type);

/// As initStartupSystems, except that a row with a restore function is restored from data
/// (then the restored objects are told, through the post-restore hook of core/initlist/
/// appseam.h) and its result counts, and that no multiplayer progress calls end the walk.
const char* initRestoreSystems(InitList& list, SaveGameData* data, InitProgressFunc progress);

/// Gives the reason why the row now starting or restoring fails; a row calls it before it
/// returns false, and the runner puts the reason after "Error starting up <name>. ". Each row
/// starts without a reason. Null or "": none.
void initSetFailureReason(const char* reason);
