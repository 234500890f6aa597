// Weapon fire: fire types from ".wf" files, the spawn's accuracy roll, aim and effects, and the
// hit decision with its draws on the weapons' stream.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/defs/sctobjectload.h"
#include "game/players/gamerandom.h"
#include "game/weapons/weaponfire.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/sob/sobwithmeshstatic.h"
#include "game/world/universe.h"
#include "game/world/physics/zeromassbody.h"
#include "game/world/upcalls.h"
#include "app/appcalls.h"
#include "app/savegame/savegamedata.h"
#include "support/report_capture.h"
#include "tests/game/weapons/weapon_fakes.h"
#include "tests/game/weapons/weapon_fixture.h"
#include "tests/game/world/static_creators.h"

namespace {

using weapontest::RecordingServices;
using weapontest::testFires;

// A ship or rock to shoot at: its type's top speed is 100 ("STILL": 0), attack family 1.
class Target : public Sob {
 public:
  // The velocity is fixed at construction, so a test picks the victim's speed when it calls
  // AddTarget.
  Target(SobType type, const char* name, const vector3& velocity) : Sob(type, name), m_velocity(velocity) {}
  const vector3& getVelocity() const override { return m_velocity; }

 private:
  vector3 m_velocity;
};

// A non-null reuse comes back untouched, so the name only decides the top speed when a new type
// object is built.
SobStatic* TargetStatic(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  auto* s = new SobWithMeshStatic(name, SobType::Ship);
  s->m_mainEngineMaxSpeed = name == "STILL" ? 0.0f : 100.0f;
  // Family 1 is the one for which Shooter::getAccuracy returns its accuracy field; any other
  // family gets 0.
  s->m_attackFamily = 1;
  return s;
}
// Rocks get family 2, so Shooter's accuracy against them is 0. No main engine speed is set here,
// unlike for ships.
SobStatic* RockStatic(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  auto* s = new SobStatic(name, SobType::Asteroid);
  s->m_attackFamily = 2;
  return s;
}

// Gives a spawn fixed answers. The multiplier 1.5 and the index 3 turn up again in the spawn and
// save checks, so changing them here means changing those too.
struct Shooter : WeaponFireShooter {
  float accuracy = 1.0f;
  float getAccuracy(int32_t family) const override { return family == 1 ? accuracy : 0.0f; }
  float getDamageMultiplier() const override { return 1.5f; }
  int32_t getWeaponIndex() const override { return 3; }
};

// Returned by ApplyResult for each result applied, whatever amounts the weapon file gives. Two
// results at 7 make the 14 that the scar check expects.
float s_damagePerResult = 0.0f;
std::vector<std::string> s_fireApplied;
// Stands in for the real applier: it logs the result's type number with the zeroSpeed flag and
// deals no damage itself.
float ApplyResult(WeaponFire&, Sob*, const vector3&, const vector3&, const WeaponResult& result, bool zeroSpeed) {
  s_fireApplied.push_back(std::to_string(result.type) + (zeroSpeed ? " still" : " moving"));
  return s_damagePerResult;
}

// Sets up the physics engine, the random streams, the world's upcalls, fake fire makers and one
// loaded weapon, "Cannon", for each test. Much of this is global state, so whatever SetUp installs
// must be undone in TearDown, or it would leak into the next test.
class WeaponFireTest : public weapontest::WeaponDefsTest {
 protected:
  void SetUp() override {
    // The engine starts before the base fixture and shuts down after it, so the base's setup and
    // teardown both run with physics available.
    PhysicsEngine::startup();
    WeaponDefsTest::SetUp();
    initAllRandomStreams();
    // Filling in a copy of the current table keeps the entries that weaponFireFillUpCalls does not
    // set.
    WorldUpCalls world = worldUpCalls();
    weaponFireFillUpCalls(world);
    setWorldUpCalls(world);
    weapontest::recordWeaponsUpCalls(&m_services);
    for (WeaponFireType t : {WeaponFireType::Bullet, WeaponFireType::InstantHit, WeaponFireType::SphereBurst})
      wfSetWeaponFireMakerForTests(t, weapontest::MakeTestFire);
    wfSetResultApplierForTests(ApplyResult);
    vr2test::setStaticCreate(SobType::Ship, TargetStatic);
    vr2test::setStaticCreate(SobType::Asteroid, RockStatic);
    vr2test::setStaticCreate(SobType::DustCloud, weapontest::DustStatic);
    DefineFire("Shell", "firefx = 'Flash'\nscartype = 'Dent'\n");
    // Two 'Hit' results, so the hit test can check that both are applied, in this order, and that
    // their damage is added up.
    DefineWeapon("Cannon", Gun(), "AddWeaponResult(NewWeaponType, 'Hit', 'DamageHealth', 'Target', 10, 20)\n"
                                  "AddWeaponResult(NewWeaponType, 'Hit', 'Push', 'Target', 1, 1)");
    ASSERT_NE(Weapon("Cannon"), nullptr) << solLoadFailure();
    // Drops the calls recorded while the weapon loaded. The spawn tests compare the whole list, so
    // leftovers would make them fail.
    m_services.calls.clear();
    s_fireApplied.clear();
    s_damagePerResult = 0.0f;
  }

