/*
 * Reads key bindings from Lua tables, keeps them in a list and installs them as accelerator
 * sequences on a region. Loading sets the key and command names as Lua globals, runs the file, and
 * passes each usable entry to one of the bind calls. These share bindCommon, which reuses a
 * binding with the same event and keys or adds a new one. A binding leads either to a numeric
 * command with a value or to a named action. Changes to the list reach a region only through
 * executeBindings, which has to be called again after them.
 */
#include "app/keybinding.h"

#include <algorithm>
#include <string>

#include "app/appcalls.h"
#include "core/debug.h"
#include "core/localizer.h"
#include "lua/luaconfig.h"
#include "lua/luasteps.h"
#include "lua/luatable.h"

namespace {

// One name and the number it stands for inside a binding file.
struct Constant {
  const char* name;
  int value;
};

// The key codes a binding file may name, in the order they are set. COMMA is the comma key's
// own code, the one LESSTHAN names too.
constexpr Constant kKeyDefines[] = {
    {"INKE_KeyDown", 0},    {"INKE_KeyUp", 1},       {"INKE_KeyRepeat", 2},   {"BACKSPACEKEY", 8},
    {"TABKEY", 9},          {"ENTERKEY", 13},        {"SHIFTKEY", 16},        {"CONTROLKEY", 17},
    {"ALTKEY", 18},         {"PAUSEKEY", 19},        {"SCROLLKEY", 145},      {"PRINTKEY", 42},
    {"CAPSLOCKKEY", 20},    {"ESCKEY", 27},          {"ARRLEFT", 37},         {"ARRRIGHT", 39},
    {"ARRUP", 38},          {"ARRDOWN", 40},         {"ENDKEY", 35},          {"HOMEKEY", 36},
    {"PAGEUPKEY", 33},      {"PAGEDOWNKEY", 34},     {"INSERTKEY", 45},       {"DELETEKEY", 46},
    {"LESSTHAN", 188},      {"GREATERTHAN", 190},    {"ZEROKEY", 48},         {"ONEKEY", 49},
    {"TWOKEY", 50},         {"THREEKEY", 51},        {"FOURKEY", 52},         {"FIVEKEY", 53},
    {"SIXKEY", 54},         {"SEVENKEY", 55},        {"EIGHTKEY", 56},        {"NINEKEY", 57},
    {"AKEY", 65},           {"BKEY", 66},            {"CKEY", 67},            {"DKEY", 68},
    {"EKEY", 69},           {"FKEY", 70},            {"GKEY", 71},            {"HKEY", 72},
    {"H_KEY", 72},          {"IKEY", 73},            {"JKEY", 74},            {"KKEY", 75},
    {"LKEY", 76},           {"MKEY", 77},            {"NKEY", 78},            {"OKEY", 79},
    {"PKEY", 80},           {"QKEY", 81},            {"RKEY", 82},            {"SKEY", 83},
    {"TKEY", 84},           {"UKEY", 85},            {"VKEY", 86},            {"WKEY", 87},
    {"XKEY", 88},           {"YKEY", 89},            {"ZKEY", 90},            {"SPACEKEY", 32},
    {"COMMA", 188},         {"RETURNKEY", 13},       {"NUMPAD0", 96},         {"NUMPAD1", 97},
    {"NUMPAD2", 98},        {"NUMPAD3", 99},         {"NUMPAD4", 100},        {"NUMPAD5", 101},
    {"NUMPAD6", 102},       {"NUMPAD7", 103},        {"NUMPAD8", 104},        {"NUMPAD9", 105},
    {"LBRACK", 219},        {"RBRACK", 221},         {"F1KEY", 112},          {"F2KEY", 113},
    {"F3KEY", 114},         {"F4KEY", 115},          {"F5KEY", 116},          {"F6KEY", 117},
    {"F7KEY", 118},         {"F8KEY", 119},          {"F9KEY", 120},          {"F10KEY", 121},
    {"F11KEY", 122},        {"F12KEY", 123},         {"TILDEKEY", 192},       {"NUMMINUSKEY", 109},
    {"NUMPLUSKEY", 107},    {"NUMSTARKEY", 106},     {"NUMSLASHKEY", 111},    {"NUMPADSLASH", 111},
    {"SLASHKEY", 191},      {"NUMDOTKEY", 110},      {"MINUSKEY", 189},       {"PLUSKEY", 187},
    {"BACKSLASHKEY", 220},  {"APOSTROPHEKEY", 222},  {"NUMLOCKKEY", 144},     {"LMOUSE_BUTTON", 1},
    {"RMOUSE_BUTTON", 2},   {"MMOUSE_BUTTON", 4},    {"FLYWHEEL_UP", 3},      {"FLYWHEEL_DOWN", 5},
    {"LMOUSE_DOUBLE", 6},   {"RMOUSE_DOUBLE", 7},    {"MMOUSE_DOUBLE", 248},
};

// The commands of the in-game interface a binding file may name, in the order they are set.
constexpr Constant kEventEnums[] = {
    {"eExit", 74},
    {"eMenu", 21},
    {"eCancel", 1},
    {"eCancelOrders", 2},
    {"eCancelGroup", 3},
    {"eFocusHome", 4},
    {"eTacticalOverlay", 5},
    {"eScuttle", 6},
    {"ePreviousTactic", 7},
    {"eNextTactic", 8},
    {"eMove", 9},
    {"eHarvest", 10},
    {"eGuard", 11},
    {"eResearchManager", 12},
    {"eFocus", 13},
    {"eSelectAllVisible", 14},
    {"eDock", 15},
    {"eNextFocus", 16},
    {"ePreviousFocus", 17},
    {"eSubtitleOk", 18},
    {"eBuildManager", 19},
    {"eLaunchManager", 20},
    {"eGroup", 22},
    {"eSelectGroup", 23},
    {"eShiftModifier", 24},
    {"eControlModifier", 25},
    {"eFocusModifier", 26},
    {"eWaypoint", 27},
    {"eDelete", 28},
    {"eZoom", 29},
    {"eWaypointMode", 30},
    {"eSensorsManager", 31},
    {"eSwitchPlayer", 32},
    {"eScriptReload", 33},
    {"eShipScriptReload", 34},
    {"eParade", 35},
    {"eHUD", 36},
    {"eQuickSave", 37},
    {"eQuickLoad", 38},
    {"eQuickSaveDeterministic", 39},
    {"eQuickLoadDeterministic", 40},
    {"eRestartLevel", 41},
    {"eScreenShot", 42},
    {"eChat", 43},
    {"ePause", 44},
    {"eTactics", 45},
    {"eHyperspace", 46},
    {"eSensorPing", 47},
    {"eRepair", 48},
    {"eSpecialAttack", 49},
    {"eRallyPoint", 50},
    {"eRallyObject", 51},
    {"eRetire", 52},
    {"eDropMinesInstant", 53},
    {"eMoveAttack", 54},
    {"eMilitary", 55},
    {"eTurboEnable", 56},
    {"eNISTest", 57},
    {"eFlightManeuverTest", 58},
    {"eWeaponNext", 59},
    {"eWeaponLeft", 60},
    {"eWeaponRight", 61},
    {"eWeaponDown", 62},
    {"eWeaponUp", 63},
    {"eWeaponsFire", 64},
    {"eWeaponCentre", 65},
    {"eRenderToggle", 66},
    {"eSuperTurbo", 67},
    {"eCameraDump", 75},
    {"eDefenseField", 68},
    {"eCloak", 69},
    {"eCapture", 70},
    {"eDeployMines", 71},
    {"eFiltersToggle", 72},
    {"eTempWaypoint", 73},
};

// Warning id of a duplicate binding id: the four characters "DESG".
constexpr unsigned long kDuplicateWarning = 1145393991;
// Localised display texts are read into a buffer of this many characters and a terminator.
constexpr unsigned long kLocalizedChars = 1024;
// Key names are asked for with a buffer of this size.
constexpr unsigned long kKeyNameBuffer = 1024;
// The upper limit readKeys applies; the largest code named in the table above is 248.
constexpr int kHighestKeyCode = 255;
constexpr long kHighestEvent = 3;

// Writes the names into the Lua global table, so a binding file can use them as plain variables.
// The pop matches the push and leaves the config at the table it was in before.
void setConstants(LuaConfig& config, const Constant* begin, const Constant* end) {
  config.PushGlobalTable();
  for (const Constant* c = begin; c != end; ++c) config.SetNumber(c->name, c->value);
  config.PopTable();
}

// Keeps the first KEYBIND_MAX_KEYS codes and drops the rest. With a count of 0 the loop never
// runs, so keys may then be null.
KeyCombo makeCombo(unsigned long count, const int* keys) {
  KeyCombo combo;
  const unsigned long kept = std::min<unsigned long>(count, KEYBIND_MAX_KEYS);
  for (unsigned long i = 0; i < kept; ++i) combo.push_back(keys[i]);
  return combo;
}

// A null name becomes an empty one. Names are cut before they are compared as well as before they
// are stored, so a long name loaded twice still counts as the same.
std::wstring cutName(const wchar_t* name) {
  std::wstring text = name ? name : L"";
  if (text.size() > KEYBIND_NAME_CHARS) text.resize(KEYBIND_NAME_CHARS);
  return text;
}

// The display name of "5": a localizer id or plain text, either as a string or as the array
// of character codes a saved wide name may take. False when "5" is neither.
bool readDisplayName(LuaConfig& config, std::wstring& name) {
  wchar_t text[kLocalizedChars + 1];
  std::string narrow;
  // The table test comes first because a table in "5" holds character codes and needs the wide
  // read below. A value that cannot be read as a string also goes on to that read.
  if (config.GetType("5") != LuaConfig::LT_TABLE && config.GetString("5", narrow)) {
    Localizer::ConvertLocIDToLocalized(narrow.c_str(), text, kLocalizedChars + 1);
  } else {
    wchar_t wide[kLocalizedChars + 1];
    if (!config.GetWString("5", wide, kLocalizedChars + 1)) return false;
    // Both paths end in the localizer, so an id is replaced by its text in either form.
    Localizer::ConvertLocIDToLocalized(wide, text, kLocalizedChars + 1);
  }
  name = text;
  return true;
}

// Reads up to five key codes of "6" in the table's iteration order; false, with a trace, for a
// code that is no number from 0 to 255.
bool readKeys(LuaConfig& config, const std::string& label, KeyCombo& keys) {
  // The table pushed here has to be popped on every way out, which is why a bad code breaks from
  // the loop instead of returning.
  config.PushTable("6");
  LuaConfig::Iterator entry;
  bool good = true;
  // The size is tested before the next entry is fetched, so entries beyond the limit are neither
  // read nor checked.
  while (keys.size() < KEYBIND_MAX_KEYS && config.NextEntry(entry)) {
    // Starting at -1 makes an unread code fail the range test. Writing that test as !(code >= 0.0)
    // also refuses NaN, for which every ordered comparison is false.
    double code = -1.0;
    if (entry.type != LuaConfig::LT_NUMBER || !config.GetDouble(entry.key.c_str(), code) || !(code >= 0.0) ||
        code > kHighestKeyCode) {
      dbTracef("%s field '6' holds a key code outside 0 to %d, skipping it", label.c_str(), kHighestKeyCode);
      good = false;
      break;
    }
    // The conversion drops a fraction, so 65.7 becomes 65.
    keys.push_back(static_cast<int32_t>(code));
  }
  config.PopTable();
  return good;
}

}  // namespace

