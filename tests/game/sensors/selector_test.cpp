// The selector over ships whose screen circles, depths and camera distances the test sets by
// hand (the world's target maker gives each a plain circle), and over a squadron seen from far
// enough to be one group circle before a fixed camera looking down -z.

#include "game/sensors/selector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/players/player.h"
#include "game/sensors/selpredicates.h"
#include "game/sensors/upcalls.h"
#include "game/ships/ship.h"
#include "game/squadrons/squadron.h"
#include "game/view/camera.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "lua/luaconfig.h"
#include "support/report_capture.h"
#include "tests/game/sensors/plain_seltargs.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace squadtest {
namespace {

// Drives one selector over ships whose screen circles are set by hand, so each result depends on
// the numbers a test writes down. Lone makes a ship, Place gives it a circle and adds it to
// visible, and Hover or a direct rectDrag call then picks from that list. The tests read the
// answer back from the selector's lists, its category counters and the flags on the objects, which
// have to agree. SetUp and TearDown also set and reset state that lives outside the fixture: the
// local player, the screen aspect and the up-calls.
class SelectorTest : public SquadronTest {
 protected:
  // The base set-up runs first because the lines below need its players. The plain circles go in
  // last: usePlainSelTargs copies the world slots installed at that moment and swaps two of them,
  // so a later wholesale install would lose the circles.
  void SetUp() override {
    SquadronTest::SetUp();
    // Ends in a newline, so each type's own settings can be appended as further Lua statements.
    const std::string common = "s.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                               "s.passiveFormation = 'delta'\ns.TOGroupMergeSize = 0.5\n";
    // Three ships to a squadron lets the group test fill one. Worker leaves militaryUnit unset,
    // and the military option test depends on that difference.
    DefineShip("Fighter", common + "s.SquadronSize = 3\ns.militaryUnit = 1\n");
    DefineShip("Worker", common + "s.SquadronSize = 1\n");
    // Decides who counts as own: ships of player 0 land in SC_OwnShip and those of player 1 in
    // SC_Enemy.
    selSetLocalPlayerForTests(PlayerAt(0));
    // Players 0 and 1 are enemies.
    PlayerAt(0)->setAllies(0x1);
    // The masks hold one bit per player, bit 0 for player 0 and bit 1 for player 1. Each player's
    // mask has just its own bit, so neither counts the other as an ally.
    PlayerAt(1)->setAllies(0x2);
    // Plain circles, placed by the test.
    vr2test::usePlainSelTargs();
  }
  // Resets what SetUp or a test changed outside the fixture, so that a mouseTaken slot or a fixed
  // aspect does not reach the next test. The local player is cleared before the base tears down.
  void TearDown() override {
    selSetLocalPlayerForTests(nullptr);
    selTargSetAspectForTests(0.0f);
    setSensorsUpCalls({});
    SquadronTest::TearDown();
  }

  // The player defaults to 0, the local one; tests pass 1 for an enemy. The ship gets no circle
  // here and is not in visible until Place is called.
  Ship* Lone(const char* type, int player = 0) {
    auto* ship = new Ship(type, universe->getPlayer(player));
    universe->addAwakeSob(ship);
    return ship;
  }
  /// Gives sob a circle at (x, y) of radius r, depth and camera distance.
  void Place(Sob* sob, float x, float y, float r = 0.05f, float distance = 100.0f) {
    // A failed ASSERT returns from this helper alone. The object then stays out of visible and the
    // test carries on with the failure recorded.
    ASSERT_NE(vr2test::placeCircle(sob, x, y, r, distance), nullptr);
    // The list grows with each call and nothing here empties it, so a test that places ships in a
    // loop has to clear it itself.
    visible.push_back(sob);
  }
  // The order matters: the first call gathers the candidates under the point and the second scores
  // them. The second also runs when there are none, which is how an earlier mouse-over gets
  // emptied.
  void Hover(float x, float y) {
    selector.findMouseOverCandidates(visible, x, y);
    selector.chooseBestMouseOver(priorities, mix);
  }
  // Adds up the counters of all categories of one list, so a single comparison with 0 shows that
  // none was left behind when the list was emptied.
  int32_t StatSum(int32_t list) const {
    int32_t sum = 0;
    for (int32_t c = 0; c < SC_NumCategories; ++c) sum += selector.getStat(list, c);
    return sum;
  }

