/*
 * Tests the lines and circles that show where squadrons have been ordered to, by replacing the
 * render table's primitive call and reading back what was drawn. Most tests give a squadron a
 * pending order, register its ships as recently ordered at a chosen time, then render a frame at a
 * later time and inspect the capture. Time is passed in as a plain number, so fading and growth
 * are checked at exact moments. The capture goes through a file-wide pointer to the fixture's
 * record, which is set only between SetUp and TearDown.
 */
#include "game/sensors/overlay/orderfeedback.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/gamesettings.h"
#include "core/md5.h"
#include "game/sensors/overlay/tacticaloverlay.h"
#include "game/sensors/upcalls.h"
#include "game/squadrons/orderfeedbackinfo.h"
#include "render/rndtable.h"
#include "support/render/rndrecorder.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace {

// The drawn primitives: lines with their two vertices' positions and colours, and circles.
struct Line {
  // The vertices keep the order in which they were drawn. The tests rely on it: a of a feedback's
  // first line is the fixed start at the squadron, and ca of its last line gives the intensity.
  vector3 a, b;
  vector4 ca, cb;
};
// Lines stay in drawing order, so a test can index them by feedback; a whole feedback makes three
// lines and one circle.
struct Drawn {
  std::vector<Line> lines;
  int circles = 0;
};
// The render table takes a plain function, which cannot carry the fixture with it, so the capture
// finds its target here. Null means that nothing is recorded.
Drawn* s_feedbackDrawn = nullptr;

// Counts each line loop as a circle and records only line lists of exactly two vertices; other
// primitives are ignored. Positions and colours are copied out, so nothing refers to the vertex
// array after the call.
void capture(PrimitiveType type, int count, const FatVertex* v, unsigned int) {
  if (s_feedbackDrawn == nullptr) return;
  if (type == lineLoop) ++s_feedbackDrawn->circles;
  if (type != lineList || count != 2) return;
  auto pos = [](const FatVertex& f) { return vector3{f.position[0], f.position[1], f.position[2]}; };
  auto col = [](const FatVertex& f) { return vector4{f.colour[0], f.colour[1], f.colour[2], f.colour[3]}; };
  s_feedbackDrawn->lines.push_back({pos(v[0]), pos(v[1]), col(v[0]), col(v[1])});
}

class OrderFeedbackTest : public squadtest::SquadronTest {
 protected:
  void SetUp() override {
    SquadronTest::SetUp();
    savedGl = gl;
    recorder = std::make_unique<RndRecorder>(gl);
    // Set after the recorder is built, so that this call is the one left in the table.
    gl.renderPrimitive = capture;
    s_feedbackDrawn = &drawn;
    // A plain line: no pulse, opaque ends, so a vertex's alpha is the intensity.
    m_dir.write("UI/OrderFeedback.lua",
                "fadeTime = 3\npingLifetime = 0.4\n"
                "Default = { headColour = { 0, 1, 0, 1 }, tailColour = { 1, 0, 0, 1 }, pulseColour = { 1, 1, 1, 1 } }\n"
                "Idle = { showFeedback = 0 }\n"
                "Parade = { pulseHertz = 2 }\n");
    // The constructor reads the file, so it must be written first.
    manager = std::make_unique<OrderFeedbackManager>("data:UI\\OrderFeedback.lua");
    TacticalOverlay::i()->m_settings = 0;
    DefineFighter("Fighter", 3);
  }
  // The manager goes while the replaced render table is still in place, and the saved table is put
  // back only after the recorder is gone. Settings are shut down conditionally because just one
  // test starts them.
  void TearDown() override {
    manager.reset();
    TacticalOverlay::destroy();
    setSensorsUpCalls({});
    s_feedbackDrawn = nullptr;
    recorder.reset();
    gl = savedGl;
    if (GameSettings::Started()) GameSettings::Shutdown();
    SquadronTest::TearDown();
  }

