/*
 * Draws backdrops through the recording renderer of BackdropTest and checks the calls that come
 * out: which passes run, which stars are drawn and which state is put back. Each test writes a
 * backdrop file with WriteSky and loads it as the current background; the drawing tests then clear
 * recorder.calls just before the step they measure. The later tests drive the BgLightAnim
 * singleton, by hand or through game events, against a fake effect manager, and read the resulting
 * light colour from the current background.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/view/background/backdrop_fixture.h"
#include "game/view/background/background.h"
#include "game/view/background/bglightanim.h"
#include "game/view/camera.h"
#include "game/view/upcalls.h"
#include "game/view/gamerender3d.h"
#include "game/view/scenesetup.h"

namespace {

// A fake effect manager: numbered instances, each alive until killed, whose colour is its
// number over ten.
struct Effects {
  static inline std::vector<std::string> log;
  static inline std::vector<EffectHandle> dead;
  static inline EffectHandle next = 1;

  // Colours follow from handles: the first effect after Install is 1 and gives 0.1 in red, green
  // and blue, the second gives 0.2. Restarting the count here lets each test name its handles
  // outright.
  static void Install() {
    log.clear();
    dead.clear();
    next = 1;
    EffectsUpCalls fx;
    // The logged number is the argument passed along with the type, not the handle: the call
    // logged as "create glow 2" can return handle 1.
    fx.objectCreate = [](const char* type, int argument) {
      log.push_back("create " + std::string(type) + " " + std::to_string(argument));
      return next++;
    };
    fx.objectDestroy = [](EffectHandle e) { log.push_back("destroy " + std::to_string(e)); };
    fx.objectSetVisible = [](EffectHandle e, bool on) { log.push_back("visible " + std::to_string(e) + (on ? " on" : " off")); };
    fx.objectIsDead = [](EffectHandle e) {
      for (EffectHandle d : dead)
        if (d == e) return true;
      return false;
    };
    fx.objectForceUpdate = [](EffectHandle e) { log.push_back("update " + std::to_string(e)); };
    fx.objectGetColour = [](EffectHandle e, vector4& colour) {
      colour = vector4(float(e) / 10, float(e) / 10, float(e) / 10, 1.0f);
      return true;
    };
    setEffectsUpCalls(fx);
  }
};

class BackdropDrawing : public BackdropTest {
 protected:
  void SetUp() override {
    BackdropTest::SetUp();
    AddBlock("background", {"mesh"}, "static Texture $lookup\nstatic Vector $fade\nstatic Vector $light");
    AddBlock("starfield", {"stars"}, "static Texture $star\nstatic Vector $scale");
    backgroundInstall();
    Effects::Install();
  }
  // The two singletons go down while the fake effect manager is still installed. Their Shutdown
  // also runs after tests that never started them.
  void TearDown() override {
    BgLightAnim::Shutdown();
    GameEventSys::Shutdown();
    gameRenderSetBackgroundLoader({});
    gameRenderLoadBackground("none");
    setEffectsUpCalls({});
    setSceneFrameUpCalls({});
    BackdropTest::TearDown();
  }
  // A backdrop of a mesh region ahead, a point group ahead and a textured group.
  void WriteSky(const char* name, bool regions = true) {
    VodModel model = Backdrop();
    if (regions) model.background.regions = {Region(0, 0, -5000, 100)};
    model.background.starGroups = {Points({Star(0, 0, -5000), Star(5, 0, -5000)}), Textured({Star(0, 0, -4000, 30)})};
    WriteBackdrop(name, model);
  }
  // Flattens the recording to slot names in call order, for checks on sequence where Count gives
  // only totals.
  std::vector<std::string> Slots() const {
    std::vector<std::string> out;
    for (const RndCall& call : recorder.calls) out.push_back(call.slot);
    return out;
  }
  const vector3 up{0, 1, 0}, right{1, 0, 0}, normal{0, 0, -1};
};

TEST_F(BackdropDrawing, ItsOwnProjectionDrawsStarsAndIsPutBack) {
  WriteSky("sky");
  ASSERT_TRUE(gameRenderLoadBackground("sky"));
  Background& b = *gameRenderGetBackground();
  // The view is along -z, where WriteSky puts everything, so culling hides nothing. The recording
  // is cleared afterwards so that only the calls made by render are counted.
  b.cull(up, right, normal);
  recorder.calls.clear();
  Camera camera;
  b.render(&camera, up, right, normal, true);
  const std::vector<RndCall> perspective = Calls("genPerspectiveWindow");
  ASSERT_EQ(perspective.size(), 1u);
  // Arguments 0, 2 and 3 are the field of view, the near plane and the far plane. Argument 1 is
  // not checked.
  EXPECT_EQ(perspective[0].args[0], 55.0);
  EXPECT_EQ(perspective[0].args[2], 10.0);
  EXPECT_EQ(perspective[0].args[3], 10000.0);
  // The mesh region's pass, then the point stars' pass and their inverses.
  EXPECT_EQ(Widths(), (std::vector<double>{1, 1, 1, 1}));
  EXPECT_EQ(Count("renderVertexArray"), 1);
  EXPECT_EQ(Count("renderPrimitive"), 1);  // the textured star
  // Every capability, depth and blend change is undone, the projection loaded back last.
  EXPECT_EQ(Count("ensureCaps"), Count("restoreCaps"));
  const std::vector<std::string> slots = Slots();
  // Guards the end() - 3 below, which is undefined on a shorter recording. The final call has to
  // select the modelview matrix, because later matrix calls act on whichever mode was left
  // selected.
  ASSERT_GE(slots.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(slots.end() - 3, slots.end()),
            (std::vector<std::string>{"setMatrixMode", "setMatrix", "setMatrixMode"}));
  EXPECT_EQ(Calls("setMatrixMode").back().args, (std::vector<double>{modelviewMatrix}));
}

TEST_F(BackdropDrawing, UnderTheCallersProjectionItDrawsNoStars) {
  WriteSky("sky");
  ASSERT_TRUE(gameRenderLoadBackground("sky"));
  recorder.calls.clear();
  // A null camera is accepted here. Nothing has been culled since the load and the region is still
  // drawn, so regions start out visible.
  gameRenderGetBackground()->render(nullptr, up, right, normal, false);
  EXPECT_EQ(Count("genPerspectiveWindow"), 0);
  EXPECT_EQ(Widths(), (std::vector<double>{1, 1}));  // the mesh region only
  EXPECT_EQ(Count("renderVertexArray"), 0);
  EXPECT_EQ(Count("renderPrimitive"), 0);
}

TEST_F(BackdropDrawing, StarsShowWithoutMeshRegions) {
  WriteSky("starsonly", false);
  ASSERT_TRUE(gameRenderLoadBackground("starsonly"));
  recorder.calls.clear();
  gameRenderGetBackground()->render(nullptr, up, right, normal, true);
  EXPECT_EQ(Count("renderVertexArray"), 1);
  EXPECT_EQ(Count("renderPrimitive"), 1);
}

TEST_F(BackdropDrawing, HiddenRegionsAreLeftOut) {
  WriteSky("sky");
  ASSERT_TRUE(gameRenderLoadBackground("sky"));
  Background& b = *gameRenderGetBackground();
  b.cull(up, right, vector3(0, 0, 1));  // looking away from the region and the point stars
  recorder.calls.clear();
  b.render(nullptr, up, right, vector3(0, 0, 1), true);
  // The textured star is drawn without a shader pass, which is why empty widths and one
  // renderPrimitive go together.
  EXPECT_TRUE(Widths().empty());
  EXPECT_EQ(Count("renderPrimitive"), 1);  // textured stars are always visible
}

TEST_F(BackdropDrawing, TheSceneFrameCullsUpdatesTheLightAndDrawsTheCurrentBackground) {
  SceneFrameUpCalls scene;
  backgroundFillSceneUpCalls(scene);
  ASSERT_TRUE(scene.renderBackground.filled());
  Camera camera;
  scene.renderBackground(&camera, up, right, normal, 0.1f);  // no background: nothing
  EXPECT_TRUE(recorder.calls.empty());

  WriteSky("sky");
  ASSERT_TRUE(gameRenderLoadBackground("sky"));
  ASSERT_TRUE(BgLightAnim::Startup());
  BgLightAnim::Instance()->Play("glow");
  recorder.calls.clear();
  // The view turns to +z and the test makes no cull call of its own. An unculled background would
  // draw its region, so the empty widths below prove that the upcall culls with the axes it is
  // given before it renders.
  scene.renderBackground(&camera, up, right, vector3(0, 0, 1), 0.1f);
  EXPECT_EQ(Count("genPerspectiveWindow"), 1);
  EXPECT_TRUE(Widths().empty());  // culled away from the region before drawing
  EXPECT_EQ(gameRenderGetBackground()->getLightColour().x, 0.1f);
  // A failed load also drops the background that was current before it.
  EXPECT_FALSE(gameRenderLoadBackground("missing"));
  EXPECT_EQ(gameRenderGetBackground(), nullptr);
}

TEST_F(BackdropDrawing, RenderModelEventsPlayTheLightAnimation) {
  WriteSky("sky");
  ASSERT_TRUE(gameRenderLoadBackground("sky"));
  ASSERT_TRUE(GameEventSys::Initialize());
  ASSERT_TRUE(BgLightAnim::Startup());
  struct Case {
    const char* text;
    bool plays;
  };
  // The text before the comma must match in full, case included, and a name must follow it. The
  // playing case has to come first and stay the only one: with an effect already alive, Play logs
  // a destroy before the create, so the front of the log would no longer be the create.
  const Case cases[] = {
      {"playBgLightAnim,glow", true},  {"playBgLightAnim", false},      {"playBgLightAnimX,glow", false},
      {"playBgLight,glow", false},     {"PlayBgLightAnim,glow", false}, {",glow", false},
  };
  for (const Case& c : cases) {
    Effects::log.clear();
    GameEventSys::Instance()->PublishEvent(NDGameEvent_RenderModel(c.text));
    EXPECT_EQ(!Effects::log.empty(), c.plays) << c.text;
    if (c.plays) {
      EXPECT_EQ(Effects::log.front(), "create glow 2") << c.text;
    }
  }
  Effects::log.clear();
  // Effect 1 is still alive from the first case, so that is the handle destroyed. The 2 in "create
  // other 2" is the create argument again, although the new handle happens to be 2 as well.
  GameEventSys::Instance()->PublishEvent(NDGameEvent_RenderModel("playBgLightAnim,other"));
  EXPECT_EQ(Effects::log.front(), "destroy 1");  // the one playing goes first
  EXPECT_EQ(Effects::log[1], "create other 2");
}

TEST_F(BackdropDrawing, PlayingAgainReplacesTheEffectAndItsDeathBlackensTheLightOnce) {
  WriteSky("sky");
  ASSERT_TRUE(gameRenderLoadBackground("sky"));
  ASSERT_TRUE(BgLightAnim::Startup());
  BgLightAnim& light = *BgLightAnim::Instance();
  Background& b = *gameRenderGetBackground();
  light.Play("glow");
  EXPECT_EQ(Effects::log, (std::vector<std::string>{"create glow 2", "visible 1 off", "update 1", "update 1"}));
  // Play colours the light at once, without waiting for an Update: handle 1 gives 0.1.
  EXPECT_FLOAT_EQ(b.getLightColour().x, 0.1f);
  light.Play("pulse");
  // The first Play left four entries, 0 to 3, so index 4 is the first thing the second Play did.
  EXPECT_EQ(Effects::log[4], "destroy 1");
  EXPECT_EQ(light.effect(), 2u);
  EXPECT_FLOAT_EQ(b.getLightColour().x, 0.2f);

  Effects::dead.push_back(2);
  // Update finds the effect dead, forgets its handle and sets the light to zero, alpha included.
  light.Update(0.1f);
  EXPECT_EQ(light.effect(), kInvalidEffect);
  EXPECT_EQ(b.getLightColour().x, 0.0f);
  EXPECT_EQ(b.getLightColour().w, 0.0f);
  // Idle from then on: the light keeps what is set.
  b.setLightColour(vector4(0.5f, 0.5f, 0.5f, 1.0f));
  light.Update(0.1f);
  EXPECT_EQ(b.getLightColour().x, 0.5f);
}

TEST_F(BackdropDrawing, TheLightFollowsTheCurrentBackgroundAndLeavesNoneAlone) {
  ASSERT_TRUE(BgLightAnim::Startup());
  BgLightAnim& light = *BgLightAnim::Instance();
  light.Play("glow");  // no background: nothing to colour, nothing breaks
  light.Update(0.1f);
  WriteSky("first");
  WriteSky("second");
  ASSERT_TRUE(gameRenderLoadBackground("first"));
  ASSERT_TRUE(gameRenderLoadBackground("second"));
  // The effect began before there was a background, and two loads followed. The colour goes to
  // whichever background is current at the update, here "second".
  light.Update(0.1f);
  EXPECT_FLOAT_EQ(gameRenderGetBackground()->getLightColour().x, 0.1f);
}

TEST_F(BackdropDrawing, WithoutAnEffectManagerNothingPlays) {
  // Takes away the fake that SetUp installed, so Play gets no effect. Neither Play nor Update may
  // then move the light from its starting value of 0.
  setEffectsUpCalls({});
  WriteSky("sky");
  ASSERT_TRUE(gameRenderLoadBackground("sky"));
  ASSERT_TRUE(BgLightAnim::Startup());
  BgLightAnim::Instance()->Play("glow");
  EXPECT_EQ(BgLightAnim::Instance()->effect(), kInvalidEffect);
  BgLightAnim::Instance()->Update(0.1f);
  EXPECT_EQ(gameRenderGetBackground()->getLightColour().x, 0.0f);
}

}  // namespace