// Replaces the keys and rebuilds the display text with them, so that the two stay in step. The old
// keys are emptied first, so newKeys must not be this binding's own keys.
void KeyBinding::ResetKeyCombo(const KeyCombo& newKeys) {
  keys.resize(0);
  for (uint32_t i = 0; i < newKeys.size() && i < KEYBIND_MAX_KEYS; ++i) keys.push_back(newKeys[i]);
  MakeKeyComboString(keys, comboText);
}

// Writes into the table the config currently has open, using the field numbers that load reads.
// The type of "2" tells the two forms apart: a string is an action name, a number is a command id.
void KeyBinding::Save(LuaConfig& config) const {
  config.SetNumber("1", id);
  if (!action.empty()) {
    config.SetString("2", action.c_str());
    config.SetNumber("3", event);
    // An action has no value; load does not read "4" when "2" is a string.
    config.SetNumber("4", 0);
  } else {
    config.SetNumber("2", bindId);
    config.SetNumber("3", event);
    config.SetNumber("4", value);
  }
  config.SetWString("5", name.c_str());
  // The keys go into a nested table counted from 1: the keys 17 and 65 are stored as "1" = 17 and
  // "2" = 65.
  config.AddTable("6");
  config.PushTable("6");
  for (uint32_t i = 0; i < keys.size(); ++i) config.SetNumber(std::to_string(i + 1).c_str(), keys[i]);
  config.PopTable();
}