  void TearDown() override {
    // Fires go first, while the targets they were shot at and the physics engine still exist.
    testFires().clear();
    m_targets.clear();
    wfRestoreWeaponFireMakersForTests();
    wfSetResultApplierForTests(nullptr);
    weapontest::recordWeaponsUpCalls(nullptr);
    setWorldUpCalls({});
    shutdownAllRandomStreams();
    WeaponDefsTest::TearDown();
    PhysicsEngine::shutdown();
  }

  // Under the tree's own "scripts" folder: the data alias matches folder names in any case.
  void DefineFire(const std::string& name, const std::string& body) {
    m_dir.write("scripts/WeaponFire/" + name + "/" + name + ".wf", body);
  }
  // The returned pointer stays valid until TearDown: the vector holds unique_ptrs, so its growth
  // moves the pointers and not the targets.
  Target* AddTarget(const char* name, const vector3& velocity, SobType type = SobType::Ship) {
    m_targets.push_back(std::make_unique<Target>(type, name, velocity));
    return m_targets.back().get();
  }
  // Shoots from {1, 2, 3} with the identity orientation, which sends a bullet along +z. The
  // default shooter has accuracy 1, and target may be null.
  WeaponFire* Spawn(WeaponFireType type, Sob* target, const Shooter& shooter = Shooter()) {
    return wfSpawnWeaponFire(nullptr, shooter, "Fire", type, "Shell", {1, 2, 3}, matrix3::ident, Weapon("Cannon"),
                             nullptr, target);
  }
  /// The weapons' stream's next number, leaving the stream where it was.
  static uint32_t PeekWeaponStream() {
    // The draw is made on a copy. Two equal peeks therefore show that the code between them drew
    // nothing, and a changed value shows that it drew.
    RandomStream copy = randomStreams->stream(RS_Weapon);
    return copy.hashRandom();
  }

