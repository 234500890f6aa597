#pragma once
// The bundled data as the program sees it: the archives the build packed, mounted as the
// start-up mounts them, with helpers that read the mounted tree and the data sources.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <strings.h>
#include <string>
#include <vector>

#include "core/archive/archivemanager.h"
#include "core/filepath.h"
#include "core/localizer.h"
#include "core/streams/bytestream.h"
#include "lua/localedir/localizerdirectory.h"
#include "lua/luaconfig.h"
#include "model/mesh/meshfactory.h"
#include "render/core.h"
#include "render/rndtable.h"
#include "render/stateblockmanager.h"
#include "support/render/rndrecorder.h"
#include "support/run_paths.h"

namespace bundledtest {

inline const std::filesystem::path kSource = VR2_SOURCE_DIR;

inline std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The bytes of a file of the mounted tree; empty when it cannot be opened.
inline std::vector<uint8_t> ReadTreeFile(const std::string& path) {
  ByteStreamProxy stream = FilePath::OpenStream(path.c_str(), SM_Read);
  std::vector<uint8_t> bytes;
  if (!stream) return bytes;
  bytes.resize(stream->GetLen());
  if (!bytes.empty() && stream->Read(bytes.data(), bytes.size()) != bytes.size()) bytes.clear();
  return bytes;
}

// Lines of a list file of datasrc/ without blanks and comments, split at blanks.
inline std::vector<std::vector<std::string>> ListFile(const char* name) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(ReadHostFile(kSource / "datasrc" / name));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string word; words >> word;) row.push_back(word);
    if (!row.empty() && row[0][0] != '#') rows.push_back(row);
  }
  return rows;
}

// The "name" fields of the entries of a global table of family-list or rule tables.
inline std::vector<std::string> EntryNames(LuaConfig& lua, const char* table) {
  std::vector<std::string> names;
  if (lua.GetType(table) != LuaConfig::LT_TABLE) return names;
  lua.PushTable(table);
  for (int i = 1; lua.GetType(std::to_string(i).c_str()) == LuaConfig::LT_TABLE; ++i) {
    lua.PushTable(std::to_string(i).c_str());
    std::string name;
    names.push_back(lua.GetString("name", name) ? name : std::string());
    lua.PopTable();
  }
  lua.PopTable();
  return names;
}

inline int IndexOf(const std::vector<std::string>& names, const char* name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (strcasecmp(names[i].c_str(), name) == 0) return static_cast<int>(i);
  }
  return -1;
}

inline const char* const kFamilyLists[] = {"attackFamily", "avoidanceFamily", "collisionFamily", "buildFamily", "dockFamily",
                                    "displayFamily", "autoFormationFamily", "armourFamily", "unitcapsFamily", "unitcapsShipType"};

// The ten lists of the mounted family-list script.
inline std::map<std::string, std::vector<std::string>> FamilyLists() {
  LuaConfig families("families");
  std::map<std::string, std::vector<std::string>> lists;
  EXPECT_TRUE(families.LoadFile("data:scripts\\FamilyList.lua"));
  for (const char* list : kFamilyLists) lists[list] = EntryNames(families, list);
  return lists;
}

// Texts of the entries 1, 2, ... of the global table name (each entry a table of texts when
// column is given: its entry column).
inline std::vector<std::string> Texts(LuaConfig& lua, const char* name, int column) {
  std::vector<std::string> out;
  if (lua.GetType(name) != LuaConfig::LT_TABLE) return out;
  lua.PushTable(name);
  for (int i = 1; lua.GetType(std::to_string(i).c_str()) != LuaConfig::LT_NIL; ++i) {
    std::string text;
    lua.PushTable(std::to_string(i).c_str());
    lua.GetString(std::to_string(column).c_str(), text);
    lua.PopTable();
    out.push_back(text);
  }
  lua.PopTable();
  return out;
}

class BundledData : public ::testing::Test {
 protected:
  void SetUp() override {
    table.genTextures = [](int count, unsigned long* names) {
      static unsigned long next = 1;
      for (int i = 0; i < count; ++i) names[i] = next++;
    };
    table.getNumTextureUnits = [] { return 4u; };
    Core::startup();
    Core::setTable(&table);
    meshRegisterMakers();
    ASSERT_TRUE(StateBlockManager::startup());
    StateBlockManager::i()->attachGL(&table);

    LocalizerImp::Initialize();
    ArchiveManager::Startup();
    LocalizerDirectory::SetLanguage("English");
    for (const auto& [name, priority] : {std::pair<const char*, int>{"Voidreach2.big", 100}, {"English.big", 50}}) {
      std::string path = vr2test::RunDataPath();
      path.append("/").append(name);
      const uint32_t archive = ArchiveManager::Instance()->LoadArchive(path.c_str(), name);
      ASSERT_NE(archive, 0u) << path;
      // True only for the archive that holds the language's own table.
      EXPECT_EQ(LocalizerDirectory::MapArchiveWithLocale(archive, priority), priority == 50) << name;
    }
  }
  void TearDown() override {
    LocalizerDirectory::Shutdown();
    LocalizerImp::Shutdown();
    StateBlockManager::shutdown();
    Core::shutdown();
    FilePath::RemoveAllAliases();
    ArchiveManager::Shutdown();
  }

  rndTable table{};
  RndRecorder recorder{table};
};

}  // namespace bundledtest
