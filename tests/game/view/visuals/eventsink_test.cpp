/*
 * Feeds animation events to the sink of a RenderModelVis and checks what it asks of the effects,
 * the sound system and the game events. The fixture replaces those services with small fakes that
 * write each request as text into the static Seen, so a test compares both the requests and their
 * order. Deliver is the way in for the fixture's tests: it wraps name=value pairs in an event,
 * hands it to the sink and returns the names the sink did not take. The fakes have to be installed
 * before an event is delivered, and Seen::calls cleared between deliveries that are judged apart.
 * The last three tests call the sizing, aligning and name-drawing helpers directly and need no
 * fixture.
 */
#include "game/view/visuals/eventsink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/view/visuals/sobvisuals.h"
#include "game/world/sob/visibility.h"
#include "support/report_capture.h"
#include "tests/game/world/test_sob.h"

namespace {

// What the sink asked of the effects and the sound system.
struct Seen {
  // The fakes capture nothing, so what they record lives in statics shared by the tests; SetUp
  // clears this list for each one.
  static inline std::vector<std::string> calls;
  static inline bool looping = false;
  // Not reset by SetUp: it holds the last transform given to an effect, so read it only after a
  // delivery that places one.
  static inline matrix4 transform;
  static inline float length = -1.0f;
};

// %g drops trailing zeros, so vector3(10, 0, 0) becomes "10,0,0", the form the expected calls use.
std::string Text(const vector3& v) {
  char text[64];
  std::snprintf(text, sizeof text, "%g,%g,%g", v.x, v.y, v.z);
  return text;
}

class Listener : public GameEventSys::Listener {
 public:
  void OnEvent(const GameEventSys::Event& event) override {
    // The type is checked first because the static_cast below is unchecked and other event types
    // have no m_text.
    if (event.m_type == GE_RenderModel)
      Seen::calls.push_back(std::string("event42 ") + static_cast<const NDGameEvent_RenderModel&>(event).m_text);
  }
};

class Sink : public vr2test::SobIDGame {
 protected:
  // The order matters: the slot count is set before the base fixture starts, the fakes before the
  // object and its vis are made, and the event system is initialized before the listener can
  // register with its instance.
  void SetUp() override {
    Visibility::setPlayerSlotsForTests([] { return 2u; });
    SobIDGame::SetUp();
    Seen::calls.clear();
    Seen::looping = false;
    Seen::length = -1.0f;
    EffectsUpCalls fx;
    fx.managerRunning = [] { return true; };
    // The level of detail drops types named "far…".
    fx.lodGetFX = [](const char* type, const vector3&) -> const char* { return type[0] == 'f' ? nullptr : type; };
    // The handle is an arbitrary value; the other effect fakes ignore which handle they get.
    fx.objectCreate = [](const char* type, int) {
      Seen::calls.push_back(std::string("create ") + type);
      return EffectHandle(7);
    };
    fx.objectIsDead = [](EffectHandle) { return false; };
    fx.objectStop = [](EffectHandle) { Seen::calls.push_back("fx stop"); };
    fx.objectSetTransform = [](EffectHandle, const matrix4& m) { Seen::transform = m; };
    fx.objectSetLength = [](EffectHandle, float length) { Seen::length = length; };
    fx.objectSetScale = [](EffectHandle, float) {};
    fx.objectSetVisible = [](EffectHandle, bool) {};
    fx.objectSetVelocity = [](EffectHandle, const vector3&) {};
    setEffectsUpCalls(fx);
    ViewUpCalls view;
    view.loadPatch = [](const char* path) {
      Seen::calls.push_back(std::string("load ") + path);
      return 3;
    };
    view.releasePatch = [](int) {};
    view.patchIsSpeech = [](int) { return false; };
    // The channel number 11 comes back in the text "stop 11" when the sink stops this sound.
    view.playPatch = [](int, const vector3& at, bool) {
      Seen::calls.push_back("play at " + Text(at));
      return 11L;
    };
    // Read at the moment of the call, so a test can change Seen::looping between deliveries.
    view.channelIsLooping = [](long) { return Seen::looping; };
    view.stopPatch = [](long channel, float) { Seen::calls.push_back("stop " + std::to_string(channel)); };
    view.addEmitter = [](int, const vector3& at) {
      Seen::calls.push_back("emitter at " + Text(at));
      return 5;
    };
    view.emitterIsValid = [](int) { return true; };
    view.emitterSetPosition = [](int, const vector3&) {};
    view.emitterMute = [](int, bool) {};
    setViewUpCalls(view);
    GameEventSys::Initialize();
    GameEventSys::Instance()->RegisterClient(&listener);
    sob = std::make_unique<vr2test::TestSob>(SobType::Asteroid);
    // The sound positions "10,0,0" and the midpoint 5,0,0 of the beam test follow from this
    // position.
    sob->getInterpolData().resetTransform(vector3(10, 0, 0), matrix3::ident);
    // Being on the primary sensors of player 0 is what lets sounds be heard; with secondary
    // sensors only, the sink plays nothing.
    sob->getVisibility()->primarySensorsSpot(0);
    vis = std::make_unique<RenderModelVis>(sob.get());
  }
  // The vis goes before the object it was made from, and both go while the event system and the
  // fakes are still in place.
  void TearDown() override {
    vis.reset();
    sob.reset();
    GameEventSys::Shutdown();
    setViewUpCalls({});
    setEffectsUpCalls({});
    SobIDGame::TearDown();
    Visibility::setPlayerSlotsForTests(nullptr);
  }

