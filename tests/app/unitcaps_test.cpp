/*
 * Loads unit cap scripts into a UnitCaps object and checks the caps it answers for each race, the
 * errors for bad scripts, and saving and restoring. The fixture installs lookups that turn family,
 * ship type and race names into indices, so a script's text decides which entries are filled. Load
 * replaces the caps of the same m_caps, and the save test compares a second object with it through
 * the same getters. Unset caps matter throughout: a family without one answers 0, a ship type
 * without one answers 100000.
 */
#include "app/unitcaps.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/appcalls.h"
#include "app/appsystems.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

// Three races (index 0 included), two families and two ship types.
class UnitCapsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(m_dir.path().c_str(), SM_ReadWrite)));
    // Makes a name lookup from a table. The inner lambda holds its own copy of the map, so it
    // stays valid after SetUp returns, and an unknown name gives -1, the answer the bad-name test
    // relies on.
    auto lookup = [](std::map<std::string, int> names) {
      return [names](const char* name) {
        const auto it = names.find(name);
        return it != names.end() ? it->second : -1;
      };
    };
    AppCall::UnitCapsFamilyIndex.install(lookup({{"Fighter", 0}, {"Frigate", 1}}));
    // The ship types have indices 4 and 5, so a mix-up with the family indices 0 and 1 would show.
    AppCall::UnitCapsShipTypeIndex.install(lookup({{"Scout", 4}, {"Carrier", 5}}));
    AppCall::RaceGetIdFromName.install(lookup({{"Alpha", 0}, {"Beta", 1}, {"Gamma", 2}}));
    AppCall::RaceGetRaceCount.install([] { return 3; });
  }
  void TearDown() override {
    AppSystemUninstallAll();
    FilePath::RemoveAllAliases();
  }
  // Writes over the same file each time, so a test can load several scripts in turn into the one
  // m_caps.
  bool load(const std::string& script) {
    m_dir.write("caps.lua", script);
    return m_caps.LoadUnitCap("data:caps.lua");
  }

  vr2test::TempDir m_dir;
  UnitCaps m_caps;
};

TEST_F(UnitCapsTest, FamiliesShipTypesAndOverrides) {
  ASSERT_TRUE(load("UC_Family('Fighter', 10)\n"
                   "UC_FamilyOverride('Alpha', 'Fighter', 4)\n"
                   "UC_ShipType('Scout', 7)\n"
                   "UC_ShipTypeOverride('Gamma', 'Scout', 2)\n"));
  EXPECT_EQ(m_caps.GetFamilyUnitCaps(0, 0), 4u) << "race 0 can be overridden";
  EXPECT_EQ(m_caps.GetFamilyUnitCaps(1, 0), 10u);
  EXPECT_EQ(m_caps.GetFamilyUnitCaps(1, 1), 0u) << "a family without a cap";
  // Race 7 doesn't exist, as only 0 to 2 do. The getter answers as if no cap were set; for ship
  // types, race -1 below likewise gives 100000.
  EXPECT_EQ(m_caps.GetFamilyUnitCaps(7, 0), 0u);
  EXPECT_EQ(m_caps.GetShipTypeUnitCaps(2, 4), 2u);
  EXPECT_EQ(m_caps.GetShipTypeUnitCaps(1, 4), 7u);
  EXPECT_EQ(m_caps.GetShipTypeUnitCaps(1, 5), 100000u) << "a ship type without a cap";
  EXPECT_EQ(m_caps.GetShipTypeUnitCaps(-1, 4), 100000u);

  // UC_Family sets the cap for all races, so the order of lines in a script matters: 10 for all,
  // then 4 for Beta, then 12 for all again.
  ASSERT_TRUE(load("UC_Family('Fighter', 10)\nUC_FamilyOverride('Beta', 'Fighter', 4)\nUC_Family('Fighter', 12)\n"));
  EXPECT_EQ(m_caps.GetFamilyUnitCaps(1, 0), 12u) << "a later UC_Family resets the override";
}

TEST_F(UnitCapsTest, BadNamesFailTheLoad) {
  struct Case {
    const char* script;
    const char* message;
  };
  // The names are unknown in the first three cases. In the fourth both are known, but no
  // UC_ShipType line came before the override. The last is a syntax error, reported with the
  // file's name.
  const Case cases[] = {
      {"UC_Family('Bomber', 1)", "Unknown family 'Bomber' in the Unitcaps file."},
      {"UC_ShipType('Dreadnought', 1)", "Unknown shiptype 'Dreadnought' in the Unitcaps file."},
      {"UC_FamilyOverride('Delta', 'Fighter', 1)", "Unknown Race 'Delta' in the Unitcaps file."},
      {"UC_ShipTypeOverride('Beta', 'Carrier', 1)",
       "ShipType 'Carrier' should be defined for all races before using an override for the 'Beta' race."},
      {"UC_Family(", "caps.lua"},
  };
  for (const Case& c : cases) {
    vr2test::ReportCapture reports;
    EXPECT_FALSE(load(c.script)) << c.script;
    EXPECT_TRUE(reports.contains(c.message)) << c.script;
  }
}

TEST_F(UnitCapsTest, SaveAndRestore) {
  for (SaveStreamWriteMode mode : {SSWM_Text, SSWM_Binary}) {
    ASSERT_TRUE(load("UC_Family('Frigate', 3)\nUC_ShipType('Carrier', 1)\nUC_ShipTypeOverride('Beta', 'Carrier', 2)\n"));
    SaveGameData out(nullptr, SM_Write, SST_Memory, mode);
    out.beginSaving(ST_Deterministic);
    ASSERT_TRUE(m_caps.save(&out, ST_Deterministic));
    UnitCaps back;
    SaveGameData in(out.stream()->bytes(), mode, "caps.sav");
    ASSERT_TRUE(back.restore(&in)) << in.failure();
    // Goes one race beyond both ends, and over indices without caps, so the defaults must survive
    // the round trip as well as the values that were set.
    for (int race = -1; race < 4; ++race) {
      for (int index = 0; index < 6; ++index) {
        EXPECT_EQ(back.GetFamilyUnitCaps(race, index), m_caps.GetFamilyUnitCaps(race, index));
        EXPECT_EQ(back.GetShipTypeUnitCaps(race, index), m_caps.GetShipTypeUnitCaps(race, index));
      }
    }
  }
  // An empty map saves a race count of 0; a forged count larger than the stream fails.
  UnitCaps empty;
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Normal);
  ASSERT_TRUE(empty.save(&out, ST_Normal));
  std::vector<uint8_t> bytes = out.stream()->bytes();
  // Built from iterators, the string keeps zero bytes, so the search isn't cut short by binary
  // data in front of the tag.
  const std::string text(bytes.begin(), bytes.end());
  // The tag is 12 characters long, so this is the position of the first byte after it, where the
  // four-byte race count starts.
  const std::size_t count = text.find("UnitCapsMap:") + 12;
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + count, bytes.begin() + count + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
  // Changing the first of the four bytes makes the count at least 127 in either byte order. The
  // restore has to compare it with the bytes left before it reads any entries.
  bytes[count] = 0x7F;
  UnitCaps back;
  SaveGameData in(bytes, SSWM_Binary, "caps.sav");
  vr2test::ReportCapture reports;
  EXPECT_FALSE(back.restore(&in));
  EXPECT_TRUE(reports.contains("larger than the bytes left"));
}

}  // namespace
