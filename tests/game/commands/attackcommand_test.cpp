// The attack command in a small game: a squadron of raiders (player 0) against targets of an
// enemy (player 1), with stand-ins for what the weapons' layer above gives (the style scripts'
// reader, the formations' attack command and the weapon range).

#include "game/commands/attackcommand.h"
#include "game/commands/sharedtargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "game/commands/formationmovecommand.h"
#include "game/players/alliance.h"
#include "game/players/gameevents.h"
#include "game/squadrons/retaliation.h"
#include "game/world/itweak.h"
#include "game/ships/shipconfig.h"
#include "game/ships/upcalls.h"
#include "support/report_capture.h"
#include "support/save_image.h"
#include "tests/game/squadrons/squadron_fixture.h"
#include "tests/game/world/test_sob.h"

namespace squadtest {
namespace {

// A style record stands in for the styles' own: only its way of breaking formation is read.
struct FakeStyle {
  int32_t how = 0;
};

int32_t LoadStyle(const char*, const char* name, int32_t, std::shared_ptr<AttackStyleStatic>& out) {
  static const std::map<std::string, int32_t> kHow = {{"Straight", 0}, {"Climb", 1}, {"Break", 2}, {"Odd", 7}};
  const std::string n = name;
  if (n == "Faulty") return kAttackStyleUnknown;
  if (n == "NoData") return 3;
  const auto how = kHow.find(n);
  if (how == kHow.end()) return kAttackStyleUnknown;
  auto owner = std::make_shared<FakeStyle>(FakeStyle{how->second});
  // The record is only handed back to HowToBreak, which knows what it is.
  out = std::shared_ptr<AttackStyleStatic>(owner, reinterpret_cast<AttackStyleStatic*>(owner.get()));
  return 1;
}
int32_t HowToBreak(const AttackStyleStatic& style) { return reinterpret_cast<const FakeStyle&>(style).how; }

// A formation's attack that runs for ever and takes new targets when allowed.
class FakeFormationAttack : public FormationCommand {
 public:
  FakeFormationAttack(Formation* formation, const Selection& targets) : FormationCommand(formation), m_targets(targets) {}
  bool update(float) override { return false; }
  FormationCommandType getType() const override { return FC_Attack; }
  bool handleNewTargets(const Selection& targets) override {
    if (!s_accept) return false;
    m_targets = targets;
    return true;
  }
  Sob* getTargetNonDeterministicSafe() const override { return m_targets.empty() ? nullptr : m_targets[0]; }
  const Selection& targets() const { return m_targets; }
  static bool s_accept;

 private:
  Selection m_targets;
};
bool FakeFormationAttack::s_accept = true;

constexpr float kWeaponRange = 1000.0f;

// The squadrons' order rules, with attacks decided by the type's attack ability.
// The squadron fixture's calls, whose order rule the attack test widens.
ShipsUpCalls g_fixtureCalls;

class AttackTest : public SquadronTest {
 protected:
  std::string tuning() const override {
    std::string text = SquadronTest::tuning();
    text.append("CombatInfo = { priorityDistanceBandSize = 1000, distanceBandSize = 1000, attackerBandSize = 2 }\n");
    return text;
  }

  void SetUp() override {
    SquadronTest::SetUp();
    m_dir.write("scripts/FamilyList.lua",
                "attackFamily = { { name = 'Fighter', numParam = 1 }, { name = 'Frigate', numParam = 1 },\n"
                "  { name = 'Capital', numParam = 1 }, { name = 'Drone', numParam = 1 }, { name = 'Rock' } }\n"
                "avoidanceFamily = { { name = 'SmallRock' } }\n");
    FamilyListMgr::shutdown();
    for (const char* name : {"Straight", "Climb", "Break", "Odd", "Faulty", "NoData"})
      m_dir.write(std::string("scripts/attack/") + name + ".lua", "-- a style\n");
    ASSERT_TRUE(AttackCommand::install());
    ASSERT_TRUE(FormationMoveCommand::install());
    SquadronsUpCalls calls = squadronsUpCalls();
    calls.makeFormationAttack = [](Formation& formation, const Selection& targets) -> FormationCommand* {
      return new FakeFormationAttack(&formation, targets);
    };
    calls.maxActiveWeaponRange = [](const Ship&) { return kWeaponRange; };
    calls.loadAttackStyle = &LoadStyle;
    calls.howToBreakFormation = &HowToBreak;
    setSquadronsUpCalls(calls);
    g_fixtureCalls = shipsUpCalls();
    ShipsUpCalls ships = g_fixtureCalls;
    AttackCommandStaticInfo::fillUpCalls(ships);
    ships.orderRule = [](int32_t order) {
      return order == 2 ? Ship::OrderRule{Ship::OrderRule::ByAbility, AB_Attack} : g_fixtureCalls.orderRule(order);
    };
    setShipsUpCalls(ships);
    // The two players are enemies.
    PlayerAt(0)->setAllies(0);
    PlayerAt(1)->setAllies(0);
    FakeFormationAttack::s_accept = true;

    const std::string formations =
        "s.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'\n"
        "s.retaliationRange = 3000\ns.visualRange = 1000\n";
    DefineShip("Raider", formations + "s.SquadronSize = 5\ns.AttackFamily = 'Fighter'\n" +
                             "addAbility(s, 'CanAttack', 1, 2, 1, 0, 0.35, 1.5, 'Frigate, Fighter', 'Climb',"
                             " {Capital = 'Straight'}, {Frigate = 'Break'}, {Drone = 'Odd'})\n");
    DefineShip("Gentle", formations + "s.SquadronSize = 3\ns.AttackFamily = 'Fighter'\n" +
                             "addAbility(s, 'CanAttack', 1, 1, 0, 0, 0.35, 1, 'Fighter', 'Straight')\n");
    for (const char* family : {"Fighter", "Frigate", "Capital", "Drone", "Rock"})
      DefineShip(family, formations + "s.SquadronSize = 1\ns.AttackFamily = '" + family + "'\n");
    DefineShip("Nameless", formations + "s.SquadronSize = 1\n");
    DefineShip("Mover", formations + "s.SquadronSize = 2\ns.AttackFamily = 'Fighter'\naddAbility(s, 'MoveCommand', 1)\n");
  }

  void TearDown() override {
    setSquadronsUpCalls({});
    SaveObjectRegistryInstall("AttackCommand", nullptr);
    SaveObjectRegistryInstall("FormationMoveCommand", nullptr);
    SquadronTest::TearDown();
  }

