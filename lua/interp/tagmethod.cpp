// Tags and their tag methods.

#include <cstring>

#include "lua/interp/state.h"

namespace lua4 {

const char* const eventNames[TM_N] = {"gettable", "settable", "index",  "getglobal", "setglobal",
                                      "add",      "sub",      "mul",    "div",       "pow",
                                      "unm",      "lt",       "concat", "gc",        "function"};

namespace {

// Which events the basic tags accept, as published: the primitive operations of a type
// cannot be redefined, and only userdata and nil have `gc' methods.
// Columns in event order: gettable settable index getglobal setglobal add sub mul div pow unm lt concat gc function
const bool basicEvents[NUM_TAGS][TM_N] = {
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // userdata
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // nil
    {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},  // number
    {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},  // string
    {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1},  // table
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0},  // function
};

}  // namespace

bool validEvent(int tag, TMS event) { return tag >= NUM_TAGS || basicEvents[tag][event]; }

void initTags(lua_State* L) { L->tags.resize(NUM_TAGS); }

TString* internEventName(lua_State* L, TMS event) {
  // The collector forgets a name it frees, so the string lives and is made anew exactly as
  // if it were interned at each call.
  return L->eventNameStrings[event] = newString(L, eventNames[event]);
}

TMS checkEvent(lua_State* L, const char* name) {
  for (int e = 0; e < TM_N; ++e)
    if (std::strcmp(name, eventNames[e]) == 0) return static_cast<TMS>(e);
  runErrorf(L, "`%.50s' is not a valid event name", name);
}

void checkTag(lua_State* L, int tag) {
  if (tag < 0 || tag >= static_cast<int>(L->tags.size())) runErrorf(L, "%d is not a valid tag", tag);
}

bool isUserTag(lua_State* L, int tag) { return tag >= NUM_TAGS && tag < static_cast<int>(L->tags.size()); }

int newTag(lua_State* L) {
  L->tags.emplace_back();
  return static_cast<int>(L->tags.size()) - 1;
}

}  // namespace lua4