  /// A squadron with an order pending toward to.
  Squadron* ordered(const vector3& to, uint32_t kind = 1) {
    // The pending entry gives the feedback its target, and it also keeps a registered order listed
    // after its fade has ended.
    Squadron* squadron = NewSquadron("Fighter", 0, 3);
    squadron->pushPendingFeedback(OrderFeedbackInfo(kind, squadron, to));
    return squadron;
  }
  /// Draws a frame at now; what it drew.
  Drawn frame(float now) {
    // Clearing first limits the result to one frame, and returning a copy lets a test hold several
    // frames side by side. Rendering also removes expired and empty entries, so tests look at the
    // entry list after calling this.
    drawn = {};
    manager->render(nullptr, now);
    return drawn;
  }
  /// The alpha at the squadron's end of the gradient line (the last of a feedback's lines).
  static float tailAlpha(const Drawn& d) { return d.lines.empty() ? -1.0f : d.lines.back().ca.w; }

  rndTable savedGl{};
  std::unique_ptr<RndRecorder> recorder;
  Drawn drawn;
  std::unique_ptr<OrderFeedbackManager> manager;
};

TEST_F(OrderFeedbackTest, ASquadronStandsOnlyInItsNewestEntryAndEmptyEntriesGo) {
  Squadron* a = ordered({2000, 0, 0});
  Squadron* b = ordered({0, 0, 2000});
  // Three registrations follow: a at 0, a and b at 1, b at 2. The second takes a out of the first
  // entry and the third takes b out of the second, leaving none, a and b. The emptied entry stays
  // listed until the next frame.
  manager->registerRecentlyOrderedShips(a->getShips(), 0.0f);
  Selection both = a->getShips();
  for (Sob* ship : b->getShips()) both.push_back(ship);
  manager->registerRecentlyOrderedShips(both, 1.0f);
  manager->registerRecentlyOrderedShips(b->getShips(), 2.0f);
  ASSERT_EQ(manager->entries().size(), 3u);
  auto it = manager->entries().begin();
  EXPECT_TRUE(it->squadrons.empty());
  ++it;
  EXPECT_EQ(it->squadrons.size(), 1u);
  EXPECT_TRUE(it->squadrons.contains(a));
  ++it;
  EXPECT_TRUE(it->squadrons.contains(b));
  const Drawn d = frame(2.5f);
  EXPECT_EQ(manager->entries().size(), 2u);
  // Each squadron drawn once: a circle each.
  EXPECT_EQ(d.circles, 2);
}

TEST_F(OrderFeedbackTest, ARecentOrderIsFullForItsFullTimeFadesOverTheFadeTimeAndGoesUnlessFeedbackIsPending) {
  Squadron* squadron = ordered({2000, 0, 0});
  manager->registerRecentlyOrderedShips(squadron->getShips(), 0.0f);
  EXPECT_EQ(manager->getFadeValue(), 10u);
  struct Step {
    float now;
    float alpha;
  };
  // Fade value 10 keeps it full for 10 s; "fadeTime" 3 then fades it to 0 at 13 s.
  const Step steps[] = {{0.5f, 1.0f}, {9.9f, 1.0f}, {10.0f, 1.0f}, {11.5f, 0.5f}, {13.0f, 0.0f},
                        // Kept by the pending feedback past its fade: drawn transparent, never negative.
                        {14.0f, 0.0f}};
  for (const Step& step : steps) {
    // At 11.5 s, 1.5 of the 3 fading seconds have passed, so the alpha is 1 - 1.5 / 3 = 0.5.
    const Drawn d = frame(step.now);
    ASSERT_FALSE(d.lines.empty()) << step.now;
    EXPECT_NEAR(tailAlpha(d), step.alpha, 1e-5f) << step.now;
    EXPECT_EQ(manager->entries().size(), 1u) << step.now;
  }
  squadron->popPendingFeedback();
  frame(14.5f);
  EXPECT_TRUE(manager->entries().empty());

  // Without pending feedback the entry goes as soon as it has faded.
  manager->registerRecentlyOrderedShips(squadron->getShips(), 20.0f);
  // Registered at 20, the order is full until 30 and faded at 33, so the two frames lie just
  // before and just after its end.
  frame(32.9f);
  EXPECT_EQ(manager->entries().size(), 1u);
  frame(33.1f);
  EXPECT_TRUE(manager->entries().empty());
}

