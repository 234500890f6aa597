// The heads-up drawing over the squadrons' small game: the frame's order through the recording
// rendering table with the scene calls and the interface's up-calls noted in the same list,
// panning, the letterbox bars and the fade, the overlays' flags per pass, the sensors fade and
// the cursor per command mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "game/hud/draw/hudrender.h"
#include "game/sensors/overlay/atisobs.h"
#include "game/sensors/overlay/tacticaloverlay.h"
#include "game/squadrons/upcalls.h"
#include "game/view/camera/cameratuning.h"
#include "game/view/camera/orbitcamera.h"
#include "game/view/cursor/cursor.h"
#include "game/world/sob/sobstatic.h"
#include "render/rndtable.h"
#include "support/allocation_count.h"
#include "support/render/rndrecorder.h"
#include "tests/game/hud/hud_fixture.h"
#include "tests/game/world/static_creators.h"

namespace {

using hudtest::HudTest;

// A mark in the recorded list for a call that is no table slot.
void mark(const char* name) {
  // The mark has no arguments and goes into the same list as the table's slots, so one comparison
  // can check the order of both. With no recorder current it is dropped.
  if (RndRecorder::current != nullptr) RndRecorder::current->calls.push_back({name, {}});
}

// One overlay drawn: the squadron's id and its flags.
struct Drawn {
  uint32_t squadron;
  uint32_t flags;
  // Lets a test compare a whole overlay at once: both the id and the flags must match.
  bool operator==(const Drawn&) const = default;
};
// Kept outside the fixture because the slot that fills it is a lambda without captures. It
// outlives a test, so SetUp empties it.
std::vector<Drawn>& drawnOverlays() {
  static std::vector<Drawn> drawn;
  return drawn;
}

// The vertices and colour of each primitive drawn.
struct Primitive {
  std::vector<std::pair<float, float>> corners;
  vector4 colour;
};
std::vector<Primitive>& primitives() {
  static std::vector<Primitive> drawn;
  return drawn;
}
// The colour last set through the table. The getter slot hands it back, so drawing code that saves
// the colour and restores it works here as on a real table.
vector4 s_vertexColour;

class HudRenderTest : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // The table is copied before the recorder is made on it; TearDown writes this copy back.
    m_saved = gl;
    recorder = std::make_unique<RndRecorder>(gl);
    s_vertexColour = vector4(1, 1, 1, 1);
    // Keeps the colour as well as recording the call, since renderPrimitive and the getter below
    // both read it.
    gl.setVertexColour = [](const vector4& c) {
      s_vertexColour = c;
      RndRecorder::current->calls.push_back({"setVertexColour", {c.x, c.y, c.z, c.w}});
    };
    gl.getVertexColour = [] { return s_vertexColour; };
    // Keeps only x and y of each vertex, together with the colour that was set at the moment of
    // the draw. A colour changed afterwards does not alter the entry.
    gl.renderPrimitive = [](PrimitiveType type, int count, const FatVertex* v, unsigned format) {
      Primitive p;
      for (int i = 0; i < count; ++i) p.corners.emplace_back(v[i].position[0], v[i].position[1]);
      p.colour = s_vertexColour;
      primitives().push_back(p);
      RndRecorder::current->calls.push_back({"renderPrimitive", {double(type), double(count), double(format)}});
    };
    primitives().clear();
    drawnOverlays().clear();
    static const MuiSceneCalls kScene{[](const Camera*) { mark("gameRendererStart3D"); },
                                      [](const Camera*) { mark("gameRender3DSetup"); },
                                      [](const Camera*) { mark("gameRender3D"); },
                                      [] { mark("gameRendererEnd3D"); }, [] { mark("DebugRender::Display"); }};
    // kScene is static because its address is handed over here and must stay valid until TearDown
    // passes null.
    muiSetSceneCallsForTests(&kScene);
    CameraTuning::startup();
    // Starts from the up-calls HudTest has already filled, so its input and menu slots stay in
    // place beside the window size.
    HudUpCalls hud = hudUpCalls();
    hud.windowWidth = [] { return 800u; };
    hud.windowHeight = [] { return 600u; };
    setHudUpCalls(hud);
    // Starts from a fresh table, unlike the interface's up-calls above: displayATI is the one slot
    // filled.
    SquadronsUpCalls squadrons;
    squadrons.displayATI = [](Squadron& squadron, const OrderFeedbackValue*, uint32_t flags) {
      drawnOverlays().push_back({squadron.getID(), flags});
    };
    setSquadronsUpCalls(squadrons);
  }
  void TearDown() override {
    // The order matters from here on: the recorder goes before the saved table is written back, so
    // that the copy has the last word, and the base fixture is taken down at the end.
    TacticalOverlay::destroy();
    CameraTuning::shutdown();
    muiSetSceneCallsForTests(nullptr);
    recorder.reset();
    gl = m_saved;
    HudTest::TearDown();
  }

  // The names recorded, in order, without the queries the drawing makes along the way.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const RndCall& call : recorder->calls)
      if (call.slot.rfind("get", 0) != 0) names.push_back(call.slot);
    return names;
  }
  // Starts a new frame of the squadrons' overlays, their ships drawn on the screen.
  void NewFrame(std::initializer_list<Squadron*> squadrons) {
    for (Squadron* squadron : squadrons) {
      // The clearing comes first, so that the rectangle written after it is the one the frame
      // sees.
      squadron->clearRectangle();
      squadron->screenRectangle() = {0.4f, 0.4f, 0.05f, 0.05f};
    }
  }

  std::unique_ptr<RndRecorder> recorder;

 private:
  rndTable m_saved{};
};

