// The chatter event mapping of game events that carry ships and squadrons: who gave the
// command, the hot-key groups, the frame counter's alternation, an enemy in hyperspace, dead
// objects and the announced build options, over the squadrons' small game.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/appinit.h"
#include "app/gamemodules.h"
#include "game/chatter/soundeventhandler.h"
#include "game/defs/familylistmgr.h"
#include "game/defs/vr2identify.h"
#include "game/players/buildrules.h"
#include "game/players/gameevents.h"
#include "game/world/sob/selection.h"
#include "lua/luaconfig.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace {

// Every mapped event calls a script function, so the arguments it is given are kept.
const char* const kScript = R"(
Probabilities = { { name = "always", randomWeight = 100, maxDistance = 1000, expDistance = 1, minWaveLength = 0, expWaveLength = 1, minRepeatProximity = 0, expRepeatProximity = 1 } }
ChatterEvents = {
  { name = "E0", id = 0, probability = "always", customFnc = { "said", 5 } },
  { name = "E13", id = 13, probability = "always", customFnc = { "said", 5 } },
  { name = "E14", id = 14, probability = "always", customFnc = { "said", 5 } },
  { name = "E27", id = 27, probability = "always", customFnc = { "said", 5 } },
  { name = "E28", id = 28, probability = "always", customFnc = { "said", 5 } },
  { name = "E32", id = 32, probability = "always", customFnc = { "said", 5 } },
  { name = "E61", id = 61, probability = "always", customFnc = { "said", 5 } },
  { name = "E79", id = 79, probability = "always", customFnc = { "said", 5 } },
}
heard = ""
function said(s0, s1, n0) end
function StatusBuildAvailable(name) heard = heard .. "[" .. name .. "]" end
)";

// Hot-key group 3 holds the ships a test puts in it.
class Groups final : public SoundEventHandler::Surroundings {
 public:
  // Other groups give null. The pointer refers to a member, so a test can change the group between
  // two events without installing it again.
  const Selection* hotKeyGroup(int group) const override { return group == 3 ? &three : nullptr; }
  // Separate from the group flags on the ships themselves: setInGroup does not fill this list, so
  // a test that needs both must set both.
  Selection three;
};

class ChatterMappingTest : public squadtest::SquadronTest {
 protected:
  // The order matters: the world and its ship type come first, then the script file and the
  // surroundings, and initialise last, because it loads the chatter script. The enabled check
  // stops a test from passing on a handler that maps nothing.
  void SetUp() override {
    // The world's modules install into rows of the application's and the game's module
    // tables: reading both tables keeps their files linked into this program.
    ASSERT_NE(initModuleList[0].name, nullptr);
    ASSERT_NE(initGameModuleList[0].name, nullptr);
    SquadronTest::SetUp();
    DefineFighter("Fighter", 2);
    m_dir.write("Soundscripts/SpeechLogic/chatter.lua", kScript);
    SoundEventHandler::setSurroundings(&groups);
    ASSERT_TRUE(SoundEventHandler::initialise());
    ASSERT_TRUE(handler().enabled());
  }
  // The handler is shut down while the surroundings and the world it refers to still exist, and
  // only then are those taken away.
  void TearDown() override {
    SoundEventHandler::shutDown();
    SoundEventHandler::setSurroundings(nullptr);
    SquadronTest::TearDown();
  }
  // Valid only between initialise and shutDown, since it dereferences the single instance.
  static SoundEventHandler& handler() { return *SoundEventHandler::i(); }

  // The chatter event of event with the arguments it hands the scripts.
  struct Mapped {
    // Stays negative when the game event leads to no chatter event.
    int number = -1;
    std::string s0, s1;
    float n0 = 0.0f;
  };
  // Sends one game event through the mapping and copies the arguments out of the chatter event's
  // own record, so a later mapping cannot change a result already taken. A negative number has no
  // record to look up, so the function returns with the defaults.
  static Mapped Map(const GameEventSys::Event& event) {
    vector3 position;
    Mapped out;
    out.number = handler().getChatterEvent(event, position);
    if (out.number < 0) return out;
    const SoundEventHandler::ChatterEvent* chatter = handler().chatterEvent(out.number);
    out.s0 = chatter->strings[0];
    out.s1 = chatter->strings[1];
    out.n0 = chatter->numbers[0];
    return out;
  }
  // The origin is what the mapping tests for a given command. A failed ASSERT here leaves only
  // this helper: the test is marked as failed but goes on.
  void Give(Squadron* squadron, CommandType type, Command::CommandOrigin origin) {
    ASSERT_TRUE(squadron->addCommand(new squadtest::TestCommand(squadron, type, origin, probe, "c")));
  }

  Groups groups;
};