TEST_F(OrderFeedbackTest, TheFadeValueSetsTheFullTime) {
  struct Case {
    uint32_t set, stored;
    float full;
  };
  // Values above 100 are stored as 100. The full time equals the value in seconds, except that 0
  // still gives 1 s and 100 gives 1e7 s, about 115 days, which in play amounts to no fading.
  const Case cases[] = {{0, 0, 1.0f}, {1, 1, 1.0f}, {10, 10, 10.0f}, {99, 99, 99.0f}, {100, 100, 1e7f}, {250, 100, 1e7f}};
  for (const Case& c : cases) {
    manager->setFadeValue(c.set);
    EXPECT_EQ(manager->getFadeValue(), c.stored) << c.set;
    EXPECT_EQ(manager->fullTime(), c.full) << c.set;
  }
  EXPECT_EQ(OrderFeedbackManager::getMinFadeValue(), 0u);
  EXPECT_EQ(OrderFeedbackManager::getMaxFadeValue(), 100u);
  // Fade value 0 draws no recent order; the entry expires unseen after 1 + T.
  manager->setFadeValue(0);
  Squadron* squadron = NewSquadron("Fighter", 0, 3);
  squadron->pushPendingFeedback(OrderFeedbackInfo(1, squadron, vector3{2000, 0, 0}));
  manager->registerRecentlyOrderedShips(squadron->getShips(), 0.0f);
  // Half a second is within the full time and feedback is pending, so only the fade value of 0 can
  // keep the line away.
  EXPECT_TRUE(frame(0.5f).lines.empty());
  squadron->popPendingFeedback();
  // Full time 1 plus fade time 3 ends at 4 s, between the two frames. The pending entry was
  // removed first, as it would have kept the order listed.
  frame(3.9f);
  EXPECT_EQ(manager->entries().size(), 1u);
  frame(4.1f);
  EXPECT_TRUE(manager->entries().empty());
}

TEST_F(OrderFeedbackTest, TheLineGrowsOverThePingLifetimeAndTheCircleComesWhenItIsWhole) {
  Squadron* squadron = ordered({2000, 0, 0});
  manager->registerRecentlyOrderedShips(squadron->getShips(), 0.0f);
  // Adds up all segments, because the growing line is drawn in several pieces.
  auto length = [](const Drawn& d) {
    float total = 0.0f;
    for (const Line& l : d.lines) total += (l.b - l.a).length();
    return total;
  };
  // With a ping lifetime of 0.4 s, 0.1 s gives a quarter of the length and 0.2 s a half. The frame
  // at 5 s is still within the full time and serves as the finished line.
  const Drawn quarter = frame(0.1f), half = frame(0.2f), almost = frame(0.395f), whole = frame(0.4f), later = frame(5);
  EXPECT_EQ(quarter.circles, 0);
  EXPECT_EQ(half.circles, 0);
  EXPECT_EQ(almost.circles, 0);
  EXPECT_EQ(whole.circles, 1);
  EXPECT_NEAR(length(quarter) / length(later), 0.25f, 1e-3f);
  EXPECT_NEAR(length(half) / length(later), 0.5f, 1e-3f);
  EXPECT_NEAR(length(whole), length(later), 1e-2f);
  // The line grows from the squadron: its start does not move.
  EXPECT_EQ(quarter.lines.front().a, later.lines.front().a);
}