// Runs the file in a Lua state that lasts only for this call; the bindings taken from it are
// copies.
bool KeyBindingList::load(const char* path, const char* tableName) {
  LuaConfig config(nullptr);
  // The budget is set before the file runs, so that it applies to the file's own code.
  LuaSetStepBudget(config.GetState(), LuaSteps::kStartUp);
  // A binding file uses these names while it runs, so they must exist before LoadFile.
  BindKeyDefines(config);
  BindEventEnums(config);
  if (!config.LoadFile(path)) {
    dbTracef("KeyBinding: Could not find or error loading key bind file (%s)", path ? path : "");
    return false;
  }
  return load(config, tableName);
}

// Adds to the list without clearing it, so bindings from an earlier load stay unless an entry has
// the same event and keys. Unusable entries are skipped one by one and the result is still true;
// false means only that the table itself was not found.
bool KeyBindingList::load(LuaConfig& config, const char* tableName) {
  if (!tableName || config.GetType(tableName) != LuaConfig::LT_TABLE) {
    dbTracef("KeyBinding: '%s' of %s is no table of key bindings", tableName ? tableName : "", config.GetName());
    return false;
  }
  const __LCMsgTrace trace;
  config.PushTable(tableName);
  LuaConfig::Iterator entry;
  while (config.NextEntry(entry)) {
    if (entry.type != LuaConfig::LT_TABLE) continue;
    config.PushTable(entry.key.c_str());
    int id = 0;
    std::wstring name;
    if (!config.GetInt("1", id)) {
      dbTracef("Keybinding: warning key was found without a unique id");
    } else if (!readDisplayName(config, name)) {
      dbTracef("Keybinding: warning key was found without a localizer Id");
    } else {
      const std::string label = "keybinding " + Localizer::LocString2String(name.c_str());
      std::string action;
      // Checking the type first keeps a numeric "2" from being taken as an action name; it is read
      // as a command id instead.
      const bool isAction = config.GetType("2") == LuaConfig::LT_STRING && config.GetString("2", action);
      long bindId = 0;
      long value = 0;
      long event = 0;
      if (!isAction) {
        __LCGetVal(config, label.c_str(), "2", 0L, KEYBIND_MAX_BIND_ID, bindId, trace);
        __LCGetVal(config, label.c_str(), "4", 0L, value, trace);
      }
      __LCGetVal(config, label.c_str(), "3", 0L, kHighestEvent, event, trace);
      KeyCombo keys;
      // An entry without a key table, or with a bad key code, is not bound at all. An empty key
      // table is accepted and gives a binding without keys.
      if (config.GetType("6") == LuaConfig::LT_TABLE && readKeys(config, label, keys)) {
        const KeyEvent keyEvent = static_cast<KeyEvent>(event);
        const std::wstring shortName = cutName(name.c_str());
        if (isAction) {
          bind(shortName.c_str(), action.c_str(), keyEvent, keys.size(), keys.begin(), id);
        } else {
          bind(static_cast<int>(bindId), keyEvent, static_cast<int>(value), shortName.c_str(), keys.size(),
               keys.begin(), id);
        }
      }
    }
    // Reached by skipped and bound entries alike, so that the iteration goes on in the outer
    // table.
    config.PopTable();
  }
  config.PopTable();
  return true;
}

