/*
 * Reads the named family lists from one Lua file and answers lookups by name or by index. The
 * first call of instance() or startup() creates the single manager, and LoadFrom then walks each
 * global table, appending a Family for every named entry. Lookups scan a list from the front, so a
 * duplicated name resolves to its first entry. startup() turns a load error into a failed start,
 * whereas instance() leaves it at the trace. shutdown() frees the lists, and with them the Family
 * pointers handed out before.
 */
#include "game/defs/familylistmgr.h"

#include "core/debug.h"
#include "base/tkstring.h"
#include "core/filepath.h"
#include "core/initlist/initlist.h"
#include "core/localizer.h"
#include "lua/luaconfig.h"

namespace {

constexpr const char* kFamilyFile = "data:scripts\\FamilyList.lua";
std::unique_ptr<FamilyListMgr> s_familyLists;

// Null becomes the empty name, which lets the lookups accept a null name.
std::string upperName(const char* name) {
  std::string text(name != nullptr ? name : "");
  strupr(text.data());
  return text;
}

// Creates the manager and reads the family file; the error of a file that fails to run.
std::string CreateInstance() {
  // Stored before the file is read, so the manager exists, with the lists read so far, even when
  // an error is returned.
  s_familyLists = std::make_unique<FamilyListMgr>();
  std::string error;
  if (!FilePath::FileExists(kFamilyFile)) {
    dbTracef("FamilyListMgr: %s not found, every family list is empty", kFamilyFile);
  } else if (!s_familyLists->LoadFrom(kFamilyFile, &error)) {
    dbTracef("%s", error.c_str());
  }
  return error;
}

}  // namespace

const char* const FamilyListMgr::kTableNames[ListCount] = {
    "attackFamily", "avoidanceFamily",     "collisionFamily", "buildFamily",    "dockFamily",
    "displayFamily", "autoFormationFamily", "armourFamily",    "unitcapsFamily", "unitcapsShipType",
};

Family& FamilyList::AddFamily(const char* name) {
  // Each record has its own allocation, so the returned reference and the pointers from GetFamily
  // stay valid while the list grows.
  m_families.push_back(std::make_unique<Family>());
  m_families.back()->name = upperName(name);
  return *m_families.back();
}

int32_t FamilyList::FindFamilyIndex(const char* name) const {
  const std::string upper = upperName(name);
  for (size_t i = 0; i < m_families.size(); ++i)
    if (m_families[i]->name == upper) return static_cast<int32_t>(i);
  return -1;
}

bool FamilyList::DoesExist(const char* name) const { return FindFamilyIndex(name) >= 0; }

int32_t FamilyList::GetFamilyIndex(const char* name) const {
  const int32_t index = FindFamilyIndex(name);
  if (index < 0) dbFatalf("%s", MissingMessage(name).c_str());
  return index;
}

const Family* FamilyList::GetFamily(int32_t index) const {
  // The -1 of a failed FindFamilyIndex is outside the list too and gives null.
  if (index < 0 || index >= GetCount()) return nullptr;
  return m_families[static_cast<size_t>(index)].get();
}

const Family* FamilyList::GetFamily(const char* name) const { return GetFamily(GetFamilyIndex(name)); }

std::string FamilyList::MissingMessage(const char* name) {
  return std::string("could not find family ") + (name != nullptr ? name : "") +
         ", All family names should be defined in data\\scripts\\FamilyList.lua.\r\n"
         "Check that any families you've assigned to ships / subsystems / resources are defined in this lua file.";
}

FamilyListMgr* FamilyListMgr::instance() {
  if (!s_familyLists) CreateInstance();
  return s_familyLists.get();
}

bool FamilyListMgr::startup() {
  if (s_familyLists) return true;
  const std::string error = CreateInstance();
  if (error.empty()) return true;
  // The game cannot run on families it cannot read.
  initSetFailureReason(error.c_str());
  return false;
}

bool FamilyListMgr::shutdown() {
  s_familyLists.reset();
  return true;
}

bool FamilyListMgr::LoadFrom(const char* path, std::string* error) {
  LuaConfig config("");
  if (!config.LoadFile(path)) {
    if (error) *error = std::string("FamilyListMgr: ") + path + " failed to run";
    return false;
  }
  for (int32_t list = 0; list < ListCount; ++list) {
    // A table the file does not define is skipped and leaves its list as it was.
    if (config.GetType(kTableNames[list]) != LuaConfig::LT_TABLE) continue;
    config.PushTable(kTableNames[list]);
    // Keys of 1024 characters or more end the walk, as a value that is no table does.
    char key[1024] = "";
    LuaConfig::LuaType type = LuaConfig::LT_NIL;
    while (config.NextEntry(key, sizeof key, &type) && type == LuaConfig::LT_TABLE) {
      config.PushTable(key);
      char text[256];
      // An entry without a name adds no family and takes up no index: if the second of three
      // entries has none, the third gets index 1.
      if (config.GetString("name", text, sizeof text)) {
        Family& family = m_lists[list].AddFamily(text);
        // The buffer can be reused because AddFamily has already copied the name out of it.
        if (config.GetString("stringParam", text, sizeof text)) {
          wchar_t localised[1024] = L"";
          // An id without a text leaves the given text in the buffer.
          Localizer::ConvertLocIDToLocalized(text, localised, 1024);
          family.stringParam = localised;
        }
        int number = 0;
        if (config.GetInt("numParam", number)) family.numParam = number;
      }
      // Leaves the entry's table again, so that NextEntry goes on in the list's own table.
      config.PopTable();
    }
    config.PopTable();
  }
  // Ships bump by the classes of these two families; a list that defines collision families
  // must name both.
  const FamilyList& collision = m_lists[Collision];
  if (collision.GetCount() > 0) {
    for (const char* name : {"Unmoveable", "Small"}) {
      if (collision.DoesExist(name)) continue;
      if (error) *error = std::string("FamilyListMgr: ") + path + ": collisionFamily: " + FamilyList::MissingMessage(name);
      return false;
    }
  }
  return true;
}