TEST_F(OrderFeedbackTest, TheOverlaySettingsKeepSelectedSquadronsOnAndTheAlwaysOnPassDrawsEachOnce) {
  Squadron* selected = ordered({2000, 0, 0});
  Squadron* other = ordered({0, 0, 2000});
  manager->registerRecentlyOrderedShips(selected->getShips(), 0.0f);
  manager->registerRecentlyOrderedShips(other->getShips(), 0.0f);
  // One selected ship that is not the first is enough to count the whole squadron as selected.
  selected->getShips()[1]->setSelected(true);
  TacticalOverlay::i()->m_settings = TO_OrderFeedbackSelection;
  Drawn d = frame(11.5f);
  // Two feedbacks of three lines each, so indices 2 and 5 are the last lines of the first and the
  // second.
  ASSERT_EQ(d.lines.size(), 6u);
  // Entries draw oldest first: the selected squadron keeps intensity 1, the other fades.
  EXPECT_NEAR(d.lines[2].ca.w, 1.0f, 1e-6f);
  EXPECT_NEAR(d.lines[5].ca.w, 0.5f, 1e-6f);

  // With the local player known, the always-on pass draws the player's other squadrons, but not
  // one its recent entry drew this frame.
  const uint8_t rules[16] = {1};
  ASSERT_TRUE(GameSettings::Restart(MD5Hash(rules)));
  ASSERT_TRUE(GameSettings::Started());
  GameSettings::Instance()->setLevel(MD5Hash(), 2);
  ASSERT_TRUE(GameSettings::Instance()->addPlayer(0, 0, PST_Human, L"me"));
  ASSERT_EQ(universe->getCurrentPlayer(), PlayerAt(0));
  // This squadron has pending feedback but is never registered as recently ordered, so only the
  // always-on pass can draw it.
  Squadron* idle = ordered({-2000, 0, 0});
  TacticalOverlay::i()->m_settings = TO_OrderFeedbackAlwaysOn;
  d = frame(11.5f);
  // Two circles come from the recent entries and one from the idle squadron. If the pass repeated
  // the recent ones, there would be five.
  EXPECT_EQ(d.circles, 3);
  // Without the flag only the recent entries draw.
  TacticalOverlay::i()->m_settings = 0;
  EXPECT_EQ(frame(11.5f).circles, 2);
  (void)idle;
}

