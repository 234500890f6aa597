/*
 * Runs small Lua scripts through the formation pattern manager and checks the slots that come out.
 * Each test writes scripts into a temporary directory that stands in for the game's data, then
 * asks the manager for a pattern by name. The manager is shared state, so the fixture starts it up
 * and shuts it down around each test.
 */
#include "game/squadrons/formationpattern.h"

#include <gtest/gtest.h>

#include <string>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

class FormationPatternTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "patterns", 10, FilePathHD::Create(m_dir.path().c_str(), SM_Read)));
    ASSERT_TRUE(formationPatternManagerStartup());
  }
  void TearDown() override {
    // Shutting down drops the loaded patterns, so the counts the tests expect start from zero.
    EXPECT_TRUE(formationPatternManagerShutdown());
    FilePath::RemoveAllAliases();
  }
  // The name becomes the file name with its case kept; "delta" and "Delta" have to be two separate
  // files for the sharing test to hold.
  void writePattern(const std::string& name, const std::string& script) {
    m_dir.write("scripts/formations/" + name + ".lua", script);
  }

  vr2test::TempDir m_dir;
};

TEST_F(FormationPatternTest, FormationsShareOneLoadAndNamesMatchExactly) {
  writePattern("delta", "formationSlot({0, 0, 0}, {0, 0, 1}, {0, 1, 0})\n");
  writePattern("Delta", "formationSlot({1, 0, 0}, {0, 0, 1}, {0, 1, 0})\nformationSlot({-1, 0, 0}, {0, 0, 1}, {0, 1, 0})\n");
  FormationPatternManager* manager = FormationPatternManager::getInstance();
  FormationPattern* first = manager->getPattern("delta");
  ASSERT_NE(first, nullptr);
  // Changing the script does not reload it: the second formation gets the loaded slots.
  writePattern("delta", "formationSlot({5, 5, 5}, {0, 0, 1}, {0, 1, 0})\nformationSlot({6, 6, 6}, {0, 0, 1}, {0, 1, 0})\n");
  // The same pointer shows that the loaded object is shared; its one slot, against two in the
  // rewritten script, shows that nothing was read again.
  EXPECT_EQ(manager->getPattern("delta"), first);
  EXPECT_EQ(first->getSlots().size(), 1u);

  FormationPattern* other = manager->getPattern("Delta");
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, first);
  EXPECT_EQ(other->getName(), "Delta");
  EXPECT_EQ(other->getSlots().size(), 2u);
  EXPECT_EQ(manager->getNumPatterns(), 2u);
}

TEST_F(FormationPatternTest, DirectionsAreNormalisedAndPositionsKept) {
  writePattern("wall",
               "formationSlot({2, 0, -1}, {0, 0, 0}, {0, 3, 0})\n"
               "formationSlot({0, 0, 0}, {0, 0, 5}, {0, 0, 0})\n"
               "formationSlot({0.5, 1, 0}, {3, 0, 4}, {0, -2, 0})\n");
  FormationPattern* pattern = FormationPatternManager::getInstance()->getPattern("wall");
  ASSERT_NE(pattern, nullptr);
  const auto& slots = pattern->getSlots();
  ASSERT_EQ(slots.size(), 3u);
  EXPECT_EQ(slots[0].position, vector3(2.0f, 0.0f, -1.0f));
  // A zero vector has no direction to normalise and comes out as (0, 0, 1), for a heading and an
  // up alike.
  EXPECT_EQ(slots[0].heading, vector3(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(slots[0].up, vector3(0.0f, 1.0f, 0.0f));
  EXPECT_EQ(slots[1].heading, vector3(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(slots[1].up, vector3(0.0f, 0.0f, 1.0f));
  // {3, 0, 4} has length 5, giving 0.6 and 0.8; these are compared with a tolerance because the
  // division rounds.
  EXPECT_FLOAT_EQ(slots[2].heading.x, 0.6f);
  EXPECT_FLOAT_EQ(slots[2].heading.z, 0.8f);
  EXPECT_EQ(slots[2].up, vector3(0.0f, -1.0f, 0.0f));
  // At a spacing of 150 the first slot sits 300 to the side and 150 behind the centre.
  EXPECT_EQ(slots[0].position * 150.0f, vector3(300.0f, 0.0f, -150.0f));
}

TEST_F(FormationPatternTest, BadPatternsAreRefusedAndNotKept) {
  struct Case {
    const char* name;
    const char* script;  // null: no file
    const char* trace;   // null: none expected
  };
  // "broken" has a valid slot before its syntax error and must still be refused whole. "short"
  // gives a position of two numbers, and "extra" leaves out the up vector.
  for (const Case& c : {Case{"missing", nullptr, nullptr},
                        Case{"empty", "x = 1\n", "No formations in script file empty.lua!"},
                        Case{"broken", "formationSlot({0, 0, 0}, {0, 0, 1}, {0, 1, 0})\nformationSlot(", "Cannot load formation script broken.lua!"},
                        Case{"short", "formationSlot({0, 0}, {0, 0, 1}, {0, 1, 0})\n", "Cannot load formation script short.lua!"},
                        Case{"extra", "formationSlot({0, 0, 0}, {0, 0, 1})\n", "Cannot load formation script extra.lua!"}}) {
    if (c.script != nullptr) writePattern(c.name, c.script);
    // A new capture for each case, in place before the request, holds only that case's reports.
    vr2test::ReportCapture reports;
    EXPECT_EQ(FormationPatternManager::getInstance()->getPattern(c.name), nullptr) << c.name;
    if (c.trace != nullptr) {
      EXPECT_TRUE(reports.contains(c.trace)) << c.name;
    }
  }
  EXPECT_EQ(FormationPatternManager::getInstance()->getNumPatterns(), 0u);
  // A pattern mended afterwards loads on the next request.
  writePattern("empty", "formationSlot({0, 0, 0}, {0, 0, 1}, {0, 1, 0})\n");
  // This works only because the earlier refusal of "empty" left no entry behind.
  EXPECT_NE(FormationPatternManager::getInstance()->getPattern("empty"), nullptr);
}

}  // namespace
