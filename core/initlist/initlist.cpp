#include "core/initlist/initlist.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/initlist/appseam.h"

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

}  // namespace

const char* initStartupSystems(InitList& list, InitProgressFunc progress) {
  int32_t total = 0;
  while (list.items[total].name != nullptr) ++total;
  for (; list.items[list.count].name != nullptr; ++list.count) {
    const InitItem& row = list.items[list.count];
    if (progress != nullptr) progress(list.count, total, AppString2LocString(row.name).c_str());
    if (row.startup == nullptr || row.startup()) continue;
    std::snprintf(initErrorString, sizeof initErrorString, "Error starting up %s. ", row.name);
    shutdownRows(list);
    return initErrorString;
  }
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
