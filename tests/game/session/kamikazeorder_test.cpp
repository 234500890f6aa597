// The kamikaze order carried out: a squadron under an attack command breaks into formations of
// one ship that fly straight at the target under the kamikaze style and never fire; squadrons
// under other commands, and ship types that may not ram, are left as they were.

#include <gtest/gtest.h>

#include <memory>

#include "game/session/abilityorders.h"
#include "game/session/order.h"
#include "tests/game/weapons/attackstyle_fixture.h"

namespace styletest {
namespace {

class KamikazeOrderTest : public StyleWorld {
 protected:
  void SetUp() override {
    StyleWorld::SetUp();
    ASSERT_TRUE(AttackCommand::install());
    abilityOrdersInstall();
    s_shipsCanAttack = true;
    UseStyle(AttackStyle::MoveToTargetAndShoot, std::make_shared<MoveToTargetAndShootStatic>());
  }
  void TearDown() override {
    abilityOrdersUninstall();
    SaveObjectRegistryInstall("AttackCommand", nullptr);
    StyleWorld::TearDown();
  }
  /// The wing under a script's attack on target (a script's order sees every target).
  AttackCommand* Attacking(Squadron* wing, Ship& target) {
    Selection targets(UntrackedMask);
    targets.push_back(&target);
    wing->orderAttackCommand(targets, 0, Command::CO_Script, false, false, vector3::zero);
    return dynamic_cast<AttackCommand*>(wing->getActiveCommand());
  }
  static AttackStyle* StyleOf(const Formation* formation) {
    auto* command = dynamic_cast<FormationAttackCommand*>(formation->getCommand());
    return command != nullptr ? command->getAttackStyle() : nullptr;
  }
};

TEST_F(KamikazeOrderTest, TheOrderSendsEveryShipOfAnAttackingSquadronToRam) {
  AttackInfo().m_kamikazeAllowed = true;
  Squadron* wing = Wing();
  Ship& hulk = Hulk({0.0f, 0.0f, 1500.0f});
  AttackCommand* attack = Attacking(wing, hulk);
  ASSERT_NE(attack, nullptr);
  for (int i = 0; i < 3; ++i) Step(wing);
  ASSERT_FALSE(attack->isKamikaze());
  const int locksBefore = Log().locks;

  KamikazeOrder(0, SquadronIDList{wing->getID()}).Execute();
  EXPECT_TRUE(attack->isKamikaze());
  Step(wing);
  ASSERT_EQ(wing->getFormations().size(), 3u);
  for (const Formation* formation : wing->getFormations()) {
    EXPECT_EQ(formation->getShips().size(), 1u);
    AttackStyle* style = StyleOf(formation);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->GetType(), AttackStyle::Kamikaze);
  }
  for (int i = 0; i < 5; ++i) Step(wing);
  for (const Formation* formation : wing->getFormations()) {
    EXPECT_EQ(formation->getOriginalGoal().getDynamicPoint().getSobID().getID(), hulk.getSobID().getID());
    EXPECT_FALSE(formation->getOriginalGoal().getSlowDownAtGoal());
  }
  EXPECT_EQ(Log().locks, locksBefore) << "ramming ships hold their fire";
}

// A type that may not ram keeps its attack as it was; a squadron without an attack command
// ignores the order.
TEST_F(KamikazeOrderTest, TheOrderLeavesTypesThatMayNotRamAndSquadronsNotAttacking) {
  Squadron* wing = Wing();
  Ship& hulk = Hulk({0.0f, 0.0f, 1500.0f});
  AttackCommand* attack = Attacking(wing, hulk);
  ASSERT_NE(attack, nullptr);
  Step(wing);
  const size_t formations = wing->getFormations().size();
  KamikazeOrder(0, SquadronIDList{wing->getID()}).Execute();
  EXPECT_FALSE(attack->isKamikaze());
  Step(wing);
  EXPECT_EQ(wing->getFormations().size(), formations);
  for (const Formation* formation : wing->getFormations())
    if (AttackStyle* style = StyleOf(formation)) {
      EXPECT_NE(style->GetType(), AttackStyle::Kamikaze);
    }

  AttackInfo().m_kamikazeAllowed = true;
  Squadron* idle = Wing();
  Command* before = idle->getActiveCommand();
  KamikazeOrder(0, SquadronIDList{idle->getID()}).Execute();
  EXPECT_EQ(idle->getActiveCommand(), before);
  EXPECT_EQ(idle->getFormations().size(), 1u);
}

}  // namespace
}  // namespace styletest