  RecordingServices m_services;
  std::vector<std::unique_ptr<Target>> m_targets;
};

TEST_F(WeaponFireTest, AFireTypeFileWithoutKeysKeepsTheDefaults) {
  // The file must exist even though it sets nothing: a type with no file fails to load, as the
  // "Nowhere" check in the next test shows.
  DefineFire("Empty", "-- no keys\n");
  const auto* s = dynamic_cast<const WeaponFireStatic*>(staticGet(SobType::WeaponFire, "Empty"));
  ASSERT_NE(s, nullptr);
  for (int k = 0; k < WeaponFireStatic::EffectTypeCount; ++k) {
    const auto kind = static_cast<WeaponFireStatic::EffectTypes>(k);
    EXPECT_EQ(s->getFX(kind), "");
    EXPECT_EQ(s->getSound(kind), "");
    EXPECT_EQ(s->getNlips(kind), 0.0f);
    EXPECT_EQ(s->getFXScaleClamp(kind)[0], 0.0f);
    // This is the largest finite float, so by default the scale has no practical upper limit.
    EXPECT_EQ(s->getFXScaleClamp(kind)[1], 3.4028235e38f);
    EXPECT_FALSE(s->getFarMode(kind));
  }
  EXPECT_EQ(s->getDeathType(), "cannon");
  EXPECT_EQ(s->getScarType(), "default");
  EXPECT_EQ(s->m_bounds.radius, 5.0f);
}

TEST_F(WeaponFireTest, AFireTypeFileLoadsItsEffectsSoundsAndScarsOnce) {
  std::vector<std::string> patches;
  static std::vector<std::string>* s_patches = &patches;
  const WorldUpCalls before = worldUpCalls();
  WorldUpCalls hooks = before;
  hooks.loadPatch = [](const char* name) {
    s_patches->push_back(name);
    return 1;
  };
  setWorldUpCalls(hooks);
  // The file sets nlips, clamp and sm for both fire and bullet. The checks below expect the fire
  // values to be ignored and the bullet values to be kept.
  DefineFire("Full",
         "firefx = 'Flash'\nfire_sfx = 'Boom'\nfire_nlips = 3\nfire_clamp = { 1, 2 }\nfire_sm = 1\n"
         "bulletfx = 'Tracer'\nbullet_nlips = 0.5\nbullet_clamp = { 0.25, 4 }\nbullet_sm = 1\n"
         "hit_sfx = ''\nblowthrough_sfx = 'Zing'\nmiss_nlips = 2\n"
         "deathtype = 'burn'\nscartype = 'Scorch'\n");
  const auto* s = dynamic_cast<const WeaponFireStatic*>(staticGet(SobType::WeaponFire, "Full"));
  // The hooks go back before the first ASSERT, because a failed ASSERT leaves the test at once and
  // would skip a later restore.
  setWorldUpCalls(before);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getFX(WeaponFireStatic::Fire), "Flash");
  EXPECT_EQ(s->getSound(WeaponFireStatic::Fire), "data:sound/sfx/etg/Boom");
  // The muzzle effect has no level of detail, clamp or far mode.
  EXPECT_EQ(s->getNlips(WeaponFireStatic::Fire), 0.0f);
  EXPECT_EQ(s->getFXScaleClamp(WeaponFireStatic::Fire)[1], 3.4028235e38f);
  EXPECT_FALSE(s->getFarMode(WeaponFireStatic::Fire));
  EXPECT_EQ(s->getNlips(WeaponFireStatic::Bullet), 0.5f);
  EXPECT_EQ(s->getFXScaleClamp(WeaponFireStatic::Bullet)[0], 0.25f);
  EXPECT_EQ(s->getFXScaleClamp(WeaponFireStatic::Bullet)[1], 4.0f);
  EXPECT_TRUE(s->getFarMode(WeaponFireStatic::Bullet));
  EXPECT_EQ(s->getSound(WeaponFireStatic::Hit), "");
  EXPECT_EQ(s->getNlips(WeaponFireStatic::Miss), 2.0f);
  EXPECT_EQ(s->getDeathType(), "burn");
  EXPECT_EQ(s->getScarType(), "Scorch");
  // Comparing whole lists also catches repeats: a sound, effect or scar loaded twice would add an
  // entry.
  EXPECT_EQ(patches, (std::vector<std::string>{"data:sound/sfx/etg/Boom", "data:sound/sfx/etg/Zing"}));
  EXPECT_EQ(m_services.calls,
            (std::vector<std::string>{"loadEffectType Flash", "loadEffectType Tracer", "scarTypeGet Scorch"}));

