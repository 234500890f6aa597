#pragma once
// Key bindings: a key combination of one to five keys and a key event tied to a numbered
// command of the in-game interface (a bind id with an argument) or to a named action of a
// screen. A KeyBindingList is an ordered list of them; the application keeps the defaults
// read from "locale:scripts/keybindings.lua" and the bindings in use, profiles save the
// player's changes, and a list becomes active when it is handed to a region.
//
// Binding files are Lua files that assign a table of binding tables to a global; each entry
// is keyed "1" (unique id), "2" (action text or bind id 0 to 76), "3" (key event 0 to 3),
// "4" (argument), "5" (display name as a localizer id) and "6" (up to five key codes).
//
// Main thread only. Bad files and entries are recoverable: a file that does not run or lacks
// its table fails that load with a trace and leaves the list as it was; a bad entry is traced
// and skipped, a missing or out-of-range number takes 0 or is clamped. Nothing here is fatal.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/smallvector.h"
#include "platform/platinterface.h"

class LuaConfig;
struct region;

/// Keys of one combination; the last one fires, the others are held.
using KeyCombo = smallvector<int32_t, 5>;

/// Most keys of a combination.
inline constexpr uint32_t KEYBIND_MAX_KEYS = 5;
/// Longest display name, in wide characters.
inline constexpr size_t KEYBIND_NAME_CHARS = 64;
/// Highest bind id a binding file may give.
inline constexpr long KEYBIND_MAX_BIND_ID = 76;

struct KeyBinding {
  KeyEvent event = INKE_KeyDown;
  KeyCombo keys;
  std::wstring name;      ///< at most KEYBIND_NAME_CHARS characters
  std::string action;     ///< empty for numbered commands
  std::wstring comboText; ///< display text of keys
  int32_t bindId = 0;     ///< 0 for a named action
  int32_t value = 0;      ///< the command's argument
  int32_t id = 0;         ///< unique id across lists; 0: none

  /// Replaces the keys (at most the first five) and rebuilds the combination text.
  void ResetKeyCombo(const KeyCombo& keys);
  /// Writes the binding's fields "1" to "6" into the current table of config.
  void Save(LuaConfig& config) const;
};

class KeyBindingList {
 public:
  KeyBindingList() = default;
  KeyBindingList(const KeyBindingList&) = delete;
  KeyBindingList& operator=(const KeyBindingList&) = delete;

  /// Runs the binding file at path in a fresh state with the key and bind-id constants and adds
  /// or merges the bindings of its table tableName. False, with a trace and the list unchanged,
  /// when the file does not run or tableName is no table.
  bool load(const char* path, const char* tableName);
  /// The same over the table tableName of the current table of an already loaded state (the
  /// global table after a file load; a profile's own table for its saved bindings).
  bool load(LuaConfig& config, const char* tableName);

  /// Sets the key-code constants as globals of config, in their fixed order.
  static void BindKeyDefines(LuaConfig& config);
  /// Sets the bind-id constants as globals of config, in their fixed order.
  static void BindEventEnums(LuaConfig& config);

  /// Binds a numbered command: rebinds the binding of the same event and combination in place,
  /// or appends a new one (a duplicate non-zero id is warned about and kept). count keys are
  /// read; only the first five are kept.
  void bind(int bindId, KeyEvent event, int value, const wchar_t* name, unsigned long count, const int* keys, int id);
  /// The same for a named action; a new binding's bind id and argument are 0.
  void bind(const wchar_t* name, const char* action, KeyEvent event, unsigned long count, const int* keys, int id);
  /// Merges other: a binding with a non-zero id this list has takes other's fields in place;
  /// every other binding is appended as a copy.
  void bind(const KeyBindingList& other);

  /// Replaces dest's bindings by copies of this list's, in order.
  void makeCopy(KeyBindingList& dest) const;
  /// Deletes every binding.
  void clear();

  /// The first binding of event whose last key is keys[count - 1] and whose other keys are
  /// keys' others in any order; null when none (or count is 0).
  KeyBinding* findBind(KeyEvent event, unsigned long count, const int* keys) const;
  /// The first binding with id; null for id 0 or none.
  KeyBinding* findBindId(int id) const;
  /// Appends every binding whose keys equal combo (KeyCombosEqual(binding, combo)), any event.
  void findBindKeyCombos(const KeyCombo& combo, std::vector<KeyBinding*>& out) const;
  /// Gives every binding whose keys equal from (KeyCombosEqual(from, binding)) the keys of to;
  /// the number changed.
  int reassignKeyCombo(const KeyCombo& from, const KeyCombo& to);
  /// Makes the list active in target: removes its accelerators and adds one per binding that
  /// has keys, in list order.
  void executeBindings(region* target) const;

  /// The bindings in order; the list owns them.
  const std::vector<std::unique_ptr<KeyBinding>>& bindings() const { return m_bindings; }
  size_t size() const { return m_bindings.size(); }

 private:
  KeyBinding* bindCommon(KeyEvent event, const wchar_t* name, unsigned long count, const int* keys, int id);

  std::vector<std::unique_ptr<KeyBinding>> m_bindings;
};

/// True when a and b have as many keys and every key of a occurs in b.
bool KeyCombosEqual(const KeyCombo& a, const KeyCombo& b);
/// The display text of keys: each key's name joined by "+"; a key without a name adds nothing.
void MakeKeyComboString(const KeyCombo& keys, std::wstring& out);
