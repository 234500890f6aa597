// Battle chatter over the sound manager with the recording device: the speech logic scripts'
// tables, the random gate and the three filters with a scripted sound stream, the speech
// chains and actor variants as the speech queue receives them, and the event mapping's
// answers for events that need no objects.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/chatter/soundeventhandler.h"
#include "game/players/gameevents.h"
#include "lua/luaconfig.h"
#include "sound/soundmanager.h"
#include "sound/soundmanager_fixture.h"
#include "support/report_capture.h"

namespace {

// The tables are built so that each faulty entry shows in the handler's numbers. "broken" lacks
// keys and is dropped, which makes "squared" class 2 rather than 3. "nosuch" names no class, two
// entries share id 5, 81 lies outside the range of events, and 7 is no function type the handler
// knows. The Lua functions append their arguments to heard, which is how a test sees what was
// called; Chatter_Init assigns instead of appending, so heard starts with "init;" once it has run.
const char* const kHandlerScript = R"(
Probabilities = {
  { name = "always", randomWeight = 100, maxDistance = 1000, expDistance = 1, minWaveLength = 0, expWaveLength = 1, minRepeatProximity = 0, expRepeatProximity = 1 },
  { name = "half", randomWeight = 50, maxDistance = 1000, expDistance = 1, minWaveLength = 30, expWaveLength = 1, minRepeatProximity = 500, expRepeatProximity = 1 },
  { name = "broken", randomWeight = 50 },
  { name = "squared", randomWeight = 50, maxDistance = 1000, expDistance = 2, minWaveLength = 30, expWaveLength = 2, minRepeatProximity = 0, expRepeatProximity = 1 },
}
ChatterEvents = {
  { name = "A", id = CE_CMD_MOVE, probability = "always", speechFile = "A", followedBy = "B" },
  { name = "B", id = CE_CMD_WPMOVE, probability = "half", speechFile = "B", followedBy = "C" },
  { name = "C", id = CE_CMD_MOVETOSOB, probability = "nosuch", speechFile = "C" },
  { name = "Early", id = 5, probability = "half", speechFile = "A" },
  { name = "Late", id = 5, probability = "squared", speechFile = "B" },
  { name = "Far", id = 81, probability = "always", speechFile = "A" },
  { name = "Fn", id = CE_CHT_MISCHI, probability = "always", customFnc = { "onMisc", 5 } },
  { name = "BadFn", id = 78, probability = "always", customFnc = { "onMisc", 7 } },
  { name = "Actor", id = 6, probability = "always", speechFile = "x", actor = { "Pilot", 3 } },
}
heard = ""
function onMisc(s0, s1, n0) heard = heard .. s0 .. "," .. s1 .. "," .. n0 .. ";" end
function StatusBuildAvailable(name) heard = heard .. "build:" .. name .. ";" end
function Chatter_Init() heard = "init;" end
)";

// A camera at the origin, in a campaign when asked.
class Around final : public SoundEventHandler::Surroundings {
 public:
  // With the eye at the origin, an event placed at (250, 0, 0) is 250 units away, so the filter
  // cases can give a distance as one coordinate.
  bool cameraEye(vector3& eye) const override {
    eye = vector3::zero;
    return true;
  }
  bool inCampaign() const override { return campaign; }
  bool campaign = false;
};

// The tests call start() for the sound manager first and load() after it. SetUp has by then
// written the speech files, and the handler's random source is replaced by draw, so that each
// chance becomes an exact comparison.
class ChatterTest : public soundtest::SoundManagerTest {
 protected:
  void SetUp() override {
    SoundManagerTest::SetUp();
    dir.write("Sound/Speech/AllShips/AllShips.lua", "patch = PT_Stream\npriority = 50\n");
    // Pilot2 has no file on purpose: the walk over an actor's variants has to step past a number
    // without a line.
    for (const char* name : {"A", "B", "C", "Pilot1/x", "Pilot3/x"})
      dir.write(std::string("Sound/Speech/AllShips/") + name + ".nmx", soundtest::CodecFile());
    SoundEventHandler::setSurroundings(&around);
    SoundEventHandler::setGlobalFrequencyModifier(128);
  }
  void TearDown() override {
    // The handler's random source captures this fixture and the surroundings point at its member,
    // so both are let go before the fixture ends. The modifier is static too and is put back for
    // the next test.
    SoundEventHandler::shutDown();
    SoundEventHandler::setSurroundings(nullptr);
    SoundEventHandler::setGlobalFrequencyModifier(128);
    SoundManagerTest::TearDown();
  }
  // Each call overwrites the same chatter.lua and initialises again, so one test can load several
  // scripts in turn. The instance is fetched only after initialise(), and the scripted random
  // source has to be set anew on it.
  SoundEventHandler& load(const std::string& script = kHandlerScript) {
    dir.write("Soundscripts/SpeechLogic/chatter.lua", script);
    SoundEventHandler::initialise();
    SoundEventHandler& handler = *SoundEventHandler::i();
    handler.setRandom([this] {
      ++draws;
      return draw;
    });
    return handler;
  }
  std::string heard(SoundEventHandler& handler) {
    std::string text;
    handler.lua().GetString("heard", text);
    return text;
  }
  // The queued lines' files and links.
  std::vector<std::pair<std::string, long>> lines() {
    // Copies the queue in its order. The result stays usable after SpeechClear(), but it leaves
    // out the lines' keys, which a test has to read from the queue itself.
    std::vector<std::pair<std::string, long>> out;
    for (const auto& line : SoundManager::i()->GetData().speechQueue)
      out.emplace_back(line.patch.GetFileName(), line.linkedKey);
    return out;
  }