void KeyBindingList::BindKeyDefines(LuaConfig& config) {
  setConstants(config, std::begin(kKeyDefines), std::end(kKeyDefines));
}

void KeyBindingList::BindEventEnums(LuaConfig& config) {
  setConstants(config, std::begin(kEventEnums), std::end(kEventEnums));
}

// Finds or makes the binding for an event and key combination and sets its name; the two bind
// calls then fill in what it triggers. If "Move" is bound to keys that "Guard" already has for the
// same event, the existing binding is renamed "Move" and keeps its own id, and the id passed in is
// not used. With no keys there is nothing to match, so a new binding is made.
KeyBinding* KeyBindingList::bindCommon(KeyEvent event, const wchar_t* name, unsigned long count, const int* keys,
                                       int id) {
  KeyBinding* binding = count >= 1 ? findBind(event, count, keys) : nullptr;
  const std::wstring newName = cutName(name);
  if (!binding) {
    // A repeated id is only warned about and the binding is still added; findBindId then returns
    // the earlier one. An id of 0 stands for no id and may repeat.
    if (id != 0 && findBindId(id)) {
      dbWarningf(kDuplicateWarning, "Duplicate keybinding, search keybindings.lua for duplicate id:%d", id);
    }
    auto created = std::make_unique<KeyBinding>();
    created->event = event;
    created->id = id;
    created->ResetKeyCombo(makeCombo(count, keys));
    // The raw pointer is taken before ownership moves into the list. It stays valid when the
    // vector grows, because the vector holds pointers and not the bindings themselves.
    binding = created.get();
    m_bindings.push_back(std::move(created));
  } else if (binding->name != newName) {
    dbTracef("KeyBinding: binding keycombo(%s) over(%s)", Localizer::LocString2String(newName.c_str()).c_str(),
             Localizer::LocString2String(binding->name.c_str()).c_str());
  }
  binding->name = newName;
  return binding;
}