  /// An awake ship of type for player at position, seen by player 0 unless told otherwise.
  Ship& Target(const char* type, const vector3& at, int player = 1, bool seen = true) {
    Ship& ship = WorldShip(type, PlayerAt(player));
    ship.getRigidBody()->setPosition(at);
    ship.changedPosition();
    if (seen) ship.getVisibility()->visualSpot(0);
    return ship;
  }
  /// An awake squadron of player 0 at the origin, flying one formation.
  static Squadron* Attackers(const char* type = "Raider", uint32_t count = 0) {
    Squadron* squadron = NewSquadron(type, 0, count);
    squadron->ReformFormation(squadron->getFirstShip());
    squadron->rouse();
    return squadron;
  }
  static Selection Targets(std::initializer_list<Sob*> sobs) {
    Selection targets(UntrackedMask);
    for (Sob* sob : sobs) targets.push_back(sob);
    return targets;
  }
  static AttackCommand* Order(Squadron* squadron, const Selection& targets,
                              Command::CommandOrigin origin = Command::CO_Player, bool retaliating = false) {
    squadron->orderAttackCommand(targets, 0, origin, retaliating, false, vector3::zero);
    return dynamic_cast<AttackCommand*>(squadron->getActiveCommand());
  }
  static const AttackCommandStaticInfo* Info(const char* type) {
    const auto* ship = dynamic_cast<const ShipStatic*>(staticGet(SobType::Ship, type));
    return ship != nullptr ? dynamic_cast<const AttackCommandStaticInfo*>(ship->m_config.getCommandStaticInfo(COMMAND_Attack))
                           : nullptr;
  }
  static int AttackingFormations(const Squadron* squadron) {
    int n = 0;
    for (const Formation* f : squadron->getFormations())
      n += f->getCommand() != nullptr && f->getCommand()->getType() == FC_Attack ? 1 : 0;
    return n;
  }
};

// ---- the keyword -------------------------------------------------------------------------------

TEST_F(AttackTest, CanAttackFillsTheTuningAndLoadsTheStyles) {
  const AttackCommandStaticInfo* info = Info("Raider");
  ASSERT_NE(info, nullptr) << solLoadFailure();
  EXPECT_EQ(info->m_nNumberOfShipsInMicroFormations, 2u);
  EXPECT_TRUE(info->m_kamikazeAllowed);
  EXPECT_FALSE(info->m_firingPositionFlag);
  EXPECT_EQ(info->m_breakRangeFactor, 1.5f);
  // Families: Fighter 0, Frigate 1, Capital 2, Drone 3, Rock 4.
  EXPECT_EQ(info->getPriority(1), 0u);
  EXPECT_EQ(info->getPriority(0), 1u);
  EXPECT_EQ(info->getPriority(2), 10000u);
  EXPECT_EQ(info->getPriority(-1), 10000u);
  EXPECT_EQ(info->GetAttackStyleForFamilyIndex(0), 1);
  EXPECT_EQ(info->howToBreakFormation(0), 1);
  EXPECT_EQ(info->howToBreakFormation(2), 0);
  EXPECT_EQ(info->howToBreakFormation(1), 2);
  // A value the scripts would refuse breaks straight rather than stopping the game.
  EXPECT_EQ(info->howToBreakFormation(3), 0);
  EXPECT_EQ(info->m_loadedStatics.size(), 4u);
  EXPECT_EQ(info->getAttackStyleStatic(4), info->getAttackStyleStatic(0));
  EXPECT_EQ(info->getAttackStyleStatic(5), nullptr);

  DefineShip("Sparse", "addAbility(s, 'CanAttack', 1)\n");
  DefineShip("Terse", "addAbility(s, 'CanAttack', 1, 4, 0, 0, 0.5, 1, 'Fighter', 'NoData')\n");
  const AttackCommandStaticInfo* terse = Info("Terse");
  ASSERT_NE(terse, nullptr) << solLoadFailure();
  // A script without data gives its style and no record.
  EXPECT_EQ(terse->m_defaultAttackStyle, 3);
  EXPECT_EQ(terse->getAttackStyleStatic(0), nullptr);
  EXPECT_EQ(terse->howToBreakFormation(0), 0);
  EXPECT_EQ(terse->m_nNumberOfShipsInMicroFormations, 4u);
}

TEST_F(AttackTest, CanAttackWithoutItsStylesFailsTheTypesLoad) {
  struct Case {
    const char* styles;
    const char* message;
  } cases[] = {
      {"'Missing'", "Unable to load attack style script data:scripts\\attack\\Missing.lua, the file does not exist"},
      {"'Faulty'", "CanAttack : Default Attack AI \"Faulty\" of ship \"BAD\" is not registered!"},
      {"'Climb', {Capital = 'Faulty'}", "CanAttack : Default Attack AI \"Faulty\" of ship \"BAD\" is not registered!"},
      {"'Climb', {Capital = 'Gone'}", "Unable to load attack style script data:scripts\\attack\\Gone.lua, the file does not exist"},
  };
  vr2test::ReportCapture capture;
  for (const Case& c : cases) {
    staticClose();
    DefineShip("BAD", std::string("addAbility(s, 'CanAttack', 1, 2, 0, 0, 0.35, 1, 'Fighter', ") + c.styles + ")\n");
    EXPECT_EQ(staticGet(SobType::Ship, "BAD"), nullptr) << c.styles;
    EXPECT_NE(solLoadFailure().find(c.message), std::string::npos) << solLoadFailure();
  }
}

// ---- ranking -----------------------------------------------------------------------------------

TEST_F(AttackTest, RankingPrefersPriorityThenBandsAttackersAngleAndDistance) {
  Ship& attacker = WorldShip("Raider", PlayerAt(0));
  const AttackSortData data{Info("Raider"), &attacker, nullptr};
  Ship& busy = Target("Fighter", {0, 0, 500});
  for (int i = 0; i < 3; ++i) busy.m_shipsAttacking.push_back(&WorldShip("Raider", PlayerAt(0)));
  Ship& idle = Target("Fighter", {500, 0, 0});
  Ship& ahead = Target("Fighter", {0, 0, 600});
  Ship& aside = Target("Fighter", {-550, 0, 0});
  Ship& near = Target("Fighter", {0, 0, 450});
  Ship& farBand = Target("Fighter", {0, 0, 1500});
  Ship& frigate = Target("Frigate", {0, 0, 1500});
  // Capital is unlisted: 10000 priority points, as many as 10000 bands of distance.
  Ship& capital = Target("Capital", {0, 0, 100});
  Ship& frigateBeyond = Target("Frigate", {0, 0, 10001500});
  Ship& frigateWithin = Target("Frigate", {0, 0, 9999500});
  Ship& dead = Target("Frigate", {0, 0, 100});
  dead.setCurrentHealth(0.0f);
  struct Case {
    const char* what;
    Ship* left;
    Ship* right;
    bool leftFirst;
  } cases[] = {
      {"more attackers, a higher band", &busy, &idle, true},
      {"fewer attackers", &idle, &busy, false},
      {"more nearly ahead", &ahead, &aside, true},
      {"same angle, nearer", &near, &ahead, true},
      {"same angle, farther", &ahead, &near, false},
      {"a nearer distance band wins over attackers", &idle, &farBand, true},
      {"a listed family first", &frigate, &farBand, true},
      {"unlisted within 10000 bands", &frigateWithin, &capital, true},
      {"unlisted beyond 10000 bands", &capital, &frigateBeyond, true},
      {"no health never first", &dead, &idle, false},
      {"against no health", &idle, &dead, true},
  };
  for (const Case& c : cases) {
    CompareShipsByPriority compare(data);
    EXPECT_EQ(compare.Compare(c.left, c.right), c.leftFirst) << c.what;
  }
  // The preferred target wins a tie of score.
  CompareShipsByPriority preferring({Info("Raider"), &attacker, &aside});
  EXPECT_TRUE(preferring.Compare(&aside, &ahead));
  EXPECT_FALSE(preferring.Compare(&ahead, &aside));

  Squadron* squadron = Attackers();
  EXPECT_EQ(AttackCommand::getBestTarget(squadron, Targets({&idle, &busy, &aside})), &busy);
  EXPECT_EQ(AttackCommand::getBestTarget(squadron, Selection()), nullptr);
}

// A ship that is being captured: only its presence is asked for.
class HeldMark : public ShipCompanion {
 public:
  bool save(SaveGameData*, SaveType) override { return true; }
  bool restore(SaveGameData*) override { return true; }
  const char* saveToken() override { return "CaptureManager"; }
};

// The ships an ally is capturing: the capture up-call answers from this set, emptied here, and
// every ship made from now on carries the capture companion the ranking asks for.
std::set<const Ship*>& HeldByAllies() {
  static std::set<const Ship*> s_held;
  s_held.clear();
  SquadronsUpCalls calls = squadronsUpCalls();
  calls.capturedByAlly = [](const Ship& ship, const Player*) { return s_held.count(&ship) != 0; };
  setSquadronsUpCalls(calls);
  Ship::setCompanionMakerForTests(ShipCompanionKind::CaptureManager, [](Ship&) -> ShipCompanion* { return new HeldMark; });
  return s_held;
}

// The tables' fixed-seed numbers: next(n) is below n.
struct Lcg {
  uint32_t seed;
  uint32_t operator()(uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  }
};

// The plain scan the search must agree with: the first member no later one ranks before.
Sob* ScanForBest(const Selection& targets, const AttackSortData& data) {
  if (targets.empty()) return nullptr;
  CompareShipsByPriority compare(data);
  Sob* best = targets[0];
  for (uint32_t i = 1; i < targets.size(); ++i)
    if (compare.Compare(targets[i], best)) best = targets[i];
  return best;
}

TEST_F(AttackTest, TheBestTargetIsTheOneThePlainScanFinds) {
  std::set<const Ship*>& s_held = HeldByAllies();
  Lcg next{12345};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Places on a coarse lattice, so that many share a distance, a band or an angle.
  auto place = [&]() {
    if (next(40) == 0) return vector3(nan, 0.0f, 0.0f);
    return vector3(500.0f * static_cast<float>(next(9)) - 2000.0f, 500.0f * static_cast<float>(next(3)),
                   500.0f * static_cast<float>(next(9)) - 2000.0f);
  };
  const char* types[] = {"Fighter", "Frigate", "Capital", "Drone", "Nameless"};
  std::vector<Ship*> pool;
  for (int i = 0; i < 80; ++i) {
    Ship& ship = Target(types[next(5)], place());
    const uint32_t health = next(12);
    if (health == 0) ship.setCurrentHealth(0.0f);
    if (health == 1) ship.setCurrentHealth(-5.0f);
    if (next(10) == 0) s_held.insert(&ship);
    for (uint32_t k = next(6); k > 0; --k) ship.m_shipsAttacking.push_back(&ship);
    pool.push_back(&ship);
  }
  Ship::setCompanionMakerForTests(ShipCompanionKind::CaptureManager, nullptr);
  Ship& attacker = WorldShip("Raider", PlayerAt(0));
  Ship& everyoneHeld = *pool[0];
  for (int round = 0; round < 3000; ++round) {
    attacker.getRigidBody()->setPosition(round % 97 == 0 ? vector3(nan, nan, nan) : place());
    attacker.changedPosition();
    // Sizes from one member to the whole pool and beyond (a list may hold a member twice).
    Selection targets(UntrackedMask);
    const uint32_t size = 1 + next(round % 5 == 0 ? 100 : 12);
    for (uint32_t k = 0; k < size; ++k) targets.push_back_no_find(pool[next(static_cast<uint32_t>(pool.size()))]);
    if (round % 50 == 0) {
      // Every member dead or held: the first stays.
      Selection odd(UntrackedMask);
      for (Sob* sob : targets)
        if (sob->getCurrentHealth() <= 0.0f || s_held.count(sob->getShipPtr()) != 0) odd.push_back_no_find(sob);
      odd.push_back_no_find(&everyoneHeld);
      targets = odd;
    }
    AttackSortData data{round % 7 == 0 ? nullptr : Info("Raider"), round % 11 == 0 ? nullptr : &attacker, nullptr};
    // The preferred target: none, a member, or a stranger to the list.
    const uint32_t preferred = next(3);
    if (preferred == 1) data.currentTarget = targets[next(targets.size())];
    if (preferred == 2) data.currentTarget = pool[next(static_cast<uint32_t>(pool.size()))];
    if (round % 3 == 0) data.distanceFrom = pool[next(static_cast<uint32_t>(pool.size()))];
    EXPECT_EQ(bestByPriority(targets, data), ScanForBest(targets, data)) << "round " << round << ", " << size << " members";
  }
  EXPECT_EQ(bestByPriority(Selection(), {Info("Raider"), &attacker, nullptr}), nullptr);
}

// Long lists whose members stand just inside and outside the distance bands' edges, most of
// the two families ranked first, in every order: the members the search passes over by their
// sums of squares alone are those the plain scan passes over too.
TEST_F(AttackTest, TheBestOfALongListAtTheBandsEdgesIsThePlainScans) {
  Lcg next{777};
  const vector3 directions[] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {0.6f, 0, 0.8f}, {-0.48f, 0.6f, 0.64f}};
  const float edges[] = {-1.0f, -0.01f, 0.0f, 0.01f, 1.0f, 500.0f};
  const char* types[] = {"Fighter", "Frigate", "Fighter", "Frigate", "Capital"};
  std::vector<Ship*> pool;
  for (int i = 0; i < 300; ++i) {
    const float radius = 1000.0f * static_cast<float>(next(12)) + edges[next(6)];
    Ship& ship = Target(types[next(5)], directions[next(5)] * radius);
    if (next(15) == 0) ship.setCurrentHealth(0.0f);
    for (uint32_t k = next(3); k > 0; --k) ship.m_shipsAttacking.push_back(&ship);
    pool.push_back(&ship);
  }
  Ship& attacker = WorldShip("Raider", PlayerAt(0));
  for (int round = 0; round < 400; ++round) {
    const float offset = round % 4 == 0 ? 0.0f : 0.5f * static_cast<float>(next(5));
    attacker.getRigidBody()->setPosition(vector3(offset, 0, 0));
    attacker.changedPosition();
    Selection targets(UntrackedMask);
    const uint32_t size = 40 + next(260);
    for (uint32_t k = 0; k < size; ++k) targets.push_back(pool[next(static_cast<uint32_t>(pool.size()))]);
    AttackSortData data{Info("Raider"), &attacker, nullptr};
    if (next(2) == 0) data.currentTarget = targets[next(targets.size())];
    EXPECT_EQ(bestByPriority(targets, data), ScanForBest(targets, data)) << "round " << round << ", " << size << " members";
  }
}

// One long list searched again and again, as a battle's formations search their shared list in a
// step, with every kind of change between two searches: members moved, killed, revived, held,
// removed, added or swapped for others (the same count), the attacker moved, the list refilled
// in its place. Each search agrees with the plain scan of the list as it is then.
TEST_F(AttackTest, RepeatedSearchesOfALongListSeeEveryChangeBetweenThem) {
  std::set<const Ship*>& s_held = HeldByAllies();
  Lcg next{4242};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A coarse lattice: many members share a distance band.
  auto place = [&]() {
    if (next(60) == 0) return vector3(nan, 0.0f, 0.0f);
    return vector3(700.0f * static_cast<float>(next(7)) - 2100.0f, 350.0f * static_cast<float>(next(3)),
                   700.0f * static_cast<float>(next(7)) - 2100.0f);
  };
  const char* types[] = {"Fighter", "Frigate", "Capital", "Fighter"};
  std::vector<Ship*> pool;
  for (int i = 0; i < 160; ++i) {
    Ship& ship = Target(types[next(4)], place());
    if (next(8) == 0) ship.setCurrentHealth(0.0f);
    for (uint32_t k = next(4); k > 0; --k) ship.m_shipsAttacking.push_back(&ship);
    pool.push_back(&ship);
  }
  Ship::setCompanionMakerForTests(ShipCompanionKind::CaptureManager, nullptr);
  Ship& attacker = WorldShip("Raider", PlayerAt(0));
  auto any = [&]() { return pool[next(static_cast<uint32_t>(pool.size()))]; };
  // Untracked, so that a member may be overwritten in place.
  Selection targets(UntrackedMask);
  auto refill = [&](uint32_t size) {
    Selection fresh(UntrackedMask);
    while (fresh.size() < size) fresh.push_back(any());
    targets = fresh;
  };
  refill(120);
  for (int round = 0; round < 1500; ++round) {
    switch (next(9)) {
      case 0: {
        Ship* moved = static_cast<Ship*>(targets[next(targets.size())]);
        moved->getRigidBody()->setPosition(next(3) == 0 ? attacker.getPosition() : place());
        moved->changedPosition();
        break;
      }
      case 1: targets[next(targets.size())]->setCurrentHealth(next(2) == 0 ? 0.0f : 100.0f); break;
      case 2: {
        const Ship* held = targets[next(targets.size())]->getShipPtr();
        if (!s_held.insert(held).second) s_held.erase(held);
        break;
      }
      case 3:
        if (targets.size() > 60) targets.remove(targets[next(targets.size())]);
        break;
      case 4: targets.push_back(any()); break;
      case 5: {
        // The same count, one member another.
        Sob* stranger = any();
        if (!targets.contains(stranger)) *(targets.begin() + next(targets.size())) = stranger;
        break;
      }
      case 6:
        attacker.getRigidBody()->setPosition(place());
        attacker.changedPosition();
        break;
      case 7: refill(50 + next(110)); break;
      default: break;
    }
    AttackSortData data{Info("Raider"), &attacker, nullptr};
    if (next(3) == 0) data.currentTarget = targets[next(targets.size())];
    if (next(5) == 0) data.distanceFrom = any();
    for (uint32_t ask = 1 + next(3); ask > 0; --ask)
      EXPECT_EQ(bestByPriority(targets, data), ScanForBest(targets, data)) << "round " << round;
  }
  // Every member dead: the walk ranks them all, the first stays.
  for (Sob* sob : targets) sob->setCurrentHealth(0.0f);
  for (int ask = 0; ask < 3; ++ask) EXPECT_EQ(bestByPriority(targets, {Info("Raider"), &attacker, nullptr}), targets[0]);
}

// Recorded members go four at a time once one is passed over; a member not passed over may stand
// at any place of its four, with the ones before it passed over: it is the best, or passed over by
// its band after all and the bound for the rest, or dead. Both searches (the first reads the
// members, the second the record) agree with the plain scan.
TEST_F(AttackTest, RepeatedSearchesFindAMemberAtEveryPlaceOfAFour) {
  Ship& attacker = WorldShip("Raider", PlayerAt(0));
  const vector3 at = attacker.getPosition();
  enum Kind { Best, Banded, Dead };
  for (int place = 0; place < 4; ++place) {
    for (Kind kind : {Best, Banded, Dead}) {
      SCOPED_TRACE(std::to_string(place) + " " + std::to_string(kind));
      // The first sets the best, the second the bound; the fours start after them.
      Selection targets(UntrackedMask);
      targets.push_back(&Target("Frigate", at + vector3(2000.0f, 0.0f, 0.0f)));
      targets.push_back(&Target("Frigate", at + vector3(1.0e6f, 0.0f, 0.0f)));
      Sob* odd = nullptr;
      for (int i = 2; i < 64; ++i) {
        const bool here = i == 2 + 4 * 5 + place;
        const float x = !here ? 2.0e6f : kind == Banded ? 5.0e5f : 1000.0f;
        Ship& ship = Target("Frigate", at + vector3(x, 0.0f, static_cast<float>(i)));
        if (here && kind == Dead) ship.setCurrentHealth(0.0f);
        if (here) odd = &ship;
        targets.push_back(&ship);
      }
      const AttackSortData data{Info("Raider"), &attacker, nullptr};
      Sob* expected = ScanForBest(targets, data);
      EXPECT_EQ(expected == odd, kind == Best);
      for (int ask = 0; ask < 2; ++ask) EXPECT_EQ(bestByPriority(targets, data), expected) << "ask " << ask;
    }
  }
}

// A member whose position no body holds is read from itself at every search, among recorded
// members that go four at a time once they are passed over: here one recorded far away that has
// come close since, in a four with far ones, after a dead ship far away set the bound.
TEST_F(AttackTest, RepeatedSearchesReadAMemberWithoutABodyFromItself) {
  vr2test::setStaticCreate(SobType::Asteroid, &vr2test::PlainStatic<static_cast<int>(SobType::Asteroid)>);
  Ship& attacker = WorldShip("Raider", PlayerAt(0));
  const vector3 at = attacker.getPosition();
  // The last priority (no attack family): passed over only some ten thousand bands out.
  vr2test::TestSob first(SobType::Asteroid, at + vector3(1500.0f, 0.0f, 0.0f));
  vr2test::TestSob comes(SobType::Asteroid, at + vector3(3.0e7f, 0.0f, 0.0f));
  Selection targets(UntrackedMask);
  targets.push_back(&first);
  auto deadFar = [&](float x) {
    Ship& ship = Target("Frigate", at + vector3(x, 0.0f, 0.0f));
    ship.setCurrentHealth(0.0f);
    targets.push_back(&ship);
  };
  deadFar(2.0e7f);
  targets.push_back(&comes);
  while (targets.size() < 64) deadFar(3.0e7f);
  const AttackSortData data{Info("Raider"), &attacker, nullptr};
  for (int ask = 0; ask < 2; ++ask) EXPECT_EQ(bestByPriority(targets, data), &first);
  comes.setPosition(at);
  EXPECT_EQ(ScanForBest(targets, data), &comes);
  EXPECT_EQ(bestByPriority(targets, data), &comes);
  targets.clear();
  vr2test::setStaticCreate(SobType::Asteroid, nullptr);
}

// Many lists of one fleet, as a battle's formations hold them: each in an order of its own
// (members swapped, moved to the end, dropped, added), shorter or longer than the others, some of
// another fleet, searched in turn as the world stands still or changes between the searches
// (members moved, killed or revived, a member without a body moved where no watch sees it, a
// list changed in place, lists made and dropped). A search may read the positions another list's
// search recorded, but only those of the members that list holds at the same places: each agrees
// with the plain scan of its own list as it is then.
TEST_F(AttackTest, SearchesOfManyOrdersOfOneFleetAgreeWithThePlainScan) {
  vr2test::setStaticCreate(SobType::Asteroid, &vr2test::PlainStatic<static_cast<int>(SobType::Asteroid)>);
  std::set<const Ship*>& s_held = HeldByAllies();
  Lcg next{9001};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A coarse lattice: many members share a distance band.
  auto place = [&]() {
    if (next(80) == 0) return vector3(nan, 0.0f, 0.0f);
    return vector3(800.0f * static_cast<float>(next(7)) - 2400.0f, 400.0f * static_cast<float>(next(3)),
                   800.0f * static_cast<float>(next(7)) - 2400.0f);
  };
  const char* types[] = {"Fighter", "Frigate", "Capital", "Fighter"};
  std::vector<Sob*> fleet;
  std::vector<Sob*> others;
  std::vector<Ship*> ships;
  for (int i = 0; i < 150; ++i) {
    Ship& ship = Target(types[next(4)], place());
    if (next(8) == 0) ship.setCurrentHealth(0.0f);
    for (uint32_t k = next(4); k > 0; --k) ship.m_shipsAttacking.push_back(&ship);
    (i < 110 ? fleet : others).push_back(&ship);
    ships.push_back(&ship);
  }
  Ship::setCompanionMakerForTests(ShipCompanionKind::CaptureManager, nullptr);
  // Members whose positions no body holds.
  std::vector<std::unique_ptr<vr2test::TestSob>> rocks;
  for (int i = 0; i < 6; ++i) {
    rocks.push_back(std::make_unique<vr2test::TestSob>(SobType::Asteroid, place()));
    fleet.push_back(rocks.back().get());
  }
  Ship& attacker = WorldShip("Raider", PlayerAt(0));
  auto any = [&](const std::vector<Sob*>& from) { return from[next(static_cast<uint32_t>(from.size()))]; };
  // An order of the fleet: a few members swapped, moved to the end, dropped or added.
  auto order = [&]() {
    std::vector<Sob*> members = fleet;
    for (uint32_t k = next(6); k > 0; --k) std::swap(members[next(100)], members[next(100)]);
    for (uint32_t k = next(4); k > 0; --k) {
      const uint32_t at = next(static_cast<uint32_t>(members.size()));
      members.push_back(members[at]);
      members.erase(members.begin() + at);
    }
    for (uint32_t k = next(3); k > 0; --k) members.erase(members.begin() + next(static_cast<uint32_t>(members.size())));
    members.resize(members.size() - next(40));
    for (uint32_t k = next(3); k > 0; --k) members.push_back(any(others));
    auto list = std::make_unique<Selection>(UntrackedMask);
    for (Sob* sob : members) list->push_back_no_find(sob);
    return list;
  };
  auto otherFleet = [&]() {
    auto list = std::make_unique<Selection>(UntrackedMask);
    for (Sob* sob : others) list->push_back_no_find(sob);
    for (int k = 0; k < 20; ++k) list->push_back_no_find(any(fleet));
    return list;
  };
  std::vector<std::unique_ptr<Selection>> lists;
  for (int i = 0; i < 6; ++i) lists.push_back(i == 5 ? otherFleet() : order());
  for (int round = 0; round < 1500; ++round) {
    switch (next(14)) {
      case 0: {
        Ship* moved = ships[next(static_cast<uint32_t>(ships.size()))];
        moved->getRigidBody()->setPosition(next(3) == 0 ? attacker.getPosition() : place());
        moved->changedPosition();
        break;
      }
      case 1: any(fleet)->setCurrentHealth(next(2) == 0 ? 0.0f : 100.0f); break;
      case 2: {
        const Ship* held = ships[next(static_cast<uint32_t>(ships.size()))];
        if (!s_held.insert(held).second) s_held.erase(held);
        break;
      }
      case 3: rocks[next(static_cast<uint32_t>(rocks.size()))]->setPosition(next(2) == 0 ? attacker.getPosition() : place()); break;
      case 4: {
        // In place: a new stamp, the members mostly where they were.
        Selection& list = *lists[next(static_cast<uint32_t>(lists.size()))];
        std::swap(*(list.begin() + next(list.size())), *(list.begin() + next(list.size())));
        break;
      }
      case 5: lists[next(static_cast<uint32_t>(lists.size()))] = next(6) == 0 ? otherFleet() : order(); break;
      case 6:
        attacker.getRigidBody()->setPosition(place());
        attacker.changedPosition();
        break;
      default: break;
    }
    Selection& targets = *lists[next(static_cast<uint32_t>(lists.size()))];
    AttackSortData data{Info("Raider"), &attacker, nullptr};
    if (next(3) == 0) data.currentTarget = targets[next(targets.size())];
    if (next(5) == 0) data.distanceFrom = any(fleet);
    for (uint32_t ask = 1 + next(2); ask > 0; --ask)
      EXPECT_EQ(bestByPriority(targets, data), ScanForBest(targets, data)) << "round " << round;
  }
  lists.clear();
  vr2test::setStaticCreate(SobType::Asteroid, nullptr);
}

// Long lists whose members stand in tight clusters, one run after another, so that most of a
// search's fours are passed over whole: the attacker stands anywhere, inside a cluster, on its
// edges or just off them; a cluster may hold a member whose position is not a number (distance
// band 0, never passed over) or one without a body, of the family ranked first, that comes right
// ahead of the attacker unseen by the records; the lists run in the clusters' order, shifted,
// with two clusters' runs swapped whole or a few members swapped, so that a search borrows a
// record that holds other members at some places. Each search agrees with the plain scan.
TEST_F(AttackTest, SearchesOfClusteredFleetsAgreeWithThePlainScan) {
  vr2test::setStaticCreate(SobType::Asteroid, &vr2test::PlainStatic<static_cast<int>(SobType::Asteroid)>);
  Lcg next{2718};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const char* types[] = {"Fighter", "Frigate", "Capital"};
  std::vector<vector3> centres;
  for (int c = 0; c < 14; ++c) {
    centres.push_back(vector3(1000.0f * static_cast<float>(next(9)) - 4000.0f, 1000.0f * static_cast<float>(next(3)),
                              1000.0f * static_cast<float>(next(9)) - 4000.0f));
  }
  std::vector<Sob*> pool;
  std::vector<std::unique_ptr<vr2test::TestSob>> rocks;
  for (size_t c = 0; c < centres.size(); ++c) {
    for (int k = 0; k < 16; ++k) {
      const vector3 at = centres[c] + vector3(static_cast<float>(next(5)) - 2.0f, 0.0f, static_cast<float>(next(5)) - 2.0f);
      if (k == 5 && c % 4 == 1) {
        rocks.push_back(std::make_unique<vr2test::TestSob>(SobType::Asteroid, at));
        pool.push_back(rocks.back().get());
        continue;
      }
      Ship& ship = Target(types[next(3)], k == 9 && c % 5 == 2 ? vector3(at.x, nan, at.z) : at);
      if (next(10) == 0) ship.setCurrentHealth(0.0f);
      pool.push_back(&ship);
    }
  }
  // The members without a body are of the family ranked first, so that one that came near wins.
  SobStatic* rockType = const_cast<SobStatic*>(rocks.front()->getStatic());
  rockType->m_attackFamily = 1;
  Ship& attacker = WorldShip("Raider", PlayerAt(0));
  std::vector<std::unique_ptr<Selection>> lists;
  // The pool shifted, two clusters' runs swapped whole, a few members swapped.
  auto made = [&](uint32_t shift, bool clusters, uint32_t swaps) {
    std::vector<Sob*> members(pool.size());
    for (size_t i = 0; i < pool.size(); ++i) members[i] = pool[(i + shift) % pool.size()];
    if (clusters) {
      const uint32_t a = next(static_cast<uint32_t>(centres.size()));
      const uint32_t b = next(static_cast<uint32_t>(centres.size()));
      std::swap_ranges(members.begin() + 16 * a, members.begin() + 16 * a + 16, members.begin() + 16 * b);
    }
    for (uint32_t k = swaps; k > 0; --k)
      std::swap(members[next(static_cast<uint32_t>(members.size()))], members[next(static_cast<uint32_t>(members.size()))]);
    auto list = std::make_unique<Selection>(UntrackedMask);
    for (Sob* sob : members) list->push_back_no_find(sob);
    return list;
  };
  lists.push_back(made(0, false, 0));
  lists.push_back(made(7, false, 0));
  lists.push_back(made(0, true, 3));
  for (int round = 0; round < 1200; ++round) {
    switch (next(6)) {
      case 0: rocks[next(static_cast<uint32_t>(rocks.size()))]->setPosition(centres[next(static_cast<uint32_t>(centres.size()))]); break;
      case 1: {
        const uint32_t shift = next(3) == 0 ? next(40) : 0;
        lists[next(static_cast<uint32_t>(lists.size()))] = made(shift, next(2) == 0, next(4));
        break;
      }
      default: break;
    }
    // Anywhere on the lattice, inside a cluster, on its faces, or just off them.
    vector3 at = centres[next(static_cast<uint32_t>(centres.size()))];
    const float offsets[] = {-2.0f, 2.0f, 0.0f, -2.5f, 2.5f, 400.0f, -999.0f};
    at += vector3(offsets[next(7)], offsets[next(7)], offsets[next(7)]);
    attacker.getRigidBody()->setPosition(at);
    attacker.changedPosition();
    // A member without a body comes right ahead of the attacker, unseen by the records.
    if (next(4) == 0) rocks[next(static_cast<uint32_t>(rocks.size()))]->setPosition(at + attacker.getCoordSys().GetRow(2));
    Selection& targets = *lists[next(static_cast<uint32_t>(lists.size()))];
    AttackSortData data{Info("Raider"), &attacker, nullptr};
    if (next(3) == 0) data.currentTarget = targets[next(targets.size())];
    for (uint32_t ask = 1 + next(2); ask > 0; --ask)
      EXPECT_EQ(bestByPriority(targets, data), ScanForBest(targets, data)) << "round " << round;
  }
  lists.clear();
  rockType->m_attackFamily = -1;
  vr2test::setStaticCreate(SobType::Asteroid, nullptr);
}

// Long lists searched again and again while no member moves, from many points: the later
// searches of a standing list visit its members nearest the point first and stop where no
// farther one can score as well as the best found. Each case a fleet's shape and a priority band
// size; every search, from every point, with and without a preferred target, against the plain
// scan.
TEST_F(AttackTest, SearchesOfStandingListsFromManyPointsAgreeWithThePlainScan) {
  std::set<const Ship*>& s_held = HeldByAllies();
  Lcg next{31337};
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Member {
    const char* type;
    vector3 at;
    bool dead;
    bool held;
  };
  const char* families[] = {"Fighter", "Frigate", "Capital"};
  auto family = [&]() { return families[next(3)]; };
  // Some dead, some held by an ally, of the given share in twelve each.
  auto mixed = [&](const vector3& at, uint32_t dead, uint32_t held) {
    return Member{family(), at, next(12) < dead, next(12) < held};
  };
  // A lattice of n members spaced by step about centre.
  auto lattice = [&](std::vector<Member>& out, uint32_t n, const vector3& centre, float step, uint32_t dead,
                     uint32_t held) {
    for (uint32_t i = 0; i < n; ++i) {
      const vector3 at(static_cast<float>(next(9)) - 4.0f, static_cast<float>(next(3)) - 1.0f,
                       static_cast<float>(next(9)) - 4.0f);
      out.push_back(mixed(centre + at * step, dead, held));
    }
  };
  const vector3 axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  struct Case {
    const char* what;
    float band;
    std::function<std::vector<Member>()> members;
    std::vector<vector3> from;
  };
  const Case cases[] = {
      {"members at exactly the bands' edges and one step either side, along the axes", 1000.0f,
       [&] {
         std::vector<Member> out;
         for (int k = 0; k < 12; ++k)
           for (const vector3& axis : axes) {
             const float edge = 1000.0f * static_cast<float>(k);
             for (float r : {edge, std::nextafter(edge, 0.0f), std::nextafter(edge, inf)})
               out.push_back(mixed(axis * r, 1, 1));
           }
         return out;
       },
       {{0, 0, 0}, {0.5f, 0, 0}, {1000, 0, 0}, {-3000, 0, 0}, {0, 0, 1.0e-3f}, {0, 6000, 0}}},
      {"the same at the tuning's band size", 0.99f,
       [&] {
         std::vector<Member> out;
         for (int k = 0; k < 10; ++k)
           for (const vector3& axis : axes) {
             const float edge = 0.99f * static_cast<float>(k * 3);
             for (float r : {edge, std::nextafter(edge, 0.0f), std::nextafter(edge, inf)})
               out.push_back(mixed(axis * r, 1, 1));
           }
         return out;
       },
       {{0, 0, 0}, {0.99f, 0, 0}, {0, -2.97f, 0}, {1.0e-6f, 0, 0}}},
      {"equal scores far apart: frigates around a sphere, fighters one band nearer", 1000.0f,
       [&] {
         std::vector<Member> out;
         const vector3 spread[] = {{0.6f, 0, 0.8f}, {-0.8f, 0.6f, 0}, {0, -0.6f, -0.8f}, {0.48f, 0.6f, -0.64f}};
         for (int i = 0; i < 40; ++i) {
           const vector3 direction = i < 24 ? axes[i % 6] : spread[i % 4] * (i % 8 < 4 ? 1.0f : -1.0f);
           out.push_back(Member{"Frigate", direction * 5500.0f, next(8) == 0, next(8) == 0});
           out.push_back(Member{"Fighter", direction * 4500.0f, next(8) == 0, next(8) == 0});
         }
         return out;
       },
       {{0, 0, 0}, {0.25f, 0, 0}, {0, 0, -0.25f}, {200, 100, 0}}},
      {"the best far away: near members dead, held or unlisted", 1000.0f,
       [&] {
         std::vector<Member> out;
         for (int i = 0; i < 60; ++i) {
           const vector3 at(static_cast<float>(next(7)) * 10.0f, 0.0f, static_cast<float>(next(7)) * 10.0f);
           const uint32_t kind = next(3);
           out.push_back(Member{kind == 2 ? "Capital" : family(), at, kind == 0, kind == 1});
         }
         // Within, on and just beyond ten thousand bands, where an unlisted family's score
         // starts.
         for (float x : {3.0e4f, 3.0e6f, 9.9995e6f, 1.0e7f, 1.00005e7f, 2.0e7f})
           for (const vector3& axis : axes) out.push_back(Member{next(2) == 0 ? "Frigate" : "Fighter", axis * x, false, false});
         return out;
       },
       {{30, 0, 30}, {0, 0, 0}, {-5000, 0, 0}, {2.0e7f, 0, 0}}},
      {"every member at one point", 1000.0f,
       [&] {
         std::vector<Member> out;
         for (int i = 0; i < 64; ++i) out.push_back(mixed({1500, 20, -40}, 2, 2));
         return out;
       },
       {{1500, 20, -40}, {1500, 20, -39.5f}, {-90000, 0, 0}}},
      {"two points and a lattice", 1000.0f,
       [&] {
         std::vector<Member> out;
         for (int i = 0; i < 30; ++i) out.push_back(mixed(i % 2 == 0 ? vector3(0, 0, 0) : vector3(2999.5f, 0, 0), 2, 2));
         lattice(out, 40, {0, 0, 0}, 500.0f, 2, 2);
         return out;
       },
       {{0, 0, 0}, {2999.5f, 0, 0}, {1500, 0, 0}, {1499.75f, 0, 0}, {500, -1500, 0}, {-1000, 1000, 2000}}},
      {"a lattice far coarser than the tuning's band size", 0.99f,
       [&] {
         std::vector<Member> out;
         lattice(out, 120, {0, 0, 0}, 50.0f, 2, 2);
         lattice(out, 40, {300, -100, 0}, 20.0f, 2, 2);
         return out;
       },
       {{0, 0, 0}, {25, -75, 0}, {0, -200, 0}, {120, 130, -210}, {-400, 0, 0}, {300, -100, 0}, {310, -160, 30}}},
      {"a band far wider than the fleet: every member in band 0", 1.0e30f,
       [&] {
         std::vector<Member> out;
         lattice(out, 100, {0, 0, 0}, 700.0f, 2, 2);
         return out;
       },
       {{0, 0, 0}, {2100, 0, -700}, {1.0e20f, 0, 0}, {700, -2100, 1400}}},
      {"a band so narrow that every member's band is saturated", 1.0e-30f,
       [&] {
         std::vector<Member> out;
         lattice(out, 100, {0, 0, 0}, 700.0f, 2, 2);
         return out;
       },
       {{0, 0, 0}, {700, 0, 700}, {-5.0e4f, 0, 0}, {0, -1400, 0}}},
      {"tiny places and a tiny band", 1.0e-19f,
       [&] {
         std::vector<Member> out;
         lattice(out, 100, {0, 0, 0}, 3.0e-20f, 2, 2);
         lattice(out, 20, {1.0e-17f, 0, 0}, 1.0e-19f, 2, 2);
         return out;
       },
       {{0, 0, 0}, {3.0e-20f, 0, 0}, {1.0e-17f, 0, 0}, {-1.0e-18f, 0, 0}}},
      {"huge places", 1000.0f,
       [&] {
         std::vector<Member> out;
         lattice(out, 80, {0, 0, 0}, 3.0e37f, 2, 2);
         lattice(out, 30, {0, 0, 0}, 600.0f, 2, 2);
         // So far apart that their difference is beyond the float range.
         out.push_back(Member{"Frigate", vector3(3.0e38f, 0, 0), false, false});
         out.push_back(Member{"Fighter", vector3(-3.0e38f, 0, 600), false, false});
         return out;
       },
       {{0, 0, 0}, {3.0e37f, 0, 0}, {-1.2e38f, 3.0e37f, 0}, {1.0e30f, 0, 0}, {3.0e38f, 0, 0}, {-3.0e38f, 0, 0}}},
      {"dead and held members nearest, the others behind them", 1000.0f,
       [&] {
         std::vector<Member> out;
         lattice(out, 80, {0, 0, 0}, 300.0f, 6, 6);
         lattice(out, 40, {0, 0, 0}, 3000.0f, 1, 1);
         return out;
       },
       {{0, 0, 0}, {600, 0, 300}, {0, 0, 9000}, {300, -900, 0}, {-600, 1200, 300}}},
      {"every member dead or held", 1000.0f,
       [&] {
         std::vector<Member> out;
         for (int i = 0; i < 60; ++i) {
           const bool dead = next(2) == 0;
           out.push_back(Member{family(), vector3(static_cast<float>(next(9)) * 400.0f, 0, 0), dead, !dead || next(2) == 0});
         }
         return out;
       },
       {{0, 0, 0}, {1600, 0, 0}}},
      {"a member not at a number", 1000.0f,
       [&] {
         std::vector<Member> out;
         lattice(out, 70, {0, 0, 0}, 800.0f, 2, 2);
         out.insert(out.begin() + 30, Member{"Capital", vector3(nan, 0, 0), false, false});
         return out;
       },
       {{0, 0, 0}, {3200, 800, 0}, {800, -2400, -800}}},
      {"the last member not at a number", 1000.0f,
       [&] {
         std::vector<Member> out;
         lattice(out, 70, {0, 0, 0}, 800.0f, 2, 2);
         out.push_back(Member{"Frigate", vector3(0, 0, nan), false, false});
         return out;
       },
       {{0, 0, 0}, {3200, 800, 0}, {800, -2400, -800}}},
      {"a member at infinity", 1000.0f,
       [&] {
         std::vector<Member> out;
         lattice(out, 70, {0, 0, 0}, 800.0f, 2, 2);
         out.push_back(Member{"Frigate", vector3(0, -inf, 0), false, false});
         return out;
       },
       {{0, 0, 0}, {3200, 800, 0}}},
      {"searched from places that are not numbers or infinite", 1000.0f,
       [&] {
         std::vector<Member> out;
         lattice(out, 70, {0, 0, 0}, 800.0f, 2, 2);
         return out;
       },
       {{0, 0, 0}, {nan, 0, 0}, {0, inf, 0}, {-inf, 0, 0}, {800, 0, 0}, {0, -1600, 800}, {2400, 1600, -3200}}},
  };
  Ship& attacker = WorldShip("Raider", PlayerAt(0));
  ITweak* tweak = ITweak::i();
  ASSERT_NE(tweak, nullptr);
  const float tunedBand = tweak->combatInfo.priorityDistanceBandSize;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tweak->combatInfo.priorityDistanceBandSize = c.band;
    s_held.clear();
    Ship::setCompanionMakerForTests(ShipCompanionKind::CaptureManager, [](Ship&) -> ShipCompanion* { return new HeldMark; });
    Selection targets(UntrackedMask);
    for (const Member& m : c.members()) {
      Ship& ship = Target(m.type, m.at);
      if (m.dead) ship.setCurrentHealth(0.0f);
      if (m.held) s_held.insert(&ship);
      for (uint32_t k = next(3); k > 0; --k) ship.m_shipsAttacking.push_back(&ship);
      targets.push_back_no_find(&ship);
    }
    Ship::setCompanionMakerForTests(ShipCompanionKind::CaptureManager, nullptr);
    ASSERT_GE(targets.size(), 48u);
    // Rounds 3 and 4 follow a move of one member and of every member: the list searched many
    // times before is searched at once through its members' new places.
    std::vector<Ship*> ships;
    for (Sob* sob : targets) ships.push_back(static_cast<Ship*>(sob));
    for (int round = 0; round < 5; ++round) {
      if (round >= 3) {
        for (size_t i = 0; i < ships.size(); ++i) {
          if (round == 3 && i != ships.size() / 2) continue;
          Ship& ship = *ships[i];
          const vector3 at = ship.getPosition();
          // The member in the middle comes to the first point; the others shift a little.
          ship.getRigidBody()->setPosition(round == 3 ? c.from[0] : vector3(at.x, at.y + 0.5f * c.band, at.z));
          ship.changedPosition();
        }
      }
      // Every point three times, and the points again until the list has been searched at
      // least 40 times as it stands (the sort into cells waits for busy lists).
      const size_t points = std::max<size_t>(c.from.size(), (40 + 2) / 3);
      for (size_t point = 0; point < points; ++point) {
        const vector3& from = c.from[point % c.from.size()];
        attacker.getRigidBody()->setPosition(from);
        attacker.changedPosition();
        for (int ask = 0; ask < 3; ++ask) {
          AttackSortData data{ask == 2 && round == 2 ? nullptr : Info("Raider"), &attacker, nullptr};
          if (ask == 1) data.currentTarget = targets[next(targets.size())];
          EXPECT_EQ(bestByPriority(targets, data), ScanForBest(targets, data))
              << "round " << round << ", ask " << ask << ", from " << from.x << " " << from.y << " " << from.z;
        }
      }
    }
    // Without a point to measure from, every distance is 0.
    const AttackSortData nowhere{Info("Raider"), nullptr, nullptr};
    EXPECT_EQ(bestByPriority(targets, nowhere), ScanForBest(targets, nowhere));
  }
  tweak->combatInfo.priorityDistanceBandSize = tunedBand;
}

