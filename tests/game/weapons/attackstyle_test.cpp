// Attack styles: their scripts, the weighted draw of actions, the just-shoot and
// move-to-target-and-shoot styles, the formation attack command that owns them, and saves.

#include "game/weapons/attackstyle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ships/flightmaneuvermanager.h"
#include "game/ships/shipcontroller.h"
#include "game/ships/shipsteering.h"
#include "game/weapons/upcalls.h"
#include "support/report_capture.h"
#include "support/save_image.h"
#include "tests/game/weapons/attackstyle_fixture.h"

namespace styletest {
namespace {

// Measured between the two positions with nothing taken off for the ships' sizes, so the limits
// tested with it are not gaps between hulls.
float Distance(const Sob& a, const Sob& b) { return (a.getPosition() - b.getPosition()).length(); }

// Each row is loaded twice, first by the free function, which reports its error as text, and then
// through the attack tuning, which answers with the style's type or kAttackStyleUnknown. Both
// routes must agree on whether the script is good.
TEST_F(StyleWorld, ScriptsLoadOrFailWithTheirMessage) {
  struct Case {
    const char* name;
    const char* text;
    const char* error;  // empty: the load succeeds
  };
  const Case cases[] = {
      {"BadBreak", "AttackStyleName = JustShoot\nData = { howToBreakFormation = 3 }", "Unknown Break formation style 3"},
      {"NegativeBreak", "AttackStyleName = JustShoot\nData = { howToBreakFormation = -1 }",
       "Unknown Break formation style -1"},
      {"BadName", "AttackStyleName = 9\nData = {}",
       "Unable to load attack style script \"BadName\", bad attack style type \"9\""},
      {"NoName", "Data = {}", "bad attack style type \"-1\""},
      {"ShortCut", "AttackStyleName = FlyRound\nData = { minSegmentsToCut = 3, maxSegmentsToCut = 2 }",
       "Problem reading data in attack style file \"ShortCut\" for attack style \"FlyRound\": maxSegmentsToCut 2 is "
       "below minSegmentsToCut 3"},
      {"Broken", "AttackStyleName = = 1", "Unable to load attack style script Broken, there were errors in the file"},
      {"NoData", "AttackStyleName = JustShoot", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_dir.write(std::string("scripts/attack/") + c.name + ".lua", c.text);
    // A value that no row uses as a style type, so the variable starts out holding nothing that
    // looks like a result.
    int32_t type = -5;
    std::shared_ptr<AttackStyleStatic> data;
    std::string error;
    vr2test::ReportCapture reports;
    const bool loaded = loadAttackStyleScript(c.name, type, data, error);
    EXPECT_EQ(loaded, c.error[0] == '\0') << error;
    // The expected text need only occur somewhere in the message, which lets a row such as NoName
    // give just the part that matters.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // This holds for the row that loads as well: NoData names a style but has no Data table, so it
    // yields a type and no record. Code that uses a loaded style must therefore cope with a null
    // record.
    EXPECT_EQ(data, nullptr);
    // Through the attack tuning's loader, a failing script assigns nothing.
    AttackCommandStaticInfo info(1u);
    EXPECT_EQ(info.loadAttackStyle(c.name, 0), loaded ? AttackStyle::JustShoot : kAttackStyleUnknown);
    EXPECT_EQ(info.getAttackStyleStatic(0), nullptr);
  }
  std::string error;
  int32_t type = 0;
  std::shared_ptr<AttackStyleStatic> data;
  EXPECT_FALSE(loadAttackStyleScript("Missing", type, data, error));
  EXPECT_EQ(error, "Unable to load attack style script Missing, the file does not exist");
}

// One script covers three things: values it names replace the defaults, values it leaves out keep
// them, and a bad action is dropped with a report while the rest of the script still loads. Of its
// five actions the second has no type, the third an unknown one and the fourth no weighting, so
// the first and the last remain, in script order.
TEST_F(StyleWorld, AScriptsDataReplacesTheDefaultsItNamesAndSkipsBadActions) {
  m_dir.write("scripts/attack/Close.lua",
              "AttackStyleName = MoveToTargetAndShoot\n"
              "Data = { howToBreakFormation = BreakImmediately, inRangeMultiplier = 0.5, angleFromUp = 60,\n"
              "  flyToTargetBecauseItsFarOutOfRangeDelay = 0.25, flyToAboveTheTargetDelay = 2,\n"
              "  RandomActions = { { Type = PickNewTarget, Weighting = 2 }, { Weighting = 1 },\n"
              "                    { Type = 9, Weighting = 1 }, { Type = NoAction },\n"
              "                    { Type = InterpolateTarget, Weighting = 3, minParam = 1, maxParam = 2 } } }\n");
  vr2test::ReportCapture reports;
  AttackCommandStaticInfo info(1u);
  // The style is stored under index -1, yet the reads below ask for index 0 and get this same
  // record.
  ASSERT_EQ(info.loadAttackStyle("Close", -1), AttackStyle::MoveToTargetAndShoot);
  EXPECT_EQ(info.howToBreakFormation(0), BreakImmediately);
  const auto* data = dynamic_cast<const MoveToTargetAndShootStatic*>(info.getAttackStyleStatic(0));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->inRangeMultiplier, 0.5f);
  // The script gives the angle in degrees and the record holds its cosine: 60 becomes cos 60 =
  // 0.5.
  EXPECT_NEAR(data->angleFromUp, 0.5f, 1e-6f);
  // The script does not name this value, so the default stands; the same goes for
  // moveAttackMaxDistanceMultiplier below.
  EXPECT_EQ(data->happilySameHeight, 250.0f);
  // Each named delay lands in the slot of the state it holds back: 0.25 in slot 1 and 2 in slot 5.
  // Slot 3 was not named and stays at no delay.
  EXPECT_EQ(data->stateDelays[1], 0.25f);
  EXPECT_EQ(data->stateDelays[3], 0.0f);
  EXPECT_EQ(data->stateDelays[5], 2.0f);
  EXPECT_EQ(data->moveAttackMaxDistanceMultiplier, 1.2f);
  ASSERT_EQ(data->RandomActions.size(), 2u);
  EXPECT_EQ(data->RandomActions[0].type, PickNewTarget);
  EXPECT_EQ(data->RandomActions[0].weighting, 2);
  EXPECT_EQ(data->RandomActions[1].type, InterpolateTarget);
  EXPECT_EQ(data->RandomActions[1].maxParam, 2.0f);
  EXPECT_TRUE(data->FiringActions.empty());
  EXPECT_TRUE(reports.contains("Could not find a type for an AttackStyle action"));
  EXPECT_TRUE(reports.contains("Could not read the weighting for AttackStyle action NoAction"));
  // The angle is converted whether or not the script names it.
  EXPECT_NEAR(MoveToTargetAndShootStatic().angleFromUp, 0.34202f, 1e-5f);
  EXPECT_STREQ(AttackStyle::getStringForAttackStyle(8), "");
  EXPECT_STREQ(AttackStyle::getStringForAttackStyle(AttackStyle::AttackRun), "AttackRun");
}

// Pins down how many random numbers the weighted draw takes as well as what it picks. The stream
// is shared state, so one draw more or less would shift every later result taken from it.
TEST_F(StyleWorld, OneActionDrawsNothingAndEachLaterActionDrawsOneNumber) {
  auto data = std::make_shared<JustShootStatic>();
  UseStyle(AttackStyle::JustShoot, data);
  Squadron* wing = Wing();
  Ship& hulk = Hulk({0.0f, 0.0f, 500.0f});
  Selection targets;
  targets.push_back(&hulk);
  JustShootAttackStyle style(nullptr, wing->getMainFormation(), targets, 0);

  data->RandomActions = {{PickNewTarget, 0.0f, 0.0f, 0, 1}};
  // The words of the stream's state are compared before and after, which shows even a draw whose
  // result was thrown away.
  const std::vector<uint32_t> before = StyleStream();
  EXPECT_FALSE(style.PerformActions());
  EXPECT_EQ(StyleStream(), before);
  EXPECT_EQ(style.getCurrentActionType(), PickNewTarget);
  EXPECT_EQ(style.getCurrentTarget().m_sobID.getID(), hulk.getSobID().getID());

  // The last number of each action is its weighting, here 1, 1 and 2, giving running totals of 1,
  // 2 and 4.
  data->RandomActions = {{NoAction, 0.0f, 0.0f, 0, 1}, {PickNewTarget, 0.0f, 0.0f, 0, 1}, {FlightManeuver, 0.0f, 0.0f, 0, 2}};
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    // A copy of the stream, so working out the expected numbers does not advance the one the style
    // is about to draw from.
    RandomStream expected = randomStreams->m_randyAttackStyle;
    const uint32_t r1 = expected.hashRandom();
    const uint32_t r2 = expected.hashRandom();
    int32_t chosen = NoAction;
    // Each later action replaces the choice so far when its draw, taken modulo the running total
    // plus one, exceeds the total before it. With r1 = 7 and r2 = 5, 7 % 2 + 1 = 2 is above 1 and
    // picks PickNewTarget, then 5 % 4 + 1 = 2 is not above 2, so it stays. Over many draws the
    // odds are 1/4, 1/4 and 1/2, in step with the weightings.
    if (r1 % 2 + 1 > 1) chosen = PickNewTarget;
    if (r2 % 4 + 1 > 2) chosen = FlightManeuver;
    // Only the manoeuvre makes PerformActions answer true; picking a new target or doing nothing
    // answers false.
    EXPECT_EQ(style.PerformActions(), chosen == FlightManeuver);
    std::vector<uint32_t> words(5);
    expected.parametersGet(words[0], words[1], words[2], words[3], words[4]);
    // The copy has made exactly two draws, so equal states prove that the style made two as well,
    // whichever action won.
    EXPECT_EQ(StyleStream(), words);
    EXPECT_EQ(style.getCurrentActionType(), chosen);
    // Nothing here steps the wing to the end of a manoeuvre, so the flag is lowered by hand to
    // give each round the same start.
    wing->getMainFormation()->m_flightManeuverInProgress = false;
  }
}

// The being-attacked actions answer a change of the formation's health since the last update,
// up or down, until the next update records the new health.
TEST_F(StyleWorld, TheBeingAttackedActionsAnswerAChangeOfHealthUntilTheNextUpdate) {
  auto data = std::make_shared<JustShootStatic>();
  data->RandomActions = {{NoAction, 0.0f, 0.0f, 0, 1}};
  data->BeingAttackedActions = {{PickNewTarget, 0.0f, 0.0f, 0, 1}};
  UseStyle(AttackStyle::JustShoot, data);
  Squadron* wing = Wing();
  Ship& hulk = Hulk({0.0f, 0.0f, 500.0f});
  Selection targets;
  targets.push_back(&hulk);
  JustShootAttackStyle style(nullptr, wing->getMainFormation(), targets, 0);
  style.GetAndUpdateCurrentTarget();
  // The qualified call runs the base class's step alone. It records the current health as the
  // baseline, without which the first row would have nothing settled to compare with.
  ASSERT_EQ(style.AttackStyle::update(0.1f), ASR_Continue);
  Ship* first = wing->getFirstShip();
  const float full = first->getCurrentHealth();
  struct Case {
    float health;
    bool changed;
  };
  // Each row is judged against the health of the row before, not against full health. Full - 10
  // counts as a change the first time and not the second, and the return from full - 25 to full
  // counts although the ship gains health.
  for (const Case c : {Case{full, false}, Case{full - 10.0f, true}, Case{full - 10.0f, false}, Case{full - 25.0f, true},
                       Case{full, true}, Case{full, false}}) {
    SCOPED_TRACE(c.health);
    first->forceCurrentHealthTo(c.health);
    style.PerformActions();
    EXPECT_EQ(style.getCurrentActionType(), c.changed ? PickNewTarget : NoAction);
    ASSERT_EQ(style.AttackStyle::update(0.1f), ASR_Continue);
    // The update has just recorded this health, so the same value no longer counts as a change and
    // the random actions are used again.
    style.PerformActions();
    EXPECT_EQ(style.getCurrentActionType(), NoAction);
  }
}

TEST_F(StyleWorld, JustShootFiresAndFacesTheTargetOnlyAsItsFlagsAsk) {
  struct Case {
    bool horizontal, vertical;
    bool goal;
    float faceY;
  };
  // The flags are tried in all four combinations. With neither set the style gives no facing goal
  // at all; either one alone is enough to set it.
  for (const Case c : {Case{false, false, false, 0.0f}, Case{true, false, true, 0.0f}, Case{true, true, true, 200.0f},
                       Case{false, true, true, 200.0f}}) {
    SCOPED_TRACE(std::to_string(c.horizontal) + std::to_string(c.vertical));
    auto data = std::make_shared<JustShootStatic>();
    data->faceTargetHorizontal = c.horizontal;
    data->faceTargetVertical = c.vertical;
    UseStyle(AttackStyle::JustShoot, data);
    Squadron* wing = Wing();
    Formation& f = *wing->getMainFormation();
    Ship& hulk = Hulk({300.0f, 200.0f, 500.0f});
    Selection targets;
    targets.push_back(&hulk);
    JustShootAttackStyle style(nullptr, &f, targets, 0);
    // The log is shared by all the rows, so without this reset the lock count would carry over
    // from one row to the next.
    Log() = WeaponLog{};
    EXPECT_EQ(style.update(0.1f), ASR_Continue);
    EXPECT_EQ(Log().locks, 3);
    EXPECT_EQ(Log().lastTarget, hulk.getSobID().getID());
    const FormationTargetInfo& goal = f.getOriginalGoal();
    EXPECT_EQ(goal.getPointToTargetState() == FormationTargetInfo::PTT_Formation, c.goal);
    if (c.goal) {
      // With the vertical flag the formation faces the target's own height of 200. Without it the
      // point is brought to the formation's height, so the ships turn but do not pitch.
      EXPECT_NEAR(goal.getPointToTarget().getPosition().y, c.faceY + f.getPosition().y * (c.vertical ? 0.0f : 1.0f),
                  1e-3f);
      // The goal's position is where the formation already is: the style turns it and never sends
      // it anywhere.
      EXPECT_EQ(goal.getDynamicPoint().getPosition(), f.getPosition());
    }
    EXPECT_EQ(style.getState(), 1);
  }
}

TEST_F(StyleWorld, AStateWithADelayIsEnteredOnlyAfterThatLongOfRequests) {
  auto data = std::make_shared<MoveToTargetAndShootStatic>();
  // With updates of 0.1 s the requests add up to 0.1, 0.2 and 0.3 s, and the third is the first to
  // pass 0.25.
  data->stateDelays[MoveToTargetAndShootAttackStyle::StartFlyToTarget] = 0.25f;
  UseStyle(AttackStyle::MoveToTargetAndShoot, data);
  Squadron* wing = Wing();
  Ship& hulk = Hulk({0.0f, 0.0f, 5000.0f});
  Selection targets;
  targets.push_back(&hulk);
  MoveToTargetAndShootAttackStyle style(nullptr, wing->getMainFormation(), targets, 0);
  for (int request = 1; request <= 2; ++request) {
    SCOPED_TRACE(request);
    EXPECT_EQ(style.update(0.1f), ASR_Continue);
    EXPECT_EQ(style.getState(), MoveToTargetAndShootAttackStyle::Hold);
    // While the delay runs, the wish is kept apart from the state: the style still holds but
    // already shows what it is asking for.
    EXPECT_EQ(style.getDesiredState(), MoveToTargetAndShootAttackStyle::StartFlyToTarget);
  }
  EXPECT_EQ(style.update(0.1f), ASR_Continue);
  EXPECT_EQ(style.getState(), MoveToTargetAndShootAttackStyle::StartFlyToTarget);
  // Entering a start state and carrying it out take separate updates; the goal on the target is
  // checked only after the second.
  EXPECT_EQ(style.update(0.1f), ASR_Continue);
  EXPECT_EQ(style.getState(), MoveToTargetAndShootAttackStyle::FlyingToTarget);
  EXPECT_EQ(wing->getMainFormation()->getOriginalGoal().getDynamicPoint().getSobID().getID(), hulk.getSobID().getID());
}

TEST_F(StyleWorld, MoveAndShootClosesToRangeAndHolds) {
  UseStyle(AttackStyle::MoveToTargetAndShoot, std::make_shared<MoveToTargetAndShootStatic>());
  Squadron* wing = Wing();
  Ship& hulk = Hulk({0.0f, 0.0f, 3000.0f});
  Formation& f = *wing->getMainFormation();
  Selection targets;
  targets.push_back(&hulk);
  f.Attack(nullptr, targets);
  auto* attack = dynamic_cast<FormationAttackCommand*>(f.getCommand());
  ASSERT_NE(attack, nullptr);
  bool flew = false;
  const MoveToTargetAndShootAttackStyle* style = nullptr;
  // The step limit makes a wing that never arrives fail at the checks below instead of hanging the
  // test.
  for (int step = 0; step < 2000; ++step) {
    Step(wing);
    ASSERT_EQ(f.getCommand(), attack);
    // Fetched again at every step, because the command owns the style and may drop it and make
    // another.
    style = dynamic_cast<const MoveToTargetAndShootAttackStyle*>(attack->getAttackStyle());
    ASSERT_NE(style, nullptr);
    if (style->getState() == MoveToTargetAndShootAttackStyle::FlyingToTarget) flew = true;
    // The style begins in Hold, so Hold means arrival only once the flight has been seen.
    if (flew && style->getState() == MoveToTargetAndShootAttackStyle::Hold) break;
  }
  ASSERT_TRUE(flew);
  ASSERT_EQ(style->getState(), MoveToTargetAndShootAttackStyle::Hold);
  EXPECT_LT(Distance(*f.getLeadShip(), hulk), 900.0f);
  // A further hundred steps show that the wing stays put: it neither drifts out of range nor runs
  // on into the target.
  for (int step = 0; step < 100; ++step) Step(wing);
  EXPECT_EQ(style->getState(), MoveToTargetAndShootAttackStyle::Hold);
  EXPECT_LT(Distance(*f.getLeadShip(), hulk), 1000.0f);
  EXPECT_GT(Distance(*f.getLeadShip(), hulk), 100.0f);
  EXPECT_EQ(Log().lastTarget, hulk.getSobID().getID());
  EXPECT_EQ(attack->getDestinationDtrm(), hulk.getPosition());
  EXPECT_EQ(attack->getTargetNonDeterministicSafe(), &hulk);
}

TEST_F(StyleWorld, AFormationAttackRemakesADroppedStyleWithItsTargetsAndEndsWhenTheyAreGone) {
  // Without a tuning record the move-and-shoot style drops itself on its first update.
  UseStyle(AttackStyle::MoveToTargetAndShoot, nullptr);
  Squadron* wing = Wing();
  Ship& near = Hulk({0.0f, 0.0f, 500.0f});
  Ship& wreck = Hulk({0.0f, 0.0f, 800.0f});
  wreck.forceCurrentHealthTo(0.0f);
  Selection targets;
  targets.push_back(&near);
  targets.push_back(&wreck);
  FormationAttackCommand attack(wing->getMainFormation(), targets);
  EXPECT_TRUE(attack.isFirstTime());
  // A false answer means that the command goes on. Losing the style does not end it; the dead
  // wreck leaves the target list and the living ship stays for the next style.
  EXPECT_FALSE(attack.update(0.1f));
  EXPECT_EQ(attack.getAttackStyle(), nullptr);
  ASSERT_EQ(attack.getTargets().size(), 1u);
  EXPECT_EQ(attack.getTargets()[0], &near);
  EXPECT_FALSE(attack.isFirstTime());

  // Only the record changes here. The command makes a new style on its next update, from the
  // targets it has kept, and with a record that style survives.
  SetStyleData(AttackInfo(), std::make_shared<MoveToTargetAndShootStatic>());
  EXPECT_FALSE(attack.update(0.1f));
  ASSERT_NE(attack.getAttackStyle(), nullptr);
  EXPECT_EQ(attack.getAttackStyle()->getTargets().size(), 1u);
  EXPECT_EQ(attack.getTargetNonDeterministicSafe(), &near);

  // A new target set is taken only while it holds the current target.
  Selection others;
  others.push_back(&wreck);
  EXPECT_FALSE(attack.handleNewTargets(others));
  EXPECT_EQ(attack.getTargets()[0], &near);
  others.push_back(&near);
  // The list is accepted because it holds near, and it is taken whole: the wreck counts again
  // until an update weeds it out.
  EXPECT_TRUE(attack.handleNewTargets(others));
  EXPECT_EQ(attack.getTargets().size(), 2u);

  // Now neither target is alive. Ending takes two updates: the first drops the style and empties
  // the list but still answers false, and the second finds no targets and reports the end.
  near.forceCurrentHealthTo(0.0f);
  EXPECT_FALSE(attack.update(0.1f));
  EXPECT_EQ(attack.getAttackStyle(), nullptr);
  EXPECT_TRUE(attack.getTargets().empty());
  EXPECT_TRUE(attack.update(0.1f));
}

// A new style ranks the whole list before its first update leaves out what it may not attack:
// the nearest, the wing's own ship, ranks first, but the style attacks the enemy behind it.
TEST_F(StyleWorld, ANewStyleAttacksOnlyWhatItsFirstUpdateLeavesIn) {
  UseStyle(AttackStyle::MoveToTargetAndShoot, std::make_shared<MoveToTargetAndShootStatic>());
  Squadron* wing = Wing();
  Ship& own = WorldShip("Hulk", PlayerAt(0));
  own.setPosition({0.0f, 0.0f, 300.0f});
  own.changedPosition();
  Ship& enemy = Hulk({0.0f, 0.0f, 6000.0f});
  Selection targets;
  targets.push_back(&own);
  targets.push_back(&enemy);
  FormationAttackCommand attack(wing->getMainFormation(), targets);
  EXPECT_FALSE(attack.update(0.1f));
  ASSERT_NE(attack.getAttackStyle(), nullptr);
  // The wing's own ship at 300 is far nearer than the enemy at 6000, so a target kept from the
  // first ranking would be the wrong one.
  EXPECT_EQ(attack.getTargetNonDeterministicSafe(), &enemy);
  ASSERT_EQ(attack.getAttackStyle()->getTargets().size(), 1u);
  EXPECT_EQ(attack.getAttackStyle()->getTargets()[0], &enemy);
}

// The command asks for its style's target ahead of the update: a target deleted, or flagged
// dead while its object stays, between two updates is read no more, and the style takes the
// next one or, with none left, the command ends.
TEST_F(StyleWorld, AStyleWhoseTargetIsDeletedOrDiesTakesTheNextWithoutReadingIt) {
  UseStyle(AttackStyle::MoveToTargetAndShoot, std::make_shared<MoveToTargetAndShootStatic>());
  Squadron* wing = Wing();
  // Held as a pointer because the test deletes this ship itself.
  Ship* near = &Hulk({0.0f, 0.0f, 500.0f});
  Ship& middle = Hulk({0.0f, 0.0f, 800.0f});
  Ship& far = Hulk({0.0f, 0.0f, 1100.0f});
  Selection targets;
  for (Ship* ship : {near, &middle, &far}) targets.push_back(ship);
  FormationAttackCommand attack(wing->getMainFormation(), targets);
  EXPECT_FALSE(attack.update(0.1f));
  ASSERT_EQ(attack.getTargetNonDeterministicSafe(), near);
  delete near;
  EXPECT_FALSE(attack.update(0.1f));
  EXPECT_EQ(attack.getTargetNonDeterministicSafe(), &middle);
  EXPECT_EQ(attack.getTargets().size(), 2u);
  // Unlike the deleted ship, this one remains a valid object, so the flag alone must be enough to
  // rule it out.
  middle.setDead(true);
  EXPECT_FALSE(attack.update(0.1f));
  EXPECT_EQ(attack.getTargetNonDeterministicSafe(), &far);
  EXPECT_EQ(attack.getAttackStyle()->getTargets().size(), 1u);
  far.setDead(true);
  EXPECT_FALSE(attack.update(0.1f));
  EXPECT_EQ(attack.getAttackStyle(), nullptr);
  EXPECT_TRUE(attack.update(0.1f));
  // Both ships are still in the world and were marked dead by hand, so the marks are taken off
  // before the fixture clears up.
  middle.setDead(false);
  far.setDead(false);
}

TEST_F(StyleSaveWorld, AStyleRoundTripsThroughASave) {
  UseStyle(AttackStyle::MoveToTargetAndShoot, std::make_shared<MoveToTargetAndShootStatic>());
  // Guns are left out: their saved kinds are made by the weapons' own tests.
  Squadron* wing = Wing(false);
  Ship& hulk = Hulk({0.0f, 0.0f, 3000.0f});
  Selection targets;
  targets.push_back(&hulk);
  wing->getMainFormation()->Attack(nullptr, targets);
  auto* attack = dynamic_cast<FormationAttackCommand*>(wing->getMainFormation()->getCommand());
  ASSERT_NE(attack, nullptr);
  // The first update requests the flight, which has no delay, and the second carries it out. At
  // 3000 the target is far enough away for the style to be caught in flight when the game is
  // saved.
  attack->update(0.1f);
  attack->update(0.1f);
  ASSERT_EQ(dynamic_cast<MoveToTargetAndShootAttackStyle&>(*attack->getAttackStyle()).getState(),
            MoveToTargetAndShootAttackStyle::FlyingToTarget);
  // The test's own command is not saved with the game.
  wing->killAllCommands();

  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  // This discards the old world, so wing, hulk and attack must not be used from here on.
  NewGame();
  SaveGameData data(image, SSWM_Binary, "attack.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  ASSERT_EQ(1u, PlayerAt(0)->getAwakeSquadrons()->size());
  Formation* formation = PlayerAt(0)->getAwakeSquadrons()->at(0)->getMainFormation();
  ASSERT_NE(formation, nullptr);
  auto* loaded = dynamic_cast<FormationAttackCommand*>(formation->getCommand());
  ASSERT_NE(loaded, nullptr);
  auto* style = dynamic_cast<MoveToTargetAndShootAttackStyle*>(loaded->getAttackStyle());
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->getState(), MoveToTargetAndShootAttackStyle::FlyingToTarget);
  // The saved links must lead to the newly loaded formation and command, not merely be non-null.
  EXPECT_EQ(style->getAttackers(), formation);
  EXPECT_EQ(style->getParent(), loaded);
  ASSERT_EQ(style->getTargets().size(), 1u);
  EXPECT_EQ(style->getTargets()[0]->getSobType(), SobType::Ship);
  EXPECT_EQ(style->getCurrentTarget().m_sobID.getID(), style->getTargets()[0]->getSobID().getID());
  EXPECT_EQ(loaded->getTargets().size(), 1u);
  // Saving the loaded game again must give the same bytes, which catches a value lost on the way
  // that no check above names.
  EXPECT_EQ(image, vr2test::SaveGameImage(ST_Normal, SSWM_Binary));
}

// An action naming a manoeuvre gets its id from the manager (an unknown name fails the style's
// load), and performing it flies the manoeuvre's points on every ship of a wing of four, each
// starting 0.11 s after the one in the slot before.
TEST_F(StyleSaveWorld, AManeuverActionFliesTheNamedManeuverOnTheWingWithStaggeredStarts) {
  m_dir.write("scripts/FlightManeuvers.lua",
              "flightManeuvers = { [0] = { name = 'Other' }, [1] = { name = 'Jink', points = {\n"
              "  { forward = { 0.6, 0, 0.8 }, up = { 0, 1, 0 }, timeDelay = 0.25, wishForwardBackwardSpeed = 1,\n"
              "    wishLeftRightSpeed = 0, wishUpDownSpeed = 0, wishRotationXSpeed = 0, wishRotationYSpeed = 0,\n"
              "    wishRotationZSpeed = 0, ignoreOrientation = 1, accelerationMultiplier = 1,\n"
              "    rotationAccelerationMultiplier = 1 },\n"
              "  { forward = { 0, 0, 1 }, up = { 0, 1, 0 }, timeDelay = 0.25, wishForwardBackwardSpeed = 1,\n"
              "    wishLeftRightSpeed = 0, wishUpDownSpeed = 0, wishRotationXSpeed = 0, wishRotationYSpeed = 0,\n"
              "    wishRotationZSpeed = 0, ignoreOrientation = 1, accelerationMultiplier = 1,\n"
              "    rotationAccelerationMultiplier = 1 } } } }\n");
  // The manager is stopped first so that starting it takes in the script just written.
  FlightManeuverManager::shutdown();
  ASSERT_TRUE(FlightManeuverManager::startup());
  const WeaponsUpCalls before = weaponsUpCalls();
  WeaponsUpCalls calls = before;
  calls.maneuverId = &FlightManeuverManager::maneuverIdOf;
  setWeaponsUpCalls(calls);

  m_dir.write("scripts/attack/Jinking.lua",
              "AttackStyleName = JustShoot\n"
              "Data = { RandomActions = { { Type = FlightManeuver, Weighting = 1, FlightManeuverName = 'Jink' } } }\n");
  m_dir.write("scripts/attack/Twirling.lua",
              "AttackStyleName = JustShoot\n"
              "Data = { FiringActions = { { Type = FlightManeuver, Weighting = 1, FlightManeuverName = 'Twirl' } } }\n");
  int32_t type = 0;
  std::shared_ptr<AttackStyleStatic> loaded;
  std::string error;
  EXPECT_FALSE(loadAttackStyleScript("Twirling", type, loaded, error));
  EXPECT_NE(error.find("The FlightManeuver Twirl was not found. Make sure the name you typed matches the name in "
                       "the flightmaneuver script!"),
            std::string::npos)
      << error;
  error.clear();
  ASSERT_TRUE(loadAttackStyleScript("Jinking", type, loaded, error)) << error;
  ASSERT_EQ(loaded->RandomActions.size(), 1u);
  // The id is the manager's own and not the table index: Jink is entry 1 and its id is 101.
  EXPECT_EQ(loaded->RandomActions[0].maneuverID, 101u);

  Ship::setControllerForTests(nullptr);  // the ships' own controllers
  // The size and the four-slot formation must be in place before Wing() builds the squadron from
  // them.
  Type("Wing")->m_nSquadronSize = 4;
  m_dir.write("scripts/formations/delta.lua",
              "formationSlot({0, 0, 0}, {0, 0, 1}, {0, 1, 0})\n"
              "formationSlot({-1, 0, -1}, {0, 0, 1}, {0, 1, 0})\n"
              "formationSlot({1, 0, -1}, {0, 0, 1}, {0, 1, 0})\n"
              "formationSlot({0, 0, -2}, {0, 0, 1}, {0, 1, 0})\n");
  UseStyle(AttackStyle::JustShoot, loaded);
  Squadron* wing = Wing(false);
  Formation& formation = *wing->getMainFormation();
  Ship& hulk = Hulk({0.0f, 0.0f, 3000.0f});
  Selection targets;
  targets.push_back(&hulk);
  JustShootAttackStyle style(nullptr, &formation, targets, 0);
  ASSERT_TRUE(style.PerformActions());
  EXPECT_TRUE(formation.m_flightManeuverInProgress);

  std::vector<ShipController*> ships;
  for (uint32_t slot = 0; slot < formation.getNumberOfShipPositions(); ++slot) {
    if (formation.getShipAtPosition(slot) == nullptr) continue;
    ShipController* c = ShipSteering::controller(*formation.getShipAtPosition(slot));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_flightManeuverID, 101u);
    // The count of ships gathered so far gives the expected delay, so the four should wait 0,
    // 0.11, 0.22 and 0.33 s. An empty slot is skipped above and adds no delay.
    EXPECT_NEAR(c->m_flightManeuverPreDelay, 0.11f * static_cast<float>(ships.size()), 1e-6f);
    ships.push_back(c);
  }
  ASSERT_EQ(ships.size(), 4u);
  // Each ship reaches its second point three steps after it starts flying, and is back to
  // normal steering three steps later.
  std::vector<int> second(4, 0), done(4, 0);
  for (int step = 1; step <= 20; ++step) {
    // Physics, the frame count and then the wing's update make up one step of 0.1 s, so a point's
    // delay of 0.25 s takes three steps.
    PhysicsEngine::i().solve(0.1f);
    universe->incrementFrameCount();
    wing->update(0.1f);
    for (std::size_t i = 0; i < ships.size(); ++i) {
      // Zero stands for not seen yet, which works because steps count from 1; only the first step
      // at which each event shows is kept.
      if (second[i] == 0 && ships[i]->m_flightManeuverCurrentPoint == 1) second[i] = step;
      if (done[i] == 0 && ships[i]->m_flightManeuverFinished) done[i] = step;
    }
  }
  // Delays 0, 0.11, 0.22 and 0.33 leave 0, 1, 2 and 3 steps of coasting.
  for (std::size_t i = 0; i < ships.size(); ++i) {
    SCOPED_TRACE(i);
    // The last ship coasts for 3 steps, reaches its second point at step 6 and finishes at step 9,
    // well within the 20 steps run.
    EXPECT_EQ(second[i], 3 + static_cast<int>(i));
    EXPECT_EQ(done[i], 6 + static_cast<int>(i));
    EXPECT_EQ(ships[i]->m_movementState, ShipController::MS_Normal);
  }
  // The formation's flag has come down by itself, now that every ship has finished.
  EXPECT_FALSE(formation.m_flightManeuverInProgress);
  // The upcalls and the manager outlive this test, so both are put back for the tests that run
  // after it.
  setWeaponsUpCalls(before);
  FlightManeuverManager::shutdown();
}

}  // namespace
}  // namespace styletest