  // Delivers an event of name=value parameters; the parameters left unread come back.
  std::vector<std::string> Deliver(const std::vector<std::pair<const char*, const char*>>& params,
                                   AnimEventContext* context = nullptr) {
    AnimEventData data;
    for (const auto& [name, value] : params) data.addParam(name, value);
    AnimEventSink* sink = vis->getRenderModelInstance().getSink();
    AnimEvent event(sink, data);
    sink->onEvent(event, context);
    // A parameter the sink has taken is no longer found in the event, so the names still found are
    // the ones it left, listed in the order they were given.
    std::vector<std::string> unread;
    for (const auto& [name, value] : params)
      if (event.findParam(name) != nullptr) unread.push_back(name);
    return unread;
  }

  Listener listener;
  std::unique_ptr<vr2test::TestSob> sob;
  std::unique_ptr<RenderModelVis> vis;
};

// The animtime parameter decides the kind of sound: with it the patch is played once through
// playPatch, without it an emitter is added. The sink leaves animtime itself in the event. A
// dropped effect ends the event before anything is taken, so the sound and the game event beside
// it stay unread too.
TEST_F(Sink, EventsStartWhatTheirParametersAskFor) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> params;
    std::vector<std::string> calls;
    std::vector<std::string> unread;
  };
  const Case cases[] = {
      {"only a game event", {{"gameEv", "hello"}}, {"event42 hello"}, {}},
      {"an effect the level of detail drops ends the event",
       {{"fx", "farglow"}, {"sound", "boom"}, {"gameEv", "x"}},
       {},
       {"fx", "sound", "gameEv"}},
      {"an effect", {{"fx", "glow"}}, {"create glow"}, {}},
      {"a one-shot sound at the object", {{"sound", "boom"}, {"animtime", "0"}},
       {"load data:sound/sfx/etg/boom", "play at 10,0,0"}, {"animtime"}},
      {"an ambient sound", {{"sound", "hum"}}, {"load data:sound/sfx/etg/hum", "emitter at 10,0,0"}, {}},
      {"empty values count as absent", {{"fx", ""}, {"sound", ""}}, {}, {"fx", "sound"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Seen::calls.clear();
    // Delivery happens inside this comparison, so it has to come before the check of the recorded
    // calls.
    EXPECT_EQ(Deliver(c.params), c.unread);
    EXPECT_EQ(Seen::calls, c.calls);
  }
}

// The sound parameter is still taken, as only animtime comes back, but the patch is not even
// loaded.
TEST_F(Sink, ASoundOfAnObjectOnlyOnSecondarySensorsPlaysNothing) {
  sob->getVisibility()->clearAll();
  sob->getVisibility()->secondarySensorsSpot(0);
  EXPECT_EQ(Deliver({{"sound", "boom"}, {"animtime", "0"}}), (std::vector<std::string>{"animtime"}));
  EXPECT_TRUE(Seen::calls.empty());
}

TEST_F(Sink, ADetachedSinkIgnoresEvents) {
  vis->getRenderModelInstance().getSink()->detach();
  EXPECT_EQ(Deliver({{"gameEv", "hello"}}), (std::vector<std::string>{"gameEv"}));
  EXPECT_TRUE(Seen::calls.empty());
}

TEST_F(Sink, EachDeliveryDrawsOneNameOfAList) {
  // A fixed seed makes the draws repeatable. With even draws, the chance that 60 of them miss one
  // of three names is about 3 * (2/3)^60, far below one in a billion.
  std::srand(1);
  std::set<std::string> made;
  for (int i = 0; i < 60; ++i) {
    Seen::calls.clear();
    Deliver({{"fx", "red,green,blue"}, {"fx_orphan", ""}});
    // One call per delivery shows that a single name is drawn and the whole list is never passed
    // on; it also guards the index below.
    ASSERT_EQ(Seen::calls.size(), 1u);
    made.insert(Seen::calls[0]);
  }
  EXPECT_EQ(made, (std::set<std::string>{"create red", "create green", "create blue"}));
}

TEST_F(Sink, ALoopingOneShotStopsWithItsAnimationAndOtherSoundsPlayOn) {
  for (bool looping : {true, false}) {
    SCOPED_TRACE(looping);
    Seen::looping = looping;
    AnimEventContext context;
    Deliver({{"sound", "boom"}, {"animtime", "0.5"}}, &context);
    // Only a looping sound registers with the context, because a sound that ends by itself needs
    // no stop.
    EXPECT_EQ(context.size(), looping ? 1u : 0u);
    // Drops the load and play calls, so that what remains comes from the Stop message alone.
    Seen::calls.clear();
    context.Post(AnimEventContext::Stop);
    EXPECT_EQ(Seen::calls, looping ? std::vector<std::string>{"stop 11"} : std::vector<std::string>{});
    EXPECT_EQ(context.size(), 0u);
  }
}

TEST_F(Sink, AnEffectBetweenTheObjectAndTheOriginSitsMidwayWithHalfTheDistance) {
  // The object is at 10,0,0 and the other end is the origin. The midpoint is 5,0,0, the direction
  // (0 - 10) / 10 = -1 along x, and the length 10 / 2 = 5.
  Deliver({{"fx", "beam"}, {"fx_other", "target"}, {"fx_transform", "Between"}, {"fx_length", "distance"}});
  EXPECT_EQ(Seen::transform.GetRow(3), vector3(5, 0, 0));
  EXPECT_EQ(Seen::transform.GetRow(2), vector3(-1, 0, 0));  // from the object towards the origin
  EXPECT_FLOAT_EQ(Seen::length, 5.0f);
}

// Text that gives no usable number falls back to 1: "wide" is no number, and "1e999" and "-1e999"
// are beyond the range of a float. The word radius is accepted in either case.
TEST(EventSinkHelpers, SizesReadFromTheirText) {
  const std::pair<const char*, float> cases[] = {
      {nullptr, 1.0f}, {"radius", 1.0f}, {"RADIUS", 1.0f}, {"2.5", 2.5f}, {"1e999", 1.0f},
      {"-1e999", 1.0f}, {"wide", 1.0f}, {"entity", 1.0f},  // no instance: no mesh to measure
  };
  for (const auto& [text, size] : cases) {
    SCOPED_TRACE(text != nullptr ? text : "null");
    EXPECT_EQ(RenderModelFXUpdate::calculateFXScale(text, nullptr), size);
  }
}

// A zero vector has no direction and cannot be normalised, so the z axis stands in. The y row is
// negated, which makes the determinant of the three axes -1.
TEST(EventSinkHelpers, AligningTheZeroVectorGivesTheZAxis) {
  matrix4 m = matrix4::zero;
  eventsink::MakeAlignZAxis(m, vector3::zero);
  EXPECT_EQ(m.GetRow(0), vector3(1, 0, 0));
  EXPECT_EQ(m.GetRow(1), vector3(0, -1, 0));
  EXPECT_EQ(m.GetRow(2), vector3(0, 0, 1));
  EXPECT_EQ(m.GetRow(3), vector3(0, 0, 0));
}

TEST(EventSinkHelpers, NameListsKeepEightNamesAndAreCutToTheirBuffer) {
  std::srand(3);
  char buffer[64];
  std::set<std::string> drawn;
  // The empty name between the two commas is skipped and does not count towards the eight, so a to
  // h can be drawn while i and j are beyond the limit.
  for (int i = 0; i < 200; ++i) drawn.insert(FindRandomMarker("a,,b,c,d,e,f,g,h,i,j", buffer, sizeof buffer));
  EXPECT_EQ(drawn, (std::set<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));
  EXPECT_EQ(FindRandomMarker("", buffer, sizeof buffer), nullptr);
  EXPECT_EQ(FindRandomMarker(",,", buffer, sizeof buffer), nullptr);

  vr2test::ReportCapture reports;
  // Room for five characters and the terminator, so "abcdefghij" is cut to "abcde" and the cut is
  // reported once.
  char small[6];
  const std::string name = FindRandomMarker("abcdefghij", small, sizeof small);
  EXPECT_EQ(name, "abcde");
  ASSERT_EQ(reports.lines().size(), 1u);
}

}  // namespace
