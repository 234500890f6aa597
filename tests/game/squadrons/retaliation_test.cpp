// Retaliation targets by tactics: a small world of a squadron (player 0), an allied ship
// (player 2), attackers and a hostile ship player 0 has not seen (player 1).

#include "game/squadrons/retaliation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/players/playersmodules.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationcommand.h"
#include "game/defs/familylistmgr.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/tactics.h"
#include "game/squadrons/upcalls.h"
#include "game/players/upcalls.h"
#include "game/ships/shipsteering.h"
#include "game/world/upcalls.h"
#include "tests/game/ships/ship_fixture.h"
#include "support/lcg_random.h"

namespace {

// A cloak whose state the test switches.
class TestCloak : public ShipCompanion {
 public:
  bool isActive() const override { return on; }
  bool save(SaveGameData*, SaveType) override { return true; }
  bool restore(SaveGameData*) override { return true; }
  const char* saveToken() override { return "CloakManager"; }
  bool on = false;
};

// The targets as the straightforward scan gathers them: every range query's result filtered
// again, and out always rebuilt from the attackable members.
void ReferenceTargets(const Squadron& squadron, Selection& out, SquadronTactics tactics,
                      bool (*attackable)(Command*, Sob*)) {
  const Selection& ships = squadron.getShips();
  Command* active = squadron.getActiveCommand();
  if (ships.empty() || active == nullptr) return;
  for (Sob* sob : ships) {
    const Ship* ship = sob->getShipPtr();
    const ShipCompanion* cloak = ship != nullptr ? ship->getCompanion(ShipCompanionKind::CloakManager) : nullptr;
    if (cloak != nullptr && cloak->isActive()) return;
  }
  const Ship* first = squadron.getFirstShip();
  void* owner = const_cast<Player*>(squadron.getPlayerOwner());
  auto isBad = [](Sob* s, void* o) { return badRetaliationTarget(s, o); };
  Selection found(UntrackedMask);
  if (first != nullptr && first->isCurrentlyAble(AB_Mine)) {
    squadronGetShipsInRetaliationRange(squadron, found, RR_Hostile);
    for (Sob* sob : found)
      if (sob->getSobType() == SobType::Missile) out.push_back(sob);
  }
  auto addAllAttackers = [&] {
    for (Sob* sob : ships)
      if (const Ship* ship = sob->getShipPtr())
        for (Sob* attacker : ship->m_shipsAttacking) out.push_back(attacker);
  };
  switch (getRetaliationLevelFor(tactics)) {
    case 0:
      squadronGetShipsInRetaliationRange(squadron, found, RR_Hostile);
      out.append(found);
      out.makeElementsNotParam(isBad, owner);
      addAllAttackers();
      break;
    case 1:
      addAllAttackers();
      squadronGetShipsInRetaliationRange(squadron, found, RR_Own | RR_Allied);
      for (Sob* sob : found)
        if (const Ship* friendly = sob->getShipPtr())
          for (Sob* attacker : friendly->m_shipsAttacking) out.push_back(attacker);
      break;
    case 2:
      addAllAttackers();
      break;
    default:
      break;
  }
  Selection kept(UntrackedMask);
  for (Sob* sob : out)
    if (attackable(active, sob)) kept.push_back_no_find(sob);
  out = kept;
}

using FieldRandom = vr2test::Lcg64Random;

// A squadron's command that forms a hyperspace gate with the squadron it names.
class GateCommand : public Command {
 public:
  GateCommand(Squadron* squadron, Squadron* gate) : Command(squadron, CO_Game), gate(gate) {}
  bool update(float) override { return true; }
  bool canBeInterrupted(CommandType, Command*) override { return true; }
  CommandType getCommandType() const override { return COMMAND_FormHyperspaceGate; }
  const char* getName() const override { return "COMMAND_FormHyperspaceGate"; }
  Squadron* gate;
};

// The objects the randomised cases mark as bad targets or as not attackable.
std::vector<const Sob*> s_bad;
std::vector<const Sob*> s_unattackable;

bool Listed(const std::vector<const Sob*>& list, const Sob* sob) {
  return std::find(list.begin(), list.end(), sob) != list.end();
}

class RetaliationTest : public shiptest::ShipTest {
 protected:
  void SetUp() override {
    ShipTest::SetUp();
    ASSERT_TRUE(Universe::Startup());
    WorldUpCalls world = worldUpCalls();
    ShipsUpCalls hooks;
    PlayersUpCalls players;
    playersFillUpCalls(world);
    Squadron::fillUpCalls(world, hooks, players);
    setWorldUpCalls(world);
    setPlayersUpCalls(players);
    // Which targets an attack would take is not what these tests are about: every one.
    setAttackableForTests([](Command*, Sob*) { return true; });
    Formation::install();
    {
      WorldUpCalls world = worldUpCalls();
      Formation::fillUpCalls(world);
      setWorldUpCalls(world);
    }
    ASSERT_TRUE(universe->allocateAndAddPlayers({{0, 1, 0, "own"}, {0, 1, 1, "enemy"}, {0, 1, 0, "ally"}}));
    DefineShip("Fighter", "s.retaliationRange = 1000");
    ASSERT_NE(Type("Fighter"), nullptr);
    Ship::setCompanionMakerForTests(ShipCompanionKind::CloakManager, [](Ship&) -> ShipCompanion* { return new TestCloak; });

    a1 = &Place({0, 0, 0}, 0);
    a2 = &Place({50, 0, 0}, 0);
    friendly = &Place({300, 0, 0}, 2);
    e1 = &Place({500, 0, 0}, 1);
    e2 = &Place({5000, 0, 0}, 1);
    hidden = &Place({400, 0, 0}, 1);
    e1->getVisibility()->visualSpot(0);
    e2->getVisibility()->visualSpot(0);

    // The squadron's idle command, which it takes at once, clears its ships' attackers.
    setPlayersUpCalls(players);
    hooks.orderRule = [](int32_t) { return Ship::OrderRule{Ship::OrderRule::Always, 0}; };
    setShipsUpCalls(hooks);
    Selection ships;
    ships.push_back(a1);
    ships.push_back(a2);
    squadron = std::make_unique<Squadron>(ships, "own");
    a1->m_shipsAttacking.push_back(e1);
    friendly->m_shipsAttacking.push_back(e2);
  }
  void TearDown() override {
    squadron.reset();
    Universe::Shutdown();
    setWorldUpCalls({});
    setAttackableForTests(nullptr);
    setPlayersUpCalls({});
    ShipTest::TearDown();
  }