TEST_F(ChatterMappingTest, SquadronEventsMapByWhoGaveTheOrderTheirGroupsAndTheFrame) {
  Squadron* own = NewSquadron("Fighter", 0, 2);
  Squadron* enemy = NewSquadron("Fighter", 1, 2, "enemy");
  ASSERT_NE(own, nullptr);
  ASSERT_NE(enemy, nullptr);
  ASSERT_EQ(own->getShips().size(), 2u);
  Ship* first = own->getFirstShip();
  const std::string name = first->getStatic()->getName();
  const Player* player = PlayerAt(0);
  // Starts on an even frame, because the answer for an attack that is done depends on whether the
  // frame number is odd or even. From here each increment in the table switches between -1 and -2.
  if (universe->getFrameCount() % 2 != 0) universe->incrementFrameCount();

  struct Case {
    const char* what;
    // Runs before the event is built and changes the shared world. Nothing is undone between rows.
    std::function<void()> arrange;
    std::function<Mapped()> map;
    int number;
    float n0;
    bool placed = true;  // whether the event has a place
  };
  // The events are built inside lambdas, so they are created after the row's arrange step and see
  // the state it left.
  const auto given = [&] { return Map(GameEvent_CommandGiven(player, COMMAND_Move, own, nullptr)); };
  // The inner lambda copies kind, which is a parameter of the outer call and gone by the time the
  // row runs. The variables of the test outlive the loop and can be captured by reference.
  const auto combat = [&](int32_t kind) { return [&, kind] { return Map(GameEvent_Combat(player, own, nullptr, kind)); }; };
  const auto spotted = [&] { return Map(GameEvent_SquadronSpotted(player, enemy)); };
  const auto removed = [&] { return Map(GameEvent_ShipRemoved(player, first, 0, 1)); };
  const auto cloak = [&](int32_t kind) { return [&, kind] { return Map(GameEvent_CloakingStatusChange(player, kind, first)); }; };
  const auto completed = [&](int32_t type) { return [&, type] { return Map(GameEvent_CommandCompelete(player, type, own)); }; };
  const auto resource = [&](int32_t kind) { return [&, kind] { return Map(GameEvent_ResourceCollection(player, first, kind)); }; };
  const auto nothing = [] {};
  // Rows build on the ones before them, so they cannot be reordered freely. The dead ship comes
  // last because nothing brings it back to life.
  const Case cases[] = {
      {"the player's move", [&] { Give(own, COMMAND_Move, Command::CO_Player); }, given, 0, 0.0f},
      {"the game's move", [&] { Give(own, COMMAND_Move, Command::CO_Game); }, given, -1, 0.0f},
      {"a script's move", [&] { Give(own, COMMAND_Move, Command::CO_Script); }, given, -1, 0.0f},
      {"under fire, no group", nothing, combat(1), 27, -1.0f},
      {"attack done, no group, even frame", nothing, combat(2), 28, -1.0f},
      {"attack done, no group, odd frame", [] { universe->incrementFrameCount(); }, combat(2), 28, -2.0f},
      {"attack done, no group, even again", [] { universe->incrementFrameCount(); }, combat(2), 28, -1.0f},
      {"the second ship in groups 3 and 7", [&] {
         // The first ship is in no group, so the answer has to come from the second one. Group 7
         // is set before 3 and the result is still 3, so the order of setting does not decide. A
         // group also replaces the frame's -1 or -2, as the next row shows.
         own->getShips()[1]->setInGroup(7, true);
         own->getShips()[1]->setInGroup(3, true);
       }, combat(1), 27, 3.0f},
      {"attack done in group 3, odd frame", [] { universe->incrementFrameCount(); }, combat(2), 28, 3.0f},
      {"lost, group 3 holds two", [&] {
         // The lost ship belongs to group 3, but another ship remains in it, so the group is not
         // named and the answer is -1.
         first->setInGroup(3, true);
         groups.three.push_back(first);
         groups.three.push_back(own->getShips()[1]);
       }, removed, 32, -1.0f, false},
      {"lost, alone in group 3", [&] {
         groups.three.clear();
         // Now the hot-key group holds just the lost ship and its number is given. The second ship
         // still carries its own flag for group 3, so the count comes from the hot-key list and
         // not from the flags.
         groups.three.push_back(first);
       }, removed, 32, 3.0f, false},
      {"an enemy in plain space", nothing, spotted, 79, 9.0f},
      {"an enemy entering hyperspace", [&] {
         // An enemy in hyperspace counts as entering only while the second flag is set: 10 with
         // it, and 9 in the next row after it is cleared.
         enemy->setInHyperspace(true);
         enemy->setHyperspaceEntering(true);
       }, spotted, 79, 10.0f},
      {"an enemy leaving hyperspace", [&] { enemy->setHyperspaceEntering(false); }, spotted, 79, 9.0f},
      {"an enemy ordered to hyperspace", [&] {
         // Outside hyperspace the entering flag alone is not enough. With a hyperspace command the
         // answer is 10; in the next row the flag is still set, but a move command brings it back
         // to 9.
         enemy->setInHyperspace(false);
         enemy->setHyperspaceEntering(true);
         Give(enemy, COMMAND_Hyperspace, Command::CO_Player);
       }, spotted, 79, 10.0f},
      {"an enemy moving, effects of entering", [&] { Give(enemy, COMMAND_Move, Command::CO_Player); }, spotted, 79, 9.0f},
      {"an own squadron", nothing, [&] { return Map(GameEvent_SquadronSpotted(player, own)); }, -1, 0.0f},
      {"cloak on", nothing, cloak(0), 13, 0.0f},
      {"cloak off", nothing, cloak(1), 14, 0.0f},
      {"no such cloak status", nothing, cloak(4), -1, 0.0f},
      {"a move completes", nothing, completed(COMMAND_Move), 79, 8.0f},
      {"an attack completes", nothing, completed(COMMAND_Attack), -1, 0.0f},
      {"the refinery too busy", nothing, resource(5), 61, 5.0f},
      {"a dead ship's cloak off", [&] { first->setDead(true); }, cloak(1), -1, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    // The position is marked valid before each mapping, so the rows for a lost ship show that the
    // mapping itself clears it. For the other rows the check means that it was left valid or set
    // again.
    handler().setEventPosition(true, vector3::zero);
    const Mapped mapped = c.map();
    EXPECT_EQ(mapped.number, c.number);
    // Without an event the name and number were never filled in, so there is nothing more to
    // compare.
    if (c.number < 0) continue;
    EXPECT_EQ(mapped.n0, c.n0);
    // Both squadrons are of the same type, so one name fits the rows about the enemy as well.
    EXPECT_EQ(mapped.s0, name);
    EXPECT_EQ(handler().positionValid(), c.placed);
  }
}

TEST_F(ChatterMappingTest, NewBuildOptionsAreAnnouncedOnceWithTheirFamily) {
  DefineFighter("Scout");
  DefineFighter("Bomber");
  DefineFighter("Frigate");
  FamilyList& display = FamilyListMgr::instance()->displayFamily();
  display.AddFamily("Fighter");
  display.AddFamily("Corvette");
  const int32_t fighter = display.FindFamilyIndex("Fighter");
  // Bomber alone is put in the Corvette family; the other three share Fighter. This gives the
  // table one pair within a family and one pair across two.
  for (const auto& [type, family] : {std::pair<const char*, int32_t>{"Fighter", fighter},
                                     {"Scout", fighter},
                                     {"Bomber", display.FindFamilyIndex("Corvette")},
                                     {"Frigate", fighter}}) {
    ASSERT_NE(Type(type), nullptr) << type;
    Type(type)->m_displayFamily = family;
  }
  std::vector<std::unique_ptr<BuildData>> items;
  // items owns the build data and the returned pointers are plain. They stay valid as the vector
  // grows, because it moves the owners and not the objects.
  const auto item = [&](const char* type) {
    items.push_back(std::make_unique<BuildData>());
    items.back()->m_typeid = Vr2Identify::GetSobStaticId(type);
    return items.back().get();
  };
  BuildData* fighterItem = item("Fighter");
  BuildData* scoutItem = item("Scout");
  BuildData* bomberItem = item("Bomber");
  BuildData* frigateItem = item("Frigate");
  struct Case {
    std::vector<BuildData*> available;
    // An empty string means the script function was not called, while "[]" means it was called
    // with an empty name.
    const char* heard;  // what the scripts were told, in brackets
  };
  // The handler remembers types it has announced, so the second row is silent only because the
  // first one ran. It lists the same two types in reverse, which shows that order makes no
  // difference.
  const Case cases[] = {
      // Two new types of the one family: the last one's name, as the program spells type names.
      {{fighterItem, scoutItem}, "[SCOUT]"},
      // Nothing new: the scripts hear nothing.
      {{scoutItem, fighterItem}, ""},
      // Two families: no name.
      {{bomberItem, frigateItem}, "[]"},
  };
  const Player* player = PlayerAt(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heard);
    // The script appends to heard, so it is emptied first; otherwise a row would also see the text
    // of the rows before it.
    handler().lua().SetString("heard", "");
    vector3 position;
    // The result is -1 even when something is announced: this event calls the script function
    // directly and has no chatter event number.
    EXPECT_EQ(handler().getChatterEvent(GameEvent_BuildAvailable(player, 0, &c.available, nullptr), position), -1);
    std::string heard;
    handler().lua().GetString("heard", heard);
    EXPECT_EQ(heard, c.heard);
  }
}

}  // namespace