// Scene calls, up-calls and table slots all land in the recorder's one list, so a single
// comparison fixes their order relative to each other.
TEST_F(HudRenderTest, FrameRunsItsStepsAndLayersInOrder) {
  HudUpCalls hud = hudUpCalls();
  hud.sensorsUpdate = [](float) { mark("sensorsUpdate"); };
  hud.nisRenderTimeUpdate = [](float) { mark("nisRenderTimeUpdate"); };
  hud.lensFlareSetColourMultiplier = [](float) { mark("lensFlareSetColourMultiplier"); };
  hud.pingsRender = [](const Camera*, float, float) { mark("pingsRender"); };
  hud.lensFlareRender = [](const Camera*, float) { mark("lensFlareRender"); };
  hud.eventPointersRender = [] { mark("eventPointersRender"); };
  hud.nisRender2D = [](float) { mark("nisRender2D"); };
  hud.rulesProfilerDisplay = [] { mark("rulesProfilerDisplay"); };
  hud.renderInfoOverlay = [] { mark("renderInfoOverlay"); };
  setHudUpCalls(hud);
  Squadron* own = Wing("Frigate", 0, 1);
  NewFrame({own});
  impl().wideScreenState = 1;  // the bars are in
  // A level above zero is needed for the fade to draw its quad, the third renderPrimitive expected
  // below.
  ui->fadeSet(0.5f);

  muiDrawMainScreen(&impl());

  const std::vector<std::string> expected = {
      "checkDefaultState", "sensorsUpdate", "nisRenderTimeUpdate", "checkDefaultState", "gameRendererStart3D",
      "lensFlareSetColourMultiplier", "gameRender3DSetup", "gameRender3D", "pingsRender", "DebugRender::Display",
      "gameRendererEnd3D", "ensureCaps", "checkDefaultState", "lensFlareRender",
      "eventPointersRender",
      // The bars: two quads; the fade: one.
      "renderPrimitive", "renderPrimitive", "renderPrimitive", "nisRender2D", "rulesProfilerDisplay",
      "checkDefaultState", "renderInfoOverlay", "checkDefaultState"};
  // The switches and colours the 2-D quads set and restore are left out here.
  std::vector<std::string> names;
  for (const std::string& name : Names())
    if (name != "setCap" && name != "setVertexColour" && name != "setSrcBlend" && name != "setDestBlend") names.push_back(name);
  EXPECT_EQ(names, expected);

  // Right after the caps reset, blending one and zero.
  std::vector<double> resetBlend;
  // Only the first two blend calls after ensureCaps are kept; later ones, such as those of the
  // fade quad, are ignored.
  bool afterReset = false;
  for (const RndCall& call : recorder->calls) {
    if (call.slot == "ensureCaps") afterReset = true;
    if (afterReset && (call.slot == "setSrcBlend" || call.slot == "setDestBlend") && resetBlend.size() < 2)
      resetBlend.push_back(call.args.at(0));
  }
  EXPECT_EQ(resetBlend, (std::vector<double>{769, 768}));
  // The squadron's overlay was drawn by the remaining pass of the frame.
  ASSERT_EQ(drawnOverlays().size(), 1u);
  // Only the id is compared here; the flags have their own tests below.
  EXPECT_EQ(drawnOverlays()[0].squadron, own->getID());
}

