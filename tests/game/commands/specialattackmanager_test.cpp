// The special attacks: their names and display names in the file's order, the look-up of a
// name, and a missing, broken or table-less file, which leaves the game without attacks.

#include "game/commands/specialattackmanager.h"

#include <gtest/gtest.h>

#include <string>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

// Checks how the special attack table is read from a Lua file and looked up. Each test points the
// "data" alias at its own temporary directory, writes the script there and only then calls
// startup, which reads it. Results come from count, lookUpAttack and getSpecialAttackName, while a
// ReportCapture shows which message was traced. The manager's state is static, so shutdown has to
// run before another startup may read a different file.
class SpecialAttacks : public ::testing::Test {
 protected:
  void SetUp() override {
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "temp", 10, FilePathHD::Create(m_dir.path().c_str(), SM_Read)));
  }
  void TearDown() override {
    SpecialAttackManager::shutdown();
    FilePath::RemoveAllAliases();
  }
  vr2test::TempDir m_dir;
};

TEST_F(SpecialAttacks, NamesKeepTheFilesOrderAndAnUnknownNameIsTheFirstWithATrace) {
  // The 'Bad' entry has no display name and is dropped without leaving a gap, so four entries give
  // a count of 3 and 'Strafe' gets index 2.
  m_dir.write("scripts/SpecialAttacks.lua",
              "Attacks = { { 'Ram', 'Ramming' }, { 'Barrage', 'Big Barrage' }, { 'Bad' }, { 'Strafe', 'Strafing' } }\n");
  vr2test::ReportCapture reports;
  ASSERT_TRUE(SpecialAttackManager::startup());
  ASSERT_EQ(SpecialAttackManager::count(), 3);
  const struct {
    const char* name;
    int32_t index;
    const wchar_t* shown;
  } cases[] = {{"Ram", 0, L"Ramming"}, {"Barrage", 1, L"Big Barrage"}, {"Strafe", 2, L"Strafing"}};
  for (const auto& c : cases) {
    EXPECT_EQ(SpecialAttackManager::lookUpAttack(c.name), c.index) << c.name;
    EXPECT_EQ(SpecialAttackManager::getSpecialAttackName(c.index), c.shown) << c.name;
  }
  EXPECT_FALSE(reports.contains("Couldn't find special attack"));
  // Names match exactly: a prefix or another case is unknown.
  for (const char* name : {"Ra", "ram", "Rammer"}) {
    // An unknown name gives 0, which is also the index of 'Ram', so only the trace tells the two
    // apart.
    EXPECT_EQ(SpecialAttackManager::lookUpAttack(name), 0) << name;
    EXPECT_TRUE(reports.contains(std::string("Couldn't find special attack ") + name +
                                 ", check ship tuning and SpecialAttacks.lua"));
  }
  EXPECT_EQ(SpecialAttackManager::getSpecialAttackName(3), L"");
  EXPECT_EQ(SpecialAttackManager::getSpecialAttackName(-1), L"");
}

TEST_F(SpecialAttacks, AMissingBrokenOrTablelessFileLeavesNoAttacksAndTheGameGoesOn) {
  const struct {
    const char* text;  // null: no file
    const char* report;
  } cases[] = {
      {nullptr, "Unable to load SpecialAttacks.lua, the file does not exist"},
      {"Attacks = {", "Unable to load SpecialAttacks.lua, there were errors in the file, see the vr2.log for details"},
      {"Other = {}", "Could not find the \"Attacks\" table in SpecialAttacks.lua, no attacks loaded"},
  };
  // The row without a file must stay first, since a script written by a later row remains in the
  // directory.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    if (c.text != nullptr) m_dir.write("scripts/SpecialAttacks.lua", c.text);
    // A fresh capture for each row keeps an earlier row's message from satisfying this one.
    vr2test::ReportCapture reports;
    EXPECT_TRUE(SpecialAttackManager::startup());
    EXPECT_TRUE(reports.contains(c.report));
    EXPECT_EQ(SpecialAttackManager::count(), 0);
    EXPECT_EQ(SpecialAttackManager::getSpecialAttackName(0), L"");
    SpecialAttackManager::shutdown();
  }
}

}  // namespace
