// The road of a move order through the command interface: buttons and cursor positions given to
// MainUI select ships, choose command modes and send orders. The world is the squadrons' small
// game with screen circles placed by hand (the world's target maker gives each ship a plain
// circle); orders are caught where they leave the interface, except in the match at the end,
// where the move lands in the single-player transport's frame order list.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/appcalls.h"
#include "game/commands/attackcommand.h"
#include "game/hud/mainui.h"
#include "game/hud/mainuiimpl.h"
#include "game/hud/upcalls.h"
#include "game/players/player.h"
#include "game/sensors/pieplate.h"
#include "game/sensors/selpredicates.h"
#include "game/sensors/seltarg.h"
#include "game/sensors/upcalls.h"
#include "game/session/frameorders.h"
#include "game/session/gameobj.h"
#include "game/session/network.h"
#include "game/session/order.h"
#include "game/session/senders.h"
#include "game/ships/ship.h"
#include "game/squadrons/squadron.h"
#include "game/world/sob/abilitytype.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "support/fake_input.h"
#include "support/looking_camera.h"
#include "support/report_capture.h"
#include "support/ui/fake_ui.h"
#include "tests/game/session/fake_recorder.h"
#include "tests/game/sensors/plain_seltargs.h"
#include "tests/game/session/one_player_match.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace squadtest {
namespace {

// Drives MainUI with scripted buttons and cursor positions and checks the orders, selection and
// interface state that result. The fixture installs replacement calls that capture nothing, so
// they reach the running test through s_out, s_input and s_visible, which SetUp prepares and the
// helpers fill. A test places squadrons with Wing, points with Hover, presses and releases, and
// then reads the Outbox or the selector. Each order handed to the sink becomes the Outbox's
// property and stays there until the test clears the list. The match fixture at the end takes the
// sink away again, so its order has to be read from the running game's network.
constexpr int kLeftButton = 1;
// An index into the fake input's down array, like the button above: a test holds the key by
// setting that entry and must clear it again itself.
constexpr int kShift = 16;

// What left the interface in one test.
struct Outbox {
  // Owns the caught orders. A pointer obtained through Sent is good until this list is cleared or
  // the fixture goes away.
  std::vector<std::unique_ptr<Order>> orders;
  // One entry for each feedback call, holding the ships that call named, so the size of the outer
  // vector counts the calls.
  std::vector<std::vector<Sob*>> feedback;
  bool allOneStrikeGroup = false;
  std::vector<Squadron*> strikeGroup;
  float hyperspaceCost = 0.0f;
  // Indexed by squadron ID modulo 8, so squadrons whose IDs differ by a multiple of 8 share an
  // entry. Entry 0 also answers for a ship without a squadron.
  int32_t specialIndex[8] = {};
};
// Borrowed from the running fixture. TearDown sets it to null after the sink and the interface's
// services have been taken away, because those dereference it unchecked.
Outbox* s_out = nullptr;
vr2test::FakeInput* s_input = nullptr;

// A companion whose ability is on or off as the test says.
class TestCloak : public ShipCompanion {
 public:
  bool isActive() const override { return on; }
  // Saving and restoring report success without touching the data, so the flag below is not
  // carried through a save.
  bool save(SaveGameData*, SaveType) override { return true; }
  bool restore(SaveGameData*) override { return true; }
  const char* saveToken() override { return "TestCompanion"; }
  bool on = false;
};

// The objects a list of handles names.
std::vector<Sob*> Named(const SobIDList& ids) {
  // Keeps the order of the handles, so a test can compare the result with a literal vector.
  std::vector<Sob*> out;
  for (const SobID& id : ids) out.push_back(id.getSobPtr());
  return out;
}

// Shared ground for the tests: ship types, hooks, fake input and sound, and helpers that turn
// "click here" into the calls MainUI receives. Each test gets its own Outbox and a MainUI that
// TearDown releases.
class MoveOrderRoad : public SquadronTest {
 protected:
  // The base SetUp comes first because the ship types and players used below belong to its world.
  // Services go in before MainUI is asked for, so they are already in place when the interface
  // starts to use them.
  void SetUp() override {
    SquadronTest::SetUp();
    // Every type can do everything the tests ask; each ship is then given its abilities.
    const std::string able =
        "s.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'\n"
        "addAbility(s, 'MoveCommand', 1)\naddAbility(s, 'CanAttack', 1, 1, 0, 0, 0.35, 1, 'Fighter', 'Straight')\naddAbility(s, 'GuardCommand', 0, 10, 20)\n"
        "addAbility(s, 'CaptureCommand', 1)\naddAbility(s, 'HyperSpaceCommand', 1, 1, 2, 3, 4, 5)\n"
        "addAbility(s, 'Harvest', 1, 100, 2, 0)\naddAbility(s, 'CanBeCaptured', 1, 10, 1)\naddAbility(s, 'CanDock', 1, 1)\n";
    // The two types differ in squadron size, 3 against 1, but share one ability list. Tests that
    // need a difference in ability switch it per ship through Wing.
    DefineShip("Fighter", "s.SquadronSize = 3\n" + able);
    DefineShip("Frigate", "s.SquadronSize = 1\n" + able);
    DefineShip("Rock", "s.SquadronSize = 1\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                       "s.passiveFormation = 'delta'");
    // The attack layer's record: a plain one, so the types can attack.
    ShipsUpCalls ships = shipsUpCalls();
    // Fills in a bare record for the attack command and reports success without reading the
    // arguments, so the CanAttack line in the type scripts can be accepted.
    ships.makeAttackRecord = [](const AttackAbilityArgs&, const char*, std::unique_ptr<BaseCommandStaticInfo>& made,
                                std::string&) {
      made = std::make_unique<BaseCommandStaticInfo>(COMMAND_Attack);
      return true;
    };
    // The table was copied, changed in one entry and is now installed whole, which leaves its
    // other entries as they were. Later tests that change a hook follow the same pattern.
    setShipsUpCalls(ships);
    selSetLocalPlayerForTests(PlayerAt(0));
    // Each mask has one bit, at the player's own index, so neither player lists the other and
    // ships of player 1 can serve as enemies.
    PlayerAt(0)->setAllies(0x1);
    PlayerAt(1)->setAllies(0x2);
    vr2test::usePlainSelTargs();
    s_out = &out;
    s_input = &input;
    // From here on an order sent by the interface is moved into the Outbox instead of going to a
    // game.
    SendersSetSink([](std::unique_ptr<Order> order) { s_out->orders.push_back(std::move(order)); });
    HudUpCalls services;
    services.registerRecentlyOrderedShips = [](const Selection& ships) {
      // Copies the ships out of the selection, because the reference is good only during the call.
      s_out->feedback.emplace_back(ships.begin(), ships.end());
    };
    services.isSelectionAllOfAStrikeGroup = [](const Selection&) { return s_out->allOneStrikeGroup; };
    services.strikeGroupSquadrons = [](Squadron*) { return s_out->strikeGroup; };
    services.hyperspaceCost = [](const Selection&, const vector3&, const vector3&) { return s_out->hyperspaceCost; };
    services.specialAttackIndex = [](const Ship* ship) {
      return s_out->specialIndex[ship->getSquadron() != nullptr ? ship->getSquadron()->getID() % 8 : 0];
    };
    // Hands out a pointer to the shared list itself, so ships placed after this line are seen
    // without installing the service again.
    services.visibleObjects = [] { return static_cast<const Selection*>(&s_visible); };
    services.input = [] { return static_cast<InputInterface*>(s_input); };
    setHudUpCalls(services);
    eventLog.emplace();
    ui = MainUI::i();
    ui->impl().currentPlayer = PlayerAt(0);
    // The disc keeps its destinations inside a wide world.
    Pieplate::Services disc;
    // Tests x and z but not height, so a destination counts as outside once either passes 100000
    // in size.
    disc.outsideWorld = [](const vector3& p) { return std::fabs(p.x) > 1e5f || std::fabs(p.z) > 1e5f; };
    disc.rallyPointMinDistance = [] { return 0.0f; };
    Pieplate::setServicesForTests(disc);
    // The click test below rests on this value: a drag of 0.003 stays under it and one of 0.004
    // goes over it.
    muiTwkBandBoxThreshold = 0.003125f;
    muiTwkLeftClickCancels = false;
    // Together with the line above this makes a left click on the raised disc send the move
    // instead of cancelling it, which the disc test relies on.
    muiTwkLeftClickAcknowledges = true;
  }
  // Undoes SetUp roughly backwards: the log and the interface go while the hooks still work, then
  // the hooks, then what the hooks point at, and the world last.
  void TearDown() override {
    eventLog.reset();
    MainUI::release();
    setHudUpCalls({});
    SendersSetSink(nullptr);
    Pieplate::setServicesForTests({});
    // The list is static and holds bare pointers to ships, so it has to be emptied before the base
    // class takes the world down, or the next test would start with stale ones.
    s_visible.clear();
    s_out = nullptr;
    selSetLocalPlayerForTests(nullptr);
    selTargSetAspectForTests(0.0f);
    SquadronTest::TearDown();
  }

  /// A squadron of count ships of type for player, its ships side by side at x, at z, each
  /// able to do what abilities lists, with screen circles beside each other from (sx, sy).
  Squadron* Wing(const char* type, int player, uint32_t count, float x, float sx, float sy,
                 std::initializer_list<AbilityType> abilities = {AB_Move}) {
    // Needs the type to be defined in SetUp first. The explicit count is used whatever squadron
    // size the type has, so a test may ask for a single Fighter.
    Squadron* squadron = NewSquadron(type, player, count);
    const Selection& ships = squadron->getShips();
    for (uint32_t i = 0; i < ships.size(); ++i) {
      Ship* ship = ships[i]->getShipPtr();
      At(ship, vector3(x + 100.0f * float(i), 0.0f, 0.0f));
      // The type's script gives many abilities, so they are all switched off before the listed
      // ones go on. An empty list therefore leaves a ship that can do nothing.
      for (int a = 0; a < NUMBER_AbilityTypes; ++a) ship->setAbilityActive(AbilityType(a), false);
      for (AbilityType a : abilities) ship->setAbilityActive(a, true);
      // Circles have radius 0.01 and sit 0.03 apart, so they do not overlap: three ships from 0.30
      // are at 0.30, 0.33 and 0.36, and a click at 0.30 touches the first alone.
      Place(ship, sx + 0.03f * float(i), sy);
    }
    return squadron;
  }
  /// Puts sob at p, its drawn place there too.
  static void At(Sob* sob, const vector3& p) {
    sob->resetTransform(p, matrix3());
    sob->getInterpolData().update(false, 0.0f);
  }
  // A failed ASSERT leaves just this function, which is why it returns void; the ship is then
  // missing from the visible list while the calling test runs on.
  void Place(Sob* sob, float x, float y) {
    ASSERT_NE(vr2test::placeCircle(sob, x, y, 0.01f, 100.0f), nullptr);
    s_visible.push_back(sob);
  }
  /// Points the cursor at (x, y) and runs the per-frame mouse-over.
  void Hover(float x, float y) {
    // Sets the event position and the polled position together. A test that wants a drag moves
    // polledX alone afterwards.
    input.cursorX = input.polledX = x;
    input.cursorY = input.polledY = y;
    ui->impl().detectMouseOver(x, y);
  }
  // The held state is set before the press and cleared before the release, so a poll during either
  // call agrees with it. No time is added to the press timer, so this counts as a quick click.
  void LeftClick(float x, float y) {
    Hover(x, y);
    input.down[kLeftButton] = true;
    ui->pressLeft();
    input.down[kLeftButton] = false;
    ui->releaseLeft();
  }
  // Leaves the fake input's down array alone, so a right click here rests entirely on the press
  // and release calls.
  void RightClick(float x, float y) {
    Hover(x, y);
    ui->pressRight();
    ui->releaseRight();
  }
  /// Shows the disc for the selection in state, its destination under the screen's centre.
  void RaiseDisc(MUI_States state) {
    // The disc must know its selection, be shown and be updated before calculateMoveTo can place a
    // destination. Nothing is sent here; the following click does that.
    Pieplate& disc = ui->pieplate();
    disc.setSelection(ui->selector().getSelected());
    disc.setMode(Pieplate::Shown);
    disc.update();
    disc.calculateMoveTo(0.5f, 0.5f, discCamera);
    // Puts the interface into the state directly instead of through a key, and last, so the
    // destination is ready before a click can be taken as an answer to the disc.
    ui->impl().setUIState(state);
  }
  // Joins the ships in the order the squadrons are given, without touching the interface's own
  // selection.
  Selection Of(std::initializer_list<Squadron*> squadrons) const {
    Selection s(UntrackedMask);
    for (Squadron* q : squadrons) s.append(q->getShips());
    return s;
  }
  template <class T>
  const T* Sent(size_t i) const {
    // Gives null both for an index past the end and for an order of another type, so one null
    // check in a test covers both.
    return i < out.orders.size() ? dynamic_cast<const T*>(out.orders[i].get()) : nullptr;
  }
  // Comparing the whole list checks the number, the kinds and the sequence of orders at once.
  std::vector<OrderType> SentTypes() const {
    std::vector<OrderType> types;
    for (const auto& o : out.orders) types.push_back(o->getType());
    return types;
  }
  /// Makes a press timer look started seconds ago.
  static void Age(Timer& timer, float seconds) {
    // Moves the start back by seconds times the timer's frequency, in ticks, so no test has to
    // wait. It has to come after the press, which starts the timer anew.
    timer.m_startTime = Timer::getCurrentTime() - static_cast<int64_t>(seconds * float(timer.m_frequency));
  }

  // Static because the service that returns it captures nothing.
  static inline Selection s_visible{};
  Outbox out;
  // The line of sight from (0, 1000, 1000) falls equally in y and z and meets the plane y = 0 at
  // the world's origin, so the screen's centre gives a destination well inside the world.
  vr2test::LookingCamera discCamera{vector3(0.0f, 1000.0f, 1000.0f), vector3(0.0f, -1.0f, -1.0f)};
  vr2test::FakeInput input;
  vr2test::FakeSound sound;
  // Optional so that the log can be created after the base SetUp and destroyed before the base
  // TearDown.
  std::optional<EventLog> eventLog;
  // Counts since SetUp, so a test that has already changed the selection must compare with an
  // earlier count.
  int Selected() const { return eventLog->count(GE_ShipsSelected); }
  MainUI* ui = nullptr;
};

// ---- end to end -------------------------------------------------------------------------------

TEST_F(MoveOrderRoad, AClickSelectsTheGroupAndTheDiscsRightClickSendsOneMove) {
  Squadron* mine = Wing("Fighter", 0, 3, 0.0f, 0.30f, 0.50f);
  Squadron* other = Wing("Fighter", 0, 3, 5000.0f, 0.70f, 0.50f);
  LeftClick(0.30f, 0.50f);
  Selector& selector = ui->selector();
  EXPECT_EQ(selector.getSelected().size(), 3u);
  EXPECT_TRUE(selector.getSelected().contains(mine->getShips()));
  EXPECT_EQ(Selected(), 1);

  // The whole strike group moves together: not split.
  out.allOneStrikeGroup = true;
  RaiseDisc(MOVE);
  // Destination and origin are read before the click, because sending the order puts the disc
  // away.
  const vector3 destination = ui->pieplate().getMoveTo();
  const vector3 origin = ui->pieplate().getOrigin();
  RightClick(0.5f, 0.5f);
  ASSERT_EQ(out.orders.size(), 1u);
  const auto* move = Sent<MoveOrder>(0);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->getSquadrons(), SquadronIDList{mine->getID()});
  EXPECT_EQ(move->m_destination, destination);
  EXPECT_EQ(move->m_reference, origin);
  EXPECT_EQ(move->getPlayer(), 0);
  EXPECT_FALSE(move->m_attackMove);
  // The strike group hook answered true, and that is what keeps the order whole. The second half
  // flips the answer and expects a split.
  EXPECT_FALSE(move->getSplit());
  EXPECT_EQ(out.feedback.size(), 1u);
  EXPECT_FALSE(ui->pieplate().isOn());
  EXPECT_EQ(ui->impl().uiState, SELECTION);