struct PanCase {
  const char* what;
  float x, y;
  // With PMA_Required the edges count only while the modifier is held, which the rows show with
  // pan state 4. Pan keys work either way.
  int modifierAction;
  std::vector<int> keys;  // pan states held
  bool panning;
  // The edge the mouse is at: 1 left, 2 upper, 3 right, 4 bottom, 0 for none. Keys alone leave it
  // at 0, and with it the cursor.
  int direction;
  int cursor;
  bool pans;  // the camera is told to pan at all
  // Both run from -1 to 1, with negative values for down and left. An edge and a key pulling the
  // same way are added and clamped, so the upper edge's 0.8 and a held key give 1.0, not 1.8.
  float vertical, horizontal;
};

TEST_F(HudRenderTest, PanningByEdgesAndKeys) {
  const PanCase cases[] = {
      {"left edge", 0.01f, 0.3f, CameraTuning::PMA_Unused, {}, true, 1, 24, true, 2 * 0.3f - 1, -0.8f},
      {"right edge", 0.99f, 0.5f, CameraTuning::PMA_Unused, {}, true, 3, 25, true, 0.0f, 0.8f},
      {"bottom edge", 0.25f, 0.02f, CameraTuning::PMA_Unused, {}, true, 4, 27, true, -0.6f, -0.5f},
      {"key at the upper edge clamps", 0.5f, 0.99f, CameraTuning::PMA_Unused, {0}, true, 2, 26, true, 1.0f, 0.0f},
      {"modifier required, not held: keys only", 0.01f, 0.5f, CameraTuning::PMA_Required, {3}, true, 0, 0, true, 0.0f,
       1.0f},
      {"modifier required and held", 0.01f, 0.5f, CameraTuning::PMA_Required, {4}, true, 1, 24, true, 1.0f, -0.8f},
      {"middle of the screen", 0.5f, 0.5f, CameraTuning::PMA_Unused, {}, true, 0, 0, true, 0.0f, 0.0f},
      {"panning off", 0.01f, 0.5f, CameraTuning::PMA_Unused, {2}, false, 0, 0, false, 0.0f, 0.0f},
  };
  CameraTuning& tuning = *CameraTuning::i();
  // With zones of 0.05, x = 0.01 is expected to pull by 0.01 / 0.05 - 1 = -0.8, and x = 0.99 by
  // the same amount to the right. The position along that edge steers the other axis: y = 0.3
  // gives 2 * 0.3 - 1 = -0.4.
  tuning.panHorizontalZone = 0.05f;
  tuning.panVerticalZone = 0.05f;
  for (const PanCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the keys held by one row would still be held in the next.
    tuning.ResetPanStates();
    for (int key : c.keys) tuning.SetState(key, 0);
    tuning.panModifierAction = c.modifierAction;
    impl().panningEnabled = c.panning;
    // None of the rows expects 9, so a row that expects 0 passes only if the call really writes
    // the field.
    impl().edgePanDirection = 9;
    camera.pans.clear();
    muiProcessPanning(&impl(), c.x, c.y, 0.1f);
    EXPECT_EQ(impl().edgePanDirection, c.direction);
    // Asked after the panning, because the cursor follows the direction that call has just stored.
    EXPECT_EQ(muiCursorType(&impl()), c.cursor);
    // Two kinds of standing still are told apart: with panning off the camera is not called at
    // all, while in the middle of the screen it is called with zero amounts. The assertion also
    // guards the indexing below.
    ASSERT_EQ(camera.pans.size(), c.pans ? 1u : 0u);
    if (!c.pans) continue;
    EXPECT_NEAR(camera.pans[0].first, c.vertical, 1e-5f);
    EXPECT_NEAR(camera.pans[0].second, c.horizontal, 1e-5f);
  }
}

