#include "core/initlist/initlist.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/initlist/appseam.h"
#include "core/initlist/upcalls.h"

namespace {

char initErrorString[INIT_ERROR_SIZE];

// Localised text shown twice at the end of a multiplayer start-up.
constexpr int32_t kMultiplayerStartText = 1209;
constexpr int32_t kRubricMultiplayer = 3;

// Appends formatted text behind what the error text holds, cutting what does not fit.
void appendError(const char* format, const char* name) {
  const size_t used = std::strlen(initErrorString);
  std::snprintf(initErrorString + used, sizeof initErrorString - used, format, name);
}

// Shuts the started rows down, appending failures to the error text; true when all succeeded.
bool shutdownRows(InitList& list) {
  bool ok = true;
  while (list.count > 0) {
    --list.count;
    const InitItem& row = list.items[list.count];
    if (row.shutdown == nullptr || row.shutdown()) continue;
    appendError(ok ? "Error shutting down %s" : ", %s", row.name);
    ok = false;
  }
  list.count = 0;
  return ok;
}

// The reason the row now running gave for its failure; empty when it gave none.
char initFailureReason[INIT_ERROR_SIZE];

// Runs rows from list.count on with run; on a failure writes the start-up error (with the row's
// reason) and shuts the started rows down. True when every row ran.
template <class Run>
bool walkRows(InitList& list, int32_t total, InitProgressFunc progress, Run run) {
  for (; list.items[list.count].name != nullptr; ++list.count) {
    const InitItem& row = list.items[list.count];
    if (progress != nullptr) progress(list.count, total, AppString2LocString(row.name).c_str());
    initFailureReason[0] = '\0';
    if (run(row)) continue;
    std::snprintf(initErrorString, sizeof initErrorString, "Error starting up %s. ", row.name);
    appendError("%s", initFailureReason);
    initFailureReason[0] = '\0';
    shutdownRows(list);
    return false;
  }
  return true;
}

int32_t countRows(const InitList& list) {
  int32_t total = 0;
  while (list.items[total].name != nullptr) ++total;
  return total;
}

}  // namespace

const char* initStartupSystems(InitList& list, InitProgressFunc progress) {
  const int32_t total = countRows(list);
  if (!walkRows(list, total, progress, [](const InitItem& row) { return row.startup == nullptr || row.startup(); }))
    return initErrorString;
  if (progress != nullptr && AppGetGameRubric() == kRubricMultiplayer) {
    const std::wstring text = AppGetLocText(kMultiplayerStartText);
    progress(100, 100, text.c_str());
    progress(100, 100, text.c_str());
  }
  return nullptr;
}

const char* initShutdownSystems(InitList& list) {
  // A shut-down on its own reports only its own failures, never the text of an earlier walk.
  initErrorString[0] = '\0';
  return shutdownRows(list) ? nullptr : initErrorString;
}

const char* initSaveSystems(InitList& list, SaveGameData* data, SaveType type) {
  for (const InitItem* row = list.items; row->name != nullptr; ++row) {
    if (row->save == nullptr || row->save(data, type)) continue;
    std::snprintf(initErrorString, sizeof initErrorString, "Problem Saving the game (module: %s)", row->name);
    return initErrorString;
  }
  return nullptr;
}

const char* initRestoreSystems(InitList& list, SaveGameData* data, InitProgressFunc progress) {
  const auto restore = [data](const InitItem& row) {
    if (row.restore == nullptr) return row.startup == nullptr || row.startup();
    const bool ok = row.restore(data);
    initListUpCalls().saveablesPostRestore(data);
    return ok;
  };
  return walkRows(list, countRows(list), progress, restore) ? nullptr : initErrorString;
}

void initSetFailureReason(const char* reason) {
  std::snprintf(initFailureReason, sizeof initFailureReason, "%s", reason != nullptr ? reason : "");
}