  // The capture has to exist before the lookup so that it sees the report the failed load makes.
  vr2test::ReportCapture capture;
  EXPECT_EQ(staticGet(SobType::WeaponFire, "Nowhere"), nullptr);
  EXPECT_TRUE(capture.contains("WEAPON FIRE ERROR: Could not load weapon fire Nowhere"));
}

TEST_F(WeaponFireTest, ASpawnRollsAimsAndPlaysItsEffects) {
  Target* target = AddTarget("MOVER", {0, 0, 0});
  WeaponFire* fire = Spawn(WeaponFireType::Bullet, target);
  ASSERT_NE(fire, nullptr);
  EXPECT_TRUE(fire->m_accurate);  // accuracy 1: every fraction passes
  EXPECT_EQ(fire->m_type, WeaponFireType::Bullet);
  EXPECT_EQ(fire->m_weaponOwnerID, 3);
  EXPECT_EQ(fire->m_weaponName, "Cannon");
  EXPECT_EQ(fire->getDamageMultiplier(), 1.5f);
  // The time to cover 1500 units at the speed of 2000 checked below, plus a tenth: 0.75 * 1.1 =
  // 0.825.
  EXPECT_FLOAT_EQ(fire->m_expireTime, 1500.0f / 2000.0f * 1.1f);
  EXPECT_EQ(fire->getVelocity(), (vector3{0, 0, 2000}));
  EXPECT_EQ(fire->getPosition(), (vector3{1, 2, 3}));
  EXPECT_EQ(fire->getEffect(), 1u);
  // The order counts as well: muzzle effect, then fire event, then the effect that travels with
  // the bullet.
  EXPECT_EQ(m_services.calls, (std::vector<std::string>{"fireEffect Flash at (1 2 3) along (0 0 1)", "fireEvent Fire 1",
                                                        "bulletEffect Shell"}));

  // An instant hit stands still for its lifetime and gets its beam later.
  m_services.calls.clear();
  WeaponFire* beam = Spawn(WeaponFireType::InstantHit, target);
  ASSERT_NE(beam, nullptr);
  EXPECT_EQ(beam->getVelocity(), vector3::zero);
  EXPECT_EQ(beam->getEffect(), 0u);
  // One call fewer than the bullet's three, in line with the effect id still being 0.
  EXPECT_EQ(m_services.calls.size(), 2u);

  // Without a maker for the kind nothing is made.
  wfSetWeaponFireMakerForTests(WeaponFireType::SphereBurst, nullptr);
  EXPECT_EQ(Spawn(WeaponFireType::SphereBurst, target), nullptr);
}

TEST_F(WeaponFireTest, AccuracyRollsAndBulletErrorsDrawTheSameOnEveryCopy) {
  Target* target = AddTarget("MOVER", {0, 0, 0});
  Shooter shooter;
  shooter.accuracy = 0.5f;
  struct Shot {
    bool accurate;
    vector3 velocity;
  };
  // Resetting the seeds starts both rounds from the same stream state, so shot i of one round must
  // match shot i of the other. A draw added or dropped on only one round would shift the shots
  // after it.
  auto fireTwenty = [&] {
    randomStreams->resetAllSeeds();
    std::vector<Shot> shots;
    for (int i = 0; i < 20; ++i) {
      WeaponFire* f = Spawn(WeaponFireType::Bullet, target, shooter);
      // Copies the values out, so the comparison does not depend on the fires themselves.
      shots.push_back({f->m_accurate, f->getVelocity()});
    }
    return shots;
  };
  const std::vector<Shot> first = fireTwenty();
  const std::vector<Shot> second = fireTwenty();
  int accurate = 0;
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].accurate, second[i].accurate);
    EXPECT_EQ(first[i].velocity, second[i].velocity);
    accurate += first[i].accurate ? 1 : 0;
    // An inaccurate bullet is off by 1 to 2 percent on each axis.
    const vector3 d = first[i].velocity * (1.0f / 2000.0f);
    if (first[i].accurate) {
      EXPECT_EQ(d, (vector3{0, 0, 1}));
    } else {
      // The aim is (0, 0, 1), so 1 is taken off z to leave only the error. The limits are slightly
      // wider than 0.01 to 0.02 to allow for rounding: a sideways speed of 30 gives 0.015 and
      // passes, while 10 gives 0.005 and fails.
      for (float c : {d.x, d.y, d.z - 1.0f}) {
        EXPECT_GE(std::fabs(c), 0.0099f);
        EXPECT_LE(std::fabs(c), 0.0201f);
      }
    }
  }
  // Both outcomes must occur, or one branch of the loop above would have checked nothing.
  EXPECT_GT(accurate, 0);
  EXPECT_LT(accurate, 20);

  // A target that resolves to nothing is always hit and draws nothing.
  const uint32_t next = PeekWeaponStream();
  // The shooter's accuracy is still 0.5 here, so a true result cannot be put down to a perfect
  // shooter.
  WeaponFire* blind = Spawn(WeaponFireType::Bullet, nullptr, shooter);
  EXPECT_TRUE(blind->m_accurate);
  EXPECT_EQ(PeekWeaponStream(), next);
}