  // One squadron more is no longer one whole strike group.
  out.allOneStrikeGroup = false;
  // The hook answers from a flag and does not look at the selection, so the flag had to be changed
  // by hand along with this addition.
  selector.addToSelected(other->getShips());
  // The first click switched the disc off and returned to SELECTION, so the second move needs it
  // raised again, now for both squadrons.
  RaiseDisc(MOVE);
  RightClick(0.5f, 0.5f);
  ASSERT_EQ(out.orders.size(), 2u);
  ASSERT_NE(Sent<MoveOrder>(1), nullptr);
  EXPECT_TRUE(Sent<MoveOrder>(1)->getSplit());
  EXPECT_EQ(Sent<MoveOrder>(1)->getSquadrons().size(), 2u);
}

// ---- the mouse ----------------------------------------------------------------------------------

TEST_F(MoveOrderRoad, PressesAndReleasesBecomeClicksDragsOrNothing) {
  Squadron* mine = Wing("Fighter", 0, 1, 0.0f, 0.30f, 0.50f);
  MainUIImpl& impl = ui->impl();
  Selector& selector = ui->selector();
  struct Case {
    const char* what;
    float moveX;        // how far the cursor goes while the left is held
    float heldSeconds;  // how long the press lasted
    bool selected;      // a click selected the ship
    MUI_States during;  // the state while held
  };
  // The rows bracket both limits: 2.9 s still clicks and 3.5 s does not, while 0.003 and 0.004 lie
  // on either side of the 0.003125 drag threshold.
  const Case cases[] = {
      {"quick and still: a click", 0.0f, 0.0f, true, SELECTION},
      {"under the threshold", 0.003f, 2.9f, true, SELECTION},
      {"too slow", 0.0f, 3.5f, false, SELECTION},
      {"0.004 of the width: a band box", 0.004f, 0.0f, false, BANDBOX},
  };
  for (const Case& c : cases) {
    // Each row must start with nothing selected, or a selection left by the row before would look
    // like a click.
    selector.clearSelected();
    Hover(0.30f, 0.50f);
    input.down[kLeftButton] = true;
    ui->pressLeft();
    // The press has just started this timer; ageing it earlier would be overwritten.
    Age(impl.pressTimer[0], c.heldSeconds);
    // Moves the polled position alone, so holdLeft has to find the drag by polling rather than
    // from a new mouse event.
    input.polledX = 0.30f + c.moveX;
    ui->holdLeft();
    EXPECT_EQ(impl.uiState, c.during) << c.what;
    input.down[kLeftButton] = false;
    ui->releaseLeft();
    // In the last row the box has no height and is 0.004 wide, and the ship stays unselected even
    // though the press began on its circle.
    EXPECT_EQ(selector.getSelected().contains(mine->getShips()[0]), c.selected) << c.what;
    EXPECT_EQ(impl.uiState, SELECTION) << c.what;
    EXPECT_FALSE(impl.buttonDown[0]) << c.what;
  }
}

TEST_F(MoveOrderRoad, AResetBetweenPressAndReleaseGivesNoClick) {
  // The application resets the keys when it is deactivated: the press under way is forgotten.
  Squadron* mine = Wing("Fighter", 0, 1, 0.0f, 0.30f, 0.50f);
  mainUIInstall();
  Hover(0.30f, 0.50f);
  input.down[kLeftButton] = true;
  ui->pressLeft();
  AppCall::MainUIResetKeys();
  // With the held mark gone, the release further down finds no press to complete and selects
  // nothing, though the cursor is on a ship.
  EXPECT_FALSE(ui->impl().buttonDown[0]);
  input.down[kLeftButton] = false;
  ui->releaseLeft();
  EXPECT_FALSE(ui->selector().getSelected().contains(mine->getShips()[0]));
}

TEST_F(MoveOrderRoad, TheRightButtonWithTheLeftHeldTurnsTheCameraAndClicksNeither) {
  Wing("Fighter", 0, 1, 0.0f, 0.30f, 0.50f);
  MainUIImpl& impl = ui->impl();
  Hover(0.30f, 0.50f);
  input.down[kLeftButton] = true;
  ui->pressLeft();
  ui->pressRight();
  EXPECT_TRUE(impl.inCameraMode);
  EXPECT_EQ(impl.motionFunction, &MainUIImpl::uiCameraMotion);
  // The right button comes up first and ends camera mode while the left is still held. The left
  // release that follows must still not be taken for a click.
  ui->releaseRight();
  EXPECT_FALSE(impl.inCameraMode);
  input.down[kLeftButton] = false;
  ui->releaseLeft();
  // The cursor stood on an own ship all along, so an ordinary left click would have selected it.
  EXPECT_TRUE(ui->selector().getSelected().empty());
  EXPECT_TRUE(out.orders.empty());
}

TEST_F(MoveOrderRoad, ASlowRightReleaseAndTheRightClickMenuGiveNoClick) {
  Squadron* mine = Wing("Fighter", 0, 1, 0.0f, 0.30f, 0.50f);
  Squadron* theirs = Wing("Fighter", 1, 1, 3000.0f, 0.60f, 0.50f, {AB_Move});
  (void)theirs;
  MainUIImpl& impl = ui->impl();
  ui->selector().moveToSelected(mine->getShips(), nullptr);
  mine->getShips()[0]->getShipPtr()->setAbilityActive(AB_Attack, true);
  // Works out the selection's abilities again. It has to follow the switch above, or hovering
  // would go by abilities without the attack.
  impl.selectionChanged();
  // Held 3.5 s over an enemy in attack mode: no click, no attack.
  Hover(0.60f, 0.50f);
  // Makes sure an attack was on offer, so the empty order list afterwards is due to the slow
  // release.
  ASSERT_EQ(impl.commandMode, MUI_CM_Attack);
  ui->pressRight();
  // Timer 2 belongs to the right button and timer 0 to the left. 3.5 s is past the limit for a
  // click, just as in the left button's table.
  Age(impl.pressTimer[2], 3.5f);
  ui->releaseRight();
  EXPECT_TRUE(out.orders.empty());

  // Shift + right press opens the menu; the release does nothing more.
  input.down[kShift] = true;
  Hover(0.60f, 0.50f);
  ui->pressRight();
  EXPECT_TRUE(impl.rightClickMenuOpened);
  EXPECT_FALSE(impl.inCameraMode);
  ui->releaseRight();
  input.down[kShift] = false;
  // The release closes the matter by clearing the mark, so the next right press starts afresh.
  EXPECT_FALSE(impl.rightClickMenuOpened);
  EXPECT_TRUE(out.orders.empty());
}

TEST_F(MoveOrderRoad, ADoublePressSelectsTheTypeOnScreenOrActsAsAPress) {
  Squadron* a = Wing("Fighter", 0, 2, 0.0f, 0.30f, 0.50f);
  Squadron* b = Wing("Fighter", 0, 2, 8000.0f, 0.70f, 0.20f);
  Squadron* c = Wing("Frigate", 0, 1, -8000.0f, 0.10f, 0.90f);
  Hover(0.30f, 0.50f);
  ui->doublePressLeft();
  ui->doubleReleaseLeft();
  const Selection& selected = ui->selector().getSelected();
  EXPECT_TRUE(selected.contains(a->getShips()));
  // The second squadron is 8000 units away but in the visible list, so it joins: type and
  // visibility decide, not nearness.
  EXPECT_TRUE(selected.contains(b->getShips()));
  // The frigate is visible and the player's own as well, and is left out for its type.
  EXPECT_FALSE(selected.contains(c->getShips()[0]));
  EXPECT_FALSE(bPressedSingleForDouble);

  // On empty space it is a press, and its release clears the selection as a click would.
  Hover(0.95f, 0.05f);
  input.down[kLeftButton] = true;
  ui->doublePressLeft();
  // Records that this double press was handled as a single one, so that doubleReleaseLeft
  // completes it like an ordinary release.
  EXPECT_TRUE(bPressedSingleForDouble);
  EXPECT_TRUE(ui->impl().buttonDown[0]);
  input.down[kLeftButton] = false;
  ui->doubleReleaseLeft();
  EXPECT_TRUE(ui->selector().getSelected().empty());
}

TEST_F(MoveOrderRoad, DiscClicksSendOrRefuse) {
  Squadron* mine = Wing("Fighter", 0, 2, 0.0f, 0.30f, 0.50f, {AB_Move, AB_Hyperspace});
  ui->selector().moveToSelected(mine->getShips(), nullptr);
  MainUIImpl& impl = ui->impl();

  // An invalid destination: the bad click and nothing sent.
  RaiseDisc(MOVE);
  Pieplate::Services outside;
  outside.outsideWorld = [](const vector3&) { return true; };
  Pieplate::setServicesForTests(outside);
  // The destination has to be worked out again, because the disc's validity comes from this
  // calculation and not from changing the services.
  ui->pieplate().calculateMoveTo(0.5f, 0.5f, discCamera);
  ASSERT_TRUE(ui->pieplate().invalidDestination());
  // Drops sounds made so far, so the comparison below sees just what the refused click plays.
  sound.played.clear();
  RightClick(0.5f, 0.5f);
  EXPECT_TRUE(out.orders.empty());
  EXPECT_EQ(sound.played, std::vector<std::string>{"data:sound/sfx/ui/game_space/UIE_CommandBadClick"});
  Pieplate::Services inside;
  Pieplate::setServicesForTests(inside);

  // In MOVE, with left clicks acknowledging, a left click sends the move.
  RaiseDisc(MOVE);
  // These services have no world test at all, and the destination then counts as valid. Without
  // this check, a refused click would be hard to tell from a failed one.
  ASSERT_FALSE(ui->pieplate().invalidDestination());
  LeftClick(0.5f, 0.5f);
  ASSERT_EQ(SentTypes(), std::vector<OrderType>{OT_Move});
  EXPECT_EQ(impl.uiState, SELECTION);

  // A jump one resource unit short sends nothing and leaves the disc up.
  PlayerAt(0)->setNumResourceUnits(Player::RU::fromInt(100));
  // 102401 / 1024 is 100.0009765625, so the jump costs 1/1024 of a unit more than the 100 the
  // player has. A comparison rounded to whole units would let it through.
  out.hyperspaceCost = (100.0f * 1024.0f + 1.0f) / 1024.0f;
  RaiseDisc(HYPERSPACE);
  RightClick(0.5f, 0.5f);
  // The one order is the earlier move.
  EXPECT_EQ(out.orders.size(), 1u);
  EXPECT_TRUE(ui->pieplate().isOn());
  EXPECT_EQ(impl.uiState, HYPERSPACE);
  // Exactly affordable: sent.
  out.hyperspaceCost = 100.0f;
  // The refusal left the disc and the HYPERSPACE state in place, so a second click is enough
  // without raising the disc again.
  RightClick(0.5f, 0.5f);
  EXPECT_EQ(SentTypes(), (std::vector<OrderType>{OT_Move, OT_Hyperspace}));
  EXPECT_EQ(impl.uiState, SELECTION);
}

// ---- command modes --------------------------------------------------------------------------

TEST_F(MoveOrderRoad, HoveringChoosesTheCommandMode) {
  Squadron* mine = Wing("Fighter", 0, 2, 0.0f, 0.30f, 0.50f, {AB_Move, AB_Attack});
  Wing("Fighter", 1, 1, 3000.0f, 0.60f, 0.50f);
  MainUIImpl& impl = ui->impl();
  // Fills the selection without a mouse click, so selectionChanged has to be called by hand before
  // the hover can choose by ability.
  ui->selector().moveToSelected(mine->getShips(), nullptr);
  impl.selectionChanged();
  Hover(0.60f, 0.50f);
  EXPECT_EQ(impl.commandMode, MUI_CM_Attack);
  EXPECT_EQ(impl.mouseOverKind, 2);
  Hover(0.30f, 0.50f);
  // The same selection over one of its own ships offers no attack.
  EXPECT_EQ(impl.commandMode, MUI_CM_Normal);
  // Empty space: a move.
  Hover(0.95f, 0.05f);
  EXPECT_EQ(impl.commandMode, MUI_CM_Move);
}

TEST_F(MoveOrderRoad, TheModeOrderBreaksTiesTowardsTheLaterAndAnEmptyOrderIsNormal) {
  Squadron* attackers = Wing("Fighter", 0, 2, 0.0f, 0.10f, 0.10f, {AB_Attack});
  Squadron* capturers = Wing("Fighter", 0, 2, 1000.0f, 0.10f, 0.30f, {AB_Capture});
  Squadron* enemy = Wing("Fighter", 1, 1, 3000.0f, 0.60f, 0.50f);
  SensorsUpCalls sensors;
  sensors.captureState = [](const Ship*) { return int32_t{2}; };
  setSensorsUpCalls(sensors);
  MainUIImpl& impl = ui->impl();
  // Two ships can attack and two can capture, so both modes suit the same number of ships and the
  // list order alone decides.
  ui->selector().moveToSelected(Of({attackers, capturers}), nullptr);
  Selection candidates(UntrackedMask, enemy->getShips());
  impl.modeOrder = {MUI_CM_Attack, MUI_CM_Capture};
  // Capture is later in the list and wins; with the entries swapped below, attack wins over the
  // same candidates.
  EXPECT_EQ(impl.bestCommandMode(candidates, 0.6f, 0.5f), MUI_CM_Capture);
  impl.modeOrder = {MUI_CM_Capture, MUI_CM_Attack};
  EXPECT_EQ(impl.bestCommandMode(candidates, 0.6f, 0.5f), MUI_CM_Attack);
  impl.modeOrder.clear();
  EXPECT_EQ(impl.bestCommandMode(candidates, 0.6f, 0.5f), MUI_CM_Normal);
  // Taken back here because this fixture's TearDown does not reset the sensors' hooks.
  setSensorsUpCalls({});
}

TEST_F(MoveOrderRoad, AClickOnAStrikeGroupMemberSelectsTheGroupThenItsOwnShips) {
  Squadron* a = Wing("Fighter", 0, 2, 0.0f, 0.30f, 0.50f);
  Squadron* b = Wing("Fighter", 0, 2, 5000.0f, 0.70f, 0.50f);
  // A stand-in strike group: the pointer only marks membership; its squadrons come from the
  // interface's stand-in.
  StrikeGroup* group = reinterpret_cast<StrikeGroup*>(&out);
  a->addToStrikeGroup(group);
  b->addToStrikeGroup(group);
  // Both squadrons must carry the mark above and be listed here, since membership and the group's
  // contents come from separate places.
  out.strikeGroup = {a, b};
  LeftClick(0.30f, 0.50f);
  EXPECT_EQ(ui->selector().getSelected().size(), 4u);
  // The same click again: the whole group of 4 is already selected, so it narrows to the 2 ships
  // of the squadron under the cursor.
  LeftClick(0.30f, 0.50f);
  EXPECT_EQ(ui->selector().getSelected().size(), 2u);
  EXPECT_TRUE(ui->selector().getSelected().contains(a->getShips()));
  // The pointer leads to the Outbox and not to a real group, so it is removed before the squadrons
  // are taken down and might use it.
  a->unsetStrikeGroupPointer(group);
  b->unsetStrikeGroupPointer(group);
}

// ---- selection processing -----------------------------------------------------------------

TEST_F(MoveOrderRoad, AttackModeRightClickSendsTheAttackAndKeepsTheSelection) {
  Squadron* mine = Wing("Fighter", 0, 2, 0.0f, 0.30f, 0.50f, {AB_Move, AB_Attack});
  Squadron* enemy = Wing("Fighter", 1, 1, 3000.0f, 0.60f, 0.50f);
  MainUIImpl& impl = ui->impl();
  ui->selector().moveToSelected(mine->getShips(), nullptr);
  impl.selectionChanged();
  RightClick(0.60f, 0.50f);
  ASSERT_EQ(SentTypes(), std::vector<OrderType>{OT_Attack});
  EXPECT_EQ(Named(Sent<AttackOrder>(0)->getTargets()), std::vector<Sob*>{enemy->getShips()[0]});
  // The attack is done with once sent: the mode returns to normal although the cursor is still on
  // the enemy.
  EXPECT_EQ(impl.commandMode, MUI_CM_Normal);
  EXPECT_EQ(ui->selector().getSelected().size(), 2u);
}

TEST_F(MoveOrderRoad, BandBoxesAndAddSelectOnlyOwnShips) {
  Squadron* mine = Wing("Fighter", 0, 2, 0.0f, 0.30f, 0.50f);
  Squadron* more = Wing("Fighter", 0, 1, 9000.0f, 0.70f, 0.50f);
  Squadron* theirs = Wing("Fighter", 1, 2, 3000.0f, 0.30f, 0.80f);
  MainUIImpl& impl = ui->impl();
  Selector& selector = ui->selector();
  selector.moveToSelected(mine->getShips(), nullptr);
  // Setting up the selection may already have raised events, so the checks below count from here.
  const int before = Selected();
  impl.selectionProcess(Selection(UntrackedMask, theirs->getShips()), true);
  // The foreign ships do not replace the player's own selection; they are kept in a separate list
  // and raise no selection event.
  EXPECT_EQ(selector.getSelected().size(), 2u);
  EXPECT_TRUE(selector.getSelectedUncontrollable().contains(theirs->getShips()));
  EXPECT_EQ(Selected(), before);

  impl.commandModeTransition(MUI_CM_Add, true, false);
  // In add mode the third ship joins the two already selected instead of replacing them, and one
  // event follows.
  impl.selectionProcess(Selection(UntrackedMask, more->getShips()), false);
  EXPECT_EQ(selector.getSelected().size(), 3u);
  EXPECT_EQ(Selected(), before + 1);
  // The mode is asked for again before the second pass. Processing a ship that is already selected
  // takes it out, so the size goes from 3 back to 2.
  impl.commandModeTransition(MUI_CM_Add, true, false);
  impl.selectionProcess(Selection(UntrackedMask, more->getShips()), false);
  EXPECT_EQ(selector.getSelected().size(), 2u);
  EXPECT_FALSE(selector.getSelected().contains(more->getShips()[0]));
}

TEST_F(MoveOrderRoad, TheCaptureBitNeedsEveryShip) {
  Squadron* a = Wing("Fighter", 0, 1, 0.0f, 0.1f, 0.1f, {AB_Capture, AB_Attack});
  Squadron* b = Wing("Fighter", 0, 1, 900.0f, 0.2f, 0.1f, {AB_Attack});
  MainUIImpl& impl = ui->impl();
  ui->selector().moveToSelected(Of({a, b}), nullptr);
  impl.selectionChanged();
  // One ship of the two cannot capture, which is enough to leave this bit clear. With that ship
  // gone from the selection, the bit is set.
  EXPECT_EQ(impl.selectionAbilities & 0x10u, 0u);
  // Both ships can attack, so this bit would be set whether it needs one ship or all of them.
  EXPECT_EQ(impl.selectionAbilities & 0x1u, 0x1u);
  ui->selector().moveToSelected(a->getShips(), nullptr);
  impl.selectionChanged();
  EXPECT_EQ(impl.selectionAbilities & 0x10u, 0x10u);
}

TEST_F(MoveOrderRoad, ABoxDraggedUpAndLeftHasItsCornerAtTheMouse) {
  MainUIImpl& impl = ui->impl();
  // The mouse is left of and above the press, so plain subtraction would give negative sizes. The
  // rectangle is x, y, width, height: min(0.6, 0.2) = 0.2, min(0.7, 0.4) = 0.4, then 0.4 and 0.3.
  impl.pressX[0] = 0.6f, impl.pressY[0] = 0.7f;
  impl.mouseX = 0.2f, impl.mouseY = 0.4f;
  impl.buildSelectionRectangle();
  EXPECT_FLOAT_EQ(impl.bandBoxRect[0], 0.2f);
  EXPECT_FLOAT_EQ(impl.bandBoxRect[1], 0.4f);
  EXPECT_FLOAT_EQ(impl.bandBoxRect[2], 0.4f);
  EXPECT_FLOAT_EQ(impl.bandBoxRect[3], 0.3f);
}

// ---- orders -------------------------------------------------------------------------------------

TEST_F(MoveOrderRoad, OrdersGoOnlyForAbleShipsAndOwnLivingSquadrons) {
  Squadron* still = Wing("Fighter", 0, 1, 0.0f, 0.1f, 0.1f, {});
  Squadron* mine = Wing("Fighter", 0, 2, 500.0f, 0.2f, 0.1f);
  Squadron* theirs = Wing("Fighter", 1, 1, 900.0f, 0.3f, 0.1f);
  MainUIImpl& impl = ui->impl();
  // This squadron was given no abilities at all, so there is neither an order nor feedback.
  impl.issueMoveCommand(still->getShips(), vector3(1, 0, 1), vector3::zero);
  EXPECT_TRUE(out.orders.empty());
  EXPECT_TRUE(out.feedback.empty());
  // Another player's squadron is never named; a ship that died since the click is dropped.
  impl.issueMoveCommand(Of({mine, theirs}), vector3(1, 0, 1), vector3::zero);
  ASSERT_NE(Sent<MoveOrder>(0), nullptr);
  EXPECT_EQ(Sent<MoveOrder>(0)->getSquadrons(), SquadronIDList{mine->getID()});
  // The selection passed below still holds these ships. With both dead, the squadron has nobody
  // left to order and the count stays at 1.
  for (Sob* sob : mine->getShips()) sob->setDead(true);
  impl.issueMoveCommand(mine->getShips(), vector3(1, 0, 1), vector3::zero);
  EXPECT_EQ(out.orders.size(), 1u);
  // Revives the ships so the world is taken down in its usual state.
  for (Sob* sob : mine->getShips()) sob->setDead(false);
}

TEST_F(MoveOrderRoad, CloakSwitchesOffOnlyWhenEveryAbleShipIsCloaked) {
  // The maker has to be in place while the squadrons are created and is removed right after, so
  // that ships made later do not get this companion.
  Ship::setCompanionMakerForTests(ShipCompanionKind::CloakManager, [](Ship&) -> ShipCompanion* { return new TestCloak; });
  Squadron* a = Wing("Fighter", 0, 1, 0.0f, 0.1f, 0.1f, {AB_Cloak});
  Squadron* b = Wing("Fighter", 0, 1, 900.0f, 0.2f, 0.1f, {AB_Cloak});
  Ship::setCompanionMakerForTests(ShipCompanionKind::CloakManager, nullptr);
  auto cloak = [](Squadron* q) {
    // The cast holds because the maker above is what supplied the companion for these ships.
    return static_cast<TestCloak*>(q->getShips()[0]->getShipPtr()->getCompanion(ShipCompanionKind::CloakManager));
  };
  ASSERT_NE(cloak(a), nullptr);
  cloak(a)->on = true;
  // One of the two is cloaked, so the order is to switch on. Once both are, the same call orders
  // off.
  ui->impl().issueCloakCommand(Of({a, b}));
  cloak(b)->on = true;
  ui->impl().issueCloakCommand(Of({a, b}));
  ASSERT_EQ(out.orders.size(), 2u);
  EXPECT_TRUE(Sent<CloakOrder>(0)->m_on);
  EXPECT_FALSE(Sent<CloakOrder>(1)->m_on);
  EXPECT_TRUE(out.feedback.empty());
}

TEST_F(MoveOrderRoad, AGuardMovesTheShipsThatCannotGuardBesideTheObject) {
  Squadron* guards = Wing("Fighter", 0, 1, 0.0f, 0.1f, 0.1f, {AB_Guard});
  Squadron* movers = Wing("Frigate", 0, 1, 0.0f, 0.2f, 0.1f, {AB_Move});
  Squadron* ward = Wing("Frigate", 0, 1, 0.0f, 0.3f, 0.1f);
  struct Case {
    // In the first case the height of 500 is dropped: (3000, 4000) has length 5000, which gives
    // the direction (0.6, 0, 0.8). In the second nothing horizontal is left to divide by, hence
    // the fixed direction.
    vector3 moverAt;
    vector3 direction;
  };
  // Straight above the object the offset has no horizontal direction: it goes along z.
  for (const Case& c : {Case{vector3(3000, 500, 4000), vector3(0.6f, 0, 0.8f)}, Case{vector3(0, 800, 0), vector3(0, 0, 1)}}) {
    out.orders.clear();
    Ship* mover = movers->getShips()[0]->getShipPtr();
    At(mover, c.moverAt);
    At(guards->getShips()[0], c.moverAt);
    At(ward->getShips()[0], vector3::zero);
    ui->impl().issueGuardCommand(Of({guards, movers}), ward->getShips());
    // The move for the ships that cannot guard goes out before the guard order, and the indexes
    // below depend on that.
    ASSERT_EQ(SentTypes(), (std::vector<OrderType>{OT_MoveToSob, OT_Guard}));
    const auto* move = Sent<MoveToSobOrder>(0);
    // The stopping distance is both bounding radii plus 50, which keeps the hulls apart whatever
    // the sizes of the two ships.
    const float expected = mover->GetBoundingSphere().radius + ward->getShips()[0]->GetBoundingSphere().radius + 50.0f;
    EXPECT_NEAR(move->m_offset.length(), expected, 1e-3f);
    EXPECT_NEAR(move->m_offset.x / expected, c.direction.x, 1e-4f);
    // Height is dropped exactly, so the mover keeps level with the object even when it starts far
    // above it.
    EXPECT_EQ(move->m_offset.y, 0.0f);
    EXPECT_NEAR(move->m_offset.z / expected, c.direction.z, 1e-4f);
    EXPECT_EQ(move->getSquadrons(), SquadronIDList{movers->getID()});
    EXPECT_EQ(Sent<GuardOrder>(1)->getSquadrons(), SquadronIDList{guards->getID()});
  }
}

TEST_F(MoveOrderRoad, HarvestEscortsGuardTheHarvestersAndOthersMoveBesideTheTarget) {
  // Accepting docks needs a hold and a squadron that allows it.
  Ship::setCompanionMakerForTests(ShipCompanionKind::ShipHold, [](Ship&) -> ShipCompanion* { return new TestCloak; });
  ShipsUpCalls ships = shipsUpCalls();
  ships.squadronAllowsPassiveActions = [](const Ship&) { return true; };
  setShipsUpCalls(ships);
  // This and the next three squadrons are made while the maker is in place, so they all have a
  // hold companion.
  Squadron* harvester = Wing("Frigate", 0, 1, 0.0f, 0.1f, 0.1f, {AB_Harvest});
  Squadron* escort = Wing("Frigate", 0, 1, 100.0f, 0.2f, 0.1f, {AB_Guard, AB_AcceptDocking});
  Squadron* third = Wing("Frigate", 0, 1, 200.0f, 0.3f, 0.1f, {AB_Move});
  Squadron* target = Wing("Frigate", 1, 1, 3000.0f, 0.5f, 0.5f, {});
  Ship::setCompanionMakerForTests(ShipCompanionKind::ShipHold, nullptr);
  ui->impl().issueHarvestCommand(Of({harvester, escort, third}), target->getShips());
  // The target is no resource: no resource order.
  ASSERT_EQ(SentTypes(), (std::vector<OrderType>{OT_Guard, OT_MoveToSob}));
  // The escort can guard, so it is sent to the harvester, while the third ship can just move and
  // goes to the target.
  EXPECT_EQ(Sent<GuardOrder>(0)->getSquadrons(), SquadronIDList{escort->getID()});
  EXPECT_EQ(Named(Sent<GuardOrder>(0)->getTargets()), std::vector<Sob*>{harvester->getShips()[0]});
  EXPECT_EQ(Sent<MoveToSobOrder>(1)->getSquadrons(), SquadronIDList{third->getID()});
  EXPECT_EQ(Sent<MoveToSobOrder>(1)->getTarget().getSobPtr(), target->getShips()[0]);
  // Without a harvester nothing at all.
  out.orders.clear();
  // The same escort and mover get no orders now: without a harvester the command stops before the
  // guard and move parts.
  ui->impl().issueHarvestCommand(Of({escort, third}), target->getShips());
  EXPECT_TRUE(out.orders.empty());
}

TEST_F(MoveOrderRoad, AMixedDockMovesTheShipsTheHostTurnsAwayBesideTheMouseOver) {
  Ship::setCompanionMakerForTests(ShipCompanionKind::ShipHold, [](Ship&) -> ShipCompanion* { return new TestCloak; });
  ShipsUpCalls ships = shipsUpCalls();
  ships.squadronAllowsPassiveActions = [](const Ship&) { return true; };
  setShipsUpCalls(ships);
  // Made while the hold maker is set, unlike the squadrons after it, so the host alone has a hold.
  Squadron* host = Wing("Frigate", 0, 1, 0.0f, 0.5f, 0.5f, {AB_AcceptDocking});
  Ship::setCompanionMakerForTests(ShipCompanionKind::ShipHold, nullptr);
  Squadron* small = Wing("Fighter", 0, 2, 2000.0f, 0.1f, 0.1f, {AB_Dock, AB_Move});
  Squadron* big = Wing("Frigate", 0, 1, 4000.0f, 0.2f, 0.2f, {AB_Dock, AB_Move});
  Squadron* cannot = Wing("Frigate", 0, 1, 6000.0f, 0.3f, 0.3f, {AB_Move});
  // The host takes fighters only.
  HudUpCalls services = hudUpCalls();
  // Decides by squadron size: the pair of fighters is accepted and the single frigate is turned
  // away.
  services.canReceiveShip = [](const Ship*, const Ship* docker) { return docker->getSquadron()->getShips().size() > 1; };
  setHudUpCalls(services);
  Hover(0.5f, 0.5f);
  // The ships turned away are sent beside whatever is under the mouse, so the hover above must
  // have found the host before the command is given.
  ASSERT_EQ(ui->selector().getMouseOver().size(), 1u);
  ASSERT_TRUE(host->getShips()[0]->getShipPtr()->isCurrentlyAble(AB_AcceptDocking));
  ASSERT_TRUE(selShipCanDock(small->getShips()[0]));
  ui->impl().issueDockCommand(Of({small, big, cannot}), host->getShips());
  ASSERT_EQ(SentTypes(), (std::vector<OrderType>{OT_MoveToSob, OT_MoveToSob, OT_Dock}));
  // Those that cannot dock go beside the targets, those turned away beside the mouse-over.
  EXPECT_EQ(Sent<MoveToSobOrder>(0)->getSquadrons(), SquadronIDList{cannot->getID()});
  EXPECT_EQ(Sent<MoveToSobOrder>(1)->getSquadrons(), SquadronIDList{big->getID()});
  EXPECT_EQ(Sent<MoveToSobOrder>(1)->getTarget().getSobPtr(), host->getShips()[0]);
  // The dock order goes last and names just the squadron the host accepts; the other two got their
  // moves first.
  EXPECT_EQ(Sent<DockOrder>(2)->getSquadrons(), SquadronIDList{small->getID()});
  EXPECT_EQ(Sent<DockOrder>(2)->getTarget().getSobPtr(), host->getShips()[0]);
}

TEST_F(MoveOrderRoad, SpecialAttackIndexTwoOrdersOnlyTheShipsOfIndexOne) {
  ShipsUpCalls ships = shipsUpCalls();
  ships.hasSpecialWeapon = [](const Ship&) { return true; };
  setShipsUpCalls(ships);
  Squadron* one = Wing("Fighter", 0, 1, 0.0f, 0.1f, 0.1f, {AB_SpecialAttack});
  Squadron* zero = Wing("Fighter", 0, 1, 100.0f, 0.2f, 0.1f, {AB_SpecialAttack});
  Squadron* enemy = Wing("Fighter", 1, 1, 3000.0f, 0.6f, 0.5f);
  out.specialIndex[one->getID() % 8] = 1;
  out.specialIndex[zero->getID() % 8] = 0;
  ui->selector().moveToSelected(Of({one, zero}), nullptr);
  // The interface's number is one above the ship's own: 2 picks the squadron whose entry is 1 and
  // passes over the one with 0.
  ui->impl().specialAttackIndex = 2;
  ui->impl().IssueSpecialAttackCommand(enemy->getShips());
  ASSERT_EQ(SentTypes(), std::vector<OrderType>{OT_Attack});
  EXPECT_EQ(Sent<AttackOrder>(0)->getSquadrons(), SquadronIDList{one->getID()});
}

// The program's slot answers each ship type's own special attack: a special-attack order of the
// menu's second attack reaches the frigates (whose type has attack 1) and not the fighters
// (whose type has none).
TEST_F(MoveOrderRoad, TheFilledSpecialAttackSlotAnswersTheShipTypesAttack) {
  ShipsUpCalls ships = shipsUpCalls();
  ships.hasSpecialWeapon = [](const Ship&) { return true; };
  setShipsUpCalls(ships);
  auto record = std::make_unique<AttackCommandStaticInfo>(1u);
  record->m_specialAttack = 1;
  // Replaces the plain attack record of this one type, and the type takes ownership. Fighters keep
  // the plain record, which carries no special attack.
  Type("Frigate")->m_config.commandStaticInfo[COMMAND_Attack] = std::move(record);
  HudUpCalls services = hudUpCalls();
  hudFillSpecialAttackUpCalls(services);
  setHudUpCalls(services);
  Squadron* frigate = Wing("Frigate", 0, 1, 0.0f, 0.1f, 0.1f, {AB_SpecialAttack});
  Squadron* fighters = Wing("Fighter", 0, 1, 100.0f, 0.2f, 0.1f, {AB_SpecialAttack});
  Squadron* enemy = Wing("Fighter", 1, 1, 3000.0f, 0.6f, 0.5f);
  EXPECT_EQ(hudUpCalls().specialAttackIndex(frigate->getFirstShip()), 1);
  EXPECT_EQ(hudUpCalls().specialAttackIndex(fighters->getFirstShip()), kNoSpecialAttack);
  // The slot answers for a null ship too, with the same value as for a type without a special
  // attack.
  EXPECT_EQ(hudUpCalls().specialAttackIndex(nullptr), kNoSpecialAttack);
  ui->selector().moveToSelected(Of({frigate, fighters}), nullptr);
  // As in the test before, 2 stands for a ship's attack 1, which only the frigate's type has here.
  ui->impl().specialAttackIndex = 2;
  ui->impl().IssueSpecialAttackCommand(enemy->getShips());
  ASSERT_EQ(SentTypes(), std::vector<OrderType>{OT_Attack});
  EXPECT_EQ(Sent<AttackOrder>(0)->getSquadrons(), SquadronIDList{frigate->getID()});
}

TEST_F(MoveOrderRoad, TheHotkeyHookChangesNothingAndPlaybackSendsNothing) {
  Squadron* mine = Wing("Fighter", 0, 2, 0.0f, 0.1f, 0.1f);
  Selection selection(UntrackedMask, mine->getShips());
  ui->impl().issueHotkeyGroupCommand(&selection, 3);
  EXPECT_EQ(selection.size(), 2u);
  // The hook is given the group number and the ships, yet the selector's group stays empty and the
  // selection keeps both ships.
  EXPECT_TRUE(ui->selector().getHotKeyGroup(3).empty());
  EXPECT_TRUE(out.orders.empty());
  // Puts the program into playback for the rest of the test. These ships can move, so outside
  // playback the move below would be sent.
  vr2test::FakeRecorder playback(false, true);
  ui->impl().issueMoveCommand(selection, vector3(1, 0, 1), vector3::zero);
  ui->impl().issueHaltCommand(selection);
  EXPECT_TRUE(out.orders.empty());
}

}  // namespace
}  // namespace squadtest

