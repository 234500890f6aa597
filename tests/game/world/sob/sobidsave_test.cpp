#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/appsystems.h"
#include "app/savegame/savegamedata.h"
#include "game/world/sob/selection.h"
#include "support/report_capture.h"
#include "support/save_image.h"
#include "tests/game/world/test_sob.h"

namespace {

using vr2test::TestSob;

// A ship that saves its id as space objects do: the id entry is read through the id
// module's load binding and the object binds itself to it once every object is read.
class SavedShip : public TestSob {
 public:
  SavedShip() {
    setRegistered(true);
    Link();
  }
  // As the load's constructor: no id until the saved one is read.
  explicit SavedShip(SaveGameData* data) : TestSob(data) {}

  bool save(SaveGameData* d, SaveType t) override { return saveDescribed(d, t, "SavedShip", rows(), 1); }
  bool restore(SaveGameData* d) override { return restoreDescribed(d, "SavedShip", rows(), 1); }
  void postRestore() override { getSobID().explicitlySetID(getSobID().getID(), this); }

  static std::vector<std::unique_ptr<SavedShip>>& made() {
    static std::vector<std::unique_ptr<SavedShip>> s_made;
    return s_made;
  }
  static SaveObject* Make(SaveGameData* d) {
    made().push_back(std::make_unique<SavedShip>(d));
    return made().back().get();
  }

 private:
  const SaveData* rows() {
    const auto offset = static_cast<uintptr_t>(reinterpret_cast<const char*>(&getSobID()) -
                                               reinterpret_cast<const char*>(static_cast<Saveable*>(this)));
    m_row = {"m_sobID", 1, 4, offset, SK_SobID, SDF_Deterministic, nullptr, nullptr};
    return &m_row;
  }
  SaveData m_row{};
};

// Holds a handle, saved before the objects are: its id is read before the object it names.
struct Target : Saveable {
  SobID m_target;
  bool save(SaveGameData* d, SaveType t) override { return saveDescribed(d, t, "Target", kRows, 1); }
  bool restore(SaveGameData* d) override { return restoreDescribed(d, "Target", kRows, 1); }
  const char* saveToken() override { return "Target"; }
  static const SaveData kRows[1];
};
const SaveData Target::kRows[1] = {
    VR2_SAVE_ROW(Target, m_target, 1, 4, SK_SobID, SDF_Deterministic)};

class SobIDSave : public vr2test::SobIDGame {
 protected:
  void SetUp() override {
    SobIDGame::SetUp();
    Selection::installSaveHooks();
    SaveObjectRegistryInstall("Ship", SavedShip::Make);
  }
  void TearDown() override {
    SavedShip::made().clear();
    SaveObjectRegistryInstall("Ship", nullptr);
    AppSystemUninstallAll();
    SaveGameData::clearPostRestoreQueue();
    SobIDGame::TearDown();
  }

  // A game in which 40 ships were made and the 40th is saved, with a handle naming it; then
  // diedAfter more ships came and went before the save. With counters the id module's own
  // chunk comes first, as the game's module list writes it.
  std::vector<uint8_t> saveFortiethShip(int diedAfter = 0, bool counters = false) {
    std::vector<std::unique_ptr<TestSob>> earlier;
    for (int i = 0; i < 39; ++i) earlier.push_back(std::make_unique<TestSob>());
    SavedShip ship;
    EXPECT_EQ(ship.getSobID().getNumberPartOfID(), 40u);
    for (int i = 0; i < diedAfter; ++i) TestSob gone;
    Target target;
    target.m_target = ship.getSobID();
    SaveGameData data(nullptr, SM_Write, SST_Memory, SSWM_Binary);
    data.beginSaving(ST_Normal);
    if (counters) {
      EXPECT_TRUE(SobID::saveStatics(&data, ST_Normal));
    }
    EXPECT_TRUE(data.createIDMap(ST_Normal));
    EXPECT_TRUE(target.save(&data, ST_Normal));
    EXPECT_TRUE(data.saveObjectDatabase(ST_Normal));
    data.endSaving();
    return data.stream()->bytes();
  }