// A fleet-sized list standing as a wall (wide along two axes, thin along the third) of families
// of different priorities, some members dead or held: searched from points inside the wall, on
// its faces and far off every side, at the tuning's band size and at bands so wide that a
// member's family outweighs many of them, so that the best often stands far beyond the nearest
// member. Every search against the plain scan.
TEST_F(AttackTest, SearchesOfAWallFromEverySideAgreeWithThePlainScan) {
  std::set<const Ship*>& s_held = HeldByAllies();
  Lcg next{4242};
  const char* families[] = {"Fighter", "Frigate", "Capital"};
  Ship& attacker = WorldShip("Raider", PlayerAt(0));
  ITweak* tweak = ITweak::i();
  ASSERT_NE(tweak, nullptr);
  const float tunedBand = tweak->combatInfo.priorityDistanceBandSize;
  for (const float band : {0.99f, 40.0f, 400.0f}) {
    SCOPED_TRACE(band);
    tweak->combatInfo.priorityDistanceBandSize = band;
    s_held.clear();
    Ship::setCompanionMakerForTests(ShipCompanionKind::CaptureManager, [](Ship&) -> ShipCompanion* { return new HeldMark; });
    Selection targets(UntrackedMask);
    for (int i = 0; i < 600; ++i) {
      const vector3 at(static_cast<float>(next(3000)) - 1500.0f, static_cast<float>(next(2000)) - 1000.0f,
                       static_cast<float>(next(60)));
      Ship& ship = Target(families[next(3)], at);
      if (next(10) == 0) ship.setCurrentHealth(0.0f);
      if (next(10) == 0) s_held.insert(&ship);
      targets.push_back_no_find(&ship);
    }
    Ship::setCompanionMakerForTests(ShipCompanionKind::CaptureManager, nullptr);
    for (int point = 0; point < 300; ++point) {
      // Within the wall, just around it, and far off.
      const float spread = point % 3 == 0 ? 1.0f : (point % 3 == 1 ? 1.2f : 4.0f);
      const vector3 from((static_cast<float>(next(3000)) - 1500.0f) * spread,
                         (static_cast<float>(next(2000)) - 1000.0f) * spread,
                         (static_cast<float>(next(60)) - 30.0f) * spread * spread * 20.0f);
      attacker.getRigidBody()->setPosition(from);
      attacker.changedPosition();
      const AttackSortData data{Info("Raider"), &attacker, nullptr};
      EXPECT_EQ(bestByPriority(targets, data), ScanForBest(targets, data))
          << "from " << from.x << " " << from.y << " " << from.z;
    }
  }
  tweak->combatInfo.priorityDistanceBandSize = tunedBand;
}

