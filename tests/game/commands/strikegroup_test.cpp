// Strike groups: slotting squadrons into a formation's tree, the leader's speed fraction,
// mirroring on a turn back, forming, splitting and re-slotting groups, and the faulty
// formation data that forms no group.

#include "game/squadrons/strikegroups/strikegroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/commands/attackmovecommand.h"
#include "game/defs/familylistmgr.h"
#include "game/squadrons/retaliation.h"
#include "game/squadrons/strikegroups/strikegroupformation.h"
#include "game/world/sob/selection.h"
#include "tests/game/commands/squadroncommand_fixture.h"

namespace squadtest {
namespace {

// A three-level tree: the core wants heavy ships, the left branch fighters, the right branch
// frigates and (at its tip) fighters too.
constexpr const char* kTree =
    "strikegroup = { Name = 'Core', OffsetFromParent = {0, 0, 0}, DesiredShipTypes = 'Capital, Frigate',\n"
    "  Children = {\n"
    "    { Name = 'Left', OffsetFromParent = {-1, 0, 0}, DesiredShipTypes = 'Fighter',\n"
    "      Children = { { Name = 'LeftOut', OffsetFromParent = {-1, 0, 0}, DesiredShipTypes = 'Fighter' } } },\n"
    "    { Name = 'Right', OffsetFromParent = {1, 0, 0}, DesiredShipTypes = 'Frigate',\n"
    "      Children = { { Name = 'RightOut', OffsetFromParent = {1, 0, 0}, DesiredShipTypes = ' Frigate, Fighter' } } },\n"
    "  } }\n";

// Exercises strike groups at two levels: the bare slot tree, copied from a formation template and
// filled by addSquadron, and whole groups made by formStrikeGroupFrom and then turned, split,
// stepped or robbed of a member. The formations are Lua scripts that the fixture writes before the
// formation manager first reads them. Outside effects arrive through up-call tables and test
// hooks, which record repairs and attacks in static lists that SetUp clears. The derived fixture
// adds attack-moves and stub attacks that last until the test finishes them.
class StrikeGroupTest : public SquadronCommandTest {
 protected:
  void SetUp() override {
    SquadronCommandTest::SetUp();
    m_dir.write("scripts/FamilyList.lua",
                "attackFamily = { { name = 'Fighter' }, { name = 'Frigate' }, { name = 'Capital' } }\n"
                "avoidanceFamily = { { name = 'SmallRock' }, }\n");
    // The family list must be read again after the file is written, because the ship types defined
    // below and the slots' wanted types both refer to these names.
    FamilyListMgr::shutdown();
    ASSERT_TRUE(FamilyListMgr::startup());
    // The list holds one good formation and three faulty ones: 'Bare' has no strikegroup table,
    // 'Odd' wants a family missing from the list above, and 'Gone' has no script at all.
    m_dir.write("scripts/Strike Groups/StrikeGroups.lua",
                "Groups = { { name = 'Tree' }, { name = 'Bare' }, { name = 'Odd' }, { name = 'Gone' } }\n");
    m_dir.write("scripts/Strike Groups/Tree.lua", kTree);
    m_dir.write("scripts/Strike Groups/Bare.lua", "nothing = 1\n");
    m_dir.write("scripts/Strike Groups/Odd.lua",
                "strikegroup = { Name = 'Core', DesiredShipTypes = 'Fighter, Battleship' }\n");
    // Dropping the manager here makes its next use read the scripts just written rather than keep
    // formations from an earlier test.
    StrikeGroupFormationManager::shutdown();
    ASSERT_TRUE(StrikeGroup::install());
    WorldUpCalls world = worldUpCalls();
    SquadronsUpCalls squadrons = squadronsUpCalls();
    StrikeGroup::fillUpCalls(world, squadrons);
    // The recorder is put in after fillUpCalls, so nothing that call fills in can replace it, and
    // before the tables are installed below.
    squadrons.orderRepair = [](Squadron& squadron, const Selection& targets, uint32_t) {
      s_repairs.push_back({&squadron, targets.size()});
    };
    setWorldUpCalls(world);
    setSquadronsUpCalls(squadrons);
    s_repairs.clear();
    // The three types differ in family and speed, the two things the slotting weighs besides side:
    // Heavy is a Capital at 50, Slow a Frigate at 100 and Fast a Fighter at 300.
    for (const char* type : {"Heavy", "Slow", "Fast"}) {
      const std::string family = type == std::string("Heavy") ? "Capital" : type == std::string("Slow") ? "Frigate" : "Fighter";
      const std::string speed = type == std::string("Heavy") ? "50" : type == std::string("Slow") ? "100" : "300";
      DefineShip(type, "s.SquadronSize = 3\ns.AttackFamily = '" + family + "'\ns.mainEngineMaxSpeed = " + speed +
                           "\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                           "s.passiveFormation = 'delta'\naddAbility(s, 'MoveCommand', 1, 0)");
    }
  }
  // The manager and the registry entries are undone before the base fixture takes down the rest.
  void TearDown() override {
    StrikeGroupFormationManager::shutdown();
    SaveObjectRegistryInstall("StrikeGroup", nullptr);
    SaveObjectRegistryInstall("StrikeGroupFormationNode", nullptr);
    SquadronCommandTest::TearDown();
  }

  /// An awake squadron of the type with its lead ship at x on the side axis.
  static Squadron* At(const char* type, float x, float z = 0.0f) {
    Squadron* squadron = Squad(type);
    // Every ship of the squadron is put on the same point, so the position does not depend on
    // which ship leads.
    for (Sob* ship : squadron->getShips()) ship->setPosition(vector3(x, 0.0f, z));
    return squadron;
  }
  /// The tree's slots by name (grown slots get their parent's name with "+"), each with the
  /// index in squadrons of its squadron or -1.
  static void Slots(StrikeGroupFormationNode* node, const std::vector<Squadron*>& squadrons, const std::string& prefix,
                    std::map<std::string, int>& out) {
    int index = -1;
    for (size_t i = 0; i < squadrons.size(); ++i)
      if (node->getSquadron() == squadrons[i]) index = static_cast<int>(i);
    // The "+" is added only when the same path is already taken, as by two siblings of one name. A
    // slot grown below its namesake needs none, since its path is longer:
    // Core/Right/RightOut/RightOut.
    std::string name = node->getName();
    while (out.count(prefix + name) != 0) name += "+";
    out[prefix + name] = index;
    for (StrikeGroupFormationNode* child : node->getChildren()) Slots(child, squadrons, prefix + name + "/", out);
  }
  // Gives null for a formation that did not load. The tests dereference the result at once, so
  // they may ask only for 'Tree'.
  static StrikeGroupFormationNode* Template(const char* name) {
    StrikeGroupFormation* formation = StrikeGroupFormationManager::getInstance()->getFormation(name);
    return formation != nullptr ? formation->getRootNode() : nullptr;
  }
  // The frame count goes up before the simulation runs, so a step works with the count one above
  // the value read before it. The wait for the phased step relies on this.
  static void Steps(int count) {
    for (int i = 0; i < count; ++i) {
      universe->incrementFrameCount();
      universe->simulate();
    }
  }

  struct Repair {
    Squadron* squadron;
    uint32_t targets;
  };
  static inline std::vector<Repair> s_repairs;
};

// Squadrons are added in the listed order, and the expected map gives for each occupied slot the
// index of its squadron. In the first case Slow takes Core, then Heavy at 50 against 100 displaces
// it, and Slow is placed again in Right, which wants Frigates. In the fifth case the Fast at x 500
// would prefer the right side, but Right is empty and does not want it, so RightOut below is never
// reached and it ends in LeftOut.
TEST_F(StrikeGroupTest, SquadronsTakeTheSlotsTheirFamilySpeedAndSideGiveThem) {
  struct Placement {
    const char* type;
    float x;
  };
  struct Case {
    const char* name;
    std::vector<Placement> placements;
    std::map<std::string, int> expected;  // the occupied slots only
  };
  const std::vector<Case> cases = {
      {"a slower wanted squadron takes the core and the old one is placed again",
       {{"Slow", 0}, {"Heavy", 0}},
       {{"Core", 1}, {"Core/Right", 0}}},
      {"equal speeds never displace",
       {{"Heavy", 0}, {"Heavy", 0}},
       {{"Core", 0}, {"Core/Left", 1}}},
      {"a squadron on the right tries the right-hand children first",
       {{"Heavy", 0}, {"Fast", 0}, {"Slow", 0}, {"Fast", 500}},
       {{"Core", 0}, {"Core/Left", 1}, {"Core/Right", 2}, {"Core/Right/RightOut", 3}}},
      {"the same squadron on the left takes the left tip",
       {{"Heavy", 0}, {"Fast", 0}, {"Slow", 0}, {"Fast", -500}},
       {{"Core", 0}, {"Core/Left", 1}, {"Core/Right", 2}, {"Core/Left/LeftOut", 3}}},
      {"children of an empty slot are skipped",
       {{"Heavy", 0}, {"Fast", 0}, {"Fast", 500}},
       {{"Core", 0}, {"Core/Left", 1}, {"Core/Left/LeftOut", 2}}},
      {"a full branch grows beyond its wanted leaf, and then beyond the new slot",
       {{"Heavy", 0}, {"Slow", 0}, {"Slow", 0}, {"Slow", 0}, {"Slow", 0}},
       {{"Core", 0},
        {"Core/Right", 1},
        {"Core/Right/RightOut", 2},
        {"Core/Right/RightOut/RightOut", 3},
        {"Core/Right/RightOut/RightOut/RightOut", 4}}},
  };
  for (const Case& c : cases) {
    // Each case fills its own copy of the template's tree, so slots taken or grown in one case do
    // not show up in the next.
    StrikeGroupFormationNode tree(*Template("Tree"), nullptr);
    std::vector<Squadron*> squadrons;
    for (const Placement& p : c.placements) {
      squadrons.push_back(At(p.type, p.x));
      EXPECT_TRUE(tree.addSquadron(squadrons.back())) << c.name;
    }
    std::map<std::string, int> slots;
    Slots(&tree, squadrons, "", slots);
    std::erase_if(slots, [](const auto& slot) { return slot.second < 0; });
    EXPECT_EQ(c.expected, slots) << c.name;
    // The ships are killed and one step is run so that the world does not carry this case's
    // squadrons into the next one.
    for (Squadron* squadron : squadrons) squadron->setHealth(0.0f);
    universe->simulate();
  }
}

TEST_F(StrikeGroupTest, TheLeaderSlowsForFollowersFarFromTheirStationsButNotForFightingOnes) {
  StrikeGroupFormationNode tree(*Template("Tree"), nullptr);
  Squadron* leader = At("Heavy", 0);
  Squadron* follower = At("Fast", 0);
  ASSERT_TRUE(tree.addSquadron(leader));
  ASSERT_TRUE(tree.addSquadron(follower));
  StrikeGroupFormationNode* left = tree.getNodeFor(follower);
  ASSERT_NE(left, nullptr);
  ASSERT_EQ("Left", left->getName());
  // The station: the leader's position plus the slot's offset times its spacing, in its frame.
  const vector3 station = leader->getFirstShip()->getPosition() + vector3(-left->getSpacing(), 0, 0);
  // This is the root of 40000 + 294000, about 578, the distance at which the fraction has come
  // down to 0.4.
  const float far = std::sqrt(40000.0f + 0.6f * 490000.0f);
  struct Case {
    float distance;
    float fraction;
  };
  // The rows pin both flat ends: 0 and 150 both give 0.9, while about 578 and twice that both give
  // 0.4, so the leader never slows below that however far the follower strays.
  for (const Case& c : {Case{0.0f, 0.9f}, Case{150.0f, 0.9f}, Case{far, 0.4f}, Case{far * 2.0f, 0.4f}}) {
    // The lead ship and the formation are moved together, so the distance comes out the same
    // whichever of the two it is measured from.
    follower->getFirstShip()->setPosition(station + vector3(0, 0, c.distance));
    follower->getMainFormation()->setPosition(station + vector3(0, 0, c.distance));
    EXPECT_NEAR(c.fraction, tree.getMaxSpeedFraction(), 1e-4f) << c.distance;
  }
}

// No step runs between the destinations, so the ships stand still and only the order changes. The
// sign of the station's x offset shows whether the slots are mirrored: the Fast squadron sits in
// Left, so it starts negative.
TEST_F(StrikeGroupTest, ATurnBackMirrorsTheSlotsAndStationGoalsAndASecondRestoresThem) {
  std::vector<Squadron*> squadrons = {At("Heavy", 0), At("Fast", -300), At("Slow", 300)};
  StrikeGroup* group = StrikeGroup::formStrikeGroupFrom(squadrons, "Tree");
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(squadrons[0], group->getCentreSquadron());
  // The leader faces +z: a destination ahead, then a slight turn, then straight behind.
  group->newDestination(vector3(0, 0, 1000));
  Squadron* leader = nullptr;
  vector3 offset;
  ASSERT_TRUE(group->getSquadronStation(squadrons[1], leader, offset));
  EXPECT_EQ(squadrons[0], leader);
  const float before = offset.x;
  EXPECT_LT(before, 0.0f);
  FlyToSquadron station(squadrons[0], offset);
  // A goal marked as following the strike group has its stored offset flipped along with the
  // slots, which the check on the original goal shows after the turn back.
  station.setFollowStrikeGroup(true);
  squadrons[1]->getMainFormation()->flyTo(station);
  // This is 300 across for 1000 ahead, a turn of about 17 degrees, too small to mirror.
  group->newDestination(vector3(300, 0, 1000));
  ASSERT_TRUE(group->getSquadronStation(squadrons[1], leader, offset));
  EXPECT_EQ(before, offset.x) << "a turn of less than the mirror angle";
  group->newDestination(vector3(0, 0, -1000));
  ASSERT_TRUE(group->getSquadronStation(squadrons[1], leader, offset));
  EXPECT_EQ(-before, offset.x);
  EXPECT_EQ(-before, squadrons[1]->getMainFormation()->getOriginalGoal().getDynamicPoint().getOffset().x);
  group->newDestination(vector3(0, 0, 1000));
  ASSERT_TRUE(group->getSquadronStation(squadrons[1], leader, offset));
  EXPECT_EQ(before, offset.x);
}

// A split is decided by who is missing from the order. With all three members listed the group
// stays as it is. With one listed, that squadron ends up without a group and the other two move to
// a new one, which gets the next ID and keeps the formation's name.
TEST_F(StrikeGroupTest, OrderingAllOfAGroupKeepsItAndOrderingSomeLeavesTheRestInANewGroup) {
  std::vector<Squadron*> squadrons = {At("Heavy", 0), At("Fast", -300), At("Slow", 300)};
  StrikeGroup* group = StrikeGroup::formStrikeGroupFrom(squadrons, "Tree");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(1u, group->getID());
  SquadronList all;
  for (Squadron* s : squadrons) all.push_back(s);
  StrikeGroup::splitFromParentStrikeGroups(all);
  for (Squadron* s : squadrons) EXPECT_EQ(group, s->getStrikeGroup());

  SquadronList some;
  some.push_back(squadrons[1]);
  StrikeGroup::splitFromParentStrikeGroups(some);
  EXPECT_EQ(nullptr, squadrons[1]->getStrikeGroup());
  StrikeGroup* rest = squadrons[0]->getStrikeGroup();
  ASSERT_NE(rest, nullptr);
  EXPECT_NE(group, rest);
  EXPECT_EQ(2u, rest->getID());
  EXPECT_EQ("Tree", rest->getName());
  EXPECT_EQ(rest, squadrons[2]->getStrikeGroup());
  EXPECT_TRUE(group->getSquadrons().empty());
  // The emptied group still exists until this step, so its member list is read before it.
  // Afterwards it is looked up by ID and no longer through the pointer.
  universe->simulate();
  EXPECT_EQ(nullptr, universe->findStrikeGroup(1)) << "the emptied group goes at its next step";
  EXPECT_EQ(rest, universe->findStrikeGroup(2));
}

// The answer is false only when a selected squadron's group has a member outside the selection.
// Loose squadrons never spoil it, alone or beside a whole group.
TEST_F(StrikeGroupTest, SelectionsOfWholeGroupsOrOfNoGroupAreAllOfAStrikeGroup) {
  std::vector<Squadron*> squadrons = {At("Heavy", 0), At("Fast", -300)};
  Squadron* loose = At("Slow", 900);
  auto ships = [](std::vector<Squadron*> list) {
    Selection selection(UntrackedMask);
    for (Squadron* s : list)
      for (Sob* ship : s->getShips()) selection.push_back(ship);
    return selection;
  };
  EXPECT_TRUE(StrikeGroup::isSelectionAllOfAStrikeGroup(ships({loose})));
  EXPECT_TRUE(StrikeGroup::isSelectionAllOfAStrikeGroup(ships(squadrons)));
  ASSERT_NE(StrikeGroup::formStrikeGroupFrom(squadrons, "Tree"), nullptr);
  EXPECT_TRUE(StrikeGroup::isSelectionAllOfAStrikeGroup(ships({loose})));
  EXPECT_TRUE(StrikeGroup::isSelectionAllOfAStrikeGroup(ships({squadrons[0], squadrons[1], loose})));
  EXPECT_FALSE(StrikeGroup::isSelectionAllOfAStrikeGroup(ships({squadrons[1]})));
}

// A loss is noticed on the next step, but the hole is filled only on one step in 32. The test
// walks up to that step, checking that the group waits, and then takes it.
TEST_F(StrikeGroupTest, AMemberLostReslotsOnThePhasedStepAndResetsEveryCommand) {
  std::vector<Squadron*> squadrons = {At("Heavy", 0), At("Fast", -300), At("Slow", 300), At("Fast", -600)};
  StrikeGroup* group = StrikeGroup::formStrikeGroupFrom(squadrons, "Tree");
  ASSERT_NE(group, nullptr);
  Steps(2);
  // This is the squadron in the Left slot, with squadrons[3] behind it in LeftOut, so its loss
  // leaves a hole that the outer one can move into.
  squadrons[1]->setHealth(0.0f);
  Steps(1);
  ASSERT_EQ(3u, group->getSquadrons().size());
  EXPECT_TRUE(group->hasSquadronsRemoved());
  // The phase comes from the lead ship of the group's first squadron, and re-slotting falls on
  // frames where the count plus the phase divides by 32. With a phase of 5 that is frame 27, then
  // 59.
  const uint32_t phase = group->getSquadrons()[0]->getLeadShip()->getSobID().getNumberPartOfID();
  // Step until the one before the phased step: the group waits with its hole.
  for (int guard = 0; guard < 40 && (universe->getFrameCount() + 1 + phase) % 32 != 0; ++guard) {
    Steps(1);
    ASSERT_TRUE(group->hasSquadronsRemoved()) << universe->getFrameCount();
  }
  Steps(1);
  EXPECT_FALSE(group->hasSquadronsRemoved());
  // The fighter that was in the outer left slot fills the left slot again.
  EXPECT_EQ("Left", group->getFormation()->getNodeFor(squadrons[3])->getName());
  // After the re-slotting each remaining squadron is back under an idle command.
  for (Squadron* s : group->getSquadrons()) {
    auto* idle = dynamic_cast<IdleCommand*>(s->getActiveCommand());
    ASSERT_NE(idle, nullptr);
  }
}

// Forming a group sorts out two kinds of squadron. One that can carry out the repair order is told
// to repair the others, and one whose type has no move ability is left behind. Of the four listed
// here only Heavy and Fast become members.
TEST_F(StrikeGroupTest, ARepairerRepairsTheOthersAndNonMoversStayOut) {
  DefineShip("Medic", "s.SquadronSize = 1\ns.AttackFamily = 'Frigate'\ns.aggressiveFormation = 'delta'\n"
                      "s.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'\naddAbility(s, 'MoveCommand', 1, 0)");
  DefineShip("Anchor", "s.SquadronSize = 1\ns.AttackFamily = 'Capital'\ns.aggressiveFormation = 'delta'\n"
                       "s.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'");
  ShipsUpCalls ships = shipsUpCalls();
  // The saved table is static because the lambda below uses it without a capture, and because the
  // installed table may call the lambda after this scope is left.
  static ShipsUpCalls s_before;
  s_before = ships;
  ships.orderRule = [](int32_t order) {
    // Repairing stands for an ability the medic alone is given here.
    if (order == 30) return Ship::OrderRule{Ship::OrderRule::ByAbility, AB_Stop};
    return s_before.orderRule(order);
  };
  setShipsUpCalls(ships);
  Squadron* medic = At("Medic", 0);
  std::vector<Squadron*> squadrons = {medic, At("Heavy", 100), At("Fast", 200), At("Anchor", 300)};
  // The ability is set on every ship, on for the medic and off for the rest, so no other squadron
  // can pass for a repairer.
  for (Squadron* squadron : squadrons)
    for (Sob* ship : squadron->getShips()) static_cast<Ship*>(ship)->setAbilityActive(AB_Stop, squadron == medic);
  ASSERT_TRUE(medic->canExecuteOrder(30));
  StrikeGroup* group = StrikeGroup::formStrikeGroupFrom(squadrons, "Tree");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(nullptr, medic->getStrikeGroup());
  EXPECT_EQ(nullptr, squadrons[3]->getStrikeGroup()) << "a type without a move record";
  EXPECT_EQ(2u, group->getSquadrons().size());
  ASSERT_EQ(1u, s_repairs.size());
  EXPECT_EQ(medic, s_repairs[0].squadron);
  // The Anchor counts as a repair target although it does not join: the targets are taken from the
  // listed squadrons, not from the group's members.
  EXPECT_EQ(7u, s_repairs[0].targets) << "the ships of every squadron but the first listed (3 + 3 + 1)";
}

// Every failure must leave the squadrons without a group and the universe without a half-made one.
// An empty list of squadrons fails in the same way, even with a good formation.
TEST_F(StrikeGroupTest, FaultyFormationDataFormsNoGroup) {
  std::vector<Squadron*> squadrons = {At("Heavy", 0), At("Fast", 100)};
  for (const char* name : {"Bare", "Odd", "Gone"}) {
    EXPECT_EQ(nullptr, StrikeGroup::formStrikeGroupFrom(squadrons, name)) << name;
    for (Squadron* s : squadrons) EXPECT_EQ(nullptr, s->getStrikeGroup()) << name;
  }
  EXPECT_EQ(nullptr, StrikeGroup::formStrikeGroupFrom(std::vector<Squadron*>{}, "Tree"));
  // IDs are positions in the list, counted from 0, so 3 is the last of the four and 4 lies past
  // the end. 'Gone' keeps its name although its script is missing, because names come from the
  // list alone.
  EXPECT_EQ(nullptr, StrikeGroupFormationManager::getInstance()->getFormationNameFromID(4));
  EXPECT_STREQ("Gone", StrikeGroupFormationManager::getInstance()->getFormationNameFromID(3));
  EXPECT_TRUE(universe->getStrikeGroupsById().empty());
}

TEST_F(StrikeGroupTest, AMissingFormationListKnowsNoFormation) {
  std::filesystem::remove(m_dir.path() / "scripts/Strike Groups/StrikeGroups.lua");
  // The manager has to be dropped after the file is removed, since one that had already read the
  // list would still know the four names.
  StrikeGroupFormationManager::shutdown();
  EXPECT_TRUE(StrikeGroupFormationManager::getInstance()->getFormationNames().empty());
  EXPECT_EQ(nullptr, StrikeGroupFormationManager::getInstance()->getFormationNameFromID(0));
}

// Attack-moves in a strike group: the squadrons that scan every 4 steps, whose attacks are
// recorded and held until the test ends them.
class StrikeGroupAttackMoveTest : public StrikeGroupTest {
 protected:
  std::string tuning() const override {
    return "Formation = { VelocityMultiplier = 0.5, TurnVelocityMultiplier = 0.7 }\n"
           "TimingInfo = { inactiveIdleTime = 1, idleScanningForRetaliationTargetsTiming = 4,\n"
           "               moveScanningForRetaliationTargetsTiming = 4 }\n";
  }
  void SetUp() override {
    StrikeGroupTest::SetUp();
    ASSERT_TRUE(AttackMoveCommand::install());
    s_shipsCanAttack = true;
    s_attacked.clear();
    // Every target counts as attackable, so whether a scan leads to an attack depends only on its
    // finding an enemy.
    setAttackableForTests([](Command*, Sob*) { return true; });
    Squadron::setAttackMakerForTests([](Squadron* squadron, const Selection&, Command::CommandOrigin origin,
                                        bool retaliating, bool special, const vector3&) -> Command* {
      EXPECT_EQ(origin, Command::CO_Game);
      EXPECT_TRUE(retaliating);
      EXPECT_FALSE(special);
      s_attacked.push_back(squadron);
      return new StubCommand(squadron, COMMAND_Attack);
    });
  }
  void TearDown() override {
    // The hooks are static and would otherwise stay in force for later tests.
    Squadron::setAttackMakerForTests(nullptr);
    setAttackableForTests(nullptr);
    SaveObjectRegistryInstall("AttackMoveCommand", nullptr);
    StrikeGroupTest::TearDown();
  }
  static inline std::vector<Squadron*> s_attacked;
};

// One member finds enemies: every attack-moving member of its group attacks with it and each
// starts its own move over when its attack ends; a member under a plain move flies on.
TEST_F(StrikeGroupAttackMoveTest, TheGroupsAttackMoversEngageTogetherAndTheOthersFlyOn) {
  std::vector<Squadron*> squadrons = {At("Heavy", 0), At("Fast", -300), At("Slow", 300)};
  ASSERT_NE(StrikeGroup::formStrikeGroupFrom(squadrons, "Tree"), nullptr);
  const vector3 to(0.0f, 0.0f, 5000.0f);
  // The third argument chooses the kind of move: true gives an attack-move, false the plain move
  // that the third squadron flies.
  squadrons[0]->orderMoveCommand(to, 0, true, Command::CO_Player);
  squadrons[1]->orderMoveCommand(to, 0, true, Command::CO_Player);
  squadrons[2]->orderMoveCommand(to, 0, false, Command::CO_Player);
  std::vector<AttackMoveCommand*> moves;
  for (int i = 0; i < 2; ++i) moves.push_back(dynamic_cast<AttackMoveCommand*>(squadrons[i]->getActiveCommand()));
  ASSERT_NE(moves[0], nullptr);
  ASSERT_NE(moves[1], nullptr);
  Command* plain = squadrons[2]->getActiveCommand();
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(dynamic_cast<AttackMoveCommand*>(plain), nullptr);
  // One update takes each attack-move from state 0 to state 1. The later checks use this to tell a
  // move that was started over from one that went on.
  for (Squadron* s : squadrons) s->update(0.1f);
  for (AttackMoveCommand* move : moves) ASSERT_EQ(move->getMoveState(), 1);

  // Only the first squadron is attacked, so only its scan finds targets.
  squadrons[0]->getFirstShip()->m_shipsAttacking.push_back(Squad("Fast", 1)->getFirstShip());
  // Eight steps cover two scan periods of 4, so a scan falls within the loop wherever the phase
  // lies. Only the first squadron is updated, so the second one's attack can come only through the
  // group.
  for (int step = 0; step < 8 && s_attacked.empty(); ++step) {
    universe->incrementFrameCount();
    squadrons[0]->update(0.1f);
  }
  ASSERT_EQ(s_attacked, (std::vector<Squadron*>{squadrons[0], squadrons[1]}));
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    auto* attack = dynamic_cast<StubCommand*>(squadrons[i]->getActiveCommand());
    ASSERT_NE(attack, nullptr);
    // The interrupted move is kept as the inactive command, the same object as before, and is
    // already set back to state 0 while the attack runs.
    EXPECT_EQ(squadrons[i]->getInactiveCommand(), moves[i]);
    EXPECT_EQ(moves[i]->getMoveState(), 0);
  }
  EXPECT_EQ(squadrons[2]->getActiveCommand(), plain);
  EXPECT_EQ(squadrons[2]->getInactiveCommand(), nullptr);

  // With the attackers gone the resumed moves find nothing to scan for, so the count of attacks at
  // the end stays at two.
  squadrons[0]->getFirstShip()->m_shipsAttacking.clear();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    dynamic_cast<StubCommand*>(squadrons[i]->getActiveCommand())->finished = true;
    squadrons[i]->update(0.1f);  // the attack ends and the move is active again
    EXPECT_EQ(squadrons[i]->getActiveCommand(), moves[i]);
    // A second update is needed because the first one only ends the attack and brings the move
    // back; this one starts it again.
    squadrons[i]->update(0.1f);
    EXPECT_EQ(moves[i]->getMoveState(), 1);
  }
  EXPECT_EQ(s_attacked.size(), 2u);
}

}  // namespace
}  // namespace squadtest
