// A ship's subsystems in the ship's drawing: which ones its mesh style draws and with what, the
// subsystem's own drawing step, the fade and highlight they share with their ship, the light
// power of a jump, and the ships that must be drawn on their own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/view/gamerender3d.h"
#include "game/view/visuals/sobvisuals.h"
#include "game/world/upcalls.h"
#include "model/hierarchy/meshrenderproxy.h"
#include "tests/game/ships/hardpoint_fixture.h"
#include "tests/game/view/visuals/ship_drawing_fixture.h"

namespace {

class SilentProxy : public MeshRenderProxy {
 public:
  void Render(SubMesh*, const matrix4&, const MeshInstance*, unsigned int, float, const vector4&, bool) override {}
};

// One call of the subsystem drawing slot.
struct Drawn {
  std::string type;
  matrix4 ship;
  unsigned lod;
  float alpha, fade;
  int pass;
};

class SubSystemDrawingTest : public shiptest::HardPointTestOn<viewtest::ShipDrawingTest> {
 protected:
  void SetUp() override {
    HardPointTestOn::SetUp();
    savedWorld = worldUpCalls();
    WorldUpCalls world = savedWorld;
    // Every object gets a render-model visual, as the game's visuals give ships and subsystems.
    world.createSobVis = [](Sob* sob, SaveGameData*) -> SobVis* { return new RenderModelVis(sob); };
    setWorldUpCalls(world);
    std::vector<VodJoint> joints{Joint("Root", "")};
    AddFrame(joints, "P0", {0, 10, 5});
    AddFrame(joints, "P1", {0, -10, 5});
    AddFrame(joints, "P2", {4, 0, 0});
    models()["CARRIER"] = joints;
    DefineSubSystem("SENSOR", "t.maxhealth = 100");
    DefineSubSystem("PLATE", "t.maxhealth = 100\nt.visible = 0");
    DefineSubSystem("CORE", "t.maxhealth = 100\nt.innate = 1");
    DefineShip("CARRIER", "LoadModel(s)\n"
                          "StartShipHardPointConfig(s, 'P0', 'P0', 'System', 'Sensors', 'Damageable', 'SENSOR', 'SENSOR')\n"
                          "StartShipHardPointConfig(s, 'P1', 'P1', 'System', 'Generic', 'Damageable', 'PLATE', 'PLATE')\n"
                          "StartShipHardPointConfig(s, 'P2', 'P2', 'System', 'Innate', 'Indestructible', 'CORE', 'CORE')\n");
    ASSERT_NE(Type("CARRIER"), nullptr) << solLoadFailure();
    drawn().clear();
  }
  void TearDown() override {
    ships.clear();
    setWorldUpCalls(savedWorld);
    HardPointTestOn::TearDown();
  }
  /// The subsystem drawing slot records its calls in place of drawing.
  void RecordSubSystemDrawing() {
    ShipsUpCalls ships = shipsUpCalls();
    ships.renderSubSystem = [](SubSystem& subsystem, const Camera*, const matrix4& ship, MeshRenderProxy&, unsigned lod,
                               float alpha, float fade, const vector4&, int pass) {
      drawn().push_back({subsystem.getSobName(), ship, lod, alpha, fade, pass});
    };
    setShipsUpCalls(ships);
  }
  std::vector<SubSystem*> Mounted(const Ship& ship) {
    std::vector<SubSystem*> out;
    ship.getHardPointManager().getSubSystems(out);
    return out;
  }
  static std::vector<Drawn>& drawn() {
    static std::vector<Drawn> s_drawn;
    return s_drawn;
  }