// The lists an attack's formations filter from one fleet hang off the fleet's list, and a
// search of one of them reads the fleet's record of places, in the fleet's order. Members of the
// fleet die between the rounds (the fleet's list moves its last member into each one's place, so
// a filtered list's members stand there in another order than its own, and ties must come back
// in the filtered list's order). From many points, each filtered list's best is its plain scan's.
TEST_F(AttackTest, ListsFilteredFromOneFleetAgreeWithThePlainScan) {
  Lcg next{9001};
  const char* families[] = {"Fighter", "Frigate", "Capital"};
  std::vector<Ship*> ships;
  Selection fleet;
  for (int i = 0; i < 160; ++i) {
    // A lattice so coarse that members share places: alike members at one place tie on every
    // rule, and the first of them in the list's order is the best.
    const vector3 at(static_cast<float>(next(6)) * 300.0f - 900.0f, static_cast<float>(next(2)) * 300.0f,
                     static_cast<float>(next(6)) * 300.0f - 900.0f);
    Ship& ship = Target(families[next(3)], at);
    if (next(12) == 0) ship.setCurrentHealth(0.0f);
    ships.push_back(&ship);
    fleet.push_back(&ship);
  }
  const SharedTargets all(fleet);
  // Each formation's filter passes over a few members of its own.
  auto notIn = [](Sob* sob, void* set) { return static_cast<std::set<const Sob*>*>(set)->count(sob) == 0; };
  std::set<const Sob*> left[3];
  std::vector<std::unique_ptr<SharedTargets>> filtered;
  for (std::set<const Sob*>& out : left) {
    for (int k = 0; k < 12; ++k) out.insert(ships[next(static_cast<uint32_t>(ships.size()))]);
    filtered.push_back(std::make_unique<SharedTargets>(all.get()));
    filtered.back()->keepWhere(notIn, &out);
  }
  Ship& attacker = WorldShip("Raider", PlayerAt(0));
  for (int round = 0; round < 4; ++round) {
    for (int k = 0; round > 0 && k < 8; ++k) {
      const auto at = next(static_cast<uint32_t>(ships.size()));
      Ship* dying = ships[at];
      ships.erase(ships.begin() + at);
      for (std::set<const Sob*>& out : left) out.erase(dying);
      delete dying;
    }
    for (const auto& list : filtered) {
      const uint32_t* places = nullptr;
      ASSERT_EQ(list->get().drawnFrom(&places), &all.get()) << "round " << round;
    }
    for (int point = 0; point < 40; ++point) {
      const vector3 from(static_cast<float>(next(60)) * 50.0f - 1500.0f, static_cast<float>(next(5)) * 100.0f - 100.0f,
                         static_cast<float>(next(60)) * 50.0f - 1500.0f);
      attacker.getRigidBody()->setPosition(from);
      attacker.changedPosition();
      const AttackSortData data{Info("Raider"), &attacker, nullptr};
      for (const auto& list : filtered) {
        for (int ask = 0; ask < 2; ++ask)
          EXPECT_EQ(bestByPriority(list->get(), data), ScanForBest(list->get(), data))
              << "round " << round << ", from " << from.x << " " << from.y << " " << from.z;
      }
    }
  }
}

