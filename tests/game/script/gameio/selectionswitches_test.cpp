// The game switches of "luagamemisc" that act on the interface's selection, over the command
// interface's small game: the idle-collector cycle, the health cheats (never in a networked
// game) and the hot-key groups.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/gamesettings.h"
#include "core/md5.h"
#include "game/script/gameio/luagameio.h"
#include "lua/luaconfig.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

class SelectionSwitches : public hudtest::HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    gameIOLibrariesInstall();
    m_lua = std::make_unique<LuaConfig>("selection switches");
    ASSERT_TRUE(m_lua->RegisterLibrary(LuaGameMiscLib::kName));
  }
  void TearDown() override {
    m_lua.reset();
    if (GameSettings::Started()) GameSettings::Shutdown();
    HudTest::TearDown();
  }
  void Script(const char* text) { ASSERT_TRUE(m_lua->RunString(text, false)) << text; }
  std::vector<Sob*> Selected() {
    const Selection& selected = ui->selector().getSelected();
    return std::vector<Sob*>(selected.begin(), selected.end());
  }

  std::unique_ptr<LuaConfig> m_lua;
};

// Pressed repeatedly, the key visits every idle collector of the local player in turn and
// starts again from the first; another player's collector and a ship that cannot collect are
// never chosen.
TEST_F(SelectionSwitches, SelectNextIdleHarvesterVisitsEveryIdleCollectorInTurn) {
  Squadron* first = Wing("Frigate", 0, 1, {AB_Move, AB_Harvest});
  Wing("Frigate", 0, 1, {AB_Move});
  Squadron* second = Wing("Frigate", 0, 1, {AB_Move, AB_Harvest});
  Wing("Frigate", 1, 1, {AB_Move, AB_Harvest});
  Squadron* third = Wing("Frigate", 0, 1, {AB_Move, AB_Harvest});
  std::vector<Sob*> visited;
  for (int press = 0; press < 4; ++press) {
    Script("SelectNextIdleHarvester()");
    ASSERT_EQ(Selected().size(), 1u) << press;
    visited.push_back(Selected().front());
  }
  const std::vector<Sob*> expected = {first->getShips()[0], second->getShips()[0], third->getShips()[0],
                                      first->getShips()[0]};
  EXPECT_EQ(visited, expected);
}

TEST_F(SelectionSwitches, HealthCheatsActOnTheSelectionOutsideNetworkedGames) {
  Squadron* wing = Wing("Fighter", 0, 3);
  Select({wing});
  Sob* ship = wing->getShips()[0];
  const float full = ship->getMaxHealth();
  Script("setHealth(0.25)");
  EXPECT_FLOAT_EQ(ship->getCurrentHealth(), 0.25f * full);
  uint8_t digest[16] = {3};
  GameSettings::Restart(MD5Hash(digest));
  GameSettings::Instance()->setGameRubric(3);
  Script("heal() setHealth(0.5)");
  EXPECT_FLOAT_EQ(ship->getCurrentHealth(), 0.25f * full);
  GameSettings::Instance()->setGameRubric(2);
  Script("heal()");
  for (Sob* member : wing->getShips()) EXPECT_FLOAT_EQ(member->getCurrentHealth(), member->getMaxHealth());
}

TEST_F(SelectionSwitches, TheSelectionOrEveryShipOfThePlayerLeavesTheHotKeyGroups) {
  Squadron* a = Wing("Fighter", 0, 3);
  Squadron* b = Wing("Frigate", 0, 1);
  ui->selector().addToHotKeyGroup(1, a->getShips());
  ui->selector().addToHotKeyGroup(2, a->getShips());
  ui->selector().addToHotKeyGroup(2, b->getShips());
  Select({a});
  Script("ClearSelectedFromControlGroups()");
  EXPECT_EQ(ui->selector().getHotKeyGroup(1).size(), 0u);
  EXPECT_EQ(ui->selector().getHotKeyGroup(2).size(), 1u);
  Script("ClearAllControlGroups()");
  EXPECT_EQ(ui->selector().getHotKeyGroup(2).size(), 0u);
}

}  // namespace
