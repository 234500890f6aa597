// The occlusion of lens flares by the ships of the viewer's list: a camera at the origin
// looking down -z, a ship whose one joint carries a box of half-size 100 standing 500 in front
// of it, and the ship's screen circle faked through the view's up-call.

#include "fx/lensflarecollision.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/math/collision.h"
#include "game/view/upcalls.h"
#include "game/view/viewer.h"
#include "game/world/sob/staticmodel.h"
#include "tests/game/ships/ship_fixture.h"
#include "tests/support/looking_camera.h"
#include "tests/model/hierarchy/hierarchy_fixture.h"

namespace {

class LensFlareCollisionTest : public shiptest::ShipTest {
 protected:
  void SetUp() override {
    ShipTest::SetUp();
    DefineShip("Hull", "");
    ImportedTree tree = ImportTree({Joint("Root", "")});
    ASSERT_EQ(tree.hierarchy->importError(), "");
    tree.hierarchy->getRoot()->setCollisionBox(Collision::OBB({-100, -100, -100}, {100, 100, 100}));
    auto model = std::make_shared<SobStatic::Model>();
    model->hierarchy = std::move(tree.hierarchy);
    ASSERT_NE(Type("Hull"), nullptr);
    Type("Hull")->m_model = model;
    ASSERT_TRUE(viewStartup());
    s_circle = vector4(0.5f, 0.5f, 0.1f, 500.0f);
    s_known = true;
    ViewUpCalls view;
    view.selectionCircle = [](const Sob*, vector4& circle) {
      circle = s_circle;
      return s_known;
    };
    setViewUpCalls(view);
  }
  void TearDown() override {
    setViewUpCalls({});
    viewShutdown();
    ships.clear();
    if (ShipStatic* type = Type("Hull")) type->m_model.reset();
    ShipTest::TearDown();
  }
  /// A ship of the box model at z, in the viewer's ship list.
  Ship& Listed(float z) {
    Ship& ship = NewShip("Hull");
    ship.setPosition(vector3(0.0f, 0.0f, z));
    g_pViewer->getRenderListType(SobType::Ship).push_back(&ship);
    return ship;
  }
  bool Hidden(const vector2& point) const { return collision.CheckOcclusion(&camera, point); }

  static inline vector4 s_circle;
  static inline bool s_known = true;
  vr2test::LookingCamera camera{vector3(0.0f, 0.0f, 0.0f), vector3(0.0f, 0.0f, -1.0f)};
  LensFlareCollision collision;
};

TEST_F(LensFlareCollisionTest, WithoutAShipDrawnEveryFlareIsVisible) {
  // The circle would hold every point; there is just nothing to hide behind.
  s_circle = vector4(0.5f, 0.5f, 10.0f, 500.0f);
  for (const vector2& point : {vector2(0.5f, 0.5f), vector2(0.0f, 0.0f), vector2(1.0f, 1.0f)})
    EXPECT_FALSE(Hidden(point)) << point.x << "," << point.y;
  // A ship of the universe that the viewer does not draw this frame hides nothing either.
  NewShip("Hull").setPosition(vector3(0.0f, 0.0f, -500.0f));
  EXPECT_FALSE(Hidden(vector2(0.5f, 0.5f)));
  // Nor is anything hidden without a camera.
  Listed(-500.0f);
  EXPECT_FALSE(collision.CheckOcclusion(nullptr, vector2(0.5f, 0.5f)));
  EXPECT_TRUE(Hidden(vector2(0.5f, 0.5f)));
}

TEST_F(LensFlareCollisionTest, OnlyAShipInFrontWhoseCircleStrictlyHoldsThePointIsTested) {
  struct Case {
    const char* what;
    vector4 circle;
    bool known, hidden;
  };
  // The flare is always at the view's centre, which the ship's box covers; the circle decides.
  const Case cases[] = {
      {"centred circle", {0.5f, 0.5f, 0.1f, 500.0f}, true, true},
      {"circle just wider than the distance", {0.25f, 0.5f, 0.2500001f, 500.0f}, true, true},
      {"point exactly on the edge", {0.25f, 0.5f, 0.25f, 500.0f}, true, false},
      {"point on the edge, on the other axis", {0.5f, 0.0f, 0.5f, 500.0f}, true, false},
      {"point outside", {0.1f, 0.1f, 0.1f, 500.0f}, true, false},
      {"circle behind the camera", {0.5f, 0.5f, 0.1f, -500.0f}, true, false},
      {"no circle known", {0.5f, 0.5f, 0.1f, 500.0f}, false, false},
  };
  Listed(-500.0f);
  for (const Case& c : cases) {
    s_circle = c.circle;
    s_known = c.known;
    EXPECT_EQ(Hidden(vector2(0.5f, 0.5f)), c.hidden) << c.what;
  }
}

TEST_F(LensFlareCollisionTest, AShipBehindTheCameraNeverHidesAFlare) {
  // Even when its circle claims the point from in front, the ray only runs forward.
  Listed(500.0f);
  EXPECT_FALSE(Hidden(vector2(0.5f, 0.5f)));
  // A ship in front beside it does hide the flare; one in front but off the ray does not.
  Ship& ahead = Listed(-500.0f);
  EXPECT_TRUE(Hidden(vector2(0.5f, 0.5f)));
  ahead.setPosition(vector3(1000.0f, 0.0f, -500.0f));
  EXPECT_FALSE(Hidden(vector2(0.5f, 0.5f)));
}

}  // namespace
