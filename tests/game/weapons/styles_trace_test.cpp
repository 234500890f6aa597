// Trace fixture "styles": a battle of ten squadrons for 1,500 steps, eight of the first player
// each attacking with another attack style (one of them ramming) and two of the second player
// flying a wide circle through them. The ships fly under their own controllers; every ship's
// position, every formation's style, target and aim point, the weapon locks and the
// attack-style stream are traced.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/squadrons/formationtargetinfo.h"
#include "game/weapons/attackstylecircle.h"
#include "game/weapons/attackstyleface.h"
#include "game/weapons/attackstylerun.h"
#include "support/dettrace.h"
#include "tests/game/weapons/attackstyle_fixture.h"

namespace styletest {
namespace {

constexpr int kStyleSteps = 1500;
constexpr int kStyles = AttackStyle::NumAttackStyles;

std::shared_ptr<AttackStyleStatic> StyleRecord(int32_t type) { return AttackStyleStatic::createStatic(type); }

class StylesTrace : public StyleWorld {
 protected:
  void SetUp() override {
    StyleWorld::SetUp();
    ASSERT_TRUE(AttackCommand::install());
    s_shipsCanAttack = true;
  }
  void TearDown() override {
    SaveObjectRegistryInstall("AttackCommand", nullptr);
    StyleWorld::TearDown();
  }