void KeyBindingList::bind(int bindId, KeyEvent event, int value, const wchar_t* name, unsigned long count,
                          const int* keys, int id) {
  KeyBinding* binding = bindCommon(event, name, count, keys, id);
  binding->bindId = bindId;
  binding->value = value;
}

void KeyBindingList::bind(const wchar_t* name, const char* action, KeyEvent event, unsigned long count,
                          const int* keys, int id) {
  KeyBinding* binding = bindCommon(event, name, count, keys, id);
  binding->action = action ? action : "";
}

// Merges by id: a list with ids 5 and 9 that takes in 9 and 12 ends with 5, the new 9 in its old
// place, and 12 at the end.
void KeyBindingList::bind(const KeyBindingList& other) {
  // Merging a list into itself would append to the vector while the loop walks it.
  if (&other == this) return;
  for (const std::unique_ptr<KeyBinding>& from : other.m_bindings) {
    // Bindings with id 0 are never found here, so each of them is appended.
    KeyBinding* to = findBindId(from->id);
    if (!to) {
      m_bindings.push_back(std::make_unique<KeyBinding>(*from));
      continue;
    }
    const int32_t id = to->id;
    *to = *from;
    to->id = id;
  }
}

// Makes separate copies, so later edits to one list do not show in the other. Pointers to bindings
// that dest held before are invalid afterwards.
void KeyBindingList::makeCopy(KeyBindingList& dest) const {
  // Without this test the clear would empty the source itself.
  if (&dest == this) return;
  dest.clear();
  for (const std::unique_ptr<KeyBinding>& binding : m_bindings) dest.m_bindings.push_back(std::make_unique<KeyBinding>(*binding));
}