  Around around;
  // The default 0 is the lowest draw, below the threshold of any class whose scaled weight is not
  // 0.
  uint32_t draw = 0;
  int draws = 0;
};

TEST_F(ChatterTest, TheScriptsTablesLoadWithTheirFaultsSkipped) {
  start();
  vr2test::ReportCapture reports;
  SoundEventHandler& handler = load();
  ASSERT_TRUE(handler.enabled());
  EXPECT_EQ(heard(handler), "init;");
  // The entry lacking keys is skipped; the classes keep the order read.
  ASSERT_EQ(handler.probabilities().size(), 3u);
  // Weights are percentages scaled to 32768, the number of values a 15-bit draw can take: 100
  // becomes 32768 and 50 becomes 16384.
  EXPECT_EQ(handler.probabilities()[0].randomWeight, 32768u);
  EXPECT_EQ(handler.probabilities()[1].randomWeight, 16384u);
  EXPECT_EQ(handler.probabilities()[2].expDistance, 2.0f);
  struct Case {
    int number;
    const char* name;  // null: no event
    int probability;
    int followedBy;
  };
  // followedBy holds the number of the next event, not its name, and -1 where the chain ends. C's
  // unknown class falls back to class 0, and of the two entries with id 5 the later one stands.
  // The refused function type leaves number 78 without an event, while 79 next to it loads.
  for (const Case& c : {Case{0, "A", 0, 1}, Case{1, "B", 1, 2}, Case{2, "C", 0, -1}, Case{5, "Late", 2, -1},
                        Case{78, nullptr, 0, 0}, Case{79, "Fn", 0, -1}}) {
    SCOPED_TRACE(c.number);
    const SoundEventHandler::ChatterEvent* event = handler.chatterEvent(c.number);
    if (c.name == nullptr) {
      EXPECT_EQ(event, nullptr);
      continue;
    }
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->name, c.name);
    EXPECT_EQ(event->probability, c.probability);
    EXPECT_EQ(event->followedBy, c.followedBy);
  }
  // Only the first five characters are compared; what follows the actor's name is left open here.
  EXPECT_EQ(handler.chatterEvent(6)->getActor().substr(0, 5), "Pilot");
  EXPECT_TRUE(reports.contains("* Warning: Out of range chatterevent (81) requested"));
  EXPECT_TRUE(reports.contains("function type 7"));
}

TEST_F(ChatterTest, AScriptErrorOrAnEntryWithoutIdTurnsChatterOff) {
  start();
  // The first script is a table that is never closed, a syntax error; the second parses, but its
  // entry has no id. Either way the handler still exists and answers enabled() with false.
  for (const char* script : {"Probabilities = {", "ChatterEvents = { { name = \"A\", speechFile = \"A\" } }"}) {
    SCOPED_TRACE(script);
    vr2test::ReportCapture reports;
    SoundEventHandler& handler = load(script);
    EXPECT_FALSE(handler.enabled());
    // One message, naming the file (the listing gives names upper-cased).
    ASSERT_EQ(reports.lines().size() - (script[0] == 'P' ? 1u : 0u), 1u);
    EXPECT_TRUE(reports.contains("CHATTER.LUA"));
    EXPECT_TRUE(reports.contains("battle chatter is off"));
  }
}

