// Vector2, Vector3 and Colour values of the object-script states.

#include "lua/luavector.h"

#include <cstring>

#include "lua/luaerror.h"
#include "lua/luaraw.h"
#include "lua/sct.h"

namespace {

// Gives Lua states three float-block value kinds whose behaviour differs only by a row of this
// table type. Tag methods check their arguments, find the floats through floatsOf or readTable,
// and then change the block in place or push a new value. Identity rests on the tags held in the
// configuration of the state that owns the call, so smvInitialize must have created them there
// first. Each kind has two tags, one for program memory and one for blocks that Lua allocated. The
// sctGet readers take the same path through readValue, but work on the current state.
struct Kind {
  const char* name;        // the script name, which every message is built on
  int count;               // floats per value
  ScriptTag program;       // tag of program variables
  ScriptTag made;          // tag of values made by scripts
  const char* components;  // the key character of each component, in order
  bool byteRule;
};

const Kind kVector2{"Vector2", 2, ST_VECTOR2, ST_VECTOR2_MADE, "xy", false};
const Kind kVector3{"Vector3", 3, ST_VECTOR3, ST_VECTOR3_MADE, "xyz", false};
const Kind kColour{"Colour", 4, ST_COLOUR, ST_COLOUR_MADE, "rgba", true};
const Kind* const kKinds[] = {&kVector2, &kVector3, &kColour};

// Only a kind with the flag set is scaled, and only above 1: for a colour 51 gives 0.2 and 255
// gives 1, while 1 itself, 0.5 and negative values stay as they are.
float byteRule(const Kind& kind, float value) { return kind.byteRule && value > 1.0f ? value / 255.0f : value; }

bool isVectorLike(lua_State* L, int index) {
  int type = lua_type(L, index);
  return type == LUA_TUSERDATA || type == LUA_TTABLE;
}

// The floats of the value at index when it is a vector or colour (of any of the three kinds)
// of the state that owns L whose block holds at least the kind's count; null for any other
// value, so that no block is read or written past its end.
float* floatsOf(lua_State* L, int index, const Kind& kind) {
  // Tag numbers belong to one Lua state, so they are looked up in the configuration that owns L
  // rather than in the current one.
  SctStateConfig* config = sctConfigOf(L);
  if (config == nullptr || lua_type(L, index) != LUA_TUSERDATA) return nullptr;
  const int tag = lua_tag(L, index);
  for (const Kind* held : kKinds) {
    // A lookup with find adds no entry for a kind that this state has no tag for.
    auto program = config->tags.find(held->program);
    auto made = config->tags.find(held->made);
    const bool ofHeld = (program != config->tags.end() && program->second == tag) ||
                        (made != config->tags.end() && made->second == tag);
    // A larger block serves a smaller kind, but not the reverse: a Colour (4) asked for as Vector3
    // (3) gives its first three floats, a Vector2 (2) asked for as Vector3 gives null.
    if (ofHeld) return held->count >= kind.count ? static_cast<float*>(lua_touserdata(L, index)) : nullptr;
  }
  return nullptr;
}

// The table entries 1 to n as floats; missing or non-number entries give 0.
void readTable(lua_State* L, int index, const Kind& kind, float* out) {
  for (int i = 0; i < kind.count; ++i) {
    lua_rawgeti(L, index, i + 1);
    // A string that reads as a number counts as one here, because lua_tonumber converts it.
    out[i] = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
}

// The parameter reader behind sctGetVector2, sctGetVector3 and sctGetColour.
void readValue(lua_State* L, int index, const Kind& kind, float* out) {
  if (const float* floats = floatsOf(L, index, kind)) {
    std::memcpy(out, floats, sizeof(float) * static_cast<size_t>(kind.count));
  } else if (lua_type(L, index) == LUA_TTABLE) {
    readTable(L, index, kind, out);
  } else {
    LuaRaiseError(L, "sctGet%s: Error with parameter %i", kind.name, index);
  }
  for (int i = 0; i < kind.count; ++i) out[i] = byteRule(kind, out[i]);
}

// Takes either no arguments, which gives all zeros, or exactly one number per component. The type
// test is strict, so the string "1" is refused. Components are stored as given; the byte rule is
// left to the later readers.
int construct(lua_State* L, const Kind& kind) {
  SctCallingState calling(L);
  int given = lua_gettop(L);
  bool ok = calling.ok() && (given == 0 || given == kind.count);
  for (int i = 1; ok && i <= given; ++i) ok = lua_type(L, i) == LUA_TNUMBER;
  if (!ok) LuaRaiseError(L, "new%s: Incorrect type for parameter, or Incorrect number of parameters", kind.name);
  float values[4] = {};
  for (int i = 0; i < given; ++i) values[i] = static_cast<float>(lua_tonumber(L, i + 1));
  auto* block = static_cast<float*>(lua_newuserdata(L, sizeof(float) * static_cast<size_t>(kind.count)));
  std::memcpy(block, values, sizeof(float) * static_cast<size_t>(kind.count));
  // floatsOf recognises the block by this tag alone, so the new userdata has to carry it before a
  // script sees it.
  lua_settag(L, calling.config().Tag(kind.made));
  return 1;
}

// The type is tested first because lua_tostring would turn a number on the stack into a string;
// "?" keeps the message printable.
const char* globalName(lua_State* L) {
  const char* name = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
  return name != nullptr ? name : "?";
}

// setglobal (name, old value, new value): copies the new components into the old object.
int assign(lua_State* L, const Kind& kind) {
  // The global goes on naming this same object, so a program variable behind it is written
  // directly and other holders of the object see the new components.
  float* target = floatsOf(L, 2, kind);
  if (target == nullptr) LuaRaiseError(L, "set%s: bad value for %s", kind.name, globalName(L));
  if (lua_type(L, 3) == LUA_TTABLE) {
    float values[4];
    readTable(L, 3, kind, values);
    for (int i = 0; i < kind.count; ++i) target[i] = byteRule(kind, values[i]);
  } else if (const float* source = floatsOf(L, 3, kind)) {
    // The two blocks can be the same one, as when a global is assigned to itself, which memmove
    // allows and memcpy does not.
    std::memmove(target, source, sizeof(float) * static_cast<size_t>(kind.count));
  } else {
    LuaRaiseError(L, "set%s: incorrect type for %s", kind.name, globalName(L));
  }
  return 0;
}

// The component of the key at argument 2, or fatal with the method's index messages.
int component(lua_State* L, const Kind& kind, const char* method) {
  // Numbers pass this test too, since Lua converts them to text, and then fail the component
  // lookup below.
  if (!lua_isstring(L, 2)) LuaRaiseError(L, "%s%sTable: bad index value for %s", method, kind.name, kind.name);
  const char* key = lua_tostring(L, 2);
  // strchr also matches the terminating zero, so an empty key would otherwise give an index one
  // past the last component. Only the first character counts: "blue" on a Colour finds b and gives
  // 2.
  const char* found = key[0] != '\0' ? std::strchr(kind.components, key[0]) : nullptr;
  if (found == nullptr)
    LuaRaiseError(L, "%s%sTable: %.100s unknown index value for %s", method, kind.name, key, kind.name);
  return static_cast<int>(found - kind.components);
}

float* objectOrError(lua_State* L, const Kind& kind) {
  float* floats = floatsOf(L, 1, kind);
  if (floats == nullptr) LuaRaiseError(L, "sctGet%s: Error with parameter %i", kind.name, 1);
  return floats;
}

int getComponent(lua_State* L, const Kind& kind) {
  float* floats = objectOrError(L, kind);
  lua_pushnumber(L, floats[component(L, kind, "get")]);
  return 1;
}

int setComponent(lua_State* L, const Kind& kind) {
  float* floats = objectOrError(L, kind);
  int index = component(L, kind, "set");
  if (!lua_isnumber(L, 3))
    LuaRaiseError(L, "set%sTable: bad value for %s.%.100s", kind.name, kind.name, lua_tostring(L, 2));
  // The byte rule applies on storing, so setting a colour component to 51 keeps 0.2 and reading it
  // back gives 0.2.
  floats[index] = byteRule(kind, static_cast<float>(lua_tonumber(L, 3)));
  return 0;
}

// The result carries no kind tag, yet readValue and assign accept tables, so it can be an operand
// again or be assigned to a global holding a value.
void pushResult(lua_State* L, const Kind& kind, const float* values) {
  lua_newtable(L);
  for (int i = 0; i < kind.count; ++i) {
    lua_pushnumber(L, values[i]);
    lua_rawseti(L, -2, i + 1);
  }
}

int addOrSub(lua_State* L, const Kind& kind, bool add) {
  SctCallingState calling(L);
  if (!calling.ok() || !isVectorLike(L, 1) || !isVectorLike(L, 2))
    LuaRaiseError(L, "%s%s: Invalid parameter", add ? "add" : "sub", kind.name);
  float a[4];
  float b[4];
  // Both operands pass the byte rule before the arithmetic, so colour components 51 and 0.5 add up
  // to 0.7.
  readValue(L, 1, kind, a);
  readValue(L, 2, kind, b);
  for (int i = 0; i < kind.count; ++i) a[i] = add ? a[i] + b[i] : a[i] - b[i];
  pushResult(L, kind, a);
  return 1;
}

int multiply(lua_State* L, const Kind& kind) {
  SctCallingState calling(L);
  int vector = 0;
  int number = 0;
  // The number may stand on either side. With two numbers the second is taken as the vector and
  // fails the check below.
  if (lua_type(L, 1) == LUA_TNUMBER) {
    vector = 2;
    number = 1;
  } else if (lua_type(L, 2) == LUA_TNUMBER) {
    vector = 1;
    number = 2;
  } else {
    LuaRaiseError(L, "mul%s: Invalid parameter", kind.name);
  }
  if (!calling.ok() || !isVectorLike(L, vector)) LuaRaiseError(L, "mul%s: Neither parameters are vector3", kind.name);
  float values[4];
  readValue(L, vector, kind, values);
  float scale = static_cast<float>(lua_tonumber(L, number));
  for (int i = 0; i < kind.count; ++i) values[i] *= scale;
  pushResult(L, kind, values);
  return 1;
}

// The collector frees the block itself; the method only checks what it is handed.
int collect(lua_State* L, const Kind& kind) {
  SctCallingState calling(L);
  if (!calling.ok()) LuaRaiseError(L, "collectGarbage%s: Couldn't force a state change", kind.name);
  if (!isVectorLike(L, 1)) LuaRaiseError(L, "collectGarbage%s: Parameter is of wrong type", kind.name);
  return 0;
}

// A lua_CFunction is called with the state alone, so each kind needs its own set of plain
// functions to bring its row along.
struct Methods {
  const Kind& kind;
  lua_CFunction construct, assign, get, set, add, sub, mul, gc;
};

void install(lua_State* L, const Methods& m) {
  lua_pushcfunction(L, m.construct);
  LuaRawSetGlobal(L, m.kind.name);
  // Both tags get the same operators, so scripts handle program variables and their own values
  // alike. Only the made tag gets "gc", as Lua does not own the memory of program variables.
  for (ScriptTag kind : {m.kind.made, m.kind.program}) {
    int tag = gpSctState->Tag(kind);
    const struct {
      const char* event;
      lua_CFunction function;
    } events[] = {{"setglobal", m.assign}, {"gettable", m.get}, {"settable", m.set},
                  {"mul", m.mul},          {"add", m.add},      {"sub", m.sub}};
    for (const auto& e : events) {
      lua_pushcfunction(L, e.function);
      lua_settagmethod(L, tag, e.event);
    }
    if (kind == m.kind.made) {
      lua_pushcfunction(L, m.gc);
      lua_settagmethod(L, tag, "gc");
    }
  }
}

}  // namespace

int newVector2(lua_State* L) { return construct(L, kVector2); }
int setVector2(lua_State* L) { return assign(L, kVector2); }
int getVector2Table(lua_State* L) { return getComponent(L, kVector2); }
int setVector2Table(lua_State* L) { return setComponent(L, kVector2); }
int addVector2(lua_State* L) { return addOrSub(L, kVector2, true); }
int subVector2(lua_State* L) { return addOrSub(L, kVector2, false); }
int mulVector2(lua_State* L) { return multiply(L, kVector2); }
int collectGarbageVector2(lua_State* L) { return collect(L, kVector2); }

int newVector3(lua_State* L) { return construct(L, kVector3); }
int setVector3(lua_State* L) { return assign(L, kVector3); }
int getVector3Table(lua_State* L) { return getComponent(L, kVector3); }
int setVector3Table(lua_State* L) { return setComponent(L, kVector3); }
int addVector3(lua_State* L) { return addOrSub(L, kVector3, true); }
int subVector3(lua_State* L) { return addOrSub(L, kVector3, false); }
int mulVector3(lua_State* L) { return multiply(L, kVector3); }
int collectGarbageVector3(lua_State* L) { return collect(L, kVector3); }

int newColour(lua_State* L) { return construct(L, kColour); }
int setColour(lua_State* L) { return assign(L, kColour); }
int getColourTable(lua_State* L) { return getComponent(L, kColour); }
int setColourTable(lua_State* L) { return setComponent(L, kColour); }
int addColour(lua_State* L) { return addOrSub(L, kColour, true); }
int subColour(lua_State* L) { return addOrSub(L, kColour, false); }
int mulColour(lua_State* L) { return multiply(L, kColour); }
int collectGarbageColour(lua_State* L) { return collect(L, kColour); }

// Needs the new state to be current, as it is during the set-up steps of sctCreateNewState. The
// tags come first because install looks them up, and the script runs last so that it can use the
// constructors.
bool smvInitialize() {
  lua_State* L = gpLuaState;
  for (int kind = ST_VECTOR2; kind <= ST_COLOUR_MADE; ++kind) gpSctState->tags[kind] = lua_newtag(L);
  install(L, {kVector2, newVector2, setVector2, getVector2Table, setVector2Table, addVector2, subVector2, mulVector2,
              collectGarbageVector2});
  install(L, {kVector3, newVector3, setVector3, getVector3Table, setVector3Table, addVector3, subVector3, mulVector3,
              collectGarbageVector3});
  install(L, {kColour, newColour, setColour, getColourTable, setColourTable, addColour, subColour, mulColour,
              collectGarbageColour});
  return sctScriptRun("data:scripts\\matvec.lua", true);
}

// Reads from gpLuaState, so the state whose call is being served must be current. The buffer fits
// the largest kind; only the components returned are filled.
vector2 sctGetVector2(unsigned int index) {
  float v[4];
  readValue(gpLuaState, static_cast<int>(index), kVector2, v);
  return {v[0], v[1]};
}

vector3 sctGetVector3(unsigned int index) {
  float v[4];
  readValue(gpLuaState, static_cast<int>(index), kVector3, v);
  return {v[0], v[1], v[2]};
}

vector4 sctGetColour(unsigned int index) {
  float v[4];
  readValue(gpLuaState, static_cast<int>(index), kColour, v);
  return {v[0], v[1], v[2], v[3]};
}

// Looks at the type alone, not the tag: a Vector2 value gives true here, while sctGetColour raises
// an error for it.
bool sctIsColour(unsigned int index) { return isVectorLike(gpLuaState, static_cast<int>(index)); }