TEST_F(HudRenderTest, LetterboxBarHeights) {
  // Each row holds how far the bars are in, the aspect they leave visible, the window's width and
  // height, and the expected height of one bar as a fraction of the window.
  const std::tuple<float, float, float, float, float> cases[] = {
      {1.0f, 1.85f, 800, 600, (1.0f - (800.0f / 600.0f) / 1.85f) * 0.5f},
      {0.5f, 1.85f, 800, 600, (1.0f - (800.0f / 600.0f) / 1.85f) * 0.25f},
      {1.0f, 1.85f, 1920, 1000, 0.0f},  // wider than the bars: none, never negative
      {1.0f, 1.85f, 1850, 1000, 0.0f},
      {0.0f, 1.85f, 800, 600, 0.0f},
  };
  for (const auto& [value, aspect, width, height, expected] : cases)
    EXPECT_NEAR(muiScissorBarHeight(value, aspect, width, height), expected, 1e-6f) << value << " " << width;
  // A number worked out by hand beside the formula: 800 / 600 is 1.333, divided by 1.85 it is
  // 0.721, and half of the remaining 0.279 is about 0.1396.
  EXPECT_NEAR(muiScissorBarHeight(1.0f, 1.85f, 800, 600), 0.14f, 0.005f);
}

TEST_F(HudRenderTest, BarsInTheTransitionColourAndTheFadeQuad) {
  const float h = muiScissorBarHeight(1.0f, 1.85f, 800, 600);
  impl().wideScreenValue = 1.0f;
  impl().wideScreenAspect = 1.85f;
  muiDrawScissorBars(&impl());
  ASSERT_EQ(primitives().size(), 2u);
  EXPECT_EQ(primitives()[0].colour, muiTwkLetterBoxEndColour);
  // Corners are in fractions of the screen: the first bar reaches from the border to h, and the
  // second starts at 1 - h, so both are equally high.
  EXPECT_NEAR(primitives()[0].corners[2].second, h, 1e-6f);
  EXPECT_NEAR(primitives()[1].corners[0].second, 1.0f - h, 1e-6f);
  EXPECT_EQ(s_vertexColour, vector4(1, 1, 1, 1));  // restored

  primitives().clear();
  // Halfway through the transition the colour is the mean of the start and end colours, and the
  // bars have half their height, about 0.07.
  impl().wideScreenValue = 0.5f;
  muiDrawScissorBars(&impl());
  ASSERT_EQ(primitives().size(), 2u);
  EXPECT_EQ(primitives()[0].colour, (muiTwkLetterBoxStartColour + muiTwkLetterBoxEndColour) * 0.5f);
  EXPECT_NEAR(primitives()[0].corners[2].second, h * 0.5f, 1e-6f);

  primitives().clear();
  // Drops the calls the bars made, so that the first two blend factors found below belong to the
  // fade.
  recorder->calls.clear();
  impl().fadeLevel = 0.5f;
  muiDrawFullscreenFade(&impl());
  ASSERT_EQ(primitives().size(), 1u);
  // The fade is black, with its level as the alpha.
  EXPECT_EQ(primitives()[0].colour, vector4(0, 0, 0, 0.5f));
  std::vector<double> blends;
  for (const RndCall& call : recorder->calls)
    if (call.slot == "setSrcBlend" || call.slot == "setDestBlend") blends.push_back(call.args.at(0));
  // Alpha blending for the quad, then the factors as they were.
  ASSERT_GE(blends.size(), 2u);
  EXPECT_EQ(blends[0], 772);
  EXPECT_EQ(blends[1], 773);

  primitives().clear();
  // At level zero neither function may draw, not even a transparent quad or a bar of no height.
  impl().fadeLevel = 0.0f;
  impl().wideScreenValue = 0.0f;
  muiDrawFullscreenFade(&impl());
  muiDrawScissorBars(&impl());
  EXPECT_TRUE(primitives().empty());
}

// The selected squadron qualifies for all three passes and the other one only for the last. Two
// overlays for two squadrons show that a squadron drawn by one pass is left out by the later ones,
// so the first pass must already add the mouse-over bits.
TEST_F(HudRenderTest, SelectedUnderTheMouseIsDrawnOnceWithTheMouseOverBits) {
  Squadron* selected = Wing("Fighter", 0, 3);
  Squadron* other = Wing("Frigate", 0, 1);
  NewFrame({selected, other});
  Select({selected});
  // The mouse is over the second ship of three; the overlay belongs to the whole squadron, which
  // is what gets the mouse-over flag.
  ui->selector().moveToMouseOver(selected->getShips(), selected->getShips()[1]);

  muiDrawSelected(&impl(), ui->selector().getSelected());
  muiDrawMouseOver(&impl(), ui->selector().getMouseOver());
  muiDrawRemainingSquadrons(&impl());

  // Compared for equality, so an extra bit fails the test as surely as a missing one.
  const uint32_t selectedFlags = MUI_AVF_SMBlinkOn | MUI_AVF_MainGameView | MUI_AVF_NearTOs | MUI_AVF_TacticsIcon |
                                 MUI_AVF_CommandIcon | MUI_AVF_GroupNumber | MUI_AVF_Selected | MUI_AVF_MouseOver |
                                 MUI_AVF_PlayerName;
  ASSERT_EQ(drawnOverlays().size(), 2u);
  EXPECT_EQ(drawnOverlays()[0], (Drawn{selected->getID(), selectedFlags}));
  EXPECT_EQ(drawnOverlays()[1].squadron, other->getID());
}