TEST_F(OrderFeedbackTest, NothingOrOnlyTheCircleIsDrawnWhereTheSquadronNeedsNoLine) {
  struct Case {
    const char* what;
    vector3 offset;
    void (*prepare)(Squadron& squadron);
    bool pending;
    int circles;
    size_t lines;
  };
  const Case cases[] = {
      {"far: line and circle", {2000, 0, 0}, [](Squadron&) {}, true, 1, 3},
      {"within r: the circle only", {3, 0, 0}, [](Squadron&) {}, true, 1, 0},
      {"latched without pending feedback", {2000, 0, 0},
       [](Squadron& s) { s.getFirstShip()->setLatched(SobID()); }, false, 0, 0},
      {"latched with pending feedback", {2000, 0, 0},
       [](Squadron& s) { s.getFirstShip()->setLatched(SobID()); }, true, 1, 3},
      {"keeping a strike-group station", {2000, 0, 0},
       [](Squadron&) {
         // Answering with a squadron, here the same one, marks it as keeping a station, and then
         // even pending feedback draws nothing.
         SensorsUpCalls calls;
         calls.strikeGroupStation = [](const Squadron* s) { return const_cast<Squadron*>(s); };
         setSensorsUpCalls(calls);
       },
       true, 0, 0},
  };
  for (const Case& c : cases) {
    // Each case gets a new squadron, because latching a ship is not undone.
    Squadron* squadron = NewSquadron("Fighter", 0, 3);
    c.prepare(*squadron);
    // The info as the pending queue or the always-on pass hands it, its target off the
    // formation's centre.
    vector3 min, max, centre;
    // The target is placed relative to the formation's centre, so an offset of 3 really is a
    // distance of 3 from it and falls inside the circle.
    squadron->getShips().getExtents(&min, &max, &centre);
    const OrderFeedbackInfo info(1, squadron, centre + c.offset);
    if (c.pending) squadron->pushPendingFeedback(info);
    drawn = {};
    // Calls the drawing step directly, without entries or a frame, which is why the record is
    // cleared by hand above.
    manager->displayCommand(nullptr, info, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(drawn.circles, c.circles) << c.what;
    EXPECT_EQ(drawn.lines.size(), c.lines) << c.what;
    // Removes the station answer so that it cannot reach another case.
    setSensorsUpCalls({});
  }
}

TEST_F(OrderFeedbackTest, TheFileGivesEveryKindItsLookAndAParadeTableSetsBothParadeEntries) {
  for (int32_t kind = 0; kind < kOrderFeedbackValues; ++kind) {
    const OrderFeedbackValue* value = orderFeedbackValueGet(kind);
    ASSERT_NE(value, nullptr);
    // The Default table reaches every kind, including kind 0, whose Idle table only turns the
    // display off. The single Parade table shows up in kinds 8 and 21.
    EXPECT_EQ(value->showFeedback, kind != 0) << kind;
    EXPECT_EQ(value->headColour, (vector4{0, 1, 0, 1})) << kind;
    EXPECT_EQ(value->pulseHertz, (kind == 8 || kind == 21) ? 2.0f : 0.0f) << kind;
  }
  // Valid kinds run from 0 to 21; the neighbours on both sides give null.
  EXPECT_EQ(orderFeedbackValueGet(-1), nullptr);
  EXPECT_EQ(orderFeedbackValueGet(22), nullptr);
  // The persistent flag is kept and answered, nothing else.
  EXPECT_FALSE(orderFeedbackSetPersistantRender(true));
  // The call returns the previous value, so this line reads back the true set just before and
  // leaves the flag false.
  EXPECT_TRUE(orderFeedbackSetPersistantRender(false));
  // A kind that shows nothing draws nothing.
  Squadron* squadron = NewSquadron("Fighter", 0, 3);
  drawn = {};
  manager->displayCommand(nullptr, OrderFeedbackInfo(0, squadron, vector3{2000, 0, 0}), 1.0f, 1.0f, 0.0f);
  EXPECT_EQ(drawn.circles + static_cast<int>(drawn.lines.size()), 0);
  // A missing file keeps every default: shown, colourless.
  OrderFeedbackManager defaults("data:UI\\Missing.lua");
  // The looks are shared and not held per manager: building a second manager resets them, and kind
  // 0, hidden by the first file, is shown again.
  EXPECT_TRUE(orderFeedbackValueGet(0)->showFeedback);
  EXPECT_EQ(orderFeedbackValueGet(1)->headColour, (vector4{0, 0, 0, 0}));
  EXPECT_EQ(defaults.fadeTime(), 3.0f);
  EXPECT_EQ(defaults.pingLifetime(), 0.4f);
}

TEST_F(OrderFeedbackTest, ASquadronsFeedbackIsItsNewestPendingEntryElseItsCommandElseTheDefault) {
  Squadron* squadron = NewSquadron("Fighter", 0, 3);
  // Kind 5 and this target are only a starting value that each lookup must overwrite.
  OrderFeedbackInfo info(5, squadron, vector3{1, 2, 3});
  squadron->GetUIFeedback(info);
  // The idle command the squadron starts with.
  ASSERT_NE(squadron->getActiveCommand(), nullptr);
  EXPECT_EQ(info.m_kind, static_cast<uint32_t>(squadron->getActiveCommand()->getCommandType()));
  EXPECT_EQ(info.m_squadron, squadron);
  squadron->pushPendingFeedback(OrderFeedbackInfo(1, squadron, vector3{10, 0, 0}));
  squadron->pushPendingFeedback(OrderFeedbackInfo(2, squadron, vector3{20, 0, 0}));
  squadron->GetUIFeedback(info);
  EXPECT_EQ(info.m_kind, 2u);
  EXPECT_EQ(info.m_target.getPosition(), (vector3{20, 0, 0}));
  // The newest entry, kind 2, is still the answer after this pop, so popping removes the oldest
  // one.
  squadron->popPendingFeedback();
  squadron->GetUIFeedback(info);
  EXPECT_EQ(info.m_kind, 2u);
  squadron->popPendingFeedback();
  // Two entries were pushed and this is the third pop; on an empty queue it has no effect.
  squadron->popPendingFeedback();
  EXPECT_FALSE(squadron->hasPendingFeedback());
  // With neither pending feedback nor a command left, the lookup falls back to kind 0 and a null
  // squadron.
  squadron->killAllCommands();
  squadron->GetUIFeedback(info);
  EXPECT_EQ(info.m_kind, 0u);
  EXPECT_EQ(info.m_squadron, nullptr);
}

}  // namespace