  /// A type of three like the wing's whose every family is attacked with the style.
  void DefineStyleType(int32_t style) {
    const std::string name = "Style" + std::to_string(style);
    DefineShip(name, "s.SquadronSize = 3\ns.controllerType = 'Ship'\ns.mainEngineMaxSpeed = 300\n"
                     "s.maxhealth = 100\ns.goalReachEpsilon = 40\ns.aggressiveFormation = 'delta'\n"
                     "s.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'");
    ShipStatic* type = Type(name.c_str());
    ASSERT_NE(type, nullptr);
    type->m_attackFamily = 0;
    type->m_localBox = Collision::OBB({-20.0f, -20.0f, -20.0f}, {20.0f, 20.0f, 20.0f});
    auto info = std::make_unique<AttackCommandStaticInfo>(1u);
    info->m_defaultAttackStyle = style;
    info->m_familyStyles.assign(1, style);
    info->m_kamikazeAllowed = style == AttackStyle::Kamikaze;
    // Each formation takes its style at once: an approach that gathers first starts over
    // whenever the best of the moving targets changes.
    std::shared_ptr<AttackStyleStatic> record = StyleRecord(style);
    record->howToBreakFormation = BreakImmediately;
    SetStyleData(*info, record);
    type->m_config.commandStaticInfo[COMMAND_Attack] = std::move(info);
  }
  /// An awake squadron of the type for the player at position, each ship with a gun.
  Squadron* Place(const char* type, int player, const vector3& at) {
    Squadron* squadron = NewSquadron(type, player);
    for (Sob* sob : squadron->getShips()) {
      sob->setPosition(at);
      sob->changedPosition();
    }
    squadron->ReformFormation(squadron->getFirstShip());
    squadron->rouse();
    for (Sob* sob : squadron->getShips()) {
      Ship* ship = sob->getShipPtr();
      Weapon* weapon = gun->CreateAndBindWeapon(ship, static_cast<int32_t>(ship->m_weapons.size()));
      ship->m_weapons.push_back(weapon);
      weapon->bindData(gun.get(), mount.get());
    }
    return squadron;
  }
  static void FlyTo(Squadron* squadron, const vector3& at) {
    FormationTargetInfo goal;
    DynamicPoint point;
    point.UseVector(at);
    goal.setDynamicPoint(point);
    goal.setDoPathFinding(false);
    squadron->getMainFormation()->flyTo(goal);
  }
};

TEST_F(StylesTrace, EightStylesAttackTwoCirclingSquadrons) {
  for (int32_t style = 0; style < kStyles; ++style) DefineStyleType(style);
  DefineShip("Prey", "s.SquadronSize = 3\ns.controllerType = 'Ship'\ns.mainEngineMaxSpeed = 150\n"
                     "s.maxhealth = 1000\ns.goalReachEpsilon = 40\ns.aggressiveFormation = 'delta'\n"
                     "s.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'");
  ShipStatic* preyType = Type("Prey");
  ASSERT_NE(preyType, nullptr);
  preyType->m_attackFamily = 0;
  preyType->m_localBox = Collision::OBB({-30.0f, -30.0f, -30.0f}, {30.0f, 30.0f, 30.0f});

  std::vector<Squadron*> prey = {Place("Prey", 1, {-800.0f, 0.0f, 2500.0f}), Place("Prey", 1, {800.0f, 200.0f, 3000.0f})};
  Selection targets(UntrackedMask);
  for (Squadron* s : prey)
    for (Sob* sob : s->getShips()) targets.push_back(sob);
  std::vector<Squadron*> attackers;
  std::vector<AttackCommand*> attacks;
  for (int32_t style = 0; style < kStyles; ++style) {
    const std::string type = "Style" + std::to_string(style);
    const float x = (static_cast<float>(style) - 3.5f) * 400.0f;
    Squadron* squadron = Place(type.c_str(), 0, {x, static_cast<float>(style % 3) * 100.0f, 0.0f});
    // A script's order sees every target.
    squadron->orderAttackCommand(targets, 0, Command::CO_Script, false, false, vector3::zero);
    auto* attack = dynamic_cast<AttackCommand*>(squadron->getActiveCommand());
    ASSERT_NE(attack, nullptr) << type;
    attackers.push_back(squadron);
    attacks.push_back(attack);
  }
  std::vector<Squadron*> all = attackers;
  all.insert(all.end(), prey.begin(), prey.end());

  const std::vector<uint32_t> streamAtStart = StyleStream();
  vr2test::DetTrace trace("styles", "dafe88a60e05771877aeb405d6b82e96");
  std::vector<int> stylesSeen(kStyles, 0);
  for (int step = 0; step < kStyleSteps; ++step) {
    // The prey fly a wide circle, a new point every 40 steps.
    if (step % 40 == 0) {
      for (size_t i = 0; i < prey.size(); ++i) {
        const float t = static_cast<float>(step) * 0.004f + static_cast<float>(i) * 3.14159f;
        FlyTo(prey[i], {2500.0f * std::cos(t), 300.0f * std::sin(t * 2.0f), 2500.0f * std::sin(t)});
      }
    }
    if (step == 50) attacks[AttackStyle::Kamikaze]->kamikaze();
    PhysicsEngine::i().solve(0.1f);
    universe->incrementFrameCount();
    for (Squadron* s : all) s->update(0.1f);
    trace.Step(static_cast<uint32_t>(step));
    for (Squadron* s : all) {
      for (Sob* sob : s->getShips()) trace.Add(sob->getPosition());
      for (const Formation* formation : s->getFormations()) {
        auto* command = dynamic_cast<FormationAttackCommand*>(formation->getCommand());
        const AttackStyle* style = command != nullptr ? command->getAttackStyle() : nullptr;
        if (style == nullptr) continue;
        ++stylesSeen[static_cast<size_t>(style->GetType())];
        trace.Add(static_cast<uint32_t>(style->GetType()));
        trace.Add(style->getCurrentTarget().m_sobID.getID());
        trace.Add(style->getCurrentTarget().getWSTargetPosition());
      }
    }
    trace.Add(static_cast<uint32_t>(Log().locks));
    trace.Add(Log().lastTarget);
    for (uint32_t word : StyleStream()) trace.Add(word);
  }
  // Every style flew, and the rammers rammed.
  for (int32_t style = 0; style < kStyles; ++style) EXPECT_GT(stylesSeen[static_cast<size_t>(style)], 100) << style;
  EXPECT_TRUE(attacks[AttackStyle::Kamikaze]->isKamikaze());
  EXPECT_GT(Log().locks, 1000);
  EXPECT_NE(StyleStream(), streamAtStart) << "the styles drew their random choices";
}

}  // namespace
}  // namespace styletest
