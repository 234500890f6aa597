// The manager's frame passes: Update's sub-steps, the out-of-view budget, children made during
// a pass and finished parents; Display's culling, fading, far mode, type order and render state,
// on the recording fake of the rendering table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "fx/fxgl.h"
#include "fx/fxmanager.h"
#include "game/view/camera.h"
#include "game/view/frustum.h"
#include "support/looking_camera.h"
#include "support/render/rndrecorder.h"
#include "support/report_capture.h"
#include "tests/fx/fx_fixture.h"
#include "tests/fx/fx_probe.h"

namespace {

using fxtest::Log;
using fxtest::Probe;
using fxtest::ProbeType;
using Handle = FXManager::Handle;

// Looks down −z from the origin: (0, 0, −100) is in view, (0, 0, 100) behind.
const vector3 kAhead(0.0f, 0.0f, -100.0f);
const vector3 kBehind(0.0f, 0.0f, 100.0f);

// Runs the manager against one fixed camera and one probe type. The probes write each update and
// display to a shared log and also keep their own list of time steps, so a test can check the
// order of calls through the log and the time each object was given through its list.
class FXFrameTest : public fxtest::FXTest {
 protected:
  void SetUp() override {
    fxtest::FXTest::SetUp();
    // The frustum is built once, as the camera doesn't move during a test. Display gets both and
    // they have to agree.
    m_camera.createFrustum(m_frustum);
    m_fx->TypeAdd(std::make_unique<ProbeType>("probe"));
  }

  /// A probe object of type at position with radius, through its first (forced) pass.
  Handle Place(const char* type, const vector3& position, float radius = 1.0f, bool farMode = false) {
    // Far mode is settled at creation, by the call used, and not by the type. Without dynamics the
    // object stays where the transform set below puts it.
    const Handle handle = farMode ? m_fx->ObjectCreateFarMode(type, nullptr, 0) : m_fx->ObjectCreate(type, nullptr, 0);
    Probe(handle)->SetCullingRadius(radius);
    matrix4 transform;
    // Row 3 of the matrix holds the translation.
    transform.PutVector3InRow(3, position);
    m_fx->ObjectSetTransform(handle, transform);
    return handle;
  }
  /// One small pass that takes the new objects' forced updates, then a clean log.
  void Settle() {
    // The forced update is also added to the probe's own updates, which clearing the log doesn't
    // empty. Tests that count steps either clear that list themselves or allow for one extra
    // entry.
    m_fx->Update(0, 0.01f);
    Log().clear();
  }
  void Display() { m_fx->Display(0, m_frustum, &m_camera); }
  // The update and drawing counts are those of the latest Update or Display and don't add up over
  // a test, so read them right after the call they are to describe.
  FXManager::Stats Stats() const {
    FXManager::Stats stats;
    m_fx->StatsGet(stats);
    return stats;
  }
  // Keeps the lines that start with prefix, in log order: rfind from position 0 can match nowhere
  // but at the start.
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : Log())
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
  }

  // Attached to the global table when the fixture is constructed, so it is in place before SetUp
  // and before the first Display.
  RndRecorder m_recorder{gl};
  vr2test::LookingCamera m_camera{vector3(0.0f, 0.0f, 0.0f), vector3(0.0f, 0.0f, -1.0f)};
  Frustum m_frustum;
};

// ---- update ------------------------------------------------------------------------------

