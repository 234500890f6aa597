// The idle, move and move-to-object commands travel in a save with their fields, and an idle
// command saved before it had fields of its own loads as a fresh one.

#include <gtest/gtest.h>

#include <vector>

#include "support/save_image.h"
#include "tests/game/commands/squadroncommand_fixture.h"

namespace squadtest {
namespace {

using MoveCommandSaveTest = SquadronCommandTest;

// Saves a running game to a byte image, starts a new game, loads the image and compares the
// commands found there with those that were saved. Squadrons are looked up by name because the
// pointers from before the new game do not lead to the loaded ones. The lookup goes through the
// awake and sleeping lists of players 0 and 1, skips a null list and returns null when no name
// matches, so callers assert on it first.
Squadron* Named(const char* name) {
  for (int player : {0, 1}) {
    const Player* owner = universe->getPlayer(player);
    for (const PlayerSquadronList* list : {owner->getAwakeSquadrons(), owner->getSleepingSquadrons()})
      for (uint32_t i = 0; list != nullptr && i < list->size(); ++i)
        if (list->at(i)->getName() == name) return list->at(i);
  }
  return nullptr;
}

TEST_F(MoveCommandSaveTest, TheCommandsRoundTripThroughASave) {
  Squadron* mover = NewSquadron("Mover", 0, 0, "mover");
  Squadron* follower = NewSquadron("Mover", 0, 0, "follower");
  Squadron* idler = NewSquadron("Mover", 1, 0, "idler");
  mover->orderMoveCommand(vector3(0, 0, 50), vector3(0, 0, 3000), vector3(1, 0, 0), 0, false, Command::CO_Player);
  // One step takes the move out of state 0, so the save holds a state that a freshly made command
  // would not show.
  ASSERT_TRUE(mover->getActiveCommand()->update(0.1f));
  const SobID target = idler->getFirstShip()->getSobID();
  follower->orderMoveToSobCommand(target, vector3(0, 10, 0), vector3(5, 0, 0), 0, Command::CO_Script);
  ASSERT_TRUE(follower->getActiveCommand()->update(0.1f));
  idler->orderIdleCommand(1, Command::CO_Player);
  // Three steps leave the idle command in state 1 with its time at 0.7, again unlike a fresh one.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(idler->getActiveCommand()->update(0.1f));

  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  NewGame();
  SaveGameData data(image, SSWM_Binary, "commands.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();

  ASSERT_NE(Named("mover"), nullptr);
  auto* move = dynamic_cast<MoveCommand*>(Named("mover")->getActiveCommand());
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->getSquadron(), Named("mover"));
  EXPECT_EQ(move->getCommandOrigin(), Command::CO_Player);
  EXPECT_EQ(move->getMoveState(), 1);
  EXPECT_EQ(move->getDestinationDtrm(), vector3(0, 0, 3000));
  // With a single step made, the move is still on its way to the sub-destination, so both points
  // have to come through the save.
  EXPECT_TRUE(move->usesSubDestination());
  EXPECT_EQ(move->getSubDestination(), vector3(0, 0, 50));
  EXPECT_TRUE(move->usesHeading());
  EXPECT_EQ(move->getHeading(), vector3(1, 0, 0));

  auto* follow = dynamic_cast<MoveToSobCommand*>(Named("follower")->getActiveCommand());
  ASSERT_NE(follow, nullptr);
  EXPECT_EQ(follow->getCommandOrigin(), Command::CO_Script);
  EXPECT_EQ(follow->getState(), 1);
  // The target must resolve to the ship of the loaded squadron, which shows that the id was
  // carried over and not an old pointer.
  EXPECT_EQ(follow->getTarget().getSobPtr(), Named("idler")->getFirstShip());
  EXPECT_EQ(follow->getOffset(), vector3(0, 10, 0));
  EXPECT_TRUE(follow->usesSubDestination());
  EXPECT_EQ(follow->getSubDestination(), vector3(5, 0, 0));

  auto* idle = dynamic_cast<IdleCommand*>(Named("idler")->getActiveCommand());
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(idle->getState(), 1);
  EXPECT_FLOAT_EQ(idle->getTime(), 0.7f);

  // Saving the loaded game again must give the same bytes, which also covers saved fields that the
  // getters above do not read.
  EXPECT_EQ(image, vr2test::SaveGameImage(ST_Normal, SSWM_Binary));
}

TEST_F(MoveCommandSaveTest, AnIdleCommandOfAnOlderSaveLoadsAsAFreshOne) {
  // Squadrons idle as they did before the idle command had fields of its own.
  Squadron::setIdleMakerForTests(&QuietIdleCommand::make);
  NewSquadron("Mover", 0, 0, "old");
  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  // Makes sure the image really lacks the newer fields; otherwise the load below would prove
  // nothing. The string is built from both iterators, so zero bytes do not cut the search short.
  ASSERT_EQ(std::string(image.begin(), image.end()).find("IdleCommand:m_State"), std::string::npos);

  // The replacement maker is taken out before the load, which is expected to produce an
  // IdleCommand.
  Squadron::setIdleMakerForTests(nullptr);
  NewGame();
  SaveGameData data(image, SSWM_Binary, "old.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  ASSERT_NE(Named("old"), nullptr);
  auto* idle = dynamic_cast<IdleCommand*>(Named("old")->getActiveCommand());
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(idle->getSquadron(), Named("old"));
  EXPECT_EQ(idle->getCommandOrigin(), Command::CO_Game);
  // With no saved fields to read, state and time keep their starting values, while the squadron
  // and the origin still come from the save.
  EXPECT_EQ(idle->getState(), 0);
  EXPECT_EQ(idle->getTime(), 0.0f);
}

}  // namespace
}  // namespace squadtest
