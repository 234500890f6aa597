/*
 * Checks how race definition files become the race table, how races are found by index or name,
 * and how a race hash is built. The fixture maps the temp alias to a scratch directory and the
 * data alias to the test's own files, then each test fills the table through Race::Init. Table and
 * aliases outlive a test object, so TearDown clears both.
 */
#include "game/players/race.h"

#include <gtest/gtest.h>

#include <string>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/initlist/initlist.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

class Races : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10,
                                   FilePathHD::Create(VR2_SOURCE_DIR "/tests/game/players/data", SM_Read)));
    ASSERT_TRUE(FilePath::AddAlias("temp", "hd", 10, FilePathHD::Create(m_dir.path().c_str(), SM_ReadWrite)));
  }
  void TearDown() override {
    Race::Clear();
    FilePath::RemoveAllAliases();
  }
  vr2test::TempDir m_dir;
};

TEST_F(Races, TablesBecomeRacesInFileOrder) {
  ASSERT_TRUE(Race::Init());
  ASSERT_EQ(Race::GetRaceCount(), 2u);
  const Race::Info* orin = Race::GetRaceAt(0);
  const Race::Info* peln = Race::GetRaceAt(1);
  ASSERT_NE(orin, nullptr);
  ASSERT_NE(peln, nullptr);
  EXPECT_EQ(orin->name, "Orin");
  EXPECT_EQ(orin->hyperspaceEffect1, "orin_in");
  EXPECT_EQ(orin->hyperspaceEffect2, "orin_out");
  EXPECT_FLOAT_EQ(orin->hyperspaceTime, 4.5f);
  EXPECT_FALSE(orin->selectable);
  EXPECT_EQ(orin->raceHash, GenerateRaceHash("ORIN"));
  EXPECT_EQ(peln->displayName, L"plain name");
  EXPECT_TRUE(peln->selectable);
  EXPECT_EQ(peln->raceHash, 0u) << "a hash text of three characters";
  EXPECT_EQ(Race::GetRaceAt(Race::GetRaceCount()), nullptr);

  // Peln sits at index 1. An unknown name gives 0 from GetIdFromName, which is also Orin's index,
  // so only the -1 of FindIdFromName tells the two apart.
  EXPECT_EQ(Race::GetIdFromName("Peln"), 1u);
  EXPECT_EQ(Race::GetIdFromName("peln"), 0u) << "names match exactly";
  EXPECT_EQ(Race::FindIdFromName("peln"), -1);
  EXPECT_EQ(Race::GetIdFromName("Pel"), 0u);
}

TEST_F(Races, BadFilesFailTheLoadWithTheirMessage) {
  struct Case {
    const char* text;  // null: no file
    const char* message;
  };
  // The null case has to come first, because later cases leave race.lua in the shared directory.
  // Entry numbers start at 1 and pass over the plain string 'skip', so the bad B is entry 2.
  const Case cases[] = {
      {nullptr, "Error: Could not find or load race def file (temp:race.lua)"},
      {"races = {", "Error: Could not find or load race def file (temp:race.lua)"},
      {"races = { { 'A', 'a', 'x', 'y', 1, nil, 'AAAA' } }",
       "Error: File has error in race definition file(temp:race.lua) entry(1)"},
      {"races = { 'skip', { 'A', 'a', 'x', 'y', 1, 1, 'AAAA' }, { 'B', 'b', 'x', 'y', 'slow', 1, 'BBBB' } }",
       "Error: File has error in race definition file(temp:race.lua) entry(2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    if (c.text) m_dir.write("race.lua", c.text);
    // A good table is loaded first, so the count of 0 below shows that the failed load dropped it.
    ASSERT_TRUE(Race::Init());
    vr2test::ReportCapture capture;
    EXPECT_FALSE(Race::Init("temp:race.lua"));
    EXPECT_TRUE(capture.contains(c.message));
    EXPECT_EQ(Race::GetRaceCount(), 0u) << "a failed load leaves no half table";
  }
}

TEST(RaceHash, FirstFourCharactersUpperCased) {
  EXPECT_EQ(GenerateRaceHash("abcd_x"), GenerateRaceHash("ABCD_y"));
  // The first character lands in the highest byte and digits stay as they are: Ab1d gives
  // 0x41423144.
  EXPECT_EQ(GenerateRaceHash("Ab1d"), (uint32_t('A') << 24) | (uint32_t('B') << 16) | (uint32_t('1') << 8) | 'D');
  EXPECT_EQ(GenerateRaceHash("abc"), 0u);
  EXPECT_EQ(GenerateRaceHash(nullptr), 0u);
}

}  // namespace