  Ship& Place(const vector3& at, int player) {
    auto* ship = new Ship("Fighter", universe->getPlayer(player));
    universe->addAwakeSob(ship);
    ship->getRigidBody()->setPosition(at);
    ship->changedPosition();
    return *ship;
  }
  std::vector<Sob*> Targets(int32_t tactics) {
    Selection out;
    squadronGetRetaliationTargets(*squadron, out, static_cast<SquadronTactics>(tactics));
    return {out.begin(), out.end()};
  }

  Ship *a1 = nullptr, *a2 = nullptr, *friendly = nullptr, *e1 = nullptr, *e2 = nullptr, *hidden = nullptr;
  std::unique_ptr<Squadron> squadron;
};

TEST_F(RetaliationTest, TacticsDecideWhomTheSquadronAnswers) {
  ASSERT_NE(squadron->getActiveCommand(), nullptr);
  EXPECT_EQ(Targets(2), std::vector<Sob*>{});                  // passive: nobody, though attacked
  EXPECT_EQ(Targets(1), (std::vector<Sob*>{e1, e2}));           // defensive: its and its friends' attackers
  EXPECT_EQ(Targets(0), (std::vector<Sob*>{e1}));               // aggressive: seen hostiles in range
  // The unseen hostile becomes a target as soon as it attacks.
  a2->m_shipsAttacking.push_back(hidden);
  EXPECT_EQ(Targets(0), (std::vector<Sob*>{e1, hidden}));
  // The squadron's own tactics.
  Selection own;
  squadronGetRetaliationTargets(*squadron, own);
  EXPECT_EQ(std::vector<Sob*>(own.begin(), own.end()), (std::vector<Sob*>{e1, hidden, e2}));
}

TEST_F(RetaliationTest, OneCloakedShipStopsTheWholeSquadron) {
  static_cast<TestCloak*>(a2->getCompanion(ShipCompanionKind::CloakManager))->on = true;
  for (int32_t tactics : {0, 1, 2}) EXPECT_EQ(Targets(tactics), std::vector<Sob*>{}) << tactics;
}

TEST_F(RetaliationTest, RangeQueriesFilterByRelationAndDropBadTargets) {
  Selection out;
  squadronGetShipsInRetaliationRange(*squadron, out, RR_Own | RR_Allied);
  EXPECT_EQ(std::vector<Sob*>(out.begin(), out.end()), (std::vector<Sob*>{a1, a2, friendly}));
  // A ship being captured by an ally of the owner is left alone.
  static Ship* s_captured = nullptr;
  s_captured = e1;
  SquadronsUpCalls calls;
  calls.capturedByAlly = [](const Ship& ship, const Player*) { return &ship == s_captured; };
  setSquadronsUpCalls(calls);
  Ship::setCompanionMakerForTests(ShipCompanionKind::CaptureManager, [](Ship&) -> ShipCompanion* { return new TestCloak; });
  Ship& held = Place({600, 0, 0}, 1);
  held.getVisibility()->visualSpot(0);
  s_captured = &held;
  squadronGetShipsInRetaliationRange(*squadron, out, RR_Hostile);
  EXPECT_EQ(std::vector<Sob*>(out.begin(), out.end()), (std::vector<Sob*>{e1}));
  EXPECT_FALSE(badRetaliationTarget(&held, nullptr));
  setSquadronsUpCalls({});
}

// Over random fields of own, allied, hostile and unseen ships, with attackers named many times
// over, bad and unattackable targets, and result sets that already hold members (bad ones
// too) or keep their order on removal: the same targets in the same order as the reference.
TEST_F(RetaliationTest, TargetsMatchTheReferenceScanOverRandomFields) {
  SquadronsUpCalls calls;
  calls.capturedByAlly = [](const Ship& ship, const Player*) { return Listed(s_bad, &ship); };
  setSquadronsUpCalls(calls);
  Ship::setCompanionMakerForTests(ShipCompanionKind::CaptureManager, [](Ship&) -> ShipCompanion* { return new TestCloak; });
  auto attackableHere = [](Command*, Sob* target) { return !Listed(s_unattackable, target); };
  setAttackableForTests(attackableHere);

  FieldRandom random(0x5eed66);
  std::vector<Ship*> field{friendly, e1, e2, hidden};
  std::vector<Ship*> own{a1, a2};
  for (int round = 0; round < 40; ++round) {
    // Fields from a handful of ships to several dozen, most within the range of 1000.
    const uint32_t added = round % 10 == 9 ? 30 : random.below(6);
    for (uint32_t i = 0; i < added; ++i) {
      const int player = static_cast<int>(random.below(3));
      const float reach = random.chance(80) ? 1000.0f : 4000.0f;
      const vector3 at{static_cast<float>(random.below(2000)) / 2000.0f * reach, 0.0f,
                       static_cast<float>(random.below(200)) - 100.0f};
      Ship& ship = Place(at, player);
      if (player == 1 && random.chance(70)) ship.getVisibility()->visualSpot(0);
      field.push_back(&ship);
    }
    std::vector<Ship*> everyone = field;
    everyone.insert(everyone.end(), own.begin(), own.end());
    s_bad.clear();
    s_unattackable.clear();
    for (Ship* ship : everyone) {
      ship->m_shipsAttacking.clear();
      if (random.chance(15)) s_bad.push_back(ship);
      if (random.chance(15)) s_unattackable.push_back(ship);
    }
    for (Ship* ship : everyone) {
      const uint32_t attackers = random.chance(40) ? random.below(5) : 0;
      for (uint32_t i = 0; i < attackers; ++i) ship->m_shipsAttacking.push_back(field[random.below(field.size())]);
    }
    // Now and then every target is attackable, so that nothing is dropped at the end.
    if (random.chance(25)) s_unattackable.clear();

    for (int32_t tactics : {0, 1, 2}) {
      for (uint32_t mask : {0u, static_cast<uint32_t>(UntrackedMask), static_cast<uint32_t>(KeepOrderMask)}) {
        Selection got(mask);
        Selection want(mask);
        const uint32_t held = random.chance(30) ? 1 + random.below(4) : 0;
        for (uint32_t i = 0; i < held; ++i) {
          Sob* sob = everyone[random.below(everyone.size())];
          got.push_back(sob);
          want.push_back(sob);
        }
        squadronGetRetaliationTargets(*squadron, got, static_cast<SquadronTactics>(tactics));
        ReferenceTargets(*squadron, want, static_cast<SquadronTactics>(tactics), attackableHere);
        ASSERT_EQ(std::vector<Sob*>(got.begin(), got.end()), std::vector<Sob*>(want.begin(), want.end()))
            << "round " << round << " tactics " << tactics << " mask " << mask << " held " << held;
      }
    }
  }
  for (Ship* ship : field) ship->m_shipsAttacking.clear();
  s_bad.clear();
  s_unattackable.clear();
  setSquadronsUpCalls({});
}

// Defensive tactics over random crowds of friends, many of them bad targets, of whom none, or
// only one anywhere in the list (the last too), is attacked while the squadron's own ships
// may be: the same targets in the same order as the reference.
TEST_F(RetaliationTest, DefensiveTargetsMatchTheReferenceWhenFewFriendsAreAttacked) {
  SquadronsUpCalls calls;
  calls.capturedByAlly = [](const Ship& ship, const Player*) { return Listed(s_bad, &ship); };
  setSquadronsUpCalls(calls);
  Ship::setCompanionMakerForTests(ShipCompanionKind::CaptureManager, [](Ship&) -> ShipCompanion* { return new TestCloak; });
  const auto attackable = [](Command*, Sob*) { return true; };

  FieldRandom random(0xdefe);
  std::vector<Ship*> field{friendly, e1, e2, hidden};
  for (int round = 0; round < 30; ++round) {
    for (uint32_t i = 0, added = random.below(8); i < added; ++i) {
      const int player = random.chance(50) ? 0 : 2;
      field.push_back(&Place({static_cast<float>(random.below(1400)), 0.0f, 0.0f}, player));
    }
    s_bad.clear();
    for (Ship* ship : field) {
      ship->m_shipsAttacking.clear();
      if (random.chance(40)) s_bad.push_back(ship);
    }
    for (Ship* own : {a1, a2}) {
      own->m_shipsAttacking.clear();
      if (random.chance(50)) own->m_shipsAttacking.push_back(e1);
    }
    const uint32_t pick = random.below(3);
    if (pick == 1) field.back()->m_shipsAttacking.push_back(e2);
    if (pick == 2) field[random.below(field.size())]->m_shipsAttacking.push_back(hidden);

    Selection got, want;
    squadronGetRetaliationTargets(*squadron, got, static_cast<SquadronTactics>(1));
    ReferenceTargets(*squadron, want, static_cast<SquadronTactics>(1), attackable);
    ASSERT_EQ(std::vector<Sob*>(got.begin(), got.end()), std::vector<Sob*>(want.begin(), want.end()))
        << "round " << round << " pick " << pick;
  }
  for (Ship* ship : field) ship->m_shipsAttacking.clear();
  s_bad.clear();
  setSquadronsUpCalls({});
}

// Over random fields of squadrons whose ships lie scattered through the world's list, forming
// gates (active, suspended or both) with own, allied, hostile or no squadrons, and ships being
// captured: the range query drops exactly the targets the bad-target test names, in order.
TEST_F(RetaliationTest, RangeQueriesDropExactlyTheBadTargetsOverRandomSquadrons) {
  SquadronsUpCalls calls;
  calls.capturedByAlly = [](const Ship& ship, const Player*) { return Listed(s_bad, &ship); };
  calls.gateSquadron = [](Command* command) { return static_cast<GateCommand*>(command)->gate; };
  setSquadronsUpCalls(calls);
  Ship::setCompanionMakerForTests(ShipCompanionKind::CaptureManager, [](Ship&) -> ShipCompanion* { return new TestCloak; });

  FieldRandom random(0x9a7e);
  std::vector<std::unique_ptr<Squadron>> squadrons;
  for (int round = 0; round < 12; ++round) {
    // Ships of every player placed in turn, then grouped into squadrons by player at random,
    // so that a squadron's ships are interleaved with others' in the list.
    std::vector<Ship*> unassigned[3];
    for (int i = 0; i < 30; ++i) {
      const int player = static_cast<int>(random.below(3));
      const vector3 at{static_cast<float>(random.below(1200)), 0.0f, static_cast<float>(random.below(200))};
      Ship& ship = Place(at, player);
      if (random.chance(85)) ship.getVisibility()->visualSpot(0);
      unassigned[player].push_back(&ship);
    }
    for (std::vector<Ship*>& ships : unassigned) {
      while (!ships.empty()) {
        Selection members;
        const uint32_t size = 1 + random.below(4);
        for (uint32_t i = 0; i < size && !ships.empty(); ++i) {
          const uint32_t pick = random.below(ships.size());
          members.push_back(ships[pick]);
          ships.erase(ships.begin() + pick);
        }
        squadrons.push_back(std::make_unique<Squadron>(members, "field"));
      }
    }
    s_bad.clear();
    for (auto& other : squadrons) {
      for (Sob* ship : other->getShips())
        if (random.chance(10)) s_bad.push_back(ship);
      if (!random.chance(40)) continue;
      // The gate's partner: the own squadron, any field squadron (of any player) or none.
      auto partner = [&]() -> Squadron* {
        const uint32_t pick = random.below(squadrons.size() + 2);
        return pick == 0 ? squadron.get() : pick == 1 ? nullptr : squadrons[pick - 2].get();
      };
      other->addCommand(new GateCommand(other.get(), partner()));
      if (random.chance(50)) other->makeCurrentCommandInactive(new GateCommand(other.get(), partner()));
      if (random.chance(30)) other->makeCurrentCommandInactive();
    }
    for (const uint32_t relations : {static_cast<uint32_t>(RR_Hostile), RR_Own | RR_Allied, RR_Own | RR_Allied | RR_Hostile}) {
      Selection found(UntrackedMask);
      const Ship* first = squadron->getFirstShip();
      universe->requestSobsWithinRadius(found, relations, 0x01, first->getPosition(), first->getStatic()->m_retaliationRange,
                                        0, true);
      // As the set drops members: each gap filled by the last member.
      found.makeElementsNotParam([](Sob* sob, void* owner) { return badRetaliationTarget(sob, owner); },
                                 universe->getPlayer(0));
      const std::vector<Sob*> expected(found.begin(), found.end());
      Selection got;
      squadronGetShipsInRetaliationRange(*squadron, got, relations);
      ASSERT_EQ(std::vector<Sob*>(got.begin(), got.end()), expected) << "round " << round << " relations " << relations;
    }
  }
  squadrons.clear();
  s_bad.clear();
  setSquadronsUpCalls({});
}

// Without a formation there is no slot to keep clear of others: only frozen ships are avoided.
TEST_F(RetaliationTest, AvoidanceNeedsAFormationExceptAroundFrozenShips) {
  // The squadron's ships leave their formation for this test and rejoin it before teardown.
  Formation* formation = a1->getFormation();
  a1->setFormation(nullptr);
  a2->setFormation(nullptr);
  EXPECT_FALSE(shipNeedsToAvoid(*a1, e1));
  EXPECT_FALSE(shipNeedsToAvoid(*e1, a1));  // no squadron
  e1->m_frozen = true;
  EXPECT_TRUE(shipNeedsToAvoid(*a1, e1));
  EXPECT_TRUE(shipNeedsToAvoid(*friendly, e1));
  EXPECT_FALSE(shipNeedsToAvoid(*e1, a1));  // a frozen ship avoids nothing
  a2->m_frozen = true;
  EXPECT_TRUE(shipNeedsToAvoid(*a1, a2));   // even in its own squadron
  a1->setFormation(formation);
  a2->setFormation(formation);
}

// The avoidance test as it was written first, asking each object for its ship layer and
// squadron itself: the reference for the test that takes the other's ship layer once found.
uint32_t ReferenceRank(int32_t family) {
  const Family* f = FamilyListMgr::instance()->avoidanceFamily().GetFamily(family);
  return f != nullptr ? static_cast<uint32_t>(f->numParam) : 0u;
}
bool ReferenceDocking(const Formation* formation) {
  const FormationCommand* c = formation != nullptr ? formation->getCommand() : nullptr;
  if (c == nullptr) return false;
  const FormationCommandType type = c->getType();
  return type == FC_Dock || type == FC_Launch || type == FC_Latch;
}
Squadron* ReferenceSquadronOf(Sob* object) {
  Ship* ship = object != nullptr ? object->getShipPtr() : nullptr;
  return ship != nullptr ? ship->getSquadron() : nullptr;
}
bool ReferenceNeedsToAvoid(Ship& ship, Sob* other) {
  if (ship.m_frozen) return false;
  Ship* otherShip = other->getShipPtr();
  if (otherShip != nullptr && otherShip->m_frozen) return true;
  Squadron* squadron = ship.getSquadron();
  if (squadron == nullptr) return false;
  Squadron* otherSquadron = ReferenceSquadronOf(other);
  if (otherSquadron == squadron) return false;
  const Formation* formation = ship.getFormation();
  Command* active = squadron->getActiveCommand();
  if (formation == nullptr || active == nullptr) return false;
  const bool far = (ship.getPosition() - formation->getPosition()).lengthSquared() > 10000.0f;
  if (!far && ship.getVelocity().lengthSquared() < 0.1f && other->getVelocity().lengthSquared() < 0.1f &&
      other->getAngularVelocity().lengthSquared() < 0.01f && ship.getAngularVelocity().lengthSquared() < 0.01f)
    return false;
  if (formation->getSobToNotAvoid() == other) return false;
  if (otherSquadron != nullptr && squadron->getSquadNotToAvoid() == otherSquadron) return false;
  if (!active->useAvoidance() || active->getSobToNotAvoid() == other) return false;
  if (const Command* inactive = squadron->getInactiveCommand(); inactive != nullptr && inactive->getSobToNotAvoid() == other)
    return false;
  if (otherSquadron != nullptr && otherSquadron->getActiveCommand() != nullptr &&
      otherSquadron->getActiveCommand()->getSobToNotAvoid() == &ship)
    return false;
  if (ship.isLatched()) return false;
  if (otherShip != nullptr && ReferenceDocking(formation) && ReferenceDocking(otherShip->getFormation()) &&
      formation->getCommand()->getSobToNotAvoid() == otherShip->getFormation()->getCommand()->getSobToNotAvoid())
    return false;
  const uint32_t own = ReferenceRank(ship.getStatic()->GetAvoidanceFamilyIndex());
  const uint32_t theirs = other->getStatic() != nullptr ? ReferenceRank(other->getStatic()->GetAvoidanceFamilyIndex()) : 0u;
  if (own > theirs) return false;
  if (far) return true;
  const int32_t minimal = ship.getStatic()->m_minimalFamilyToFindPathAround;
  if (FamilyListMgr::instance()->avoidanceFamily().GetFamily(minimal) != nullptr && theirs < ReferenceRank(minimal))
    return true;
  return formation->finishedMovementGoals(false, 0.0f, false);
}

// Each ship frozen one time in ten, placed near or far, and moving or not; its velocity's y is
// its mark, scale times one more than its place in ships, by which a test knows its obstacle.
void ScatterShips(FieldRandom& random, const std::vector<Ship*>& ships, float scale) {
  for (std::size_t i = 0; i < ships.size(); ++i) {
    Ship* ship = ships[i];
    ship->m_frozen = random.chance(10);
    const float spread = random.chance(50) ? 40.0f : 400.0f;
    ship->getRigidBody()->setPosition(
        {random.uniform(-spread, spread), random.uniform(-spread, spread), random.uniform(-spread, spread)});
    const float mark = scale * static_cast<float>(i + 1);
    ship->getRigidBody()->setVelocity(random.chance(50) ? vector3(0.0f, mark, 0.0f) : vector3(random.uniform(-5, 5), mark, 0.0f));
    ship->changedPosition();
  }
}

// Runs the response over pairs and checks each ship's registrations, all passes so far, against
// what the reference says each pair in turn adds (an obstacle's mark is its y velocity).
void ExpectResponsesAsTheReference(const std::vector<std::pair<Sob*, Sob*>>& pairs, const std::vector<Ship*>& ships,
                                   std::vector<std::vector<float>>& expected, int round) {
  for (const auto& [a, b] : pairs) {
    for (const auto& [ship, other] : {std::pair{a, b}, std::pair{b, a}}) {
      if (ReferenceNeedsToAvoid(*ship->getShipPtr(), other))
        expected[std::find(ships.begin(), ships.end(), ship) - ships.begin()].push_back(other->getVelocity().y);
    }
  }
  AvoidanceCallback(pairs.data(), pairs.size());
  for (std::size_t i = 0; i < ships.size(); ++i) {
    std::vector<float> marks;
    for (const auto& o : ShipSteering::controller(*ships[i])->getAvoidedObstacles()) marks.push_back(o.motion.y);
    ASSERT_EQ(marks, expected[i]) << "round " << round << " ship " << i;
  }
}

// Over random states of the fixture's ships (frozen, resting or moving, near or far from their
// formation, in one squadron, in two, in none, the squadrons naming each other not to avoid) and
// every ordered pair, the test answers as the reference.
TEST_F(RetaliationTest, AvoidanceAnswersAsTheReferenceOverRandomStates) {
  Selection enemies;
  enemies.push_back(e1);
  enemies.push_back(e2);
  auto enemy = std::make_unique<Squadron>(enemies, "enemy");
  const std::vector<Ship*> ships = {a1, a2, friendly, e1, e2, hidden};
  FieldRandom random(66);
  int yes = 0;
  int asks = 0;
  for (int round = 0; round < 200; ++round) {
    for (Ship* ship : ships) {
      ship->m_frozen = random.chance(15);
      const float spread = random.chance(50) ? 40.0f : 400.0f;
      ship->getRigidBody()->setPosition(
          {random.uniform(-spread, spread), random.uniform(-spread, spread), random.uniform(-spread, spread)});
      ship->getRigidBody()->setVelocity(random.chance(50) ? vector3() : vector3(random.uniform(-5, 5), 0.0f, 0.0f));
      ship->changedPosition();
    }
    squadron->setSquadNotToAvoid(random.chance(30) ? enemy.get() : nullptr);
    for (Ship* a : ships) {
      for (Ship* b : ships) {
        if (a == b) continue;
        const bool expected = ReferenceNeedsToAvoid(*a, b);
        ASSERT_EQ(shipNeedsToAvoid(*a, b), expected) << "round " << round << " " << a->getSobID().getID() << " of "
                                                     << b->getSobID().getID();
        yes += expected ? 1 : 0;
        ++asks;
      }
    }
  }
  // Both answers come up often.
  EXPECT_GT(yes, asks / 20);
  EXPECT_LT(yes, asks - asks / 20);
  for (Ship* ship : ships) ship->m_frozen = false;
  squadron->setSquadNotToAvoid(nullptr);
  enemy.reset();
}

// A path finder that only takes obstacles.
class KeepingPathFinder : public ShipPathFinder {
 public:
  void addObject(const Collision::OBB&, const vector3&, const vector3&, float) override {}
  void clearObjects() override {}
  bool findPathForShipAvoidance(const vector3&, const vector3& to, vector3& next) override { return next = to, false; }
};

// Over random states and random lists of pairs (runs sharing their second object, both orders,
// repeats, dead objects; every tenth list hundreds of pairs long with objects first met late, as
// a crowd's pass answers its pairs a few hundred at a time), the response registers with each
// ship what the reference asked pair by pair would, in the same order, with the ship's size
// turned its body's way. Obstacles are told apart by their velocities.
TEST_F(RetaliationTest, TheAvoidanceResponseRegistersWhatEachPairInTurnWould) {
  ShipsUpCalls hooks = shipsUpCalls();
  hooks.makePathFinder = [](float, bool, bool) -> ShipPathFinder* { return new KeepingPathFinder; };
  setShipsUpCalls(hooks);
  std::vector<Ship*> ships = {a1, a2, friendly, e1, e2, hidden};
  std::vector<Ship*> steered;
  Selection others;
  DefineShip("Steered", "s.controllerType = 'Ship'");
  Ship::setControllerForTests(nullptr);  // the ships' own controllers
  for (int i = 0; i < 5; ++i) {
    auto* ship = new Ship("Steered", universe->getPlayer(i % 3));
    universe->addAwakeSob(ship);
    steered.push_back(ship);
    ASSERT_NE(ShipSteering::controller(*ship), nullptr);
    if (i < 3) others.push_back(steered.back());
  }
  ships.insert(ships.end(), steered.begin(), steered.end());
  auto others_ = std::make_unique<Squadron>(others, "others");
  FieldRandom random(66);
  std::vector<std::vector<float>> expected(steered.size());
  // Each registration's mark and the size it was registered with.
  auto registered = [&](std::size_t i) {
    std::vector<float> marks;
    for (const auto& o : ShipSteering::controller(*steered[i])->getAvoidedObstacles())
      marks.insert(marks.end(), {o.motion.y, o.extent.x, o.extent.y, o.extent.z});
    return marks;
  };
  // The ship's half size turned into its body's axes, as each of its registrations takes it.
  auto turnedSize = [](Ship& ship) {
    const vector3& e = ShipSteering::controller(ship)->m_avoidExtent;
    const matrix3& axes = ship.getRigidBody()->getOrientationMatrix();
    return vector3{dot(axes.GetRow(0), e), dot(axes.GetRow(1), e), dot(axes.GetRow(2), e)};
  };
  // Sizes of their own (the type has no box).
  for (std::size_t i = 0; i < steered.size(); ++i)
    ShipSteering::controller(*steered[i])->m_avoidExtent = {1.0f + static_cast<float>(i), 2.0f, 0.5f};
  std::size_t total = 0;
  for (int round = 0; round < 150; ++round) {
    for (std::size_t i = 0; i < ships.size(); ++i) {
      Ship* ship = ships[i];
      ship->m_frozen = random.chance(15);
      ship->setDead(random.chance(10));
      const float spread = random.chance(50) ? 40.0f : 400.0f;
      ship->getRigidBody()->setPosition(
          {random.uniform(-spread, spread), random.uniform(-spread, spread), random.uniform(-spread, spread)});
      const float mark = 0.01f * static_cast<float>(i + 1);
      ship->getRigidBody()->setVelocity(random.chance(50) ? vector3(0.0f, mark, 0.0f) : vector3(random.uniform(-5, 5), mark, 0.0f));
      // Each ship turned its own way, so that the sizes its obstacles are registered with differ.
      ship->getRigidBody()->setOrientation(
          quat(random.uniform(0.0f, 6.0f), vector3(random.uniform(-1, 1), random.uniform(-1, 1), 1.0f).Normalize()));
      ship->changedPosition();
    }
    std::vector<std::pair<Sob*, Sob*>> pairs;
    const bool crowd = round % 10 == 9;
    for (uint32_t n = crowd ? 600 + random.below(400) : random.below(40); pairs.size() < n;) {
      // A crowd's first half of pairs is of the fixture's ships only: the steered ones are first
      // met past its first few hundred pairs.
      const auto among = static_cast<uint32_t>(crowd && pairs.size() < n / 2 ? ships.size() - steered.size() : ships.size());
      Sob* second = ships[random.below(among)];
      for (uint32_t run = 1 + random.below(6); run > 0 && pairs.size() < n; --run) {
        Sob* first = ships[random.below(among)];
        if (first != second) pairs.emplace_back(first, second);
      }
    }
    for (const auto& [a, b] : pairs) {
      if (a->isDead() || b->isDead()) continue;
      for (const auto& [ship, other] : {std::pair{a, b}, std::pair{b, a}}) {
        const auto at = std::find(steered.begin(), steered.end(), ship);
        if (at != steered.end() && ReferenceNeedsToAvoid(*ship->getShipPtr(), other)) {
          const vector3 size = turnedSize(*ship->getShipPtr());
          expected[at - steered.begin()].insert(expected[at - steered.begin()].end(),
                                                {other->getVelocity().y, size.x, size.y, size.z});
        }
      }
    }
    AvoidanceCallback(pairs.data(), pairs.size());
    for (std::size_t i = 0; i < steered.size(); ++i) ASSERT_EQ(registered(i), expected[i]) << "round " << round << " ship " << i;
  }
  for (const auto& marks : expected) total += marks.size() / 4;
  EXPECT_GT(total, 500u);
  for (Ship* ship : ships) {
    ship->m_frozen = false;
    ship->setDead(false);
  }
  others_.reset();
}

// A squadron's command naming an object not to avoid, or avoiding nothing.
class NamingCommand : public Command {
 public:
  NamingCommand(Squadron* squadron, Sob* name, bool avoids) : Command(squadron, CO_Game), name(name), avoids(avoids) {}
  bool update(float) override { return true; }
  bool canBeInterrupted(CommandType, Command*) override { return true; }
  CommandType getCommandType() const override { return COMMAND_Move; }
  const char* getName() const override { return "COMMAND_Move"; }
  Sob* getSobToNotAvoid() const override { return name; }
  bool useAvoidance() const override { return avoids; }
  Sob* name;
  bool avoids;
};

// A formation's command of a chosen kind naming an object not to avoid.
class NamingFormationCommand : public FormationCommand {
 public:
  NamingFormationCommand(Formation* formation, FormationCommandType type, Sob* name)
      : FormationCommand(formation), type(type), name(name) {}
  bool update(float) override { return true; }
  FormationCommandType getType() const override { return type; }
  Sob* getSobToNotAvoid() const override { return name; }
  FormationCommandType type;
  Sob* name;
};

// Over random commands of three squadrons and their formations (naming any ship or none not to
// avoid, avoiding nothing, suspended, docking, launching, latching or not) and random lists of
// pairs (runs sharing their second object), the test and the response answer as the reference.
TEST_F(RetaliationTest, AvoidanceFollowsWhatCommandsNameOverRandomStates) {
  static FormationCommandType s_type = FC_Move;
  static Sob* s_name = nullptr;
  ShipsUpCalls hooks = shipsUpCalls();
  hooks.makePathFinder = [](float, bool, bool) -> ShipPathFinder* { return new KeepingPathFinder; };
  setShipsUpCalls(hooks);
  SquadronsUpCalls calls = squadronsUpCalls();
  calls.makeFormationDock = [](Formation& formation, Ship*, uint32_t) -> FormationCommand* {
    return new NamingFormationCommand(&formation, s_type, s_name);
  };
  setSquadronsUpCalls(calls);
  DefineShip("Steered", "s.controllerType = 'Ship'");
  Ship::setControllerForTests(nullptr);
  std::vector<Ship*> ships;
  std::vector<std::unique_ptr<Squadron>> squadrons;
  for (int s = 0; s < 3; ++s) {
    Selection members;
    for (int i = 0; i < 3; ++i) {
      auto* ship = new Ship("Steered", universe->getPlayer(s));
      universe->addAwakeSob(ship);
      ships.push_back(ship);
      members.push_back(ship);
    }
    squadrons.push_back(std::make_unique<Squadron>(members, "named"));
  }
  FieldRandom random(69);
  auto anyShip = [&]() -> Sob* {
    const uint32_t pick = random.below(static_cast<uint32_t>(ships.size() + 2));
    return pick < ships.size() ? ships[pick] : nullptr;
  };
  std::vector<std::vector<float>> expected(ships.size());
  int yes = 0;
  int asks = 0;
  for (int round = 0; round < 150; ++round) {
    ScatterShips(random, ships, 0.01f);
    for (auto& squadron : squadrons) {
      squadron->addCommand(new NamingCommand(squadron.get(), anyShip(), !random.chance(15)));
      if (random.chance(40)) squadron->makeCurrentCommandInactive(new NamingCommand(squadron.get(), anyShip(), !random.chance(15)));
      s_type = static_cast<FormationCommandType>(random.below(5));
      s_name = random.chance(30) ? nullptr : anyShip();
      squadron->getFirstShip()->getFormation()->Dock(nullptr, 0);
    }
    for (Ship* a : ships) {
      for (Ship* b : ships) {
        if (a == b) continue;
        const bool answer = ReferenceNeedsToAvoid(*a, b);
        ASSERT_EQ(shipNeedsToAvoid(*a, b), answer) << "round " << round;
        yes += answer ? 1 : 0;
        ++asks;
      }
    }
    std::vector<std::pair<Sob*, Sob*>> pairs;
    for (uint32_t n = random.below(round % 10 == 9 ? 1000 : 40); pairs.size() < n;) {
      Sob* second = ships[random.below(static_cast<uint32_t>(ships.size()))];
      for (uint32_t run = 1 + random.below(6); run > 0 && pairs.size() < n; --run) {
        Sob* first = ships[random.below(static_cast<uint32_t>(ships.size()))];
        if (first != second) pairs.emplace_back(first, second);
      }
    }
    ExpectResponsesAsTheReference(pairs, ships, expected, round);
  }
  // Both answers come up often.
  EXPECT_GT(yes, asks / 20);
  EXPECT_LT(yes, asks - asks / 20);
  for (Ship* ship : ships) ship->m_frozen = false;
  squadrons.clear();
  setSquadronsUpCalls({});
}

// Over types of avoidance families of different ranks, none, or an index past the list, and
// minimal families to find a way around of each kind, the test and the response answer as the
// reference; a family the list gains between two passes counts from the next pass on.
TEST_F(RetaliationTest, AvoidanceRanksFollowTheFamilyListOverPasses) {
  ShipsUpCalls hooks = shipsUpCalls();
  hooks.makePathFinder = [](float, bool, bool) -> ShipPathFinder* { return new KeepingPathFinder; };
  setShipsUpCalls(hooks);
  FamilyList& families = FamilyListMgr::instance()->avoidanceFamily();
  const int32_t base = families.GetCount();
  families.AddFamily("AvoidLow").numParam = 1;
  families.AddFamily("AvoidHigh").numParam = 5;
  families.AddFamily("AvoidFlat").numParam = 0;
  const char* const kinds[] = {"Steered0", "Steered1", "Steered2"};
  for (const char* kind : kinds) DefineShip(kind, "s.controllerType = 'Ship'");
  Ship::setControllerForTests(nullptr);
  std::vector<Ship*> ships;
  Selection members;
  for (int i = 0; i < 12; ++i) {
    auto* ship = new Ship(kinds[i % 3], universe->getPlayer(i % 3));
    universe->addAwakeSob(ship);
    ships.push_back(ship);
    if (i < 8) members.push_back(ship);
  }
  auto crowd = std::make_unique<Squadron>(members, "crowd");
  // The family a later pass adds: an index past the list until then.
  const int32_t added = base + 3;
  const int32_t choices[] = {-1, base, base + 1, base + 2, added, base + 40};
  FieldRandom random(68);
  std::vector<std::vector<float>> expected(ships.size());
  int yes = 0;
  for (int round = 0; round < 120; ++round) {
    if (round == 60) families.AddFamily("AvoidAdded").numParam = 3;
    for (const char* kind : kinds) {
      Type(kind)->m_avoidanceFamily = choices[random.below(6)];
      Type(kind)->m_minimalFamilyToFindPathAround = choices[random.below(6)];
    }
    ScatterShips(random, ships, 1.0f);
    std::vector<std::pair<Sob*, Sob*>> pairs;
    for (Ship* a : ships) {
      for (Ship* b : ships) {
        if (a == b) continue;
        const bool answer = ReferenceNeedsToAvoid(*a, b);
        ASSERT_EQ(shipNeedsToAvoid(*a, b), answer) << "round " << round;
        yes += answer ? 1 : 0;
        if (a < b || random.chance(20)) pairs.emplace_back(a, b);
      }
    }
    ExpectResponsesAsTheReference(pairs, ships, expected, round);
  }
  EXPECT_GT(yes, 1000);
  for (Ship* ship : ships) ship->m_frozen = false;
  crowd.reset();
  // The next test starts from a new list.
  FamilyListMgr::shutdown();
}

}  // namespace
