/*
 * Checks which effects and sounds are requested for hits, events and free-standing effects, and
 * with what placement. A recorder stands in for the effect services: it logs most requests as
 * text, keeps transforms and orientations as matrices, and can refuse an effect by level of detail
 * or by culling. The fixture installs it around each test. Each test calls EffectCreate and
 * compares the log, so the order of requests counts as well as their content.
 */
#include "game/shipfx/effectcreate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "game/weapons/weaponfire.h"
#include "tests/game/world/test_sob.h"

namespace {

// %g drops trailing zeros, so a position reads "(0 0 2)" and the expected logs can be written as
// short text.
std::string Text(const vector3& v) {
  char text[96];
  std::snprintf(text, sizeof text, "(%g %g %g)", static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
  return text;
}

// Records what the effect creation asks of the effects, visuals and sound.
class Recorder final : public EffectServices {
 public:
  // Requests are appended in call order. Tests clear the log between cases, since it otherwise
  // accumulates.
  std::vector<std::string> log;
  std::set<std::string> events;  ///< the visuals' own effect events
  bool lodDrops = false;
  bool cullRefuses = false;
  matrix4 transform;
  matrix3 attachedOrientation;
  float length = 0.0f;

  uint32_t objectCreate(const char* name, int argument) override {
    log.push_back("create " + std::string(name) + " " + std::to_string(argument));
    return 7;
  }
  // The transform is kept out of the log, because the tests compare its rows as numbers, some of
  // them with a tolerance. Each call overwrites the last one.
  void objectSetTransform(uint32_t, const matrix4& t) override { transform = t; }
  void objectSetScale(uint32_t, float scale) override { log.push_back("scale " + std::to_string(scale)); }
  void objectSetLength(uint32_t, float l) override { length = l; }
  // A null name means the level of detail drops the effect. Otherwise the name passes through
  // unchanged.
  const char* lodGetFX(const char* name, const vector3&) override { return lodDrops ? nullptr : name; }
  bool cullTest(const char*, const vector3&, float) override { return !cullRefuses; }
  bool hasContainer(Sob&) override { return true; }
  uint32_t attachEffect(Sob&, const char* name, const char* point, int argument, float scale,
                        const vector3& position, const matrix3& orientation) override {
    char text[160];
    std::snprintf(text, sizeof text, "attach %s %s %d %g at %s", name, point, argument, static_cast<double>(scale),
                  Text(position).c_str());
    log.push_back(text);
    // The orientation is kept beside the log and compared as a whole matrix.
    attachedOrientation = orientation;
    return 9;
  }
  void setEffectNlips(Sob&, uint32_t, float n) override { log.push_back("nlips " + std::to_string(int(n))); }
  void addEffectFlag(Sob&, uint32_t, uint32_t flag) override { log.push_back("flag " + std::to_string(flag)); }
  void setEffectFarMode(Sob&, uint32_t, bool on) override { log.push_back(on ? "far" : "near"); }
  // This and the other empty overrides leave no trace in the log, so a test here would not notice
  // such a call.
  void setEffectFadeT(Sob&, uint32_t, float) override {}
  void setEffectScale(Sob&, uint32_t, float) override {}
  void setEffectLength(Sob&, uint32_t, float) override {}
  void stopEffect(Sob&, uint32_t) override {}
  void stopAllEffects(Sob&) override {}
  bool hasVisual(Sob&) override { return true; }
  // A name missing from events makes the caller fall back to its default event name.
  bool hasEffectEvent(Sob&, const char* name) override { return events.count(name) != 0; }
  void startEffectEvent(Sob&, const char* name, float) override { log.push_back("start " + std::string(name)); }
  void stopEffectEvent(Sob&, const char* name) override { log.push_back("stop " + std::string(name)); }
  void playPatch(const char* name, const vector3& position) override {
    log.push_back("sound " + std::string(name) + " at " + Text(position));
  }
};

// A target whose frame turns a quarter about y: its x axis points along world -z, its z axis
// along world x.
class TurnedSob final : public vr2test::TestSob {
 public:
  using TestSob::TestSob;
  const matrix3& getCoordSys() const override { return m_axes; }

 private:
  // The rows are the x, y and z axes. A world offset of (2, 0, 0) has dot products 0, 0 and 2 with
  // them, hence the local position (0 0 2) in the hit test.
  matrix3 m_axes{0, 0, -1, 0, 1, 0, 1, 0, 0};
};

class EffectCreateTest : public vr2test::SobIDGame {
 protected:
  void SetUp() override {
    SobIDGame::SetUp();
    EffectCreate::setServicesForTests(&m_services);
  }
  void TearDown() override {
    // The services pointer is cleared while the recorder still exists, because EffectCreate holds
    // a plain pointer to a member of this fixture.
    EffectCreate::setServicesForTests(nullptr);
    SobIDGame::TearDown();
  }

  Recorder m_services;
};

TEST_F(EffectCreateTest, HitsChooseTheirKindScaleLipsAndSound) {
  WeaponFireStatic fire("gun");
  // The pair {1, 3} bounds the scale taken from the damage, and the last flag selects far mode.
  // The two kinds differ in name, sound and flag, so the log shows which was chosen.
  fire.setEffect(WeaponFireStatic::Hit, {"spark", "data:sound/hit", 0.0f, {1.0f, 3.0f}, false});
  fire.setEffect(WeaponFireStatic::NoPenetrate, {"ricochet", "data:sound/ping", 0.0f, {1.0f, 3.0f}, true});
  TurnedSob target(SobType::Ship, vector3(10.0f, 0.0f, 0.0f));
  // 2 along world x from the target, moving along world x: its own z axis.
  const vector3 at(12.0f, 0.0f, 0.0f);
  const vector3 along(3.0f, 0.0f, 0.0f);
  struct Case {
    float damage;
    float nlips;
    std::vector<std::string> log;
  };
  // Damage of zero or less picks the ricochet, at the lower bound 1. Damage 5 is held to 3 and 0.5
  // is raised to 1. With 2 lips the scale for damage 5 becomes 9, and the lip count and a flag
  // follow. The sound comes last and uses the world position, not the local one.
  const Case cases[] = {
      {0.0f, 0.0f, {"attach ricochet relative 1 1 at (0 0 2)", "far", "sound data:sound/ping at (12 0 0)"}},
      {-1.0f, 0.0f, {"attach ricochet relative 1 1 at (0 0 2)", "far", "sound data:sound/ping at (12 0 0)"}},
      {5.0f, 0.0f, {"attach spark relative 1 3 at (0 0 2)", "sound data:sound/hit at (12 0 0)"}},
      {0.5f, 0.0f, {"attach spark relative 1 1 at (0 0 2)", "sound data:sound/hit at (12 0 0)"}},
      {5.0f, 2.0f, {"attach spark relative 1 9 at (0 0 2)", "nlips 2", "flag 4", "sound data:sound/hit at (12 0 0)"}},
  };
  for (const Case& c : cases) {
    // The hit effect is set again for each case because the lip count is part of it.
    fire.setEffect(WeaponFireStatic::Hit, {"spark", "data:sound/hit", c.nlips, {1.0f, 3.0f}, false});
    m_services.log.clear();
    EffectCreate::hitEffect(&fire, &target, c.damage, at, along);
    EXPECT_EQ(m_services.log, c.log) << "damage " << c.damage << ", lips " << c.nlips;
  }
  // Straight down the target's z axis: rows b, a and the z axis.
  vector3 a;
  vector3 b;
  // The travel direction (3, 0, 0) becomes the target's own +z. The expected rows are built from
  // the same helper, so the test does not fix which perpendicular pair it returns.
  mathlibMakePerpendicularVectors(vector3(0.0f, 0.0f, 1.0f), a, b);
  EXPECT_EQ(m_services.attachedOrientation, matrix3(b.x, b.y, b.z, a.x, a.y, a.z, 0.0f, 0.0f, 1.0f));

  // Dropped by the level of detail: only the sound.
  m_services.lodDrops = true;
  m_services.log.clear();
  EffectCreate::hitEffect(&fire, &target, 5.0f, at, along);
  EXPECT_EQ(m_services.log, (std::vector<std::string>{"sound data:sound/hit at (12 0 0)"}));
  m_services.log.clear();
  EffectCreate::hitEffect(nullptr, &target, 5.0f, at, along);
  EXPECT_TRUE(m_services.log.empty()) << "no static, nothing";
}

TEST_F(EffectCreateTest, EventEffectsServeTheirKindsAndFallBackToTheirDefaultNames) {
  vr2test::TestSob ship(SobType::Ship);
  vr2test::TestSob missile(SobType::Missile);
  m_services.events = {"Burst"};
  // Radiation and latch effects need a ship and the missile trail needs a missile, so these three
  // calls each pass the wrong kind.
  EffectCreate::radiationEffect(&missile, nullptr, true);
  EffectCreate::missileTrailEffect(&ship, nullptr);
  EffectCreate::latchStartEffect(&missile, nullptr);
  EXPECT_TRUE(m_services.log.empty()) << "ships-only and missiles-only effects skip the other kinds";
  // "Unknown" is not among the visual's events, so the default Death starts. "Burst" is, so it
  // starts by its own name. The null object after them adds nothing to the log.
  EffectCreate::deathEffect(&ship, "Unknown");
  EffectCreate::deathEffect(&missile, "Burst");
  EffectCreate::deathEffect(nullptr, "Burst");
  // The last argument chooses between start and stop, and a null name takes the default event.
  EffectCreate::cloakGenEffect(&ship, nullptr, false);
  EffectCreate::missileTrailEffect(&missile, nullptr);
  EffectCreate::radiationEffect(&ship, "Burst", false);
  EffectCreate::fullResourcesEffect(&ship, nullptr, true);
  EXPECT_EQ(m_services.log, (std::vector<std::string>{"start Death", "start Burst", "stop Cloaking", "start MissileTrail",
                                                     "stop Burst", "start ResourcingFull"}));
}

TEST_F(EffectCreateTest, FreeStandingEffectsPassLevelOfDetailAndCullingAndFaceTheirWay) {
  EffectCreate::defenseFieldHitEffect("shimmer", vector3(1.0f, 2.0f, 3.0f), vector3(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(m_services.log, (std::vector<std::string>{"create shimmer 2", "scale 1.000000"}));
  // Row 3 of the matrix holds the position.
  EXPECT_EQ(m_services.transform.GetRow(3), vector3(1.0f, 2.0f, 3.0f));
  for (const bool lod : {true, false}) {
    m_services.lodDrops = lod;
    // One refusal is active at a time, so each check is shown to stop the effect without the
    // other.
    m_services.cullRefuses = !lod;
    m_services.log.clear();
    EffectCreate::defenseFieldHitEffect("shimmer", vector3(), vector3(0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(m_services.log.empty()) << (lod ? "dropped by the level of detail" : "culled");
  }

  struct Case {
    vector3 from, to;
    vector3 x, y, z;
    float length;
  };
  // Row z points from start to end, and length is the distance between them. Equal points give no
  // direction, so y and length 1 are used. Along y, a y-up vector would be parallel to the
  // direction, so row y becomes (0, 0, 1), and x, the cross product of y and z, becomes (-1, 0,
  // 0).
  const Case cases[] = {
      {{5, 5, 5}, {5, 5, 5}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.0f},  // equal points: along y, tilted up
      {{0, 0, 0}, {0, 4, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 4.0f},  // along y: the tilted up vector
      {{0, 0, 0}, {0, 0, 2}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2.0f},   // along z: y up
  };
  for (const Case& k : cases) {
    EffectCreate::lightningEffect(k.from, k.to, "bolt");
    const matrix4& t = m_services.transform;
    const vector3 rows[3] = {k.x, k.y, k.z};
    for (int r = 0; r < 3; ++r) {
      // Axes are compared with a tolerance because they come from normalising. The position and
      // length below are compared exactly.
      EXPECT_NEAR(t.GetRow(r).x, rows[r].x, 1e-6f) << Text(k.to) << " row " << r;
      EXPECT_NEAR(t.GetRow(r).y, rows[r].y, 1e-6f) << Text(k.to) << " row " << r;
      EXPECT_NEAR(t.GetRow(r).z, rows[r].z, 1e-6f) << Text(k.to) << " row " << r;
    }
    EXPECT_EQ(t.GetRow(3), k.from);
    EXPECT_EQ(m_services.length, k.length);
  }
}

}  // namespace
