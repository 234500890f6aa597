// A subsystem's debug axes over a ship with one sensor mounted: drawn only while the ship is
// selected and the scene's ship-debug switch is on.

#include <gtest/gtest.h>

#include <vector>

#include "game/view/debug/renderdebug.h"
#include "game/view/scenesetup.h"
#include "game/view/upcalls.h"
#include "render/rndtable.h"
#include "support/render/rndrecorder.h"
#include "tests/game/ships/hardpoint_fixture.h"

namespace {

// Builds a small ship type, PROBE, with a SENSOR mounted on its joint P0, and answers the scene's
// selection question from s_selected. A test picks the selected ship and the debug switch, calls
// the drawing function and reads the recorder.
class SubSystemDebug : public shiptest::HardPointTest {
 protected:
  void SetUp() override {
    shiptest::HardPointTest::SetUp();
    std::vector<VodJoint> joints{Joint("Root", "")};
    // The joint's name must match the one given to StartShipHardPointConfig below, or the sensor
    // has no place to be mounted.
    AddFrame(joints, "P0", {0, 10, 5});
    models()["PROBE"] = joints;
    DefineSubSystem("SENSOR", "t.maxhealth = 100");
    DefineShip("PROBE", "LoadModel(s)\nStartShipHardPointConfig(s, 'P0', 'P0', 'System', 'Sensors', 'Damageable', "
                        "'SENSOR', 'SENSOR')\n");
    ASSERT_NE(Type("PROBE"), nullptr);
    saved = gl;
    gl = table;
    s_selected = nullptr;
    SceneFrameUpCalls scene;
    // The null check keeps a null ship from counting as selected while s_selected is null too.
    scene.shipSelected = [](const Sob* ship) { return ship != nullptr && ship == s_selected; };
    setSceneFrameUpCalls(scene);
  }
  void TearDown() override {
    gl = saved;
    g_bShowShipDebug = false;
    setSceneFrameUpCalls({});
    shiptest::HardPointTest::TearDown();
  }
  // Returns pointers into recorder.calls, so they are valid only until that list is cleared or
  // grows.
  std::vector<const RndCall*> Primitives() const {
    std::vector<const RndCall*> out;
    for (const RndCall& call : recorder.calls)
      if (call.slot == "renderPrimitive") out.push_back(&call);
    return out;
  }

  // Outlives each test, so SetUp clears it.
  static inline const Sob* s_selected = nullptr;
  Player owner{0, 1};
  rndTable table;
  RndRecorder recorder{table};
  rndTable saved;
};

TEST_F(SubSystemDebug, AxesShowOnlyWhileTheShipIsSelectedAndTheSwitchIsOn) {
  Ship& ship = NewShip("PROBE", &owner);
  // A second ship of the same type, to show that selecting one ship does not draw the axes of
  // another.
  Ship& other = NewShip("PROBE", &owner);
  // Starts with one null entry. Ending with a single real one shows that getSubSystems replaces
  // the contents instead of appending.
  std::vector<SubSystem*> mounted{nullptr};
  ship.getHardPointManager().getSubSystems(mounted);
  ASSERT_EQ(mounted.size(), 1u);
  ASSERT_EQ(mounted[0]->getShip(), &ship);
  struct Case {
    bool debug;
    const Sob* selected;
    bool drawn;
  };
  const Case cases[] = {
      {false, nullptr, false}, {false, &ship, false}, {true, nullptr, false}, {true, &other, false}, {true, &ship, true},
  };
  for (const Case& c : cases) {
    recorder.calls.clear();
    g_bShowShipDebug = c.debug;
    s_selected = c.selected;
    renderSubSystemDebug(*mounted[0]);
    const std::vector<const RndCall*> drawn = Primitives();
    const bool selected = c.selected == &ship;
    if (!c.drawn) {
      // Not even a state change may reach the table when nothing is drawn.
      EXPECT_TRUE(recorder.calls.empty()) << "debug " << c.debug << " selected " << selected;
      continue;
    }
    // One list of three lines of length 100 from the subsystem's own origin.
    ASSERT_EQ(drawn.size(), 1u);
    // The first argument is the kind of primitive, the second the vertex count: three lines with
    // two ends each make 6.
    EXPECT_EQ(drawn[0]->args[0], double(lineList));
    EXPECT_EQ(drawn[0]->args[1], 6.0);
  }
}

}  // namespace