TEST_F(WeaponFireTest, AnInaccurateShotHitsBySpeedFractionAndTheDamageFlag) {
  // The draws field tells whether one hit decision takes a number from the weapons' stream. Copies
  // of the game stay in step only if they draw equally often, so this matters as much as the
  // outcome.
  struct Case {
    const char* name;
    SobType type;
    float speed;
    bool draws;
    bool alwaysHits, neverHits;
  };
  // The fraction is speed over the type's top speed: 4 / 100 = 0.04 hits without a draw, while 30
  // / 100 = 0.3 misses but still uses up a number. The rock misses without drawing.
  const Case cases[] = {
      {"MOVER", SobType::Ship, 4.0f, false, true, false},   // below 5 percent
      {"MOVER", SobType::Ship, 30.0f, true, false, true},   // 30 percent or more
      {"MOVER", SobType::Ship, 100.0f, true, false, true},
      {"STILL", SobType::Ship, 50.0f, false, true, false},  // no top speed: counts as at rest
      {"ROCK", SobType::Asteroid, 0.0f, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.speed));
    Target* victim = AddTarget(c.name, {c.speed, 0, 0}, c.type);
    // A null target makes the spawn accurate without a roll, so the flag has to be cleared by hand
    // to reach the speed rule.
    WeaponFire* fire = Spawn(WeaponFireType::Bullet, nullptr);
    fire->setAccurate(false);
    // Repeating the decision makes it unlikely that an outcome left to chance would pass as always
    // or never.
    for (int i = 0; i < 40; ++i) {
      const uint32_t next = PeekWeaponStream();
      const bool hit = fire->hitsSob(victim, {}, {0, 1, 0});
      EXPECT_EQ(PeekWeaponStream() != next, c.draws);
      if (c.alwaysHits) {
        EXPECT_TRUE(hit);
      }
      if (c.neverHits) {
        EXPECT_FALSE(hit);
      }
    }
  }
  // In between the chance falls off: some hits, some misses, each with one draw.
  Target* mid = AddTarget("MOVER", {15, 0, 0});
  WeaponFire* fire = Spawn(WeaponFireType::Bullet, nullptr);
  fire->setAccurate(false);
  int hits = 0;
  for (int i = 0; i < 100; ++i) hits += fire->hitsSob(mid, {}, {0, 1, 0}) ? 1 : 0;
  EXPECT_GT(hits, 0);
  EXPECT_LT(hits, 100);

  // The "damage" key of the weapon's accuracy makes the rock's family always hit.
  DefineWeapon("Flak", Gun(), "setAccuracy(NewWeaponType, 0.5, { Frigate = 0.5, damage = 1 })");
  Target* rock = AddTarget("ROCK", {}, SobType::Asteroid);
  WeaponFire* flak = wfSpawnWeaponFire(nullptr, Shooter(), "", WeaponFireType::Bullet, "Shell", {}, matrix3::ident,
                                       Weapon("Flak"), nullptr, nullptr);
  ASSERT_NE(flak, nullptr);
  flak->setAccurate(false);
  EXPECT_TRUE(flak->hitsSob(rock, {}, {0, 1, 0}));
}

