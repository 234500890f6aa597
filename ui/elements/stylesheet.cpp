/*
 * Reads Lua style tables into prototypes, one list for each kind, and finds them by name. Create
 * runs the settings file and loads the sheets it lists into one shared sheet; Load sets the
 * defaults, then builds the typed styles. Both steps go through FindStyle, which returns a stored
 * prototype or has the kind's maker build it, and a maker may come back for further styles. A
 * kind's maker therefore has to be registered before a sheet that uses it is loaded.
 */
#include "ui/elements/stylesheet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "core/debug.h"
#include "core/initlist/initlist.h"
#include "lua/luaconfig.h"
#include "ui/elements/element.h"
#include "ui/render/graphic.h"

namespace UI {

namespace {

StyleSheet* s_styleSheet = nullptr;

constexpr unsigned long kNameCapacity = 256;

const char* const kKindNames[StyleSheet::kKindCount] = {
    "InterfaceElement", "Text", "ScrollView", "Button", "ScrollBar", "ListBox", "DropDownListBox", "TextInput", "Table",
};

// Kinds without a row here have null functions until RegisterKind fills them. Both functions of a
// row must agree on the exact type behind the void pointer, since the typed Find functions cast it
// back without adjusting for base classes.
StyleSheet::KindMaker s_makers[StyleSheet::kKindCount] = {
    {[](LuaConfig& state, const char* name) -> void* {
       auto* element = new InterfaceElement(state);
       element->m_name = name;
       return element;
     },
     [](void* prototype) { delete static_cast<InterfaceElement*>(prototype); }},
};

/// The default keys in the order a sheet sets them.
const std::pair<const char*, StyleSheet::Kind> kDefaultKeys[] = {
    {"defaultTextStyle", StyleSheet::kText},
    {"defaultElementStyle", StyleSheet::kElement},
    {"defaultButtonStyle", StyleSheet::kButton},
    {"defaultScrollBarStyle", StyleSheet::kScrollBar},
    {"defaultScrollViewStyle", StyleSheet::kScrollView},
    {"defaultListBoxStyle", StyleSheet::kListBox},
    {"defaultDropDownListBoxStyle", StyleSheet::kDropDownListBox},
    {"defaultTextInputStyle", StyleSheet::kTextInput},
    {"defaultTableStyle", StyleSheet::kTable},
};

/// Ends a failed Create: the row's failure reason and a trace line.
bool fail(const std::string& message) {
  dbTracef("StyleSheet: %s", message.c_str());
  initSetFailureReason(message.c_str());
  return false;
}

}  // namespace

// Prototypes already built stay in the sheet, and the destructor frees them with the maker
// registered at that time, so a replacement's destroy must suit them too.
StyleSheet::KindMaker StyleSheet::RegisterKind(Kind kind, KindMaker maker) {
  const KindMaker previous = s_makers[kind];
  s_makers[kind] = maker;
  return previous;
}

const char* StyleSheet::KindName(Kind kind) { return kKindNames[kind]; }

bool StyleSheet::Create() {
  if (s_styleSheet != nullptr) return false;
  // The sheet is current while it loads: prototypes built later start from its defaults.
  s_styleSheet = new StyleSheet;
  auto failed = [](const std::string& message) {
    Destroy();
    return fail(message);
  };
  LuaConfig settings("");
  if (!settings.LoadFile(kSettingsFile)) return failed(std::string("Failed to load lua file ") + kSettingsFile);
  if (settings.GetType("StyleSheets") != LuaConfig::LT_TABLE)
    return failed("StyleSheets section does not exist in UISettings.lua");
  settings.PushTable("StyleSheets");
  LuaConfig::Iterator entry;
  std::string error;
  while (settings.NextEntry(entry)) {
    std::string file;
    bool named = false;
    if (entry.type == LuaConfig::LT_TABLE) {
      settings.PushTable(entry.key.c_str());
      named = settings.GetString("filename", file);
      settings.PopTable();
    }
    if (!named) error = "Error, Must specify a filename for your stylesheet in UISettings.lua";
    // The first bad sheet ends the loop, with its message in error. A sheet file that does not run
    // counts as loaded here, so the ones after it are still read.
    if (!named || !s_styleSheet->Load(file.c_str(), entry.key.c_str(), &error)) break;
  }
  settings.PopTable();
  if (!error.empty()) return failed(error);
  return true;
}

StyleSheet* StyleSheet::i() {
  // After a failed Create the pointer is still null, so the next call tries the settings file
  // again.
  if (s_styleSheet == nullptr) Create();
  return s_styleSheet;
}

StyleSheet* StyleSheet::Current() { return s_styleSheet; }

bool StyleSheet::Destroy() {
  if (s_styleSheet == nullptr) return false;
  StyleSheet* sheet = s_styleSheet;
  // Cleared before the delete, so that code reached from a prototype's destructor finds no sheet
  // through Current() instead of one half torn down.
  s_styleSheet = nullptr;
  delete sheet;
  return true;
}

StyleSheet::~StyleSheet() {
  for (int kind = 0; kind < kKindCount; ++kind) {
    for (Prototype& prototype : m_styles[kind])
      if (s_makers[kind].destroy != nullptr) s_makers[kind].destroy(prototype.object);
    m_styles[kind].clear();
  }
}

bool StyleSheet::Load(const char* file, const char* name, std::string* error) {
  // With several sheets the name of the last one loaded stays, and FindStyle looks in the table of
  // that name.
  m_name = name;
  m_filename = file;
  LuaConfig state("");
  if (!state.LoadFile(file)) return true;
  if (state.GetType(name) != LuaConfig::LT_TABLE) {
    char message[512];
    std::snprintf(message, sizeof message, "%s section does not exist in stylesheet file %s", name, file);
    if (error != nullptr) *error = message;
    return false;
  }
  state.PushTable(name);
  bool pixels = false;
  const bool pixelsGiven = state.GetBool("pixelUVCoords", pixels);
  // The coordinate mode is shared by all of Graphic, so it is set only while this sheet's
  // prototypes are built and put back before returning.
  const bool previousPixels = pixelsGiven ? Graphic::SetUsePixelUVCoords(pixels) : false;

  if (state.GetType("StringAttributes") == LuaConfig::LT_TABLE) {
    state.PushTable("StringAttributes");
    LuaConfig::Iterator entry;
    while (state.NextEntry(entry)) {
      if (entry.type != LuaConfig::LT_TABLE) continue;
      state.PushTable(entry.key.c_str());
      std::string attribute, text;
      if (state.GetString("name", attribute) && state.GetString("string", text))
        m_stringAttributes[attribute] = text;
      else
        dbTracef("Bad string attribute in entry %s of stylesheet", entry.key.c_str());
      state.PopTable();
    }
    state.PopTable();
  }

  // Defaults are built before the other styles, so that those can start from them. A key the sheet
  // lacks keeps the default of an earlier sheet; a key naming a style that cannot be built sets
  // null.
  for (const auto& [key, kind] : kDefaultKeys) {
    char style[kNameCapacity];
    if (state.GetString(key, style, sizeof style)) m_defaults[kind] = FindStyle(kind, state, style);
  }

  LuaConfig::Iterator entry;
  while (state.NextEntry(entry)) {
    if (entry.type != LuaConfig::LT_TABLE) continue;
    state.PushTable(entry.key.c_str());
    std::string type;
    const bool typed = state.GetType("type") == LuaConfig::LT_STRING && state.GetString("type", type);
    state.PopTable();
    if (typed) LoadStyle(state, type.c_str(), entry.key.c_str());
  }

  state.PopTable();
  if (pixelsGiven) Graphic::SetUsePixelUVCoords(previousPixels);
  return true;
}

void StyleSheet::LoadStyle(LuaConfig& state, const char* type, const char* name) {
  for (int kind = 0; kind < kKindCount; ++kind) {
    if (std::strcmp(type, kKindNames[kind]) == 0) {
      FindStyle(static_cast<Kind>(kind), state, name);
      return;
    }
  }
  dbWarningfAux(0, "Style %s of type %s does not exist in stylesheet", name, type);
}

void* StyleSheet::FindStyle(Kind kind, LuaConfig& state, const char* name) {
  if (name == nullptr) return nullptr;
  // A stored prototype wins whatever state holds, so when two sheets have a style of the same kind
  // and name, the first one built stays.
  for (const Prototype& prototype : m_styles[kind])
    if (prototype.name == name) return prototype.object;

  // The kind is part of the key: a button style may use a text style of the same name without
  // counting as a loop.
  const std::pair<int, std::string> building{kind, name};
  if (std::find(m_building.begin(), m_building.end(), building) != m_building.end()) {
    dbWarningfAux(0, "Style %s names itself", name);
    return nullptr;
  }
  void* made = nullptr;
  // Callers may be deep inside other tables, so the search starts from the globals; each push
  // below has its pop, which leaves the caller's table on top again.
  state.PushGlobalTable();
  if (state.GetType(m_name.c_str()) == LuaConfig::LT_TABLE) {
    state.PushTable(m_name.c_str());
    if (state.GetType(name) != LuaConfig::LT_TABLE) {
      dbWarningfAux(0, "Error, %s style not found in LuaConfig file", name);
    } else if (s_makers[kind].create == nullptr) {
      dbTracef("Style %s: %s styles are not built yet", name, kKindNames[kind]);
    } else {
      state.PushTable(name);
      // Listed while the maker runs, because the maker can call back here. If style A names B and
      // B names A, the inner request for A gets null and B is built without it.
      m_building.push_back(building);
      made = s_makers[kind].create(state, name);
      m_building.pop_back();
      state.PopTable();
      // Stored after the maker returns, so styles of this kind that it needed stand earlier in the
      // list. A null result is stored too and is not tried again.
      m_styles[kind].push_back({name, made});
    }
    state.PopTable();
  }
  state.PopTable();
  return made;
}

InterfaceElement* StyleSheet::FindElementStyle(LuaConfig& state, const char* name) {
  return static_cast<InterfaceElement*>(FindStyle(kElement, state, name));
}
NewText* StyleSheet::FindTextStyle(LuaConfig& state, const char* name) {
  return static_cast<NewText*>(FindStyle(kText, state, name));
}
ScrollView* StyleSheet::FindScrollViewStyle(LuaConfig& state, const char* name) {
  return static_cast<ScrollView*>(FindStyle(kScrollView, state, name));
}
TextButton* StyleSheet::FindButtonStyle(LuaConfig& state, const char* name) {
  return static_cast<TextButton*>(FindStyle(kButton, state, name));
}
NewScrollBar* StyleSheet::FindScrollBarStyle(LuaConfig& state, const char* name) {
  return static_cast<NewScrollBar*>(FindStyle(kScrollBar, state, name));
}
NewListBox* StyleSheet::FindListBoxStyle(LuaConfig& state, const char* name) {
  return static_cast<NewListBox*>(FindStyle(kListBox, state, name));
}
NewDropDownListBox* StyleSheet::FindDropDownListBoxStyle(LuaConfig& state, const char* name) {
  return static_cast<NewDropDownListBox*>(FindStyle(kDropDownListBox, state, name));
}
NewTextInput* StyleSheet::FindTextInputStyle(LuaConfig& state, const char* name) {
  return static_cast<NewTextInput*>(FindStyle(kTextInput, state, name));
}
Table* StyleSheet::FindTableStyle(LuaConfig& state, const char* name) {
  return static_cast<Table*>(FindStyle(kTable, state, name));
}

const char* StyleSheet::FindAttribute(const char* name) const {
  if (name != nullptr) {
    if (auto it = m_stringAttributes.find(name); it != m_stringAttributes.end()) return it->second.c_str();
  }
  dbTracef("Attribute %s not found in stylesheet!", name != nullptr ? name : "");
  return nullptr;
}

}  // namespace UI
