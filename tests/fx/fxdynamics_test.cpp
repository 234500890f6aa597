// The motion models as the manager runs them: particles created with a clone of a table entry
// and moved by the frame's update passes.
#include "fx/fxdynamics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "fx/fxmath.h"
#include "tests/fx/fx_fixture.h"
#include "tests/fx/fx_probe.h"

namespace {

using fxtest::Probe;
using fxtest::ProbeType;
using Handle = FXManager::Handle;

class FXDynamicsTest : public fxtest::FXTest {
 protected:
  void SetUp() override {
    fxtest::FXTest::SetUp();
    m_fx->TypeAdd(std::make_unique<ProbeType>("probe"));
  }
  void TearDown() override {
    FXDynamicsNewton::SetWind(vector3(0, 0, 0));
    fxtest::FXTest::TearDown();
  }
  /// A particle moved by a clone of table entry id, primed as a creator would.
  Handle Launch(int id, const vector3& position, const vector3& velocity, float drag, Handle parent = {}) {
    const FXManager::Dynamics* prototype = m_fx->DynamicsGet(id);
    EXPECT_NE(prototype, nullptr) << id;
    std::unique_ptr<FXManager::Dynamics> primed = prototype->Clone();
    primed->InitialPosition(position);
    primed->InitialVelocity(velocity);
    primed->InitialDrag(drag);
    return parent == FXManager::InvalidHandle ? m_fx->ObjectCreate("probe", primed.get(), 0)
                                              : m_fx->ObjectCreateLink("probe", primed.get(), parent, 0.0f);
  }
  vector3 Where(Handle handle) const { return fxmath::GetTranslation(Probe(handle)->GetTransform()); }
  /// A probe at position with axes rows.
  Handle Anchor(const matrix4& transform) {
    const Handle handle = m_fx->ObjectCreate("probe", nullptr, 0);
    m_fx->ObjectSetTransform(handle, transform);
    return handle;
  }
};

void ExpectNear(const vector3& a, const vector3& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(FXDynamicsTest, ForwardParticlesKeepTheirSpeedWithDragOneAndHalveItPerTenthWithDragHalf) {
  const struct {
    float drag;
    float speeds[3];  // after each 0.1 s step
  } cases[] = {{1.0f, {10, 10, 10}}, {0.5f, {5, 2.5f, 1.25f}}};
  for (const auto& c : cases) {
    const Handle handle = Launch(0, vector3(1, 2, 3), vector3(0, 0, -10), c.drag);
    vector3 expected(1, 2, 3);
    for (const float speed : c.speeds) {
      m_fx->Update(0, 0.1f);
      expected += vector3(0, 0, -speed * 0.1f);
      ExpectNear(Where(handle), expected, 1e-4f);
      // It faces along its velocity.
      ExpectNear(fxmath::GetZAxis(Probe(handle)->GetTransform()), vector3(0, 0, -1), 1e-5f);
    }
    m_fx->ObjectDestroy(handle);
  }
}

TEST_F(FXDynamicsTest, FallingParticlesFeelGravityAndHalfTheWindAndPassThroughEverything) {
  FXDynamicsNewton::SetWind(vector3(10, 0, 0));
  // Grav(Die): its response would end it on a surface, but no surface stops a particle.
  const Handle handle = Launch(1, vector3(0, 1, 0), vector3(0, 0, 0), 1.0f);
  vector3 velocity, position(0, 1, 0);
  for (int step = 0; step < 5; ++step) {
    m_fx->Update(0, 0.1f);
    velocity += vector3(5.0f * 0.1f, -58.86f * 0.1f, 0);
    position += velocity * 0.1f;
    ExpectNear(Where(handle), position, 1e-3f);
  }
  EXPECT_LT(Where(handle).y, 0.0f) << "below the ground plane and still moving";
  EXPECT_FALSE(m_fx->ObjectIsDead(handle));
  const auto* grav = static_cast<const FXDynamicsNewton*>(m_fx->DynamicsGet(1));
  EXPECT_EQ(grav->GetCollision(), FXDynamicsNewton::COLLISION_DIE);
  vector3 point, normal;
  EXPECT_FALSE(grav->CheckCollision(point, normal, vector3(0, 1, 0), vector3(0, -1, 0), vector3(0, -1, 0), 1.0f));
}

TEST_F(FXDynamicsTest, TheNewtonianSettersRefuseValuesOutOfRange) {
  FXDynamicsNewton newton;
  newton.SetModifierGravity(1.5f);
  newton.SetModifierWind(-0.1f);
  newton.SetDrag(-1.0f);
  newton.SetCollision(4);
  EXPECT_EQ(newton.GetModifierGravity(), 1.0f);
  EXPECT_EQ(newton.GetModifierWind(), 1.0f);
  EXPECT_EQ(newton.GetDrag(), 0.0f);
  EXPECT_EQ(newton.GetCollision(), FXDynamicsNewton::COLLISION_NONE);
  newton.SetModifierGravity(0.25f);
  newton.SetCollision(2);
  newton.InitialDrag(-3.0f);
  EXPECT_EQ(newton.GetModifierGravity(), 0.25f);
  EXPECT_EQ(newton.GetCollision(), FXDynamicsNewton::COLLISION_STICK);
  EXPECT_EQ(newton.GetDrag(), -3.0f) << "the creator's drag is taken as it comes";
  EXPECT_EQ(FXDynamicsNewton::s_gravity, vector3(0, -58.86f, 0));
  FXCollisionSurfPlanar surface;
  vector3 point, normal;
  EXPECT_FALSE(surface.Inside(vector3(0, -5, 0)));
  EXPECT_FALSE(surface.FindCollision(vector3(0, 5, 0), vector3(0, -5, 0), point, normal));
}

TEST_F(FXDynamicsTest, AGravityWellPullsTowardItsSprayButNotAtItsCentre) {
  matrix4 at = matrix4::ident;
  fxmath::SetTranslation(at, vector3(5, 5, 5));
  const Handle well = Anchor(at);
  Probe(well)->gravwell = 20.0f;
  const Handle centred = Launch(10, vector3(5, 5, 5), vector3(0, 0, 0), 1.0f, well);
  const Handle aside = Launch(10, vector3(15, 5, 5), vector3(0, 0, 0), 1.0f, well);
  m_fx->Update(0, 0.1f);
  ExpectNear(Where(centred), vector3(5, 5, 5), 1e-6f);
  // Pulled at 20 per second squared whatever the distance: 2 per second after a tenth.
  ExpectNear(Where(aside), vector3(15 - 0.2f, 5, 5), 1e-4f);
  // Once the well is gone the particle coasts on.
  std::unique_ptr<FXManager::Dynamics> free = m_fx->DynamicsGet(10)->Clone();
  free->InitialPosition(vector3(15, 5, 5));
  free->InitialVelocity(vector3(1, 0, 0));
  free->InitialDrag(1.0f);
  const Handle other = m_fx->ObjectCreate("probe", nullptr, 0);
  EXPECT_FALSE(free->MoveObject(Probe(aside), 0.1f));  // binds to the well: 1 − 2 per second
  m_fx->ObjectDestroy(well);
  EXPECT_FALSE(free->MoveObject(Probe(other), 0.1f));
  ExpectNear(Where(other), vector3(14.8f, 5, 5), 1e-4f);
}

TEST_F(FXDynamicsTest, PlanarParticlesSitOnTheGroundWithYUpWhateverTheirVelocity) {
  for (const int id : {5, 7}) {
    const Handle handle = Launch(id, vector3(3, 7, -2), vector3(4, 9, 1), 0.5f);
    m_fx->Update(0, 0.1f);
    m_fx->Update(0, 0.1f);
    EXPECT_EQ(Where(handle), vector3(3, 0, -2)) << id;
    ExpectNear(fxmath::GetYAxis(Probe(handle)->GetTransform()), vector3(0, 1, 0), 1e-5f);
    m_fx->ObjectDestroy(handle);
  }
}

TEST_F(FXDynamicsTest, ALocalParticleRidesWithItsParentAndStopsWhenItIsGone) {
  matrix4 at = matrix4::ident;
  fxmath::SetTranslation(at, vector3(10, 0, 0));
  const Handle parent = Anchor(at);
  // One unit along the parent's x axis, still in its frame.
  const Handle particle = Launch(6, vector3(11, 0, 0), vector3(0, 0, 0), 1.0f, parent);
  m_fx->Update(0, 0.1f);
  ExpectNear(Where(particle), vector3(11, 0, 0), 1e-5f);
  // The parent moves and turns a quarter about y: its x axis is now world z.
  matrix4 turned;
  fxmath::MakeRotateY(turned, 3.14159265f / 2.0f);
  fxmath::SetTranslation(turned, vector3(0, 5, 0));
  m_fx->ObjectSetTransform(parent, turned);
  m_fx->Update(0, 0.1f);
  ExpectNear(Where(particle), vector3(0, 5, 1), 1e-5f);
  ExpectNear(fxmath::GetXAxis(Probe(particle)->GetTransform()), vector3(0, 0, 1), 1e-5f);

  // A clone bound to a parent that has died asks to stop its particle.
  std::unique_ptr<FXManager::Dynamics> local = m_fx->DynamicsGet(6)->Clone();
  EXPECT_FALSE(local->MoveObject(Probe(particle), 0.1f));
  const Handle other = m_fx->ObjectCreate("probe", nullptr, 0);
  m_fx->ObjectDestroy(parent);
  EXPECT_TRUE(local->MoveObject(Probe(other), 0.1f));
}

TEST_F(FXDynamicsTest, TheManagerStopsAParticleWhoseDynamicsAskIt) {
  // A local particle without a parent has no frame to ride in.
  const Handle orphan = Launch(6, vector3(0, 0, 0), vector3(0, 0, 0), 1.0f);
  m_fx->Update(0, 0.1f);
  EXPECT_TRUE(Probe(orphan)->IsStopped());
}

}  // namespace