// ---- the match: the order reaches the single-player transport ----------------------------------

namespace squadtest {
namespace {

// A match of one human player over the road's world; orders go to the running match.
class MoveOrderRoadMatch : public vr2test::OnePlayerMatch<MoveOrderRoad> {
 protected:
  void SetUp() override {
    vr2test::OnePlayerMatch<MoveOrderRoad>::SetUp();
    // The base SetUp has just installed the Outbox sink; without this line the order would be
    // caught there and never reach the match.
    SendersSetSink(nullptr);
  }
};

TEST_F(MoveOrderRoadMatch, TheMoveIsInTheNextFramesOrderList) {
  ASSERT_TRUE(GameObj::StartGame());
  GameObj& game = *GameObj::Instance();
  ASSERT_NE(game.getNetwork(), nullptr);
  // The match made its own players.
  selSetLocalPlayerForTests(PlayerAt(0));
  ui->impl().currentPlayer = PlayerAt(0);
  // Created after StartGame, so that the squadron belongs to the match's player and not to the one
  // from before.
  Squadron* mine = Wing("Fighter", 0, 3, 0.0f, 0.30f, 0.50f);
  LeftClick(0.30f, 0.50f);
  ASSERT_EQ(ui->selector().getSelected().size(), 3u);
  RaiseDisc(MOVE);
  const vector3 destination = ui->pieplate().getMoveTo();
  RightClick(0.5f, 0.5f);
  // Looks at the coming frame's list without taking it, so the orders remain the network's and the
  // pointers below are borrowed.
  const FrameOrders* next = game.getNetwork()->PeekNextFrameOrders();
  ASSERT_NE(next, nullptr);
  ASSERT_EQ(next->getOrders().size(), 1u);
  const auto* move = dynamic_cast<const MoveOrder*>(next->getOrders()[0].get());
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->getSquadrons(), SquadronIDList{mine->getID()});
  EXPECT_EQ(move->m_destination, destination);
  EXPECT_EQ(move->getPlayer(), 0);
  // The Outbox flag is still at its default of false, so the three ships do not count as one whole
  // strike group and the move is split.
  EXPECT_TRUE(move->getSplit());
  EXPECT_EQ(ui->impl().uiState, SELECTION);
}

}  // namespace
}  // namespace squadtest
