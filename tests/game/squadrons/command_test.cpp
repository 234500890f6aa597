/*
 * Checks the command base class through a minimal concrete command: first its answers when it has
 * no squadron, then a save to memory and a reload, then two images whose load must fail. The save
 * helper takes no objects, so an image holds whichever ones are alive at that moment, and the
 * tests use inner scopes to decide that. On a load, the factories registered by SetUp build the
 * objects into static lists, where the tests look for them.
 */
#include "game/squadrons/command.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "support/report_capture.h"
#include "support/save_image.h"
#include "tests/game/squadrons/quiet_idle.h"

namespace {

// Stands in for a squadron in the object list: a saved object whose type is "Squadron".
class SquadronStandIn : public SaveObject {
 public:
  SquadronStandIn() : SaveObject(true) {}
  bool save(SaveGameData*, SaveType) override { return true; }
  bool restore(SaveGameData*) override { return true; }
  // Must equal the name SetUp registers, by which a load finds the factory.
  const char* saveToken() override { return "Squadron"; }
};

// The smallest concrete command, saved as an idle command.
using TestCommand = squadtest::QuietIdleCommand;

// One list for each T, owning what loads build. Being static, it outlives both the SaveGameData
// and the test.
template <class T>
std::vector<std::unique_ptr<T>>& made() {
  static std::vector<std::unique_ptr<T>> s_made;
  return s_made;
}
template <class T>
SaveObject* Make(SaveGameData* d) {
  // The registry gets a bare pointer while the list keeps ownership. Growth of the vector moves
  // only the unique_ptrs, so pointers handed out earlier stay valid.
  made<T>().push_back(std::make_unique<T>(d));
  return made<T>().back().get();
}
template <>
SaveObject* Make<SquadronStandIn>(SaveGameData*) {
  made<SquadronStandIn>().push_back(std::make_unique<SquadronStandIn>());
  return made<SquadronStandIn>().back().get();
}

class CommandSave : public ::testing::Test {
 protected:
  void SetUp() override {
    SaveObjectRegistryInstall("Squadron", Make<SquadronStandIn>);
    SaveObjectRegistryInstall("IdleCommand", Make<TestCommand>);
  }
  void TearDown() override {
    made<TestCommand>().clear();
    made<SquadronStandIn>().clear();
    SaveObjectRegistryInstall("Squadron", nullptr);
    SaveObjectRegistryInstall("IdleCommand", nullptr);
    SaveGameData::clearPostRestoreQueue();
  }

  static std::vector<uint8_t> save() {
    SaveGameData data(nullptr, SM_Write, SST_Memory, SSWM_Binary);
    data.beginSaving(ST_Normal);
    // EXPECT, not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(data.createIDMap(ST_Normal));
    EXPECT_TRUE(data.saveObjectDatabase(ST_Normal)) << data.failure();
    data.endSaving();
    return data.stream()->bytes();
  }
  static bool load(const std::vector<uint8_t>& image, std::string* failure) {
    SaveGameData data(image, SSWM_Binary, "command.sav");
    // The database is read only if the ID map was restored.
    const bool loaded = data.restoreIDMap() && data.loadObjectDatabase();
    *failure = data.failure();
    return loaded;
  }
};

TEST(CommandBase, DefaultsOfTheContract) {
  TestCommand command(nullptr, Command::CO_Game);
  EXPECT_EQ(command.getCommandOrigin(), Command::CO_Game);
  EXPECT_EQ(command.getSquadron(), nullptr);
  EXPECT_TRUE(command.allowPassiveActions());
  EXPECT_TRUE(command.useAvoidance());
  EXPECT_EQ(command.getWeaponActivation(), 1u);
  EXPECT_EQ(command.getSobToNotAvoid(), nullptr);
  EXPECT_EQ(command.getSobToNotCollideWith(), nullptr);
  // Without a squadron: nowhere to go, nobody's, and no move request to take over.
  EXPECT_EQ(command.getDestinationDtrm(), vector3::zero);
  EXPECT_EQ(command.getDestinationVis(), vector3::zero);
  EXPECT_EQ(command.getPlayerIndex(), -1);
  EXPECT_EQ(command.getStaticInfo(), nullptr);
  EXPECT_FALSE(command.canHandleMoveRequests());
  EXPECT_FALSE(command.handleMoveRequest({1.0f, 2.0f, 3.0f}));
  // Nothing to compare: the call just has to return without a squadron.
  command.emergencyCleanUp();
}

TEST_F(CommandSave, SquadronAndOriginComeBack) {
  std::vector<uint8_t> image;
  {
    SquadronStandIn squadron;
    TestCommand command(reinterpret_cast<Squadron*>(&squadron), Command::CO_Script);
    image = save();
  }
  std::string failure;
  ASSERT_TRUE(load(image, &failure)) << failure;
  ASSERT_EQ(made<TestCommand>().size(), 1u);
  ASSERT_EQ(made<SquadronStandIn>().size(), 1u);
  const TestCommand& command = *made<TestCommand>()[0];
  EXPECT_EQ(static_cast<void*>(command.getSquadron()), static_cast<void*>(made<SquadronStandIn>()[0].get()));
  EXPECT_EQ(command.getCommandOrigin(), Command::CO_Script);
}

TEST_F(CommandSave, ADamagedChunkFailsTheLoadWithAMessage) {
  std::vector<uint8_t> image;
  {
    // The second command names the first as its squadron.
    TestCommand first(nullptr, Command::CO_Player);
    TestCommand second(reinterpret_cast<Squadron*>(&first), Command::CO_Game);
    image = save();
  }
  std::string failure;
  EXPECT_FALSE(load(image, &failure));
  EXPECT_NE(failure.find("the chunk Command refers to a IdleCommand as its squadron"), std::string::npos) << failure;

  // Commands left by the failed load would be alive during the next save and end up in its image.
  made<TestCommand>().clear();
  {
    TestCommand command(nullptr, Command::CO_Game);
    image = save();
  }
  // Overwrites just the value after the key, leaving the rest of the image as saved.
  vr2test::Patch32(image, vr2test::After(image, "m_commandOrigin:"), 3);
  EXPECT_FALSE(load(image, &failure));
  EXPECT_NE(failure.find("the chunk Command holds the origin 3"), std::string::npos) << failure;
}

}  // namespace