  Camera camera;
  Selection visible;
  Selector selector;
  // Entries start at a neutral 1. Hover passes the table anew each time, so a test can change an
  // entry between two calls.
  Selector::PriorityModifiers priorities;
  Selector::MixModifiers mix;
};

TEST_F(SelectorTest, NoCandidatesLeavesAnEmptyMouseOver) {
  Ship* a = Lone("Worker");
  Place(a, 0.2f, 0.2f);
  Hover(0.2f, 0.2f);
  ASSERT_EQ(selector.getMouseOver().size(), 1u);
  EXPECT_EQ(selector.getStat(SL_MouseOver, SC_OwnShip), 1);
  EXPECT_TRUE(a->isLocalFlagSet(Sob::LocalMouseOver));
  // The circle at (0.2, 0.2) has radius 0.05, so this point is far outside it. The list, the
  // counters and the object's flag from the first hover must all be undone.
  Hover(0.8f, 0.8f);
  EXPECT_TRUE(selector.getMouseOver().empty());
  EXPECT_EQ(StatSum(SL_MouseOver), 0);
  EXPECT_EQ(selector.getNumSquadrons(SL_MouseOver), 0);
  EXPECT_FALSE(a->isLocalFlagSet(Sob::LocalMouseOver));
}

TEST_F(SelectorTest, ScoresDecideTheMouseOver) {
  Ship* first = Lone("Worker");
  Ship* second = Lone("Worker", 1);
  Place(first, 0.5f, 0.5f);
  Place(second, 0.5f, 0.5f);
  // Equal scores: the earlier candidate.
  Hover(0.5f, 0.5f);
  ASSERT_EQ(selector.getMouseOver().size(), 1u);
  EXPECT_EQ(selector.getMouseOver()[0], first);
  EXPECT_TRUE(selector.isMouseOverOnly(SC_OwnShip));
  // A base priority of 0 never wins, however high the rest of the score.
  priorities.byOwner[SOS_Friendly] = 0.0f;
  // The circles have not moved. With the friendly entry at 0 the first ship drops out, so the
  // enemy wins although it comes later in the list.
  Hover(0.5f, 0.5f);
  ASSERT_EQ(selector.getMouseOver().size(), 1u);
  EXPECT_EQ(selector.getMouseOver()[0], second);
  EXPECT_TRUE(selector.isMouseOverOnly(SC_Enemy));
  // Both candidates are ships and share this entry, so now neither can win.
  priorities.byType[static_cast<int>(SobType::Ship)] = 0.0f;
  Hover(0.5f, 0.5f);
  EXPECT_TRUE(selector.getMouseOver().empty());
}

TEST_F(SelectorTest, ObjectsBeyondTheDepthLimitAreNeitherMousedOverNorBoxed) {
  struct Case {
    float distance;
    bool taken;
  };
  // The first two distances bracket the limit closely: 400 is still taken and 404 is not.
  for (const Case& c : {Case{400.0f, true}, Case{404.0f, false}, Case{5000.0f, false}}) {
    // The ship of the previous case still exists, but with visible emptied neither Hover nor
    // rectDrag is handed it. Clearing the selector keeps an earlier result from being counted
    // again.
    visible.clear();
    selector.clearAll();
    Ship* ship = Lone("Worker");
    Place(ship, 0.5f, 0.5f, 0.05f, c.distance);
    Hover(0.5f, 0.5f);
    EXPECT_EQ(selector.getMouseOver().size(), c.taken ? 1u : 0u) << c.distance;
    // The box is the whole screen, given as x, y, width and height, so position cannot exclude the
    // ship and depth alone decides.
    selector.rectDrag(visible, {0.0f, 0.0f, 1.0f, 1.0f}, 0x02, priorities, mix);
    EXPECT_EQ(selector.getSelecting().size(), c.taken ? 1u : 0u) << c.distance;
  }
}

TEST_F(SelectorTest, TheMouseOverStaysEmptyWhileTheInterfaceHasTheMouse) {
  Ship* ship = Lone("Worker");
  Place(ship, 0.5f, 0.5f);
  SensorsUpCalls calls;
  calls.mouseTaken = [] { return true; };
  setSensorsUpCalls(calls);
  Selection one;
  one.push_back(ship);
  // Setting the mouse-over directly must be refused in the same way as finding it by position, so
  // both routes are tried while the slot answers true.
  selector.moveToMouseOver(one, nullptr);
  EXPECT_TRUE(selector.getMouseOver().empty());
  Hover(0.5f, 0.5f);
  EXPECT_TRUE(selector.getMouseOver().empty());
  // Empties the slot again. The same call then succeeds, which shows that the up-call was what
  // blocked it.
  setSensorsUpCalls({});
  selector.moveToMouseOver(one, nullptr);
  EXPECT_EQ(selector.getMouseOver().size(), 1u);
}

TEST_F(SelectorTest, AFarSquadronIsOneGroupCircle) {
  Squadron* squadron = NewSquadron("Fighter", 0, 3);
  ASSERT_EQ(squadron->getShipCount(), 3u);
  const vector3 at[3] = {{0, 0, -100}, {2, 0, -100}, {0, 2, -100}};
  int i = 0;
  for (Sob* sob : squadron->getShips()) {
    sob->resetTransform(at[i], matrix3::ident);
    sob->getInterpolData().update(false, 0.0f);
    // Group circles are built from ships in the render list; clearing this flag further down makes
    // the group disappear.
    sob->setInRenderList(true);
    // Each ship's own circle sits away from the group's centre.
    Place(sob, 0.1f * static_cast<float>(i + 1), 0.9f, 0.02f, 100.0f);
    ++i;
  }
  // Has to follow the placing of the ships and precede Hover, because picking relies on the group
  // pointers that this call sets on the members.
  selector.updateSelTargs(&camera, visible, nullptr, false);
  ASSERT_EQ(selector.getNumMetaSelTarg(), 1u);
  const MetaSelTarg* group = selector.getMetaSelTarg(0);
  EXPECT_EQ(group->kind, 24u);
  EXPECT_EQ(group->priority, 75.0f);
  for (Sob* sob : squadron->getShips()) EXPECT_EQ(sob->getMetaSelTarg(), group);
  // Over one ship's own circle: it is represented by the group, so nothing.
  Hover(0.1f, 0.9f);
  EXPECT_TRUE(selector.getMouseOver().empty());
  // Over the group's circle: the whole squadron.
  Hover(group->x, group->y);
  EXPECT_EQ(selector.getMouseOver().size(), 3u);
  EXPECT_EQ(selector.getNumSquadrons(SL_MouseOver), 1);
  // A band box over the group's circle brings its members.
  selector.rectDrag(visible, {group->x - 0.1f, group->y - 0.1f, 0.2f, 0.2f}, 0x02, priorities, mix);
  EXPECT_EQ(selector.getSelecting().size(), 3u);
  // Rebuilding drops the old group and its members' pointers with it.
  for (Sob* sob : squadron->getShips()) sob->setInRenderList(false);
  // The visible list is unchanged from the first build, so the missing group comes from the render
  // flag alone. A member still pointing at the old group would hold a stale pointer.
  selector.updateSelTargs(&camera, visible, nullptr, false);
  EXPECT_EQ(selector.getNumMetaSelTarg(), 0u);
  for (Sob* sob : squadron->getShips()) EXPECT_EQ(sob->getMetaSelTarg(), nullptr);
}

TEST_F(SelectorTest, TheMilitaryOptionNarrowsABoxOfOwnShips) {
  Ship* fighter = Lone("Fighter");
  Ship* worker = Lone("Worker");
  Ship* otherWorker = Lone("Worker");
  Place(fighter, 0.3f, 0.5f);
  Place(worker, 0.5f, 0.5f);
  Place(otherWorker, 0.7f, 0.5f);
  struct Case {
    const char* what;
    bool military;
    bool withFighter;
    size_t taken;
  };
  const Case cases[] = {
      {"option on, mixed: the military ship only", true, true, 1},
      {"option on, none military: all", true, false, 2},
      {"option off, mixed: all", false, true, 3},
  };
  for (const Case& c : cases) {
    // Without this the ships boxed by the previous case could still be in the list and spoil the
    // count.
    selector.clearSelecting();
    selector.setMilitarySelection(c.military);
    // The narrower box starts at x = 0.4. The fighter's circle at 0.3 with radius 0.05 ends at
    // 0.35 and is missed, while the workers at 0.5 and 0.7 are inside.
    const PrimRectangle box = c.withFighter ? PrimRectangle{0.0f, 0.0f, 1.0f, 1.0f} : PrimRectangle{0.4f, 0.0f, 0.6f, 1.0f};
    selector.rectDrag(visible, box, 0x02, priorities, mix);
    EXPECT_EQ(selector.getSelecting().size(), c.taken) << c.what;
    // Where one ship is expected it must be the fighter; for the other counts the first half is
    // true and nothing more is asked.
    EXPECT_TRUE(c.taken != 1 || fighter->isSelecting()) << c.what;
  }
  // The kind 0x200 asks for own military ships when the option is off.
  selector.setMilitarySelection(false);
  EXPECT_TRUE(selector.isBandBoxable(fighter, 0x200));
  EXPECT_FALSE(selector.isBandBoxable(worker, 0x200));
}

TEST_F(SelectorTest, HotKeyGroups) {
  Ship* ship = Lone("Worker");
  Ship* other = Lone("Worker");
  for (int32_t g : {3, 5, 8}) selector.addToHotKeyGroup(g, ship);
  EXPECT_EQ(ship->m_displayedHotkeyGroup, 8);
  EXPECT_TRUE(selector.hasHotKeyGroupChanged(5));
  selector.clearHotKeyGroupChangedFlag(5);
  EXPECT_FALSE(selector.hasHotKeyGroupChanged(5));
  selector.removeFromHotKeyGroup(3, ship);
  EXPECT_FALSE(ship->isInGroup(3));
  // The ship is still in groups 5 and 8, and the lower number is shown.
  EXPECT_EQ(ship->m_displayedHotkeyGroup, 5);
  EXPECT_TRUE(selector.hasHotKeyGroupChanged(3));
  // Selecting a group twice adds nothing new.
  selector.addToHotKeyGroup(5, other);
  selector.selectHotKeyGroup(5);
  selector.selectHotKeyGroup(5);
  EXPECT_EQ(selector.getSelected().size(), 2u);
  EXPECT_EQ(selector.getStat(SL_Selected, SC_OwnShip), 2);
  EXPECT_EQ(ship->m_displayedHotkeyGroup, 5);
  EXPECT_TRUE(ship->isSelected());
  // Group numbers outside 1 to 20 do nothing.
  selector.addToHotKeyGroup(0, ship);
  selector.addToHotKeyGroup(21, ship);
  EXPECT_EQ(ship->m_displayedHotkeyGroup, 5);
  selector.removeFromAllHotKeyGroups(ship);
  for (int32_t g = 1; g <= 20; ++g) EXPECT_FALSE(ship->isInGroup(g)) << g;
  EXPECT_EQ(ship->m_displayedHotkeyGroup, 0);
  // The other ship is still in group 5 here, so there is something to clear.
  selector.clearHotKeyGroup(5);
  EXPECT_TRUE(selector.getHotKeyGroup(5).empty());
  // Lists are numbered from group 1, so group g is SL_HotKeyGroup1 + g - 1, which gives + 4 for
  // group 5.
  EXPECT_EQ(selector.getStat(SL_HotKeyGroup1 + 4, SC_OwnShip), 0);
}

TEST_F(SelectorTest, ListsKeepFlagsAndCountersInStep) {
  Ship* own = Lone("Worker");
  Ship* enemy = Lone("Worker", 1);
  Selection both;
  both.push_back(own);
  both.push_back(enemy);
  // The second argument goes to the front: the enemy was pushed second but ends up at index 0.
  selector.moveToSelected(both, enemy);
  EXPECT_EQ(selector.getSelected()[0], enemy);
  EXPECT_TRUE(selector.isSelectedEither(SC_OwnShip, SC_Enemy));
  EXPECT_FALSE(selector.isSelectedOnly(SC_OwnShip));
  selector.removeFromSelected(enemy);
  EXPECT_FALSE(enemy->isSelected());
  EXPECT_TRUE(selector.isSelectedOnly(SC_OwnShip));
  // Moving replaces the list rather than adding to it, so the own ship must lose its flag.
  selector.moveToSelected(enemy);
  EXPECT_FALSE(own->isSelected());
  EXPECT_TRUE(selector.isSelectedOnly(SC_Enemy));
  // Removing the selected list from itself works on a copy.
  selector.removeFromSelected(selector.getSelected());
  EXPECT_TRUE(selector.getSelected().empty());
  EXPECT_EQ(StatSum(SL_Selected), 0);
  // This is a separate list with its own counters, yet its members answer isSelected too.
  selector.moveToSelectedUncontrollable(both);
  EXPECT_TRUE(own->isSelected() && enemy->isSelected());
  selector.clearAll();
  EXPECT_FALSE(own->isSelected() || enemy->isSelected());
  EXPECT_EQ(StatSum(SL_SelectedUncontrollable), 0);
  // An empty list holds no category only.
  EXPECT_FALSE(selector.isSelectedOnly(SC_OwnShip));
  EXPECT_FALSE(selector.isSelectedEither(SC_OwnShip, SC_Enemy));
}

TEST_F(SelectorTest, AnObjectOwnsItsTargetAndGroupsLetGoOfTheirMembers) {
  static int s_made = 0;
  static int s_destroyed = 0;
  // Statics outlive one run of the test, so a repeated run has to start from zero.
  s_made = s_destroyed = 0;
  WorldUpCalls world = worldUpCalls();
  world.makeSelTarg = [](Sob*) {
    ++s_made;
    return OwnedSelTarg{new SelTarg, [](SelTarg* t) {
                          ++s_destroyed;
                          delete t;
                        }};
  };
  setWorldUpCalls(world);
  Ship* a = Lone("Worker");
  Ship* b = Lone("Worker");
  EXPECT_EQ(a->getSelTarg(), nullptr);
  a->computeSelTarg(&camera);
  SelTarg* made = a->getSelTarg();
  ASSERT_NE(made, nullptr);
  // The target is made at the first computation and kept; a second one must reuse it, so the count
  // of made targets stays at 1.
  a->computeSelTarg(&camera);
  EXPECT_EQ(a->getSelTarg(), made);
  EXPECT_EQ(s_made, 1);
  // A group that a member outlives lets go of it; one whose member dies loses it.
  Selection pair;
  pair.push_back(a);
  pair.push_back(b);
  {
    MetaSelTarg group;
    group.setSelection(pair);
    // The link has two sides: setSelection fills the group's members, and this points each member
    // back at the group. Both are needed for either side to let go when the other dies.
    a->setMetaSelTarg(&group);
    b->setMetaSelTarg(&group);
    delete b;
    EXPECT_EQ(group.members.size(), 1u);
  }
  EXPECT_EQ(a->getMetaSelTarg(), nullptr);
  delete a;
  // Only a ever had its target computed. Deleting b therefore destroyed none, and the count is 1.
  EXPECT_EQ(s_destroyed, 1);
  // Without a selection layer an object has no target.
  world.makeSelTarg = nullptr;
  setWorldUpCalls(world);
  Ship* c = Lone("Worker");
  c->computeSelTarg(&camera);
  EXPECT_EQ(c->getSelTarg(), nullptr);
}

TEST(SelectorPrioritiesTest, TablesFromDataIgnoreWhatDoesNotFit) {
  LuaConfig config("priorities");
  ASSERT_TRUE(config.RunString("MouseOverMix = { depthLogMax = 4, priorityMin = 0.5 }\n"
                               "Normal = { byType = { 0, 2, 15, 9, -1, 9, 1.5, 9, 3 },\n"
                               "           byOwner = { 2, 0.5, 4, 7 }, byAbility = { 29, 3 } }\n",
                               false));
  Selector::MixModifiers mix;
  mix.Parse(config, "MouseOverMix");
  EXPECT_EQ(mix.depthLogMax, 4.0f);
  EXPECT_EQ(mix.priorityMin, 0.5f);
  EXPECT_EQ(mix.dist2DModifier, 1.0f);  // missing: the default
  EXPECT_EQ(mix.depthModifier, 1.0f);
  Selector::PriorityModifiers priorities;
  // Has to exist before the Parse calls whose reports it collects.
  vr2test::ReportCapture reports;
  // byType is read as pairs of index and value: 0 gets 2, then come 15, -1 and 1.5 with 9 each,
  // and the final 3 has no partner.
  priorities.Parse(config, "Normal");
  // A missing table changes nothing, so the values read from Normal must survive this call.
  priorities.Parse(config, "NoSuchTable");
  EXPECT_EQ(priorities.byType[0], 2.0f);
  // Indices 15, -1 and 1.5 are outside the table; the odd last number is dropped.
  for (int i = 1; i < 15; ++i) EXPECT_EQ(priorities.byType[i], 1.0f) << i;
  EXPECT_TRUE(reports.contains("Normal.byType has an odd count"));
  EXPECT_TRUE(reports.contains("outside its table"));
  EXPECT_EQ(priorities.byOwner[SOS_Enemy], 0.5f);
  EXPECT_EQ(priorities.byOwner[SOS_Friendly], 1.0f);
  EXPECT_EQ(priorities.byAbility[29], 3.0f);
  // The current table is the globals again.
  EXPECT_EQ(config.GetType("MouseOverMix"), LuaConfig::LT_TABLE);
}

}  // namespace
}  // namespace squadtest