// ---- what may be attacked ----------------------------------------------------------------------

TEST_F(AttackTest, TargetTestFollowsFamilySightHealthSleepAndAlliance) {
  Squadron* squadron = Attackers();
  Ship& enemy = Target("Fighter", {0, 0, 800});
  Ship& unseen = Target("Fighter", {0, 0, 800}, 1, false);
  Ship& rock = Target("Rock", {0, 0, 800});
  Ship& nameless = Target("Nameless", {0, 0, 800});
  Ship& own = Target("Fighter", {0, 0, 800}, 0);
  Ship& dying = Target("Fighter", {0, 0, 800});
  dying.setDead(true);
  Ship& jumping = Target("Fighter", {0, 0, 800});
  jumping.setInHyperspace(true);
  Ship& sleeping = Target("Fighter", {0, 0, 800});
  sleeping.setSleepingFlag(true);

  AttackCommand* player = Order(squadron, Targets({&enemy}));
  ASSERT_NE(player, nullptr);
  EXPECT_FALSE(player->isForceAttack());
  AttackCommand script(squadron, Targets({&enemy}), Command::CO_Script, false, false, vector3::zero);
  AttackCommand forced(squadron, Targets({&enemy, &own}), Command::CO_Player, false, false, vector3::zero);
  EXPECT_TRUE(forced.isForceAttack());
  struct Case {
    const char* what;
    Sob* target;
    bool byPlayer, byScript, byForced;
  } cases[] = {
      {"a seen enemy", &enemy, true, true, true},
      {"unseen: only a script attacks it", &unseen, false, true, false},
      {"a family of numParam 0", &rock, false, false, false},
      {"no attack family at all", &nameless, false, false, false},
      {"own ship: only when forced", &own, false, false, true},
      {"dead", &dying, false, false, false},
      {"in hyperspace", &jumping, false, false, false},
      {"asleep", &sleeping, false, false, false},
  };
  vr2test::ReportCapture capture;
  for (const Case& c : cases) {
    EXPECT_EQ(AttackCommand::isAttackable(c.target, player), c.byPlayer) << c.what;
    EXPECT_EQ(AttackCommand::isAttackable(c.target, &script), c.byScript) << c.what;
    EXPECT_EQ(AttackCommand::isAttackable(c.target, &forced), c.byForced) << c.what;
  }
  EXPECT_FALSE(AttackCommand::isAttackable(&enemy, nullptr));

  // The list filter reads the command once and keeps what the table admits, as the filter of
  // one member at a time does: same members, same order (the list runs backwards and repeats a
  // member, so that order and repeats are seen).
  Selection all(UntrackedMask);
  for (auto c = std::rbegin(cases); c != std::rend(cases); ++c) all.push_back_no_find(c->target);
  all.push_back_no_find(&enemy);
  const struct {
    const char* judge;
    Command* command;
    bool Case::*admitted;
  } judges[] = {{"player", player, &Case::byPlayer}, {"script", &script, &Case::byScript}, {"forced", &forced, &Case::byForced}};
  for (const auto& j : judges) {
    Selection kept(UntrackedMask, all);
    AttackCommand::keepAttackable(kept, j.command);
    Selection oneByOne(UntrackedMask, all);
    oneByOne.makeElementsParam(&AttackCommand::isAttackableParam, j.command);
    EXPECT_EQ(std::vector<Sob*>(kept.begin(), kept.end()), std::vector<Sob*>(oneByOne.begin(), oneByOne.end())) << j.judge;
    std::multiset<Sob*> expected;
    for (Sob* sob : all) {
      for (const Case& c : cases)
        if (c.target == sob && c.*j.admitted) expected.insert(sob);
    }
    EXPECT_EQ(std::multiset<Sob*>(kept.begin(), kept.end()), expected) << j.judge;
    // A list shared by two holders: the one filtered reads the plain filter's members and
    // order, the other keeps every member.
    SharedTargets first(all);
    SharedTargets filtered(first);
    ASSERT_TRUE(filtered.sharesWith(first));
    AttackCommand::keepAttackable(filtered, j.command);
    EXPECT_EQ(std::vector<Sob*>(filtered.begin(), filtered.end()), std::vector<Sob*>(oneByOne.begin(), oneByOne.end()))
        << j.judge;
    EXPECT_EQ(std::vector<Sob*>(first.begin(), first.end()), std::vector<Sob*>(all.begin(), all.end())) << j.judge;
  }
  Selection none(UntrackedMask, all);
  AttackCommand::keepAttackable(none, nullptr);
  EXPECT_TRUE(none.empty());
}

