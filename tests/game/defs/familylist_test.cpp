#include "game/defs/familylistmgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "lua/luaconfig.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

class FamilyListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "families", 10, FilePathHD::Create(m_dir.path().c_str(), SM_Read)));
  }
  void TearDown() override {
    FamilyListMgr::shutdown();
    FilePath::RemoveAllAliases();
  }

  // The keys of a global table in the interpreter's walk order.
  std::vector<std::string> WalkOrder(const std::string& script, const char* table) {
    m_dir.write("probe.lua", script);
    LuaConfig config("");
    EXPECT_TRUE(config.LoadFile("data:probe.lua"));
    config.PushTable(table);
    std::vector<std::string> keys;
    char key[64] = "";
    while (config.NextEntry(key, sizeof key)) keys.push_back(key);
    config.PopTable();
    return keys;
  }

  vr2test::TempDir m_dir;
};

TEST_F(FamilyListTest, ListsFollowTheWalkOrderOfTheirTables) {
  // Entries by key; which entry the walk meets third is the interpreter's to say.
  const char* keys[] = {"1", "2", "3", "4", "5"};
  auto entries = [&](const std::vector<std::string>& values) {
    std::string text = "{ ";
    for (size_t i = 0; i < values.size(); ++i) text += std::string("[") + keys[i] + "] = " + values[i] + ", ";
    return text + "}";
  };
  const std::vector<std::string> named = {"{ name = 'a' }", "{ name = 'b' }", "{ name = 'c' }", "{ name = 'd' }",
                                          "{ name = 'e' }"};
  const std::vector<std::string> order = WalkOrder("dockFamily = " + entries(named), "dockFamily");
  ASSERT_EQ(order.size(), 5u);

  // dockFamily: the third entry walked is a number, which ends the list after two.
  std::vector<std::string> dock = named;
  dock[std::stoi(order[2]) - 1] = "5";
  // attackFamily: the second entry walked has no name (it adds nothing), the fourth repeats
  // the first's name, the first has both parameters.
  std::vector<std::string> attack = named;
  attack[std::stoi(order[0]) - 1] = "{ name = 'Fighter', numParam = 3, stringParam = 'Small craft' }";
  attack[std::stoi(order[1]) - 1] = "{ numParam = 7 }";
  attack[std::stoi(order[3]) - 1] = "{ name = 'fighter' }";
  m_dir.write("scripts/FamilyList.lua",
              "dockFamily = " + entries(dock) + "\nattackFamily = " + entries(attack) + "\nbuildFamily = 4\n");

  ASSERT_TRUE(FamilyListMgr::startup());
  FamilyListMgr& mgr = *FamilyListMgr::instance();
  const FamilyList& docks = mgr.dockFamily();
  ASSERT_EQ(docks.GetCount(), 2);
  EXPECT_EQ(docks.GetFamily(0)->name, std::string(1, static_cast<char>('A' + std::stoi(order[0]) - 1)));
  EXPECT_EQ(docks.GetFamily(1)->name, std::string(1, static_cast<char>('A' + std::stoi(order[1]) - 1)));
  EXPECT_EQ(docks.GetFamily(2), nullptr);
  EXPECT_EQ(docks.GetFamily(-1), nullptr);

  const FamilyList& attacks = mgr.attackFamily();
  ASSERT_EQ(attacks.GetCount(), 4);
  EXPECT_EQ(attacks.GetFamilyIndex("fIGHTER"), 0);  // the first of two of that name
  EXPECT_EQ(attacks.GetFamily(2)->name, "FIGHTER");
  EXPECT_EQ(attacks.GetFamily("Fighter")->numParam, 3);
  EXPECT_EQ(attacks.GetFamily("Fighter")->stringParam, L"Small craft");
  EXPECT_EQ(attacks.FindFamilyIndex(std::string(1, static_cast<char>('a' + std::stoi(order[2]) - 1)).c_str()), 1);
  EXPECT_FALSE(attacks.DoesExist("Frigate"));
  EXPECT_EQ(attacks.FindFamilyIndex("Frigate"), -1);

  // A global that is no table, and tables the file lacks, leave their lists empty.
  EXPECT_EQ(mgr.buildFamily().GetCount(), 0);
  EXPECT_EQ(mgr.armourFamily().GetCount(), 0);
}

TEST_F(FamilyListTest, AnUndefinedNameIsReportedWithBothLines) {
  EXPECT_EQ(FamilyList::MissingMessage("Frigate"),
            "could not find family Frigate, All family names should be defined in data\\scripts\\FamilyList.lua.\r\n"
            "Check that any families you've assigned to ships / subsystems / resources are defined in this lua file.");
}

TEST_F(FamilyListTest, AFileThatFailsToRunFailsStartUpAndAMissingOneLeavesTheListsEmpty) {
  {
    vr2test::ReportCapture capture;
    ASSERT_TRUE(FamilyListMgr::startup());
    EXPECT_EQ(FamilyListMgr::instance()->attackFamily().GetCount(), 0);
    EXPECT_TRUE(capture.contains("FamilyList.lua not found"));
  }
  FamilyListMgr::shutdown();
  m_dir.write("scripts/FamilyList.lua", "attackFamily = { { name = 'x' } \n");
  EXPECT_FALSE(FamilyListMgr::startup());
}

// Ships bump by the classes of "Unmoveable" and "Small": a list of collision families without
// either fails to load with the families' own message; a file with no collision families loads.
TEST_F(FamilyListTest, CollisionFamiliesMustNameUnmoveableAndSmall) {
  struct Case {
    const char* list;
    const char* missing;
  };
  const Case cases[] = {
      {"{ name = 'Small' }, { name = 'Unmoveable' }", nullptr},
      {"{ name = 'Small' }, { name = 'Big' }", "Unmoveable"},
      {"{ name = 'unmoveable' }, { name = 'Big' }", "Small"},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    m_dir.write("scripts/FamilyList.lua", std::string("collisionFamily = { ") + c.list + " }\n");
    FamilyListMgr manager;
    std::string error;
    EXPECT_EQ(manager.LoadFrom("data:scripts\\FamilyList.lua", &error), c.missing == nullptr);
    if (c.missing != nullptr) {
      EXPECT_NE(error.find(FamilyList::MissingMessage(c.missing)), std::string::npos) << error;
    }
  }
}

}  // namespace