void KeyBindingList::clear() { m_bindings.clear(); }

// The last key must match in its place, while the keys before it may come in any order. A binding
// of 17, 16, 65 is found by 16, 17, 65, which gives two equal pairs for count - 1 = 2, but not by
// 65, 16, 17. A single key needs no pairs, so the last-key test decides alone.
KeyBinding* KeyBindingList::findBind(KeyEvent event, unsigned long count, const int* keys) const {
  if (count == 0 || !keys) return nullptr;
  for (const std::unique_ptr<KeyBinding>& binding : m_bindings) {
    if (binding->event != event || binding->keys.size() != count || binding->keys[count - 1] != keys[count - 1]) continue;
    // Held keys match in any order: every pair of equal keys counts.
    unsigned long pairs = 0;
    for (unsigned long i = 0; i + 1 < count; ++i) {
      for (unsigned long j = 0; j + 1 < count; ++j) {
        if (binding->keys[i] == keys[j]) ++pairs;
      }
    }
    if (pairs == count - 1) return binding.get();
  }
  return nullptr;
}

KeyBinding* KeyBindingList::findBindId(int id) const {
  // Several bindings may carry 0, so it is never looked up.
  if (id == 0) return nullptr;
  for (const std::unique_ptr<KeyBinding>& binding : m_bindings) {
    if (binding->id == id) return binding.get();
  }
  return nullptr;
}

// Adds matches to the end of out without clearing it. The position of the last key does not matter
// here, unlike in findBind.
void KeyBindingList::findBindKeyCombos(const KeyCombo& combo, std::vector<KeyBinding*>& out) const {
  for (const std::unique_ptr<KeyBinding>& binding : m_bindings) {
    if (KeyCombosEqual(binding->keys, combo)) out.push_back(binding.get());
  }
}

// Gives each binding with the keys of from the keys of to, whatever its event, and counts them.
// from must not refer to the keys of a binding in this list, because it would change in the middle
// of the loop.
int KeyBindingList::reassignKeyCombo(const KeyCombo& from, const KeyCombo& to) {
  int changed = 0;
  for (const std::unique_ptr<KeyBinding>& binding : m_bindings) {
    if (!KeyCombosEqual(from, binding->keys)) continue;
    binding->ResetKeyCombo(to);
    ++changed;
  }
  return changed;
}

void KeyBindingList::executeBindings(region* target) const {
  // The region's old sequences go first, so a repeated call replaces them instead of adding to
  // them.
  AppCall::RegRemoveAllAccelaratorSequences(target);
  for (const std::unique_ptr<KeyBinding>& binding : m_bindings) {
    // A binding without keys stays in the list, but there is no sequence to install for it.
    if (binding->keys.empty()) continue;
    AppCall::RegAddAccSeqArray(target, binding->event, binding->bindId, binding->value,
                               static_cast<int>(binding->keys.size()), binding->keys.begin(), binding->action);
  }
}

// Compares without regard to order: 17, 65 equals 65, 17. Two empty combinations are equal.
bool KeyCombosEqual(const KeyCombo& a, const KeyCombo& b) {
  if (a.size() != b.size()) return false;
  return std::all_of(a.begin(), a.end(), [&](int32_t key) { return std::find(b.begin(), b.end(), key) != b.end(); });
}

// Joins the localised key names with plus signs, so keys named Ctrl and A give "Ctrl+A". Without
// an input interface the text is empty and stays so until the combination is set again, since
// ResetKeyCombo is what stores it.
void MakeKeyComboString(const KeyCombo& keys, std::wstring& out) {
  out.clear();
  const InputInterface* input = InputInterface::i();
  if (!input) return;
  wchar_t name[kKeyNameBuffer];
  for (uint32_t i = 0; i < keys.size(); ++i) {
    // A key without a localised name adds neither text nor a plus sign.
    if (!input->GetKeyLocalizedName(keys[i], name, kKeyNameBuffer)) continue;
    out += name;
    if (i + 1 < keys.size()) out += L'+';
  }
}