// Four players: 0 judges, 2 is its ally, 1 and 3 are enemies of both.
class AttackFilterTest : public AttackTest {
 protected:
  size_t worldPlayers() const override { return 4; }
};

// The list filter keeps what the test of one member at a time keeps, in the same order, over
// random lists mixing the owners (the judge's own, an ally's, two enemies', none), the seen and
// unseen, the dead, the sleeping and types that cannot be attacked, each run of them long or
// short, for a player's, a script's and a forced attack: an answer the filter keeps from one
// member for the next is right for that next one.
TEST_F(AttackFilterTest, AListFilterKeepsWhatTheTestOfEachMemberKeeps) {
  for (int p = 0; p < 4; ++p) PlayerAt(p)->setAllies(0);
  PlayerAt(0)->setAllies(1u << 2);
  PlayerAt(2)->setAllies(1u << 0);
  vr2test::setStaticCreate(SobType::Asteroid, &vr2test::PlainStatic<static_cast<int>(SobType::Asteroid)>);
  Lcg next{31337};
  const char* types[] = {"Fighter", "Frigate", "Rock", "Fighter", "Nameless"};
  std::vector<Sob*> pool;
  // What each judge may attack, by the rules themselves: the member's state as made.
  std::map<const Sob*, std::array<bool, 3>> admitted;
  for (int i = 0; i < 120; ++i) {
    const uint32_t type = next(5);
    const int owner = static_cast<int>(next(4));
    const bool seen = next(6) != 0;
    Ship& ship = Target(types[type], {0, 0, 800}, owner, seen);
    const bool dead = next(12) == 0;
    if (dead) ship.setCurrentHealth(0.0f);
    const bool asleep = next(15) == 0;
    if (asleep) ship.setSleepingFlag(true);
    const bool able = (type == 0 || type == 1 || type == 3) && !dead && !asleep;
    const bool enemy = owner == 1 || owner == 3;
    admitted[&ship] = {able && seen && enemy, able && enemy, able && seen};
    pool.push_back(&ship);
  }
  std::vector<std::unique_ptr<vr2test::TestSob>> rocks;
  for (int i = 0; i < 4; ++i) {
    rocks.push_back(std::make_unique<vr2test::TestSob>(SobType::Asteroid, vector3(0, 0, 800)));
    pool.push_back(rocks.back().get());
    admitted[rocks.back().get()] = {false, false, false};
  }
  Squadron* squadron = Attackers();
  AttackCommand* player = Order(squadron, Targets({pool[0]}));
  ASSERT_NE(player, nullptr);
  AttackCommand script(squadron, Targets({pool[0]}), Command::CO_Script, false, false, vector3::zero);
  AttackCommand forced(squadron, Targets({pool[0], &WorldShip("Fighter", PlayerAt(0))}), Command::CO_Player, false, false,
                       vector3::zero);
  ASSERT_TRUE(forced.isForceAttack());
  Command* judges[] = {player, &script, &forced};
  vr2test::ReportCapture capture;
  for (int round = 0; round < 300; ++round) {
    // Runs of one member's neighbours in the pool (alike in nothing) or of one member repeated.
    Selection all(UntrackedMask);
    const uint32_t size = 1 + next(round % 3 == 0 ? 200 : 20);
    while (all.size() < size) {
      Sob* sob = pool[next(static_cast<uint32_t>(pool.size()))];
      for (uint32_t k = 1 + next(3); k > 0 && all.size() < size; --k) all.push_back_no_find(sob);
    }
    const uint32_t j = next(3);
    Selection kept(UntrackedMask, all);
    AttackCommand::keepAttackable(kept, judges[j]);
    Selection oneByOne(UntrackedMask, all);
    oneByOne.makeElementsParam(&AttackCommand::isAttackableParam, judges[j]);
    EXPECT_EQ(std::vector<Sob*>(kept.begin(), kept.end()), std::vector<Sob*>(oneByOne.begin(), oneByOne.end()))
        << "round " << round;
    std::multiset<Sob*> expected;
    for (Sob* sob : all)
      if (admitted[sob][j]) expected.insert(sob);
    EXPECT_EQ(std::multiset<Sob*>(kept.begin(), kept.end()), expected) << "round " << round;
  }
  rocks.clear();
  vr2test::setStaticCreate(SobType::Asteroid, nullptr);
  for (int p = 0; p < 4; ++p) PlayerAt(p)->setAllies(0);
}