TEST_F(FXFrameTest, AStepIsCappedAndCutIntoPassesOfATenthInSinglePrecision) {
  // A step of 2 is cut to 1 and gives ten passes. 0.3 gives four, because three single-precision
  // subtractions of 0.1 leave about 1.5e-8, which is still above zero and gets its own pass. A
  // negative step gives none.
  const struct {
    float dt;
    std::vector<float> passes;  // the steps an object always in view is updated by
  } cases[] = {
      {2.0f, std::vector<float>(10, 0.1f)},
      {0.3f, {0.1f, 0.1f, 0.1f, 1.5e-8f}},
      {0.35f, {0.1f, 0.1f, 0.1f, 0.05f}},
      {0.1f, {0.1f}},
      {-1.0f, {}},
  };
  for (const auto& c : cases) {
    const Handle handle = Place("probe", kAhead);
    Settle();
    // Drops the step recorded by Settle, so that what follows comes from the step under test.
    Probe(handle)->updates.clear();
    m_fx->Update(0, c.dt);
    const std::vector<float>& seen = Probe(handle)->updates;
    // The tiny fourth pass of 0.3 is proved by this count: the tolerance below is about 2e-8
    // there, so its value alone could not be told from zero.
    ASSERT_EQ(seen.size(), c.passes.size()) << c.dt;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      // The remainders are what single precision leaves.
      EXPECT_NEAR(seen[i], c.passes[i], 2e-8f + c.passes[i] * 1e-5f) << c.dt << " pass " << i;
    }
    m_fx->ObjectDestroy(handle);
  }
}

TEST_F(FXFrameTest, AStepOfZeroRunsOnePassForForcedObjectsOnly) {
  const Handle forced = Place("probe", kBehind);
  const Handle outOfView = Place("probe", kBehind);
  Settle();
  // Visibility is found by Display and used by later updates, so the objects have to be displayed
  // once before they count as out of view.
  Display();  // behind the camera: out of view
  // Both objects gather 0.3 here without being updated, as that is short of the second an object
  // out of view waits for.
  m_fx->Update(0, 0.3f);
  Log().clear();
  m_fx->ObjectForceUpdate(forced);
  Probe(forced)->updates.clear();
  Probe(outOfView)->updates.clear();
  // Zero still runs a pass, unlike a negative step. The forced object is given its gathered 0.3 in
  // it, while the other goes on waiting.
  m_fx->Update(0, 0.0f);
  ASSERT_EQ(Probe(forced)->updates.size(), 1u);
  EXPECT_NEAR(Probe(forced)->updates[0], 0.3f, 1e-6f) << "with the time it had gathered";
  EXPECT_TRUE(Probe(outOfView)->updates.empty());
  EXPECT_EQ(Stats().updateCount, 1u);
}

TEST_F(FXFrameTest, AStepThatIsNoNumberCountsAsZeroAndIsTracedOnce) {
  const Handle handle = Place("probe", kAhead);
  Settle();
  // Outlives the loop, so the single trace expected at the end covers all three bad values
  // together.
  vr2test::ReportCapture capture;
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()}) {
    Probe(handle)->updates.clear();
    m_fx->Update(0, bad);
    // The comparison is exact: one pass of precisely zero. Negative infinity is treated like the
    // other two and not like a finite negative step, which runs no pass.
    EXPECT_EQ(Probe(handle)->updates, std::vector<float>{0.0f}) << bad;
  }
  EXPECT_EQ(std::count_if(capture.lines().begin(), capture.lines().end(),
                          [](const std::string& line) { return line.find("counts as 0") != std::string::npos; }),
            1);
}

// With 80 objects waiting the budget of a pass is 80 / 8 + 1 = 11. Spreading them out keeps a
// crowd that left the view together from being updated in a single pass.
TEST_F(FXFrameTest, OutOfViewObjectsWaitForASecondAndAtMostAnEighthPlusOneGoInAPass) {
  std::vector<Handle> handles;
  for (int i = 0; i < 80; ++i) handles.push_back(Place("probe", kBehind));
  Settle();
  Display();
  int passes = 0;
  // Stops at the first pass that updates something. That is expected at about the tenth, but
  // rounding of the summed tenths can shift it, so the number is counted and not assumed. The
  // bound of 20 ends the loop if nothing is ever updated.
  do {
    m_fx->Update(0, 0.1f);
    ++passes;
  } while (Stats().updateCount == 0 && passes < 20);
  EXPECT_GE(passes, 10) << "nothing moves before a second has gathered";
  EXPECT_EQ(Stats().updateCount, 11u);
  // Each taken object had its whole gathered time in one step.
  const std::vector<std::string> updates = Lines("update");
  ASSERT_EQ(updates.size(), 11u);
  for (const Handle handle : handles) {
    const std::vector<float>& seen = Probe(handle)->updates;
    // The first entry is the forced update from Settle, so an object with fewer than two has not
    // had its turn yet.
    if (seen.size() < 2) continue;
    EXPECT_GE(seen.back(), 1.0f - 1e-5f);
    EXPECT_NEAR(seen.back(), 0.1f * static_cast<float>(passes), 1e-4f);
  }
  m_fx->Update(0, 0.1f);
  // 69 objects are still waiting with more than a second gathered, so the budget is used in full
  // again.
  EXPECT_EQ(Stats().updateCount, 11u) << "the next eleven take their turn";
}