TEST_F(HudRenderTest, EnemiesOnlyOverlayLeavesOwnSquadronsWithoutNearOverlays) {
  // Own and enemy squadrons made in both orders, so that the world's order cannot decide.
  Squadron* own1 = Wing("Frigate", 0, 1);
  Squadron* enemy1 = Wing("Frigate", 1, 1);
  Squadron* enemy2 = Wing("Frigate", 1, 1);
  Squadron* own2 = Wing("Frigate", 0, 1);
  NewFrame({own1, enemy1, enemy2, own2});
  // Only the overlays for enemies are switched on; own squadrons must still be drawn, but without
  // the near bit.
  TacticalOverlay::i()->m_settings = TO_Enemy;
  for (uint32_t order : {MUI_CM_Normal, MUI_CM_Attack}) {
    drawnOverlays().clear();
    // Each mode needs a new frame, since a squadron is drawn only once per frame.
    NewFrame({own1, enemy1, enemy2, own2});
    impl().commandMode = order;
    muiDrawRemainingSquadrons(&impl());
    ASSERT_EQ(drawnOverlays().size(), 4u);
    for (const Drawn& d : drawnOverlays()) {
      const bool own = d.squadron == own1->getID() || d.squadron == own2->getID();
      // The near bit must be present exactly when the squadron is an enemy's, so a wrong bit on
      // either side fails.
      EXPECT_EQ((d.flags & MUI_AVF_NearTOs) != 0, !own) << d.squadron;
      EXPECT_EQ(d.flags & (MUI_AVF_SMBlinkOn | MUI_AVF_MainGameView), MUI_AVF_SMBlinkOn | MUI_AVF_MainGameView);
    }
  }
}

// Static for the same reason as drawnOverlays: the up-call's lambda captures nothing. The test
// clears it itself, as the fixture does not know of it.
std::vector<std::string>& entered() {
  static std::vector<std::string> names;
  return names;
}