// A repeat of a filter that removed nothing is not walked: every change that can turn a member's
// verdict between two filters must still be seen, by one holder's list and by a shared one.
TEST_F(AttackTest, RepeatedFiltersSeeEveryChangeThatTurnsAVerdict) {
  Squadron* squadron = Attackers();
  AttackCommand* player = Order(squadron, Targets({&Target("Fighter", {0, 0, 800})}));
  ASSERT_NE(player, nullptr);
  AttackCommand script(squadron, Targets({&Target("Fighter", {0, 0, 800})}), Command::CO_Script, false, false,
                       vector3::zero);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    const char* what;
    Command* first;  // the judge of the filter that removes nothing (null: player)
    int owner;       // of the changed target
    bool seen;
    std::function<void(Ship& changed, SharedTargets& list, Ship& extra)> change;
  } rows[] = {
      {"health to 0", nullptr, 1, true, [](Ship& t, SharedTargets&, Ship&) { t.forceCurrentHealthTo(0.0f); }},
      {"health to NaN", nullptr, 1, true, [nan](Ship& t, SharedTargets&, Ship&) { t.forceCurrentHealthTo(nan); }},
      {"health set to 0", nullptr, 1, true, [](Ship& t, SharedTargets&, Ship&) { t.setCurrentHealth(-5.0f); }},
      {"damage to 0", nullptr, 1, true,
       [](Ship& t, SharedTargets&, Ship&) {
         t.Sob::takeDamage(t.getCurrentHealth() * 2.0f, nullptr, 0, Sob::Ordinary);
       }},
      {"dead", nullptr, 1, true, [](Ship& t, SharedTargets&, Ship&) { t.setDead(true); }},
      {"in hyperspace", nullptr, 1, true, [](Ship& t, SharedTargets&, Ship&) { t.setInHyperspace(true); }},
      {"asleep", nullptr, 1, true, [](Ship& t, SharedTargets&, Ship&) { t.setSleepingFlag(true); }},
      {"unseen by the judge", nullptr, 1, true,
       [](Ship& t, SharedTargets&, Ship&) { t.getVisibility()->clearVisibilityAndDetectionBy(0); }},
      {"unseen by all", nullptr, 1, true, [](Ship& t, SharedTargets&, Ship&) { t.getVisibility()->clearAll(); }},
      {"cloaked", nullptr, 1, true,
       [](Ship& t, SharedTargets&, Ship&) {
         t.getVisibility()->cloakByPlayer(1, 1.0f);
         t.getVisibility()->finaliseVisibilityForThisUpdate();
       }},
      {"its owner allied to the judge", nullptr, 1, true,
       [](Ship&, SharedTargets&, Ship&) { PlayerAt(1)->setAllies(0x3); }},
      {"taken by the judge's player", nullptr, 1, true,
       [](Ship& t, SharedTargets&, Ship&) { t.SobWithMesh::setPlayerOwner(PlayerAt(0)); }},
      {"a member added that fails", nullptr, 1, true,
       [](Ship&, SharedTargets& list, Ship& extra) { list.edit().push_back(&extra); }},
      {"a list assigned with a member that fails", nullptr, 1, true,
       [](Ship&, SharedTargets& list, Ship& extra) {
         Selection more(UntrackedMask, list.get());
         more.push_back(&extra);
         list = more;
       }},
      {"a judge that sees all first", &script, 1, false, [](Ship&, SharedTargets&, Ship&) {}},
  };
  vr2test::ReportCapture capture;
  for (const Row& row : rows) {
    for (const bool shared : {false, true}) {
      PlayerAt(1)->setAllies(0);
      Ship& changed = Target("Fighter", {0, 0, 800}, row.owner, row.seen);
      Ship& unseen = Target("Fighter", {0, 0, 800}, 1, false);
      Selection all(UntrackedMask);
      for (int i = 0; i < 3; ++i) all.push_back(&Target("Fighter", {0, 0, 800}));
      all.push_back(&changed);
      all.push_back(&Target("Fighter", {0, 0, 800}));
      SharedTargets other(all);
      SharedTargets list(other);
      if (!shared) list.edit();
      ASSERT_EQ(list.sharesWith(other), shared) << row.what;
      AttackCommand::keepAttackable(list, row.first != nullptr ? row.first : player);
      ASSERT_EQ(list.size(), all.size()) << row.what;
      ASSERT_EQ(list.sharesWith(other), shared) << row.what;
      // The same filter again, unchanged, keeps every member.
      AttackCommand::keepAttackable(list, row.first != nullptr ? row.first : player);
      ASSERT_EQ(list.size(), all.size()) << row.what;
      row.change(changed, list, unseen);
      Selection plain(UntrackedMask, list.get());
      plain.makeElementsParam(&AttackCommand::isAttackableParam, player);
      ASSERT_LT(plain.size(), list.size()) << row.what;
      AttackCommand::keepAttackable(list, player);
      EXPECT_EQ(std::vector<Sob*>(list.begin(), list.end()), std::vector<Sob*>(plain.begin(), plain.end()))
          << row.what << (shared ? " (shared)" : " (one holder)");
    }
  }
  PlayerAt(1)->setAllies(0);
}

// The other way: a member that another holder's filter turned down, changed so that it may be
// attacked, is kept by the next filter of a holder of the same list under the same judge (which
// may not take the first filter's result for its own); and an object that ended, with a new one
// perhaps at its very address, is judged as itself.
TEST_F(AttackTest, AFilterAfterAChangeThatTurnsAVerdictBackKeepsTheMember) {
  Squadron* squadron = Attackers();
  AttackCommand* player = Order(squadron, Targets({&Target("Fighter", {0, 0, 800})}));
  ASSERT_NE(player, nullptr);
  struct Row {
    const char* what;
    std::function<void(Ship&)> refuse;  // makes the member one the judge may not attack
    std::function<Ship*(Ship&)> admit;  // then makes it (or the member in its place) one it may
  } rows[] = {
      {"health back above 0", [](Ship& t) { t.forceCurrentHealthTo(0.0f); },
       [](Ship& t) {
         t.forceCurrentHealthTo(10.0f);
         return &t;
       }},
      {"out of hyperspace", [](Ship& t) { t.setInHyperspace(true); },
       [](Ship& t) {
         t.setInHyperspace(false);
         return &t;
       }},
      {"awake", [](Ship& t) { t.setSleepingFlag(true); },
       [](Ship& t) {
         t.setSleepingFlag(false);
         return &t;
       }},
      {"seen again", [](Ship& t) { t.getVisibility()->clearAll(); },
       [](Ship& t) {
         t.getVisibility()->visualSpot(0);
         return &t;
       }},
      {"its owner no longer allied", [](Ship&) { PlayerAt(1)->setAllies(0x3); },
       [](Ship& t) {
         PlayerAt(1)->setAllies(0);
         return &t;
       }},
      {"ended, and a new member made in its place", [](Ship& t) { t.setDead(true); },
       [this](Ship& t) {
         delete &t;
         return &Target("Fighter", {0, 0, 800});
       }},
  };
  for (const Row& row : rows) {
    PlayerAt(1)->setAllies(0);
    Ship& changed = Target("Fighter", {0, 0, 800});
    Selection all(UntrackedMask);
    for (int i = 0; i < 3; ++i) all.push_back(&Target("Fighter", {0, 0, 800}));
    row.refuse(changed);
    SharedTargets source(all);
    source.edit().push_back(&changed);
    SharedTargets first(source);
    AttackCommand::keepAttackable(first, player);
    ASSERT_FALSE(first.contains(&changed)) << row.what;
    Ship* member = row.admit(changed);
    SharedTargets second(source);
    if (!second.contains(member)) second.edit().push_back(member);
    Selection plain(UntrackedMask, second.get());
    plain.makeElementsParam(&AttackCommand::isAttackableParam, player);
    ASSERT_TRUE(plain.contains(member)) << row.what;
    AttackCommand::keepAttackable(second, player);
    EXPECT_EQ(std::vector<Sob*>(second.begin(), second.end()), std::vector<Sob*>(plain.begin(), plain.end()))
        << row.what;
  }
  PlayerAt(1)->setAllies(0);
}

// ---- the builder and interruptions -------------------------------------------------------------

TEST_F(AttackTest, BuilderMakesTheCommandAndAPlayersOrderIsAnnounced) {
  EventLog log;
  Squadron* squadron = Attackers();
  Ship& enemy = Target("Fighter", {0, 0, 800});
  AttackCommand* attack = Order(squadron, Targets({&enemy}), Command::CO_Game);
  ASSERT_NE(attack, nullptr);
  EXPECT_EQ(log.count(GE_CommandGiven), 0);
  EXPECT_EQ(attack->getWeaponActivation(), 1u);
  EXPECT_EQ(std::string(attack->getName()), "COMMAND_Attack");

  Squadron* rocks = Attackers("Rock");
  Order(rocks, Targets({&enemy}));
  // A type that cannot attack gets no attack command.
  EXPECT_EQ(rocks->getActiveCommand()->getCommandType(), COMMAND_Idle);

  Squadron* other = Attackers("Gentle");
  ASSERT_NE(Order(other, Targets({&enemy})), nullptr);
  EXPECT_EQ(log.count(GE_CommandGiven), 1);

  // Ships that cannot attack but can move still take a special attack.
  Squadron* movers = Attackers("Mover");
  EXPECT_EQ(Order(movers, Targets({&enemy})), nullptr);
  movers->orderAttackCommand(Targets({&enemy}), 0, Command::CO_Player, false, true, vector3::zero);
  auto* special = dynamic_cast<AttackCommand*>(movers->getActiveCommand());
  ASSERT_NE(special, nullptr);
  // Without the ability to use it now, the attack fires normal weapons.
  EXPECT_FALSE(special->isSpecialAttack());
  EXPECT_EQ(log.count(GE_CommandGiven), 2);
}

TEST_F(AttackTest, ASecondAttackMergesOrReplacesAndRetaliationGivesWay) {
  Squadron* squadron = Attackers();
  Ship& first = Target("Fighter", {0, 0, 800});
  Ship& second = Target("Fighter", {0, 0, 900});
  Ship& third = Target("Frigate", {0, 0, 900});

  // An automatic attack gives way to a player's.
  AttackCommand* automatic = Order(squadron, Targets({&first}), Command::CO_Game, true);
  ASSERT_NE(automatic, nullptr);
  AttackCommand* player = Order(squadron, Targets({&first}));
  ASSERT_NE(player, nullptr);
  EXPECT_NE(player, automatic);
  EXPECT_FALSE(player->isRetaliating());

  // Without attacking formations: merged when the running target is among the new ones.
  player->GetCurrentTarget();
  ASSERT_EQ(player->getCurrentTargetID().getSobPtr(), &first);
  EXPECT_EQ(Order(squadron, Targets({&second, &first})), player);
  EXPECT_EQ(player->getTargetList().size(), 2u);
  EXPECT_NE(Order(squadron, Targets({&second})), player);

  // With attacking formations: merged when every formation takes the new targets.
  AttackCommand* running = dynamic_cast<AttackCommand*>(squadron->getActiveCommand());
  squadron->getMainFormation()->Attack(&second, running->getTargetList());
  EXPECT_EQ(Order(squadron, Targets({&third, &first})), running);
  EXPECT_EQ(running->getTargetList().size(), 2u);
  EXPECT_TRUE(static_cast<FakeFormationAttack*>(squadron->getMainFormation()->getCommand())->targets().contains(&third));
  FakeFormationAttack::s_accept = false;
  EXPECT_NE(Order(squadron, Targets({&first})), running);

  // The guard holds off every interruption for one update.
  AttackCommand* guarded = dynamic_cast<AttackCommand*>(squadron->getActiveCommand());
  guarded->setInterruptionGuard(true);
  EXPECT_FALSE(guarded->canBeInterrupted(COMMAND_Move, nullptr));
  guarded->update(0.1f);
  EXPECT_TRUE(guarded->canBeInterrupted(COMMAND_Move, nullptr));
}

// ---- choosing the current target ---------------------------------------------------------------

TEST_F(AttackTest, TargetsOutOfSightAreDroppedUnlessAScriptOrderedThem) {
  Squadron* squadron = Attackers();
  Ship& a = Target("Fighter", {0, 0, 800});
  Ship& b = Target("Fighter", {0, 0, 900}, 1, false);
  AttackCommand player(squadron, Targets({&a, &b}), Command::CO_Player, false, false, vector3::zero);
  AttackCommand script(squadron, Targets({&a, &b}), Command::CO_Script, false, false, vector3::zero);
  EXPECT_EQ(player.GetCurrentTarget(), &a);
  EXPECT_EQ(script.GetCurrentTarget(), &a);
  EXPECT_EQ(player.getTargetList().size(), 1u);
  EXPECT_EQ(script.getTargetList().size(), 2u);
}