// Spawned at a real target by a shooter of accuracy 1, so the fire is accurate and the speed rule
// does not stand in the way of the hit.
TEST_F(WeaponFireTest, AHitAppliesEveryHitResultAndScarsWithTheirSum) {
  Target* victim = AddTarget("MOVER", {});
  WeaponFire* fire = Spawn(WeaponFireType::Bullet, victim);
  m_services.calls.clear();
  s_damagePerResult = 7.0f;
  EXPECT_TRUE(fire->hitsSob(victim, {1, 1, 1}, {0, 1, 0}));
  // "moving" only means that the zeroSpeed flag was false; this victim's own velocity is zero,
  // though its type has a top speed of 100.
  EXPECT_EQ(s_fireApplied, (std::vector<std::string>{"0 moving", "2 moving"}));
  EXPECT_TRUE(m_services.calls.empty());  // scars are off

  m_services.scars = true;
  EXPECT_TRUE(fire->hitsSob(victim, {1, 1, 1}, {0, 1, 0}));
  // The damage is 7 + 7 = 14 and "Dent" is the scartype of Shell. The direction is the fire's
  // heading, not the {0, 1, 0} handed to hitsSob.
  EXPECT_EQ(m_services.calls, (std::vector<std::string>{"onWeaponHit Dent damage 14 along (0 0 1)"}));
}

TEST_F(WeaponFireTest, FireIgnoresItsLivingOwnerAndDustCloudsAndCountsItsLifeDown) {
  Target* owner = AddTarget("MOVER", {});
  Target* other = AddTarget("MOVER", {});
  Target* dust = AddTarget("MOVER", {}, SobType::DustCloud);
  WeaponFire* fire = wfSpawnWeaponFire(owner, Shooter(), "Fire", WeaponFireType::Bullet, "Shell", {}, matrix3::ident,
                                       Weapon("Cannon"), nullptr, other);
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(fire->getOwner(), owner);
  EXPECT_EQ(fire->getOwnerShip(), owner);
  EXPECT_TRUE(fire->ShouldIgnore(owner));
  EXPECT_TRUE(fire->ShouldIgnore(dust));
  EXPECT_FALSE(fire->ShouldIgnore(other));
  // Once the owner is dead the same pointer is no longer ignored, so the exemption depends on the
  // owner's state and not on identity alone.
  owner->setDead(true);
  EXPECT_FALSE(fire->ShouldIgnore(owner));

  const float life = fire->m_expireTime;
  // Life starts at 0.825, so after 0.1 there is 0.725 left and update still returns 0.
  EXPECT_EQ(fire->update(0.1f), 0);
  EXPECT_FLOAT_EQ(fire->m_expireTime, life - 0.1f);
  // Shell's file sets no bounds, so this is the type's default radius.
  EXPECT_EQ(fire->GetBoundingSphere().radius, 5.0f);
}

TEST_F(WeaponFireTest, FireFromAResultIsAccurateWithoutADrawOrMuzzleEffect) {
  const uint32_t next = PeekWeaponStream();
  WeaponFire* fire =
      wfSpawnWeaponFireWithoutWeapon(Weapon("Cannon"), {5, 0, 0}, {0, 1, 0}, matrix3::ident, 2);
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(PeekWeaponStream(), next);
  EXPECT_TRUE(fire->m_accurate);
  EXPECT_EQ(fire->m_playerIndex, 2);
  EXPECT_EQ(fire->getOwner(), nullptr);
  EXPECT_EQ(fire->getVelocity(), (vector3{0, 2000, 0}));
  // Neither a fireEffect nor a fireEvent entry may appear, only the bullet's own effect.
  EXPECT_EQ(m_services.calls, (std::vector<std::string>{"bulletEffect Shell"}));
}