TEST_F(FXFrameTest, ObjectsCreatedDuringAPassCatchUpWithinItByTheirPendingTime) {
  m_fx->TypeAdd(std::make_unique<ProbeType>("child"));
  const Handle parent = Place("probe", kAhead);
  Settle();
  Probe(parent)->spawn = "child";
  Probe(parent)->spawnPending = 0.25f;
  // The step is below a tenth, so this is a single pass and both log lines belong to it: the child
  // is made by its parent's update and caught up before Update returns.
  m_fx->Update(0, 0.05f);
  EXPECT_EQ(Log(), (std::vector<std::string>{"update probe 0.05", "update child 0.25"}));
  const Handle child = Probe(parent)->child;
  ASSERT_FALSE(m_fx->ObjectIsDead(child));
  // Its pending time stays for its first regular pass, which adds that pass's step.
  Log().clear();
  m_fx->Update(0, 0.05f);
  // The child gets 0.25 + 0.05 = 0.3, so the pending time reaches it twice: once in the catch-up
  // and once here.
  EXPECT_EQ(Log(), (std::vector<std::string>{"update probe 0.05", "update child 0.3"}));
}

TEST_F(FXFrameTest, AFinishedParentWaitsUnseenForItsLastChild) {
  m_fx->TypeAdd(std::make_unique<ProbeType>("child"));
  const Handle parent = Place("probe", kAhead);
  const Handle child = m_fx->ObjectCreateLink("child", nullptr, parent, 0.0f);
  // An object with radius zero is culled as too small, and the child has to be drawn further down.
  Probe(child)->SetCullingRadius(1.0f);
  // PutVector3InRow changes the matrix it is called on, so it works on a copy of the shared
  // identity.
  m_fx->ObjectSetTransform(child, matrix4(matrix4::ident).PutVector3InRow(3, kAhead));
  Settle();
  Probe(parent)->finish = true;
  m_fx->Update(0, 0.05f);
  EXPECT_FALSE(m_fx->ObjectIsDead(parent)) << "kept while its child lives";
  EXPECT_EQ(Stats().objectCount, 2u);
  Log().clear();
  m_fx->Update(0, 0.05f);
  Display();
  EXPECT_EQ(Log(), (std::vector<std::string>{"update child 0.05", "begin child", "display child 1", "end child"}))
      << "neither updated nor drawn";
  // The parent is finished but still held for its child, and is counted as dead while it waits.
  EXPECT_EQ(Stats().deadCount, 1u);
  Probe(child)->finish = true;
  m_fx->Update(0, 0.05f);
  EXPECT_TRUE(m_fx->ObjectIsDead(child));
  EXPECT_FALSE(m_fx->ObjectIsDead(parent)) << "it goes in the pass after its child";
  // The parent is released one pass after its last child, so ending both takes two updates.
  m_fx->Update(0, 0.05f);
  EXPECT_TRUE(m_fx->ObjectIsDead(parent));
  EXPECT_EQ(Stats().objectCount, 0u);
}

// ---- display -----------------------------------------------------------------------------