  // Loads the image into a new game.
  static bool load(Target& target, SaveGameData& data) {
    return SobID::restoreStatics(&data) && data.restoreIDMap() && target.restore(&data) && data.loadObjectDatabase();
  }
};

TEST_F(SobIDSave, RestoredIdsBindAndLaterObjectsContinueTheSerials) {
  const std::vector<uint8_t> image = saveFortiethShip();
  SobID::Shutdown();
  SobID::Initialize();

  Target target;
  SaveGameData data(image, SSWM_Binary, "ids.sav");
  ASSERT_TRUE(data.restoreIDMap()) << data.failure();
  ASSERT_TRUE(target.restore(&data)) << data.failure();
  // The handle is read before its object: it keeps the id, its object comes later.
  EXPECT_EQ(target.m_target.getID(), 40u << 4);
  EXPECT_EQ(target.m_target.getSobPtr(), nullptr);
  ASSERT_TRUE(data.loadObjectDatabase()) << data.failure();

  ASSERT_EQ(SavedShip::made().size(), 1u);
  SavedShip* ship = SavedShip::made()[0].get();
  EXPECT_EQ(ship->getSobID().getID(), 40u << 4);
  EXPECT_EQ(target.m_target.getSobPtr(), ship);
  EXPECT_EQ(SobID(40u << 4).getSobPtr(), ship);
  TestSob next;
  EXPECT_EQ(next.getSobID().getID(), 41u << 4);
  // The object's death still clears every handle.
  SavedShip::made().clear();
  EXPECT_EQ(target.m_target.getSobPtr(), nullptr);
}

// A loaded game gives the ids the saved one would have given next: never the id of an object
// that died before the save. A save without the counters (written before they were kept) still
// loads, its serials continuing past the restored objects.
TEST_F(SobIDSave, ALoadGoesOnFromTheSavedSerialsPastObjectsThatDiedBeforeTheSave) {
  struct Case {
    bool counters;
    uint32_t next;
  };
  for (const Case& c : {Case{true, 46}, Case{false, 41}}) {
    SCOPED_TRACE(c.counters);
    SobID::Shutdown();
    SobID::Initialize();
    const std::vector<uint8_t> image = saveFortiethShip(5, c.counters);
    SobID::Shutdown();
    SobID::Initialize();
    Target target;
    SaveGameData data(image, SSWM_Binary, "ids.sav");
    ASSERT_TRUE(load(target, data)) << data.failure();
    EXPECT_EQ(target.m_target.getSobPtr(), SavedShip::made().at(0).get());
    TestSob next;
    EXPECT_EQ(next.getSobID().getNumberPartOfID(), c.next);
    SavedShip::made().clear();
    SaveGameData::clearPostRestoreQueue();
  }
}

// A saved serial or counter at the limit of its kind cannot be given out: the load fails with
// a message naming where, and the game goes on (the same image, unchanged, loads).
TEST_F(SobIDSave, ASerialAtTheLimitFailsTheLoad) {
  const std::vector<uint8_t> image = saveFortiethShip(0, true);
  struct Case {
    const char* chunk;
    const char* key;  // its first value is patched: the ship's id, the ships' counter
    uint32_t value;
    const char* failure;
    const char* place;
  };
  for (const Case& c : {Case{"SavedShip", "m_sobID", SobID::MaxSerial << 4, "the object id 4294967280 of m_sobID cannot be given out",
                             "the chunk SavedShip, key m_sobID"},
                        Case{"SobID", "m_next", SobID::MaxSerial, "the chunk SobID gives kind 0 a counter beyond its serials", ""}}) {
    SCOPED_TRACE(c.chunk);
    std::vector<uint8_t> bad = image;
    vr2test::Patch32(bad, vr2test::After(image, std::string(c.chunk) + ":" + std::string("\0\0\n\r", 4) + c.key + ":"), c.value);
    SobID::Shutdown();
    SobID::Initialize();
    vr2test::ReportCapture reports;
    Target target;
    SaveGameData data(bad, SSWM_Binary, "limit.sav");
    EXPECT_FALSE(load(target, data));
    EXPECT_EQ(data.failure(), c.failure);
    EXPECT_EQ(data.failurePlace(), c.place);
    EXPECT_TRUE(reports.contains("limit.sav"));
    SavedShip::made().clear();
    SaveGameData::clearPostRestoreQueue();
  }
  SobID::Shutdown();
  SobID::Initialize();
  Target target;
  SaveGameData data(image, SSWM_Binary, "ids.sav");
  ASSERT_TRUE(load(target, data)) << data.failure();
  EXPECT_EQ(target.m_target.getSobPtr(), SavedShip::made().at(0).get());
}

}  // namespace