TEST_F(AttackTest, WithNoTargetLeftTheAttackFallsBackOnRetaliation) {
  Squadron* squadron = Attackers();
  squadron->setTactics(Aggressive);
  Ship& given = Target("Fighter", {0, 0, 800});
  Ship& sameFamily = Target("Fighter", {0, 0, 2000});
  Ship& otherFamily = Target("Frigate", {0, 0, 1000});
  Target("Fighter", {0, 0, 9000});  // beyond the retaliation range
  AttackCommand* attack = Order(squadron, Targets({&given}));
  ASSERT_EQ(attack->GetCurrentTarget(), &given);

  given.setDead(true);
  // First the retaliation targets of the last target's family.
  EXPECT_EQ(attack->GetCurrentTarget(), &sameFamily);
  EXPECT_FALSE(attack->isRetaliating());
  EXPECT_EQ(attack->getTargetList().size(), 1u);

  sameFamily.setDead(true);
  // Then any, and from then on the attack is retaliating.
  EXPECT_EQ(attack->GetCurrentTarget(), &otherFamily);
  EXPECT_TRUE(attack->isRetaliating());

  otherFamily.setDead(true);
  EventLog log;
  EXPECT_EQ(attack->GetCurrentTarget(), nullptr);
  // A retaliating attack without targets is over at once.
  EXPECT_FALSE(attack->update(0.1f));
  EXPECT_EQ(log.count(GE_Combat), 1);
}

// ---- the states --------------------------------------------------------------------------------

TEST_F(AttackTest, ClimbAndPeelOffApproachesBreaksAndPeelsOffEveryInterval) {
  Squadron* squadron = Attackers();
  Ship& target = Target("Fighter", {0, 0, 5000});
  AttackCommand* attack = Order(squadron, Targets({&target}));
  ASSERT_NE(attack, nullptr);

  EXPECT_TRUE(attack->update(0.1f));
  EXPECT_EQ(attack->getState(), 1);
  // The gathering point above the target, 0.9 of the break range (1.5 x 1000) from it.
  const vector3 gather = squadron->getMainFormation()->getOriginalGoal().getDynamicPoint().getPosition() - target.getPosition();
  EXPECT_NEAR(gather.length(), 0.9f * 1500.0f, 1.0f);
  EXPECT_GT(gather.y, 0.0f);
  EXPECT_TRUE(attack->update(0.1f));
  EXPECT_EQ(attack->getState(), 1);

  // Within the break distance: the first micro formation peels off at once ...
  target.getRigidBody()->setPosition({0, 0, 1400});
  target.changedPosition();
  EXPECT_TRUE(attack->update(0.1f));
  EXPECT_EQ(attack->getState(), 2);
  EXPECT_EQ(squadron->getFormations().size(), 2u);
  EXPECT_EQ(AttackingFormations(squadron), 1);
  // ... the next after the interval of 0.35 s ...
  for (int i = 0; i < 3; ++i) attack->update(0.1f);
  EXPECT_EQ(squadron->getFormations().size(), 2u);
  attack->update(0.1f);
  EXPECT_EQ(squadron->getFormations().size(), 3u);
  // ... and when nothing more can be peeled off, the rest attacks.
  for (int i = 0; i < 4; ++i) attack->update(0.1f);
  EXPECT_EQ(attack->getState(), 3);
  EXPECT_EQ(squadron->getFormations().size(), 3u);
  EXPECT_EQ(AttackingFormations(squadron), 3);

  // Attacking: a formation without a command is sent back to the attack.
  squadron->getFormations()[1]->Idle();
  attack->update(0.1f);
  EXPECT_EQ(AttackingFormations(squadron), 3);
  EXPECT_EQ(attack->getDestinationDtrm(), target.getPosition());
}

TEST_F(AttackTest, TheTargetsBreakStyleDecidesTheApproach) {
  struct Case {
    const char* type;
    int32_t stateAfterOneUpdate;
    int32_t formations;
  } cases[] = {
      {"Capital", 1, 1},  // straight and scatter
      {"Frigate", 3, 3},  // break immediately: 2 + 2 + 1
      {"Drone", 1, 1},    // a value no style allows breaks straight
  };
  for (const Case& c : cases) {
    Squadron* squadron = Attackers();
    Ship& target = Target(c.type, {0, 0, 5000});
    AttackCommand* attack = Order(squadron, Targets({&target}));
    ASSERT_NE(attack, nullptr) << c.type;
    EXPECT_TRUE(attack->update(0.1f));
    EXPECT_EQ(attack->getState(), c.stateAfterOneUpdate) << c.type;
    EXPECT_EQ(squadron->getFormations().size(), static_cast<size_t>(c.formations)) << c.type;
  }
}

TEST_F(AttackTest, StraightAndScatterBreaksWhenTheMoveIsDone) {
  Squadron* squadron = Attackers();
  Ship& target = Target("Capital", {0, 0, 5000});
  squadron->orderAttackCommand(Targets({&target}), 0, Command::CO_Player, false, false, {0, 5000, 0});
  auto* attack = dynamic_cast<AttackCommand*>(squadron->getActiveCommand());
  attack->update(0.1f);
  ASSERT_EQ(attack->getState(), 1);
  // The gathering offset is kept within 0.9 of the break range (1.5 x 1000).
  EXPECT_NEAR(attack->getGroupOffset().y, 0.9f * 1500.0f, 0.5f);
  squadron->getMainFormation()->Idle();
  attack->update(0.1f);
  EXPECT_EQ(attack->getState(), 3);
  EXPECT_EQ(AttackingFormations(squadron), 3);
}

TEST_F(AttackTest, ALostEnemyIsChasedToItsLastKnownPosition) {
  EventLog log;
  Squadron* squadron = Attackers();
  Ship& target = Target("Fighter", {0, 0, 5000});
  AttackCommand* attack = Order(squadron, Targets({&target}));
  attack->update(0.1f);
  target.setDead(true);
  EXPECT_TRUE(attack->update(0.1f));
  EXPECT_EQ(attack->getState(), 4);
  EXPECT_FALSE(attack->isRetaliating());
  EXPECT_EQ(attack->getLastKnownEnemyPos(), vector3(0, 0, 5000));
  EXPECT_EQ(attack->getDestinationDtrm(), vector3(0, 0, 5000));
  EXPECT_EQ(squadron->getMainFormation()->getCommand()->getType(), FC_Move);
  EXPECT_TRUE(attack->update(0.1f));
  EXPECT_EQ(attack->getState(), 4);

  // An enemy of the same family comes into reach: back to the approach.
  Ship& next = Target("Fighter", {0, 0, 2000});
  EXPECT_TRUE(attack->update(0.1f));
  EXPECT_EQ(attack->getState(), 1);
  EXPECT_EQ(attack->getCurrentTargetID().getSobPtr(), &next);
  next.setDead(true);
  EXPECT_TRUE(attack->update(0.1f));
  EXPECT_EQ(attack->getState(), 4);
  EXPECT_EQ(attack->getLastKnownEnemyPos(), vector3(0, 0, 2000));

  // Within half the visual range (1000) of the last known position the attack is over.
  for (Sob* ship : squadron->getShips()) {
    ship->getShipPtr()->getRigidBody()->setPosition({0, 0, 1600});
    ship->changedPosition();
  }
  EXPECT_EQ(log.count(GE_Combat), 0);
  EXPECT_FALSE(attack->update(0.1f));
  EXPECT_EQ(log.count(GE_Combat), 1);
}

// ---- ramming -------------------------------------------------------------------------------------

TEST_F(AttackTest, KamikazeNeedsThePermissionAndHappensOnce) {
  Ship& target = Target("Fighter", {0, 0, 800});
  Squadron* gentle = Attackers("Gentle");
  AttackCommand* refused = Order(gentle, Targets({&target}));
  refused->kamikaze();
  EXPECT_FALSE(refused->isKamikaze());
  EXPECT_TRUE(refused->useAvoidance());
  EXPECT_EQ(gentle->getFormations().size(), 1u);

  Squadron* raiders = Attackers();
  AttackCommand* ramming = Order(raiders, Targets({&target}));
  ramming->kamikaze();
  EXPECT_TRUE(ramming->isKamikaze());
  EXPECT_FALSE(ramming->useAvoidance());
  EXPECT_EQ(raiders->getFormations().size(), 5u);
  EXPECT_EQ(AttackingFormations(raiders), 5);
  ramming->kamikaze();
  EXPECT_EQ(raiders->getFormations().size(), 5u);
  // The formations keep ramming on the next update.
  ramming->update(0.1f);
  EXPECT_EQ(raiders->getFormations().size(), 5u);
}

// ---- saving --------------------------------------------------------------------------------------

TEST_F(AttackTest, AnAttackRoundTripsThroughASave) {
  Squadron* squadron = Attackers();
  Ship& target = Target("Fighter", {0, 0, 5000});
  Ship& own = Target("Fighter", {0, 0, 6000}, 0);
  squadron->orderAttackCommand(Targets({&target, &own}), 0, Command::CO_Script, true, false, {10, 20, 30});
  auto* attack = dynamic_cast<AttackCommand*>(squadron->getActiveCommand());
  ASSERT_NE(attack, nullptr);
  attack->update(0.1f);
  ASSERT_EQ(attack->getState(), 1);
  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);

  NewGame();
  SaveGameData data(image, SSWM_Binary, "attack.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  const Squadron* loaded = PlayerAt(0)->getAwakeSquadrons()->at(0);
  auto* restored = dynamic_cast<AttackCommand*>(loaded->getActiveCommand());
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->getSquadron(), loaded);
  EXPECT_EQ(restored->getState(), 1);
  EXPECT_EQ(restored->getCommandOrigin(), Command::CO_Script);
  EXPECT_TRUE(restored->isForceAttack());
  EXPECT_TRUE(restored->isRetaliating());
  EXPECT_EQ(restored->getTargetList().size(), 2u);
  EXPECT_EQ(restored->getCurrentTargetID().getSobPtr(), restored->getTargetList()[0]);
  EXPECT_EQ(restored->getGroupOffset(), vector3(10, 20, 30));
  EXPECT_EQ(image, vr2test::SaveGameImage(ST_Normal, SSWM_Binary));
}

TEST_F(AttackTest, ASavedStateOutsideTheMachineFailsTheLoad) {
  Squadron* squadron = Attackers();
  Ship& target = Target("Fighter", {0, 0, 5000});
  Order(squadron, Targets({&target}));
  std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  // The state follows the selection of targets in the chunk.
  vr2test::Patch32(image, vr2test::After(image, "m_State:"), 9);
  NewGame();
  SaveGameData data(image, SSWM_Binary, "attack.sav");
  vr2test::ReportCapture capture;
  EXPECT_FALSE(vr2test::LoadGameImage(data));
  EXPECT_NE(data.failure().find("the chunk AttackCommand holds the state 9"), std::string::npos) << data.failure();
}

TEST_F(AttackTest, NewAlliesLeaveEachOthersAttackCommands) {
  PlayersUpCalls players = playersUpCalls();
  AttackCommand::fillUpCalls(players);
  setPlayersUpCalls(players);
  Squadron* squadron = Attackers();
  Ship& first = Target("Fighter", {0, 0, 800});
  Ship& second = Target("Fighter", {0, 0, 900});
  AttackCommand* attack = Order(squadron, Targets({&first, &second}));
  ASSERT_NE(attack, nullptr);
  // A holder sharing the command's list (as its formations do) keeps what the command drops.
  const SharedTargets formations(attack->getTargetList());
  // Another player's ships stay.
  AttackCommand::dropTargetsOfPlayer(PlayerAt(0), 0);
  EXPECT_EQ(attack->getTargetList().size(), 2u);
  // An offer alone changes nothing; the acceptance drops them.
  Alliance::instance()->setAlliance(0, 1);
  EXPECT_EQ(attack->getTargetList().size(), 2u);
  Alliance::instance()->setAlliance(1, 0);
  EXPECT_EQ(attack->getTargetList().size(), 0u);
  EXPECT_EQ(formations.size(), 2u);
  Alliance::release();
}

}  // namespace
}  // namespace squadtest