TEST_F(WeaponFireTest, AFireRoundTripsItsFieldsAndFindsItsWeaponAgain) {
  SaveObjectRegistryInstall("ZeroMassBody", [](SaveGameData* d) -> SaveObject* { return new ZeroMassBody(d); });
  // Fire and its body are made unlisted; a save lists them, as the world and the engine do.
  AppCall::PhysicsAddMissingSaveObjects.install([] { PhysicsEngine::i().AddMissingSaveObjects(); });
  SaveObjectRegistryInstall("Bullet", [](SaveGameData* data) -> SaveObject* {
    // A loaded fire is owned by the same list as a spawned one, which is how the test finds it
    // after the load.
    testFires().push_back(std::make_unique<weapontest::TestFire>(data));
    return testFires().back().get();
  });
  Target* owner = AddTarget("MOVER", {});
  std::vector<uint8_t> image;
  {
    WeaponFire* fire = wfSpawnWeaponFire(owner, Shooter(), "Fire", WeaponFireType::InstantHit, "Shell", {4, 5, 6},
                                         matrix3::ident, Weapon("Cannon"), nullptr, nullptr);
    ASSERT_NE(fire, nullptr);
    fire->m_playerIndex = 2;
    // A spawn without a target leaves this true, so false has to travel through the save to be
    // seen below.
    fire->m_accurate = false;
    fire->setRegistered(true);
    fire->Link();
    SaveGameData data(nullptr, SM_Write, SST_Memory, SSWM_Binary);
    // The ID map, the object database and the physics statics are written in this order, and the
    // load below reads them back in the same order.
    data.beginSaving(ST_Deterministic);
    ASSERT_TRUE(data.createIDMap(ST_Deterministic));
    ASSERT_TRUE(data.saveObjectDatabase(ST_Deterministic));
    ASSERT_TRUE(PhysicsEngine::saveStatics(&data, ST_Deterministic));
    data.endSaving();
    ASSERT_FALSE(data.failed()) << data.failure();
    // Keeps the bytes beyond this block, where the writing SaveGameData is destroyed.
    image = data.stream()->bytes();
  }
  // Removes the original fire, so the size of 1 checked below can only count the loaded one.
  testFires().clear();
  SaveGameData data(image, SSWM_Binary, "fire.sav");
  // The chain stops at the first step that fails, so later steps do not run on a half-restored
  // state.
  ASSERT_TRUE(data.restoreIDMap() && data.loadObjectDatabase() && PhysicsEngine::restoreStatics(&data) && !data.failed())
      << data.failure();
  ASSERT_EQ(testFires().size(), 1u);
  const WeaponFire& loaded = *testFires()[0];
  EXPECT_EQ(loaded.m_weaponName, "Cannon");
  // Compares pointers: the loaded fire must refer to the weapon type already in memory, not to a
  // second copy of it.
  EXPECT_EQ(loaded.getWeaponStatic(), Weapon("Cannon"));
  EXPECT_EQ(loaded.m_type, WeaponFireType::InstantHit);
  EXPECT_EQ(loaded.m_playerIndex, 2);
  EXPECT_EQ(loaded.m_weaponOwnerID, 3);
  EXPECT_FALSE(loaded.m_accurate);
  EXPECT_EQ(loaded.m_globalDamageMultiplier, 1.5f);
  EXPECT_EQ(loaded.getPosition(), (vector3{4, 5, 6}));
  testFires().clear();
  // TearDown does not touch these registrations or the app call, so the test takes them out
  // itself.
  SaveObjectRegistryInstall("Bullet", nullptr);
  SaveObjectRegistryInstall("ZeroMassBody", nullptr);
  AppCall::PhysicsAddMissingSaveObjects.install(nullptr);
  SaveGameData::clearPostRestoreQueue();
}

}  // namespace
