// Effects attached to an object: copies, attach points, placement in the object's frame, the
// paused frame, freed slots, what hides them and which size flag decides, over the running
// manager with the test styles (their objects keep the transform, scale and visibility set).

#include "fx/effectcontainer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/players/player.h"
#include "game/view/camera.h"
#include "game/world/interpolator.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/visibility.h"
#include "game/world/universe.h"
#include "support/allocation_counters.h"
#include "tests/fx/fx_fixture.h"
#include "tests/game/world/test_sob.h"

namespace {

// An object whose position and orientation a test sets.
class Body final : public Sob {
 public:
  Body() : Sob(SobType::Ship, "Body") {}
  const vector3& getPosition() const override { return m_position; }
  const matrix3& getCoordSys() const override { return m_orientation; }
  void setPosition(const vector3& p) override { m_position = p; }
  void setCoordSys(const matrix3& m) override { m_orientation = m; }
  void setTransform(const vector3& p, const matrix3& m) override {
    m_position = p;
    m_orientation = m;
  }

 private:
  vector3 m_position;
  matrix3 m_orientation;
};

// Refuses everything.
class Never final : public EffectContainerVisUpdate {
 public:
  bool IsVisible(const Sob*) override { return false; }
};

// 90° about y: the object's z axis points along world x.
const matrix3 kTurnedY(0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f);

bool Near(const vector3& a, const vector3& b) {
  return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

class EffectContainerTest : public fxtest::FXTest {
 protected:
  void SetUp() override {
    Visibility::setPlayerSlotsForTests([] { return 1u; });
    FXTest::SetUp();
    SobID::Initialize();
    vr2test::InstallPlainStatics();
    m_body = std::make_unique<Body>();
    m_body->getVisibility()->primarySensorsSpot(0);
    Place(vector3(100.0f, 0.0f, 0.0f), matrix3::ident);
    WriteTimed("flash", 1.0f);
  }
  void TearDown() override {
    m_body.reset();
    vr2test::RemovePlainStatics();
    SobID::Shutdown();
    FXTest::TearDown();
    Visibility::setPlayerSlotsForTests(nullptr);
  }

  // Puts the object at p turned by m, with its render transform made there.
  void Place(const vector3& p, const matrix3& m) {
    m_body->resetTransform(p, m);
    Interpolator::m_totalTime += 1.0f;
    m_body->getInterpolData().update(false, 0.0f);
  }
  matrix4 TransformOf(const FXManager::Handle& h) const {
    matrix4 m;
    EXPECT_TRUE(m_fx->ObjectGetTransform(h, m));
    return m;
  }
  bool Visible(const FXManager::Handle& h) const { return m_fx->ObjectForTests(h)->IsVisible(); }
  uint32_t Live() const {
    FXManager::Stats stats;
    m_fx->StatsGet(stats);
    return stats.objectCount;
  }

  std::unique_ptr<Body> m_body;
  Camera m_camera;
};

TEST_F(EffectContainerTest, CopiesAttachPointsAndIndices) {
  EffectContainer c(nullptr, m_body.get(), nullptr);
  struct Case {
    const char* name;
    const char* type;
    unsigned long count;
    unsigned copies;  // 0: no effect made
  };
  const Case cases[] = {
      {"seven copies make four", "flash", 7, 4},
      {"one copy", "flash", 1, 1},
      {"an empty type makes nothing", "", 3, 0},
      {"a null type makes nothing", nullptr, 3, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const uint32_t before = Live();
    const unsigned index = c.attachEffect(k.type, "root", k.count, 1.0f, vector3::zero, matrix3::ident);
    EXPECT_EQ(index != 0, k.copies != 0);
    EXPECT_EQ(Live() - before, k.copies);
    if (index != 0) c.deleteEffect(index);
  }

  // "root", "center" and "centre" in any capitals place alike: on the object with its turn.
  Place(vector3(5.0f, 6.0f, 7.0f), kTurnedY);
  for (const char* attach : {"root", "ROOT", "center", "CENTER", "centre", "CeNtRe"}) {
    SCOPED_TRACE(attach);
    EXPECT_EQ(EffectContainer::AttachTypeOf(attach) == EffectContainer::AttachRoot ||
                  EffectContainer::AttachTypeOf(attach) == EffectContainer::AttachCenter,
              true);
    const unsigned index = c.attachEffect("flash", attach, 1, 1.0f, vector3(1.0f, 1.0f, 1.0f), matrix3::ident);
    ASSERT_NE(index, 0u);
    const matrix4 m = TransformOf(c.getEffect(index)->handles[0]);
    EXPECT_TRUE(Near(m.GetRow(3), vector3(5.0f, 6.0f, 7.0f)));
    EXPECT_TRUE(Near(m.GetRow(2), kTurnedY.GetRow(2)));
    c.deleteEffect(index);
  }

  // Index 0 and an index never handed out change nothing and do not crash.
  const unsigned live = c.attachEffect("flash", "root", 1, 1.0f, vector3::zero, matrix3::ident);
  for (unsigned index : {0u, 99u}) {
    c.deleteEffect(index);
    c.setEffectScale(index, 3.0f);
    c.setEffectLength(index, 3.0f);
    c.setEffectFadeT(index, 0.5f);
    c.setEffectFarMode(index, true);
    c.setEffectNlips(index, 2.0f);
    c.addEffectFlag(index, 1);
  }
  EXPECT_EQ(c.getEffect(0), nullptr);
  EXPECT_TRUE(c.getEffect(live)->inUse);
  EXPECT_FALSE(m_fx->ObjectIsDead(c.getEffect(live)->handles[0]));
}

TEST_F(EffectContainerTest, ARelativeEffectSitsInTheObjectsFrameAndTurnsWithIt) {
  EffectContainer c(nullptr, m_body.get(), nullptr);
  Place(vector3(100.0f, 0.0f, 0.0f), kTurnedY);
  const unsigned index = c.attachEffect("flash", "relative", 1, 1.0f, vector3(0.0f, 0.0f, 10.0f), matrix3::ident);
  ASSERT_NE(index, 0u);
  const FXManager::Handle h = c.getEffect(index)->handles[0];
  // The object's z axis is world x: 10 along it.
  EXPECT_TRUE(Near(TransformOf(h).GetRow(3), vector3(110.0f, 0.0f, 0.0f)));
  EXPECT_TRUE(Near(TransformOf(h).GetRow(2), vector3(1.0f, 0.0f, 0.0f)));

  // Turned back, the effect follows on the next frame.
  Place(vector3(100.0f, 0.0f, 0.0f), matrix3::ident);
  c.update(m_camera, 0.0f, 0.1f, true);
  EXPECT_TRUE(Near(TransformOf(h).GetRow(3), vector3(100.0f, 0.0f, 10.0f)));
  EXPECT_TRUE(Near(TransformOf(h).GetRow(2), vector3(0.0f, 0.0f, 1.0f)));
}

TEST_F(EffectContainerTest, APausedFrameMovesNothingAndADeadEffectKeepsItsSlotUntilAPositiveUpdate) {
  EffectContainer c(nullptr, m_body.get(), nullptr);
  const unsigned first = c.attachEffect("flash", "root", 1, 1.0f, vector3::zero, matrix3::ident);
  ASSERT_EQ(first, 1u);
  const FXManager::Handle h = c.getEffect(first)->handles[0];
  Place(vector3(0.0f, 50.0f, 0.0f), matrix3::ident);
  c.update(m_camera, 0.0f, 0.0f, true);
  EXPECT_TRUE(Near(TransformOf(h).GetRow(3), vector3(100.0f, 0.0f, 0.0f)));

  m_fx->ObjectDestroy(h);
  c.update(m_camera, 0.0f, 0.0f, true);
  EXPECT_TRUE(c.getEffect(first)->inUse);
  EXPECT_EQ(c.attachEffect("flash", "root", 1, 1.0f, vector3::zero, matrix3::ident), 2u);
  c.update(m_camera, 0.0f, 0.1f, true);
  EXPECT_FALSE(c.getEffect(first)->inUse);
  // The freed first slot is taken again, afresh: flags and size factor given to the freed index
  // do not carry over.
  c.setEffectNlips(first, 4.0f);
  c.addEffectFlag(first, 1);
  EXPECT_EQ(c.getEffect(first)->flags, 2u);
  EXPECT_EQ(c.attachEffect("flash", "root", 1, 1.0f, vector3::zero, matrix3::ident), first);
  EXPECT_EQ(c.getEffect(first)->flags, 0u);
  EXPECT_EQ(c.getEffect(first)->nlips, 0.0f);
}

// Placing ignores the elapsed time: the effects follow their object in a frame that takes none
// (a picture drawn per simulation step), every copy of them.
TEST_F(EffectContainerTest, PlacingFollowsTheObjectInAFrameOfNoTime) {
  EffectContainer c(nullptr, m_body.get(), nullptr);
  const unsigned index = c.attachEffect("flash", "relative", 2, 1.0f, vector3(0.0f, 0.0f, 10.0f), matrix3::ident);
  ASSERT_NE(index, 0u);
  Place(vector3(0.0f, 50.0f, 0.0f), kTurnedY);
  c.update(m_camera, 0.0f, 0.0f, true);
  for (unsigned i = 0; i < 2; ++i)
    EXPECT_TRUE(Near(TransformOf(c.getEffect(index)->handles[i]).GetRow(3), vector3(100.0f, 0.0f, 10.0f)));
  c.place(m_camera, true);
  for (unsigned i = 0; i < 2; ++i) {
    const FXManager::Handle h = c.getEffect(index)->handles[i];
    EXPECT_TRUE(Near(TransformOf(h).GetRow(3), vector3(10.0f, 50.0f, 0.0f)));
    EXPECT_TRUE(Near(TransformOf(h).GetRow(2), vector3(1.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(Visible(h));
  }
}

TEST_F(EffectContainerTest, WhatHidesTheEffects) {
  Never never;
  struct Case {
    const char* name;
    void (*prepare)(Body& body);
    bool withFilter;
    bool visible;
  };
  const Case cases[] = {
      {"seen, no filter", [](Body&) {}, false, true},
      {"the local player does not see it", [](Body& b) { b.getVisibility()->clearAll(); }, false, false},
      {"hidden", [](Body& b) { b.setHidden(true); }, false, false},
      {"a filter refuses", [](Body&) {}, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    m_body = std::make_unique<Body>();
    m_body->getVisibility()->primarySensorsSpot(0);
    Place(vector3::zero, matrix3::ident);
    k.prepare(*m_body);
    EffectContainer c(nullptr, m_body.get(), nullptr);
    if (k.withFilter) c.addVisUpdate(&never);
    c.addVisUpdate(nullptr);
    const unsigned index = c.attachEffect("flash", "root", 1, 1.0f, vector3::zero, matrix3::ident);
    ASSERT_NE(index, 0u);
    c.update(m_camera, 0.0f, 0.1f, true);
    EXPECT_EQ(Visible(c.getEffect(index)->handles[0]), k.visible);
  }
  // An object before its first render transform shows nothing.
  Body fresh;
  fresh.getVisibility()->primarySensorsSpot(0);
  EffectContainer c(nullptr, &fresh, nullptr);
  EXPECT_FALSE(c.effectVisible(&fresh));
}

TEST_F(EffectContainerTest, TheLowestSizeFlagDecides) {
  m_body->setCurrentNlips(2.0f);
  struct Case {
    const char* name;
    std::initializer_list<unsigned> bits;
    float scale;  // after an update; the attachment's own scale is 7
  };
  // The camera sits at the origin looking along -z; the object is 100 ahead.
  const Case cases[] = {
      {"bit 0: the object's factor", {0}, 3.0f},
      {"bit 1: the effect's factor", {1}, 1.5f},
      {"bit 2: depth times the effect's factor", {2}, 51.0f},
      {"bits 0 and 2: bit 0", {2, 0}, 3.0f},
      {"no bit: the scale stays", {}, 7.0f},
  };
  Place(vector3(0.0f, 0.0f, -100.0f), matrix3::ident);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EffectContainer c(nullptr, m_body.get(), nullptr);
    const unsigned index = c.attachEffect("flash", "root", 1, 7.0f, vector3::zero, matrix3::ident);
    c.setEffectNlips(index, 0.5f);
    for (unsigned bit : k.bits) c.addEffectFlag(index, bit);
    c.update(m_camera, 0.0f, 0.1f, true);
    EXPECT_FLOAT_EQ(m_fx->ObjectForTests(c.getEffect(index)->handles[0])->GetScale(), k.scale);
  }
}

TEST_F(EffectContainerTest, AWarmedUpdateAllocatesNothing) {
  EffectContainer c(nullptr, m_body.get(), nullptr);
  for (int i = 0; i < 4; ++i) c.attachEffect("flash", "relative", 4, 1.0f, vector3(0.0f, 0.0f, 1.0f), matrix3::ident);
  c.update(m_camera, 0.0f, 0.1f, true);
  vr2test::g_allocations = 0;
  vr2test::g_countAllocations = true;
  for (int i = 0; i < 10; ++i) c.update(m_camera, 0.0f, 0.01f, true);
  vr2test::g_countAllocations = false;
  if (VR2_COUNT_ALLOCATIONS) {
    EXPECT_EQ(vr2test::g_allocations, 0);
  }
}

}  // namespace