TEST_F(FXFrameTest, AHiddenTypeIsNeverDrawnButUpdatedAtFullRateInView) {
  m_fx->TypeAdd(std::make_unique<ProbeType>("hidden", false));
  const Handle inside = Place("hidden", kAhead);
  const Handle outside = Place("hidden", kBehind);
  Settle();
  // A hidden type still has to be tested against the frustum, or the object ahead and the one
  // behind could not be updated at different rates.
  Display();
  m_fx->Update(0, 0.05f);
  Display();
  EXPECT_EQ(Log(), std::vector<std::string>{"update hidden 0.05"});
  // One entry from Settle and one from the 0.05 step. The object out of view has just the first.
  EXPECT_EQ(Probe(inside)->updates.size(), 2u);
  EXPECT_EQ(Probe(outside)->updates.size(), 1u) << "out of view it waits like any other";
  EXPECT_EQ(Stats().renderCount, 0u);
}

TEST_F(FXFrameTest, FarModeDrawsOnlyFarModeObjectsAndTheyDrawInBothModes) {
  m_fx->TypeAdd(std::make_unique<ProbeType>("far"));
  Place("probe", kAhead);
  // The type has its own name so that the log tells the two objects apart. What makes it draw in
  // far mode is the last argument.
  Place("far", kAhead, 1.0f, true);
  Settle();
  m_fx->SetFarMode(true);
  Display();
  EXPECT_EQ(Lines("display"), std::vector<std::string>{"display far 1"});
  Log().clear();
  m_fx->SetFarMode(false);
  Display();
  EXPECT_EQ(Lines("display"), (std::vector<std::string>{"display far 1", "display probe 1"}));
}

TEST_F(FXFrameTest, SmallObjectsFadeByTheirProjectedAreaUnlessTheirTypeIsNeverCulled) {
  m_fx->TypeAdd(std::make_unique<ProbeType>("sharp", true, false));
  // The radius whose sphere at depth 100 covers area (cameraCalculateArea inverted).
  const auto radiusFor = [this](float area) {
    // The area is pi times the square of radius / (depth * tan(half the field of view)), solved
    // here for the radius. The field of view is in degrees, so multiplying by pi / 360 halves it
    // and converts it to radians.
    return std::sqrt(area / 3.14159265f) * 100.0f * std::tan(m_camera.getVerticalFOV() * 3.14159265f / 360.0f);
  };
  // At the area 0.00002 a probe is dropped while the type that is never culled is drawn at full
  // strength. A radius of zero covers no area and is dropped too.
  const struct {
    const char* type;
    float radius;
    float fade;  // 0: not drawn, counted in distCull
  } cases[] = {
      {"probe", radiusFor(0.00005f), 1.0f / 3.0f},
      {"probe", radiusFor(0.00002f), 0.0f},
      {"probe", radiusFor(0.001f), 1.0f},
      {"probe", 0.0f, 0.0f},
      {"sharp", radiusFor(0.00002f), 1.0f},
  };
  for (const auto& c : cases) {
    const Handle handle = Place(c.type, kAhead, c.radius);
    Settle();
    Display();
    const std::vector<std::string> shown = Lines("display");
    if (c.fade == 0.0f) {
      EXPECT_TRUE(shown.empty()) << c.radius;
      EXPECT_EQ(Stats().distCull, 1u) << c.radius;
    } else {
      ASSERT_EQ(shown.size(), 1u) << c.radius;
      // The fade is the number after the last space of the display line.
      EXPECT_NEAR(std::stof(shown[0].substr(shown[0].rfind(' ') + 1)), c.fade, 1e-3f) << c.radius;
      EXPECT_EQ(Stats().distCull, 0u) << c.radius;
    }
    // Leaves one object per case, which the counts of 1 and 0 above depend on.
    m_fx->ObjectDestroy(handle);
  }
}

TEST_F(FXFrameTest, NothingToDrawChangesNoRenderStateAndAppliesNoShader) {
  Place("probe", kBehind);
  Settle();
  m_recorder.calls.clear();
  Display();
  for (const RndCall& call : m_recorder.calls) {
    // The display only reads the projection back, and leaves the model-view stack current.
    EXPECT_TRUE(call.slot == "setMatrixMode" || call.slot == "getMatrix") << call.slot;
  }
  ASSERT_FALSE(m_recorder.calls.empty());
  EXPECT_EQ(m_recorder.calls.back(), (RndCall{"setMatrixMode", {static_cast<double>(modelviewMatrix)}}));
  EXPECT_EQ(Stats().shaderApply, 0u);
  EXPECT_EQ(Stats().renderCount, 0u);
}