TEST_F(ChatterTest, TheGateScalesTheClassWeightByTheModifier) {
  start();
  SoundEventHandler& handler = load();
  struct Case {
    int probability;
    uint32_t modifier;
    uint32_t draw;
    bool passes;
  };
  // The threshold is weight * modifier / 256, and a draw passes below it. For class 1 at modifier
  // 128 that is 16384 * 128 / 256 = 8192, so 8191 passes and 8192 fails. The full weight passes
  // even at modifier 0. Only the low 15 bits of a draw count: 0x18000 is taken as 0.
  for (const Case& c : {Case{0, 0, 0x7FFF, true}, Case{1, 128, 8191, true}, Case{1, 128, 8192, false},
                        Case{1, 256, 16383, true}, Case{1, 256, 16384, false}, Case{1, 256, 0x18000, true}}) {
    SCOPED_TRACE(testing::Message() << c.modifier << " " << c.draw);
    SoundEventHandler::setGlobalFrequencyModifier(c.modifier);
    draw = c.draw;
    EXPECT_EQ(handler.passGate(handler.probabilities()[static_cast<size_t>(c.probability)].randomWeight), c.passes);
  }
  // The scripts' factor is clamped into what the gate's arithmetic holds.
  for (const auto& [factor, modifier] : {std::pair<const char*, uint32_t>{"-3", 0u}, {"1e12", 65535u * 256u}, {"0.5", 128u}}) {
    // A script's factor is stored times 256, so 0.5 gives 128. A negative factor ends at 0 and a
    // huge one at the upper limit.
    handler.lua().RunString((std::string("setGlobalFrequencyModifier(") + factor + ")").c_str(), false);
    EXPECT_EQ(SoundEventHandler::globalFrequencyModifier(), modifier) << factor;
  }
}

TEST_F(ChatterTest, TheFiltersPassByDistanceRepetitionAndTime) {
  start();
  SoundEventHandler& handler = load();
  SoundEventHandler::ChatterEvent& half = *handler.chatterEvent(1);
  SoundEventHandler::ChatterEvent& squared = *handler.chatterEvent(5);
  struct Case {
    const char* what;
    SoundEventHandler::ChatterEvent* event;
    int filter;  // 0 distance, 1 repeat place, 2 time
    float value;  // distance from the camera or the last place; seconds since spoken
    uint32_t draw;
    bool passes;
    int draws;
  };
  // The distance chance is (1 - distance / maxDistance) to the power expDistance, scaled to 32768.
  // At 250 of 1000 units that is 0.75, or 24576, and squared 0.5625, or 18432. The time chance is
  // (seconds / minWaveLength) to its exponent: 15 of 30 s gives 16384, squared 8192. The last
  // column tells a verdict reached without a draw from one that used the random source: at the
  // maximum distance, within the repeat distance or past the minimum time no draw is made.
  const Case cases[] = {
      {"250 units", &half, 0, 250.0f, 24575, true, 1},
      {"250 units", &half, 0, 250.0f, 24576, false, 1},
      {"1000 units", &half, 0, 1000.0f, 0, false, 0},
      {"250 units squared", &squared, 0, 250.0f, 18431, true, 1},
      {"250 units squared", &squared, 0, 250.0f, 18432, false, 1},
      {"within 500", &half, 1, 499.0f, 0, false, 0},
      {"beyond 500", &half, 1, 501.0f, 0x7FFF, true, 1},
      {"15 s", &half, 2, 15.0f, 16383, true, 1},
      {"15 s", &half, 2, 15.0f, 16384, false, 1},
      {"15 s squared", &squared, 2, 15.0f, 8191, true, 1},
      {"15 s squared", &squared, 2, 15.0f, 8192, false, 1},
      {"31 s", &half, 2, 31.0f, 0x7FFF, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " " << c.draw);
    draw = c.draw;
    // The count is per case, so it starts again here.
    draws = 0;
    bool passed = false;
    const vector3 place{c.value, 0.0f, 0.0f};
    handler.setEventPosition(true, place);
    if (c.filter == 0) {
      passed = handler.passFilterDistance(c.event, place);
    } else if (c.filter == 1) {
      // The cases share two event objects, so the last place is set again before the filter reads
      // it. With that place at the origin, the case's value is the distance between the two.
      c.event->update(0.0f, &vector3::zero);
      passed = handler.passFilterRepeatProximity(c.event, place);
    } else {
      // No world runs: the total time is 0.
      c.event->update(-c.value, &vector3::zero);
      passed = handler.passFilterWavelength(c.event);
    }
    EXPECT_EQ(passed, c.passes);
    EXPECT_EQ(draws, c.draws);
  }
}