TEST_F(HudRenderTest, MovingBetweenSubsystemsTellsOnlyTheFirst) {
  HudUpCalls hud = hudUpCalls();
  hud.subSystemMouseEnter = [](Sob& subsystem) { entered().push_back(subsystem.getSobName()); };
  setHudUpCalls(hud);
  entered().clear();
  // Subsystems get plain static data (the definitions destroy every static at the end).
  vr2test::setStaticCreate(SobType::SubSystem, [](const std::string& name, SobStatic* reuse) {
    // When an existing static is passed in, it is handed back, so that no second one is made for
    // the same name.
    return reuse != nullptr ? reuse : new SobStatic(name, SobType::SubSystem);
  });
  Sob first(SobType::SubSystem, "first");
  Sob second(SobType::SubSystem, "second");
  // The creator is needed only while the two objects above are constructed, so it is taken out
  // before it can affect anything else.
  vr2test::setStaticCreate(SobType::SubSystem, nullptr);
  Selection overFirst(UntrackedMask), overSecond(UntrackedMask), none(UntrackedMask);
  overFirst.push_back(&first);
  overSecond.push_back(&second);

  // Each call stands for one frame with a new thing under the mouse. Going straight from one
  // subsystem to another, or back again, reports nothing new.
  muiDrawMouseOver(&impl(), overFirst);
  muiDrawMouseOver(&impl(), overSecond);
  muiDrawMouseOver(&impl(), overFirst);
  EXPECT_EQ(entered(), (std::vector<std::string>{"first"}));

  // Over a ship in between, the next subsystem is entered anew.
  Squadron* wing = Wing("Frigate", 0, 1);
  NewFrame({wing});
  muiDrawMouseOver(&impl(), wing->getShips());
  muiDrawMouseOver(&impl(), overSecond);
  EXPECT_EQ(entered(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(HudRenderTest, SensorsBlendFallsWhenTheCameraComesClose) {
  CameraOrbitTarget near;
  // The limits are wide enough for both distances used here, 500 and 2000, which lie on either
  // side of the threshold of 1000.
  near.setMinDistance(0.0f);
  near.setMaxDistance(1e6f);
  near.setDistance(500.0f);
  impl().sensorsThreshold = 1000.0f;
  impl().sensorsFadeState = 0;
  impl().sensorsBlend = 1.0f;
  // The fade time is a global shared with the other tests, so it is put back at the end.
  const float saved = muiTwkSensorsFadeTime;
  // With a fade of one second, each step of 0.25 seconds moves the blend by a quarter.
  muiTwkSensorsFadeTime = 1.0f;
  std::vector<std::pair<int, float>> steps;
  for (int i = 0; i < 6; ++i) {
    // The first step only enters state 2 and leaves the blend at 1. The next four take off 0.25
    // each, the last of them reaching 0 and state 1, and the sixth shows that it stays there.
    muiSensorsStateThink(&impl(), &near, 0.25f);
    steps.emplace_back(impl().sensorsFadeState, impl().sensorsBlend);
  }
  // Multiples of a quarter are exact in binary, so the floats can be compared with plain equality.
  const std::vector<std::pair<int, float>> expected = {{2, 1.0f},  {2, 0.75f}, {2, 0.5f},
                                                       {2, 0.25f}, {1, 0.0f},  {1, 0.0f}};
  EXPECT_EQ(steps, expected);
  // Far again: it rises back.
  near.setDistance(2000.0f);
  // Two steps are needed: as on the way down, the first only starts the fade and the second moves
  // the blend, from 0 to 0.25.
  muiSensorsStateThink(&impl(), &near, 0.25f);
  muiSensorsStateThink(&impl(), &near, 0.25f);
  EXPECT_EQ(impl().sensorsFadeState, 2);
  EXPECT_FLOAT_EQ(impl().sensorsBlend, 0.25f);
  muiTwkSensorsFadeTime = saved;
}

TEST_F(HudRenderTest, CursorPerCommandModeAndWhenItHides) {
  const std::pair<uint32_t, const char*> cases[] = {
      {MUI_CM_Normal, "normal"},         {MUI_CM_Attack, "attack"},
      {MUI_CM_ForceAttack, "forceattack"}, {MUI_CM_Add, "add"},
      {MUI_CM_Eye, "eye"},               {MUI_CM_Guard, "shield"},
      {MUI_CM_Harvest, "Resource"},      {MUI_CM_Dock, "dock"},
      {MUI_CM_Repair, "support"},        {MUI_CM_Cloak, "cloak"},
      {MUI_CM_Mine, "mine"},             {MUI_CM_Capture, "Capture"},
      {MUI_CM_WaypointMove, "Waypoint"}, {MUI_CM_Move, "normal"},
      {MUI_CM_ShipRelativeMove, "RelativeMove"}, {MUI_CM_Hyperspace, "Hyperspace"},
      {MUI_CM_FormGate, "FormHyperspaceGate"},   {MUI_CM_HyperspaceViaGate, "Hyperspace"},
      {MUI_CM_SpecialAttack, "forceattack"},     {MUI_CM_SetRallyObject, "rallypoint"},
      {MUI_CM_DefenseField, "defenseField"},     {MUI_CM_MoveAttack, "MoveAttack"},
      {MUI_CM_Salvage, "Salvage"},       {MUI_CM_Military, "Military"},
  };
  // A pan edge would choose the cursor instead of the command mode, as the panning test shows.
  impl().edgePanDirection = 0;
  for (const auto& [mode, image] : cases) {
    impl().commandMode = mode;
    // Goes in two steps, from the mode to a cursor number and from there to the image's path.
    // Several modes may share an image: Move shows "normal" and SpecialAttack "forceattack".
    const char* name = CursorNamespace::cursorImageName(muiMapCommandToCursor(&impl()));
    // Stops the test here on a null name, which must not reach the std::string built below.
    ASSERT_NE(name, nullptr) << mode;
    EXPECT_EQ(std::string(name), std::string("data:UI/Cursors/") + image) << mode;
  }
  impl().commandMode = MUI_CM_Normal;
  EXPECT_TRUE(muiCursorVisible(&impl()));
  // Each of the two reasons for hiding is tried alone: the count goes back to 0 before the camera
  // motion is set.
  impl().cursorHideCount = 1;
  EXPECT_FALSE(muiCursorVisible(&impl()));
  impl().cursorHideCount = 0;
  impl().motionFunction = MainUIImpl::uiCameraMotion;
  EXPECT_FALSE(muiCursorVisible(&impl()));
  impl().motionFunction = MainUIImpl::uiNULL;
}

// Levels 0 and 1 draw nothing and are known, level 2 picks the look by who owns the missile, and
// the rest, below or above, draw nothing and are reported as unknown.
TEST(HudMissiles, OverlayByVisibilityLevel) {
  struct Case {
    int32_t level;
    bool own, allied;
    const ATITemplateSobs* look;
    bool unknown;
  };
  const Case cases[] = {
      {0, true, false, nullptr, false},           {1, false, false, nullptr, false},
      {2, true, false, &ATIMissileFriendly, false}, {2, false, true, &ATIMissileAllied, false},
      {2, false, false, &ATIMissileEnemy, false},  {3, true, false, nullptr, true},
      {-1, false, false, nullptr, true},          {1000, false, true, nullptr, true},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected answer, so the check passes only if the call writes
    // it.
    bool unknown = !c.unknown;
    // Compares addresses: the very template object is expected, not one that looks the same.
    EXPECT_EQ(muiMissileTemplate(c.level, c.own, c.allied, unknown), c.look) << c.level;
    EXPECT_EQ(unknown, c.unknown) << c.level;
  }
}

TEST_F(HudRenderTest, FrameAllocatesNothingAfterTheFirst) {
  // Quiet slots in place of the recording ones, whose record allocates.
  static const MuiSceneCalls kQuiet{[](const Camera*) {}, [](const Camera*) {}, [](const Camera*) {}, [] {}, [] {}};
  muiSetSceneCallsForTests(&kQuiet);
  gl.checkDefaultState = [](const char*, DefaultOpenGLState) {};
  gl.ensureCaps = [](const BooleanCap*, CapChanges*) { return true; };
  gl.setSrcBlend = [](unsigned) {};
  gl.setDestBlend = [](unsigned) {};
  gl.setCap = [](unsigned, bool) { return false; };
  gl.getCap = [](BooleanCap) { return false; };
  gl.getSrcBlend = [] { return 0u; };
  gl.getDestBlend = [] { return 0u; };
  gl.setVertexColour = [](const vector4&) {};
  gl.renderPrimitive = [](PrimitiveType, int, const FatVertex*, unsigned) {};
  // displayATI still appends to this list in every frame, so the room is made beforehand;
  // otherwise the test's own growth would be counted.
  drawnOverlays().reserve(64);
  camera.pans.reserve(4);
  std::vector<Squadron*> squadrons;
  // Owners alternate: the even squadrons belong to player 0 and the odd ones to player 1. The
  // selection is thus made of own squadrons, and the mouse is over an enemy.
  for (int i = 0; i < 6; ++i) squadrons.push_back(Wing("Fighter", i % 2, 3));
  Select({squadrons[0], squadrons[2]});
  ui->selector().moveToMouseOver(squadrons[1]->getShips(), squadrons[1]->getShips()[0]);
  impl().wideScreenState = 1;
  ui->fadeSet(0.5f);
  TacticalOverlay::i()->m_settings = TO_Friendly | TO_Enemy;
  const auto frame = [&] {
    for (Squadron* squadron : squadrons) {
      squadron->clearRectangle();
      squadron->screenRectangle() = {0.4f, 0.4f, 0.05f, 0.05f};
    }
    // Clearing a vector keeps its capacity, so refilling it to the same size in a later frame
    // allocates nothing.
    drawnOverlays().clear();
    recorder->calls.clear();
    camera.pans.clear();
    muiDrawMainScreen(&impl());
  };
  // One frame runs uncounted, so that buffers which grow on first use have reached their size.
  frame();
  vr2test::g_allocations = 0;
  vr2test::g_countAllocations = true;
  for (int n = 0; n < 16; ++n) frame();
  // Counting stops before the checks, whose own allocations would otherwise be included.
  vr2test::g_countAllocations = false;
  EXPECT_EQ(vr2test::g_allocations, 0);
  // Shows that the last counted frame really drew: all six squadrons, once each.
  EXPECT_EQ(drawnOverlays().size(), squadrons.size());
}

}  // namespace