TEST_F(FXFrameTest, TypesWithASortOrderDrawFirstInOrderAndTheOthersGroupedByType) {
  m_fx->TypeAdd(std::make_unique<ProbeType>("late", true, true, 3));
  m_fx->TypeAdd(std::make_unique<ProbeType>("early", true, true, -1));
  m_fx->TypeAdd(std::make_unique<ProbeType>("other"));
  // Types are interleaved at creation, so drawing in creation order could not give the grouped
  // runs expected below.
  for (const char* type : {"probe", "late", "other", "early", "probe", "late", "other", "early"}) Place(type, kAhead);
  Settle();
  Display();
  const std::vector<std::string>& log = Log();
  // Four types, each with a begin, two displays and an end, make 16 lines.
  ASSERT_EQ(log.size(), 16u);
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 8),
            (std::vector<std::string>{"begin early", "display early 1", "display early 1", "end early", "begin late",
                                      "display late 1", "display late 1", "end late"}));
  // The two types without an order follow, each as one run between its begin and end.
  std::set<std::string> runs;
  for (std::size_t i = 8; i < 16; i += 4) {
    // Cuts off "begin " to leave the type's name.
    const std::string type = log[i].substr(6);
    EXPECT_EQ(log[i], "begin " + type);
    EXPECT_EQ(log[i + 1], "display " + type + " 1");
    EXPECT_EQ(log[i + 2], "display " + type + " 1");
    EXPECT_EQ(log[i + 3], "end " + type);
    runs.insert(type);
  }
  // Compared as a set, since the order between the two types is not fixed.
  EXPECT_EQ(runs, (std::set<std::string>{"other", "probe"}));
  EXPECT_EQ(Stats().renderCount, 8u);
}

TEST_F(FXFrameTest, DrawingSwitchesLightingOffAndShadingOnAndRestoresWhatItFound) {
  Place("probe", kAhead);
  Settle();
  m_recorder.calls.clear();
  Display();
  // Keeps the capability and colour calls in the order they were made. The first two set up the
  // drawing and the other five put the old state back, which is why lighting is set to 0 twice.
  std::vector<RndCall> sets;
  for (const RndCall& call : m_recorder.calls)
    if (call.slot == "setCap" || call.slot == "setVertexColour") sets.push_back(call);
  // The recorder answers every capability off and the colour zero: that is what comes back.
  const std::vector<RndCall> expected = {
      {"setCap", {lightingCap, 0}},   {"setCap", {gouraudCap, 1}},   {"setVertexColour", {0, 0, 0, 0}},
      {"setCap", {blendCap, 0}},      {"setCap", {texture0Cap, 0}},  {"setCap", {lightingCap, 0}},
      {"setCap", {gouraudCap, 0}},
  };
  EXPECT_EQ(sets, expected);
}

TEST_F(FXFrameTest, TheDisplayFillsTheDrawingContextFromTheCamera) {
  m_fx->SetAlternateFOV(30.0f);
  // Nothing has been placed, so the context has to be filled even when there is nothing to draw.
  Display();
  EXPECT_EQ(FXGL::m_gl, &gl);
  EXPECT_EQ(FXGL::m_view, m_camera.getViewMatrix());
  EXPECT_EQ(FXGL::m_position, m_camera.getPosition());
  EXPECT_NEAR(FXGL::m_forward.z, -1.0f, 1e-6f);
  // The expected matrix comes from a copy with the alternate angle, so the camera that was
  // displayed keeps its own projection.
  Camera narrow = m_camera;
  narrow.setVerticalFOV(30.0f);
  narrow.update();
  EXPECT_EQ(FXGL::m_alternateProjectionMatrix, narrow.getProjectionMatrix());
}

}  // namespace