TEST_F(ChatterTest, ChainsLinkTheirMiddleLinesAndActorsTryTheirVariants) {
  SoundManager& sound = start();
  SoundEventHandler& handler = load();
  // One call follows followedBy from A through B to C and queues all three. The first line carries
  // the link -1, the middle one the key of the first, and the last one 0.
  handler.queueEvent(0);
  const auto queued = lines();
  ASSERT_EQ(queued.size(), 3u);
  const long first = sound.GetData().speechQueue[0].key;
  EXPECT_EQ(queued[0], (std::pair<std::string, long>{"Data:sound/speech/allships/A", -1}));
  EXPECT_EQ(queued[1], (std::pair<std::string, long>{"Data:sound/speech/allships/B", first}));
  EXPECT_EQ(queued[2], (std::pair<std::string, long>{"Data:sound/speech/allships/C", 0}));
  // The queue has to be empty before the actor cases, which expect exactly one line each.
  sound.SpeechClear();

  // Count 3 from variant 2: Pilot2 has no line, Pilot3 has; with Pilot3 muted the walk wraps to 1.
  struct Case {
    const char* muted;
    const char* expected;
  };
  for (const Case& c : {Case{"", "Data:sound/speech/allships/Pilot3/x"}, Case{"Pilot3", "Data:sound/speech/allships/Pilot1/x"}}) {
    sound.SetMuteActor(c.muted);
    draw = 4;  // 4 mod 3 + 1 = 2
    // The answer -1 means that no line was queued.
    EXPECT_NE(handler.internalPlaySpeechActor("x", "Pilot", 3, 0.0f, 0), -1);
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0].first, c.expected);
    sound.SpeechClear();
  }
  sound.SetMuteActor("Pilot");
  EXPECT_EQ(handler.internalPlaySpeechActor("x", "Pilot", 0, 0.0f, 0), -1);
}

TEST_F(ChatterTest, FunctionEventsCallTheScriptWithTheirArguments) {
  start();
  SoundEventHandler& handler = load();
  SoundEventHandler::ChatterEvent& fn = *handler.chatterEvent(79);
  // Strings go before numbers in the call. onMisc takes one number, so the second one leaves no
  // trace in heard.
  fn.strings = {"Ship", "c"};
  fn.numbers = {10.0f, 0.0f};
  handler.queueEvent(79);
  EXPECT_EQ(heard(handler), "init;Ship,c,10;");
}

TEST_F(ChatterTest, EventsWithoutObjectsMapByTheirTables) {
  SoundManager& sound = start();
  SoundEventHandler& handler = load();
  vector3 position;
  struct Plain final : GameEvent {
    explicit Plain(int32_t type) : GameEvent(type, nullptr) {}
  };
  // These types carry no object and must come back as -1, the answer for no chatter.
  for (int32_t type : {0, 4, 8, 10, 11, 12, 33, 41, 42, 44, 45})
    EXPECT_EQ(handler.getChatterEvent(Plain(type), position), -1) << type;

  // Alliances speak outside campaigns only.
  const GameEvent_PlayerAlliance alliance(nullptr, nullptr, 1, 0);
  EXPECT_EQ(handler.getChatterEvent(alliance, position), 80);
  // The same event changes its answer without a reload, because the surroundings are asked at each
  // mapping.
  around.campaign = true;
  EXPECT_EQ(handler.getChatterEvent(alliance, position), -1);

  const NDGameEvent_BattleStatus battle(nullptr, 0.25f, 3, false);
  // The position is marked valid beforehand, so that the false read below can only come from
  // mapping the battle event, which has no place.
  handler.setEventPosition(true, position);
  EXPECT_EQ(handler.getChatterEvent(battle, position), 41);
  EXPECT_FALSE(handler.positionValid());

  // The first completed despawn turns speech on, once.
  sound.EnableSpeech(false);
  const GameEvent_CommandCompelete despawn(nullptr, 17, nullptr);
  // The mapping has a side effect here: it answers -1, yet switches speech on and remembers in
  // speechReleased() that it did.
  EXPECT_EQ(handler.getChatterEvent(despawn, position), -1);
  EXPECT_TRUE(sound.GetSpeechEnabled());
  EXPECT_TRUE(handler.speechReleased());
  sound.EnableSpeech(false);
  // Speech was switched off again by hand, and a second despawn leaves it so, since the release
  // has already happened.
  handler.getChatterEvent(despawn, position);
  EXPECT_FALSE(sound.GetSpeechEnabled());
}

}  // namespace