  Player owner{0, 1};
  WorldUpCalls savedWorld;
};

TEST_F(SubSystemDrawingTest, TheMeshStyleDrawsTheListedVisibleSubsystemsWithTheShipsMatrixAndLevel) {
  RecordSubSystemDrawing();
  Ship& ship = NewShip("CARRIER", &owner);
  ship.setTransform({100, 0, 0}, matrix3::ident);
  const std::vector<SubSystem*> mounted = Mounted(ship);
  ASSERT_EQ(mounted.size(), 3u);
  s.lod = 2;
  s.first = 0.75f;
  s.second = 0.5f;
  SilentProxy proxy;
  struct Case {
    const char* name;
    std::vector<bool> listed;
    Ship::RenderStyle style;
    std::vector<std::string> drawn;
  };
  const Case cases[] = {
      {"none listed: none drawn", {false, false, false}, Ship::RenderMesh, {}},
      // The plate's type is not visible.
      {"every one listed", {true, true, true}, Ship::RenderMesh, {"SENSOR", "CORE"}},
      {"only the core listed", {false, true, true}, Ship::RenderMesh, {"CORE"}},
      {"the dot style draws no mesh", {true, true, true}, Ship::RenderDots, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t i = 0; i < mounted.size(); ++i) mounted[i]->setInRenderList(c.listed[i]);
    drawn().clear();
    ship.renderSection(nullptr, c.style, proxy, false, 1);
    std::vector<std::string> names;
    for (const Drawn& d : drawn()) {
      names.push_back(d.type);
      EXPECT_EQ(d.ship, ship.getRenderTransform());
      EXPECT_EQ(d.lod, 2u);
      EXPECT_EQ(d.alpha, 0.75f);
      EXPECT_EQ(d.fade, 0.5f);
      EXPECT_EQ(d.pass, 1);
    }
    EXPECT_EQ(names, c.drawn);
  }
  // A ship beyond its mesh range draws no subsystem either.
  ship.setDistanceToCamera(1e9f);
  ship.setSelectionTargetRadius(1.0f);
  drawn().clear();
  ship.renderSection(nullptr, Ship::RenderMesh, proxy, false, 3);
  EXPECT_TRUE(drawn().empty());
}

TEST_F(SubSystemDrawingTest, ASubsystemsDrawingStampsItAndAdvancesItsLights) {
  static std::vector<std::pair<const Sob*, float>> lights;
  lights.clear();
  ViewUpCalls view = viewUpCalls();
  view.navLightsUpdate = [](Sob* sob, float elapsed) { lights.push_back({sob, elapsed}); };
  setViewUpCalls(view);
  Ship& ship = NewShip("CARRIER", &owner);
  const std::vector<SubSystem*> mounted = Mounted(ship);
  ASSERT_EQ(mounted.size(), 3u);
  SilentProxy proxy;
  for (SubSystem* subsystem : mounted) {
    subsystem->setLastRenderFrame(gameRenderGetCounter() + 5);
    subsystem->render(nullptr, ship.getRenderTransform(), proxy, 0, 1.0f, 1.0f, vector4(0, 0, 0, 0), 3);
    // Drawn or not (the plate is not visible), it was handled this frame.
    EXPECT_EQ(subsystem->getLastRenderFrame(), gameRenderGetCounter()) << subsystem->getSobName();
  }
  ASSERT_EQ(lights.size(), 3u);
  for (size_t i = 0; i < lights.size(); ++i) EXPECT_EQ(lights[i].first, mounted[i]);
}

TEST_F(SubSystemDrawingTest, SubsystemsFadeWithTheirShipAndTakeItsJumpsLightPower) {
  Ship& ship = NewShip("CARRIER", &owner);
  ship.setDistanceToCamera(900.0f);
  Type("CARRIER")->m_meshRenderLimit = 1000.0f;
  SilentProxy proxy;
  ship.renderSection(nullptr, Ship::RenderMesh, proxy, false, 3);
  // 900 of a 1000 limit: halfway through the last fifth.
  for (SubSystem* subsystem : Mounted(ship)) {
    auto* vis = dynamic_cast<RenderModelVis*>(subsystem->getSobVis());
    ASSERT_NE(vis, nullptr);
    EXPECT_FLOAT_EQ(vis->getBaseAlpha(), 0.5f) << subsystem->getSobName();
  }
  // Without a squadron a jumping ship's lights have no power; its subsystems' neither.
  s.powers.clear();
  ship.renderSection(nullptr, Ship::RenderDots, proxy, true, 3);
  EXPECT_EQ(s.powers, std::vector<float>(4, 0.0f));
}

TEST_F(SubSystemDrawingTest, ATintedInnateSubsystemNeedsTheShipDrawnOnItsOwn) {
  Ship& ship = NewShip("CARRIER", &owner);
  EXPECT_FALSE(ship.needsDirectRendering());
  const std::vector<SubSystem*> mounted = Mounted(ship);
  ASSERT_EQ(mounted.size(), 3u);
  auto tint = [](SubSystem* subsystem) {
    dynamic_cast<RenderModelVis*>(subsystem->getSobVis())
        ->setAdditiveColour(vector4(1, 1, 1, 0.5f), RenderModelVis::Steady, 1);
  };
  // A tinted sensor is drawn in the batch; a tinted innate core is not.
  tint(mounted[0]);
  EXPECT_FALSE(ship.needsDirectRendering());
  tint(mounted[2]);
  EXPECT_TRUE(ship.needsDirectRendering());
}

}  // namespace
