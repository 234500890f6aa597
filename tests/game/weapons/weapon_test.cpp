// The weapon's cadence and gates: random pauses, the lock that a shot needs, activations, the
// line of fire, bursts and the choice among other targets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "game/weapons/targetlistindex.h"
#include "tests/game/weapons/gunship_fixture.h"

namespace {

using gunshiptest::kDegrees;
using gunshiptest::Shots;
using gunshiptest::WeaponWorld;

// The guns the searches among other targets are tried with: each kind of aiming, loaded,
// loading and bursting, and two that refuse for other reasons than range.
struct FallbackGun {
  const char* name;
  WeaponKind kind;
  WeaponFireType fire;
  float burstFireTime;
  int32_t burstState;
  float timeTillNextFire;
  float accuracy;
};
constexpr FallbackGun kFallbackGuns[] = {
    {"instant hit", WK_Fixed, WeaponFireType::InstantHit, 0.0f, 0, 0.0f, 1.0f},
    {"loaded shells", WK_Fixed, WeaponFireType::Bullet, 0.0f, 0, 0.0f, 1.0f},
    {"loading shells", WK_Fixed, WeaponFireType::Bullet, 0.0f, 0, 0.5f, 1.0f},
    {"fresh burst", WK_Fixed, WeaponFireType::Bullet, 1.0f, 0, 0.0f, 1.0f},
    {"burst waiting", WK_Fixed, WeaponFireType::Bullet, 1.0f, 2, 0.0f, 1.0f},
    {"negative burst time", WK_Fixed, WeaponFireType::Bullet, -1.0f, 0, 0.0f, 1.0f},
    {"gimbal", WK_Gimble, WeaponFireType::Bullet, 0.0f, 0, 0.0f, 1.0f},
    {"turret", WK_AnimatedTurret, WeaponFireType::Bullet, 0.0f, 0, 0.0f, 1.0f},
    {"no accuracy", WK_Fixed, WeaponFireType::InstantHit, 0.0f, 0, 0.0f, 0.0f},
};

class WeaponTest : public WeaponWorld {
 protected:
  // A gun of the case's kind that also searches among other targets, mounted on ship.
  Weapon& MountFallbackGun(Ship& ship, const FallbackGun& c) {
    WeaponStatic& type = NewType(c.kind);
    type.shootAtSecondaries = true;
    type.trackOutOfArc = false;
    type.weaponFireType = c.fire;
    type.burstFireTime = c.burstFireTime;
    type.burstWaitTime = 2.0f;
    type.accuracy.assign(1, c.accuracy);
    return Mount(ship, type);
  }
};

TEST_F(WeaponTest, AnIdleWeaponDrawsItsPauseBelowTheSmallerOfFireTimeAndTheCap) {
  const struct {
    float fireTime, cap;
  } kCases[] = {{2.0f, 0.6f}, {0.3f, 0.3f}};
  for (const auto& c : kCases) {
    WeaponStatic& type = NewType(WK_Fixed);
    type.fireTime = c.fireTime;
    Weapon& gun = Mount(Gunship(nullptr, {}), type);
    int draws = 0;
    float largest = 0.0f;
    for (int step = 0; step < 2000; ++step) {
      const float before = gun.m_pauseBeforeFiring;
      const auto state = StreamState();
      gun.shoot(0.1f);
      if (StreamState() == state) continue;
      ++draws;
      EXPECT_LE(before, 0.1f) << "a pause is drawn only once the last one ran out";
      EXPECT_GE(gun.m_pauseBeforeFiring, 0.0f);
      EXPECT_LT(gun.m_pauseBeforeFiring, c.cap);
      largest = std::max(largest, gun.m_pauseBeforeFiring);
    }
    EXPECT_GT(draws, 100) << c.fireTime;
    EXPECT_GT(largest, c.cap * 0.9f) << "the draws spread over the whole range";
  }
}

TEST_F(WeaponTest, OnlyATimerThatFellBelowMinusATenthDrawsAPause) {
  Weapon& gun = Mount(Gunship(nullptr, {}), NewType(WK_Fixed));
  gun.m_timeTillNextFire = 0.1f;
  auto state = StreamState();
  gun.shoot(0.1f);
  EXPECT_EQ(StreamState(), state) << "firing again exactly at 0 draws nothing";
  gun.m_timeTillNextFire = -0.05f;
  gun.shoot(0.1f);
  EXPECT_NE(StreamState(), state);
  EXPECT_EQ(gun.m_timeTillNextFire, 0.0f);

  // A slave and a dropped weapon never draw.
  state = StreamState();
  WeaponStatic& dropped = NewType(WK_Fixed);
  dropped.activation = WA_Dropped;
  Ship& ship = Gunship(nullptr, {});
  Weapon& mine = Mount(ship, dropped);
  Weapon& slave = Mount(ship, NewType(WK_Fixed));
  slave.m_slaveDriver = &gun;
  for (int step = 0; step < 20; ++step) {
    mine.shoot(0.1f);
    slave.shoot(0.1f);
  }
  EXPECT_EQ(StreamState(), state);
}

TEST_F(WeaponTest, WithoutALockNothingFiresAndFiveSecondsLaterTheTurretTurnsHome) {
  Player us(0, 1), them(1, 1);
  Ship& ship = Gunship(&us, {});
  Ship& enemy = Gunship(&them, {1000.0f, 0.0f, 0.0f});  // 90 degrees to the right
  auto& turret = Mount<WeaponAnimatedTurret>(ship, NewType(WK_AnimatedTurret));
  turret.m_pauseBeforeFiring = 100.0f;  // keeps it from firing while it turns
  const Selection none(2);
  for (int step = 0; step < 5; ++step) {
    ASSERT_TRUE(turret.lockOn(At(enemy), none));
    turret.shoot(0.1f);
  }
  const float aimed = turret.m_azimuthOffset;
  EXPECT_NEAR(aimed, -50.0f * kDegrees, 1e-4f);
  turret.m_pauseBeforeFiring = 0.0f;
  turret.m_timeTillNextFire = 0.0f;
  for (int step = 0; step < 49; ++step) EXPECT_FALSE(turret.shoot(0.1f));
  EXPECT_TRUE(Shots().empty());
  EXPECT_EQ(turret.m_azimuthOffset, aimed) << "the gun holds its aim for 5 s";
  turret.shoot(0.1f);
  turret.shoot(0.1f);
  EXPECT_GT(turret.m_azimuthOffset, aimed) << "then turns home";
}

TEST_F(WeaponTest, TheTypesActivationMustShareABitWithTheShips) {
  const struct {
    int32_t type, ship;
    bool fires;
  } kCases[] = {{WA_Special, WA_NormalOnly, false}, {WA_Special, WA_Special, true}, {WA_Normal, WA_NormalOnly, true},
                {WA_Normal, WA_Special, true},       {WA_NormalOnly, WA_Special, false}, {WA_Dropped, WA_NormalOnly, false}};
  Player us(0, 1), them(1, 1);
  Ship& enemy = Gunship(&them, {0.0f, 0.0f, 1000.0f});
  for (const auto& c : kCases) {
    Activation() = c.ship;
    WeaponStatic& type = NewType(WK_Fixed);
    type.activation = c.type;
    Ship& ship = Gunship(&us, {});
    Weapon& gun = Mount(ship, type);
    Shots().clear();
    gun.lockOn(At(enemy), Selection());
    EXPECT_EQ(gun.shoot(0.1f), c.fires) << c.type << " under " << c.ship;
    EXPECT_EQ(Shots().size(), c.fires ? 1u : 0u);
    if (c.fires) {
      EXPECT_EQ(Shots()[0].target, enemy.getSobID().getID());
      EXPECT_TRUE(enemy.m_shipsAttacking.contains(&ship)) << "the target lists its attacker";
      EXPECT_TRUE(ship.isAttacking());
      EXPECT_EQ(gun.m_timeTillNextFire, type.fireTime);
    }
  }
  // A dropped weapon fires only blind, with the dropped activation.
  WeaponStatic& dropped = NewType(WK_Fixed);
  dropped.activation = WA_Dropped;
  Weapon& mine = Mount(Gunship(&us, {}), dropped);
  EXPECT_EQ(mine.blindFire(WA_NormalOnly, {}), nullptr);
  Shots().clear();
  mine.blindFire(WA_Dropped, {0.0f, -100.0f, 0.0f});
  EXPECT_EQ(Shots().size(), 1u);
  EXPECT_EQ(mine.m_timeTillNextFire, dropped.fireTime);
}

TEST_F(WeaponTest, AnAlliedShipBlocksTheLineOfFireAndAnEnemyDoesNot) {
  Player us(0, 1), ally(1, 1), them(2, 1);
  us.setAllies(0x3);
  ally.setAllies(0x3);
  WeaponStatic& type = NewType(WK_Fixed);
  type.doLineOfFireCheck = true;
  const struct {
    Player* between;
    bool fires;
  } kCases[] = {{&ally, false}, {&us, false}, {&them, true}, {nullptr, false}};
  float x = 0.0f;
  for (const auto& c : kCases) {
    Ship& ship = Gunship(&us, {x, 0.0f, 0.0f});
    Ship& target = Gunship(&them, {x, 0.0f, 2000.0f});
    Ship& between = Gunship(c.between, {x, 0.0f, 1000.0f});
    x += 10000.0f;
    Weapon& gun = Mount(ship, type);
    ship.m_numberOfBlockedShots = 3;
    ASSERT_TRUE(gun.lockOn(At(target), Selection()));
    EXPECT_EQ(gun.shoot(0.1f), c.fires) << (c.between ? c.between->getPlayerIndex() : -1);
    EXPECT_EQ(ship.m_numberOfBlockedShots, c.fires ? 0u : 4u);
    (void)between;
  }
}

TEST_F(WeaponTest, BurstsFireForTheirTimeAndThenWait) {
  Player us(0, 1), them(1, 1);
  Ship& enemy = Gunship(&them, {0.0f, 0.0f, 1000.0f});
  WeaponStatic& type = NewType(WK_Fixed);
  type.fireTime = 0.25f;
  type.burstFireTime = 1.0f;
  type.burstWaitTime = 2.0f;
  Weapon& gun = Mount(Gunship(&us, {}), type);
  std::vector<int> steps;
  for (int step = 0; step < 60; ++step) {
    gun.lockOn(At(enemy), Selection());
    if (gun.shoot(0.1f)) steps.push_back(step);
  }
  // Within a burst the shots come a quarter second apart on the step grid; none during the
  // 2 s waits.
  ASSERT_GE(steps.size(), 6u);
  int waits = 0;
  for (size_t i = 1; i < steps.size(); ++i) {
    const int gap = steps[i] - steps[i - 1];
    EXPECT_TRUE(gap == 3 || gap == 2 || gap > 20) << "gap " << gap << " at " << steps[i];
    if (gap > 20) ++waits;
  }
  EXPECT_GE(waits, 1);
  EXPECT_GE(std::count_if(steps.begin(), steps.end(), [](int s) { return s <= 10; }), 3);
}

TEST_F(WeaponTest, AWeaponWhosePartnerIsOffTargetIsNotHeldBack) {
  Player us(0, 1), them(1, 1);
  Ship& enemy = Gunship(&them, {0.0f, 0.0f, 1000.0f});
  WeaponStatic& type = NewType(WK_Fixed);
  type.offsetFireTime = 0.5f;
  Ship& ship = Gunship(&us, {});
  Weapon& lead = Mount(ship, type);
  Weapon& follower = Mount(ship, type);
  follower.m_fireOffsetFrom = &lead;
  lead.m_isTargeted = 1;
  lead.m_timeTillNextFire = 0.8f;  // fired 0.2 s ago: the follower waits
  EXPECT_FALSE(follower.ourTurnToFire());
  lead.m_timeTillNextFire = 0.5f;
  EXPECT_TRUE(follower.ourTurnToFire());
  lead.m_timeTillNextFire = 0.9f;
  lead.m_isTargeted = 0;
  EXPECT_TRUE(follower.ourTurnToFire());
  (void)enemy;
}

TEST_F(WeaponTest, OtherTargetsAreLookedAtOnOneStepInTen) {
  Player us(0, 1), them(1, 1);
  Ship& ship = Gunship(&us, {});
  Ship& behind = Gunship(&them, {0.0f, 0.0f, -1000.0f});  // outside the cone
  Ship& ahead = Gunship(&them, {0.0f, 100.0f, 1000.0f});
  WeaponStatic& type = NewType(WK_Fixed);
  type.shootAtSecondaries = true;
  type.trackOutOfArc = false;
  type.weaponFireType = WeaponFireType::InstantHit;  // tests the cone every time
  Weapon& gun = Mount(ship, type);
  Selection others;
  others.push_back(&behind);
  others.push_back(&ahead);
  int switched = 0;
  for (int step = 0; step < 10; ++step) {
    gun.resetTarget();
    EXPECT_TRUE(gun.target(At(behind), others));
    if (gun.m_ActualTarget.getTarget() == &ahead) ++switched;
    universe->incrementFrameCount();
  }
  EXPECT_EQ(switched, 1);
}

// The search among other targets passes over what is out of range once the gun has promised
// to refuse it. The plain scan of every object is the reference: the same choice, and the
// same cadence state after it, for each kind of gun over fields of targets in and out of range
// (some exactly on the range's bound), of lists short and long beside the distance the walk
// reads ahead, tracked or not.
TEST_F(WeaponTest, TheChoiceAmongOtherTargetsIsThePlainScans) {
  const auto& kCases = kFallbackGuns;
  Player us(0, 1), them(1, 1);
  std::mt19937 random(66);
  std::uniform_real_distribution<float> coordinate(-8000.0f, 8000.0f);
  std::vector<Ship*> field;
  for (int i = 0; i < 60; ++i) field.push_back(&Gunship(&them, {}));
  for (const auto& c : kCases) {
    Ship& ship = Gunship(&us, {});
    Weapon& gun = MountFallbackGun(ship, c);
    auto setUp = [&] {
      gun.resetTarget();
      gun.m_burstState = c.burstState;
      gun.m_burstTimer = 0.0f;
      gun.m_timeTillNextFire = c.timeTillNextFire;
      gun.m_pauseBeforeFiring = 0.0f;
    };
    const float range = gun.getStatic()->fireParameters.weaponFireRange;
    for (int round = 0; round < 12; ++round) {
      Selection others(round % 2 == 0 ? 0u : UntrackedMask);
      const size_t sizes[] = {field.size(), 17, 9, 1};
      for (size_t i = 0; i < sizes[(round / 2) % 4]; ++i) {
        vector3 at{coordinate(random), coordinate(random), coordinate(random)};
        if (i % 7 == 3) at = gun.getWSPosition() + vector3{0.0f, 0.0f, i % 2 == 0 ? range : -range};
        field[i]->setPosition(at);
        field[i]->changedPosition();
        others.push_back(field[i]);
      }
      setUp();
      Sob* expected = nullptr;
      for (Sob* sob : others) {
        if (gun.canReachTarget(At(*sob))) {
          expected = sob;
          break;
        }
      }
      const int32_t state = gun.m_burstState;
      const float timer = gun.m_burstTimer;
      setUp();
      while ((universe->getFrameCount() + ship.getSobID().getNumberPartOfID()) % 10 != 0) universe->incrementFrameCount();
      EXPECT_EQ(gun.target(WeaponTargetInfo::zero, others), expected != nullptr) << c.name << " round " << round;
      EXPECT_EQ(gun.m_ActualTarget.getTarget(), expected) << c.name << " round " << round;
      EXPECT_EQ(gun.m_burstState, state) << c.name;
      EXPECT_EQ(gun.m_burstTimer, timer) << c.name;
    }
  }
}

// The search among other targets against the plain scan once more, over the members a battle's
// lists can hold besides ships at plain places: positions that are not numbers or are
// infinite, the wanted target itself (reachable or not, once or twice), members held twice,
// dead members, and empty and one-member lists. The reference asks the wanted target first, as
// the choice does, then tries every other member in order.
TEST_F(WeaponTest, TheChoiceAmongAwkwardOtherTargetsIsThePlainScans) {
  const auto& kCases = kFallbackGuns;
  Player us(0, 1), them(1, 1);
  std::mt19937 random(6601);
  std::uniform_real_distribution<float> coordinate(-9000.0f, 9000.0f);
  std::uniform_int_distribution<int> pick(0, 99);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<Ship*> field;
  for (int i = 0; i < 40; ++i) field.push_back(&Gunship(&them, {}));
  for (const auto& c : kCases) {
    Ship& ship = Gunship(&us, {});
    Weapon& gun = MountFallbackGun(ship, c);
    const float range = gun.getStatic()->fireParameters.weaponFireRange;
    auto setUp = [&] {
      gun.resetTarget();
      gun.m_burstState = c.burstState;
      gun.m_burstTimer = 0.0f;
      gun.m_timeTillNextFire = c.timeTillNextFire;
      gun.m_pauseBeforeFiring = 0.0f;
    };
    for (int round = 0; round < 24; ++round) {
      const size_t sizes[] = {field.size(), 2, 1, 0};
      const size_t count = sizes[round % 4];
      Selection others(round % 3 == 0 ? UntrackedMask : 0u);
      std::vector<Ship*> dead;
      for (size_t i = 0; i < count; ++i) {
        Ship& member = *field[i];
        vector3 at{coordinate(random), coordinate(random), coordinate(random)};
        const int kind = pick(random);
        if (kind < 8) at = gun.getWSPosition() + vector3{0.0f, 0.0f, kind % 2 == 0 ? range : -range};
        else if (kind < 12) at.y = nan;
        else if (kind < 14) at.x = kind % 2 == 0 ? inf : -inf;
        else if (kind < 22) at = gun.getWSPosition() + vector3{0.0f, 0.0f, 0.5f * range};  // in the cone
        member.setPosition(at);
        member.changedPosition();
        if (pick(random) < 10) {
          member.setDead(true);
          dead.push_back(&member);
        }
        if (pick(random) < 10) {
          others.push_back_no_find(&member);
          others.push_back_no_find(&member);
        } else {
          others.push_back(&member);
        }
      }
      // The wanted target: none, or a member of the list (it may also be reachable).
      Sob* wanted = count > 0 && round % 2 == 1 ? others[static_cast<uint32_t>(pick(random)) % others.size()] : nullptr;
      const WeaponTargetInfo candidate = wanted != nullptr ? At(*wanted) : WeaponTargetInfo::zero;

      setUp();
      Sob* expected = nullptr;
      WeaponTargetInfo first = candidate;
      if (wanted != nullptr) {
        gun.findNewPointOnTarget(first);
        if (gun.canReachTarget(first)) expected = wanted;
      }
      if (expected == nullptr) {
        for (Sob* sob : others) {
          if (sob != wanted && gun.canReachTarget(At(*sob))) {
            expected = sob;
            break;
          }
        }
      }
      const int32_t state = gun.m_burstState;
      const float timer = gun.m_burstTimer;

      setUp();
      while ((universe->getFrameCount() + ship.getSobID().getNumberPartOfID()) % 10 != 0) universe->incrementFrameCount();
      EXPECT_EQ(gun.target(candidate, others), expected != nullptr) << c.name << " round " << round;
      EXPECT_EQ(gun.m_ActualTarget.getTarget(), expected) << c.name << " round " << round;
      EXPECT_EQ(gun.m_burstState, state) << c.name << " round " << round;
      EXPECT_EQ(gun.m_burstTimer, timer) << c.name << " round " << round;
      for (Ship* member : dead) member->setDead(false);
    }
  }
}

// A target without a body: a place and nothing else.
class PointTarget : public Sob {
 public:
  explicit PointTarget(const vector3& at) : Sob(SobType::Ship, "Gunship"), m_position(at) {}
  const vector3& getPosition() const override { return m_position; }

 private:
  vector3 m_position;
};

// The walk among other targets as it was before the index: every member in list order, and
// after the gun's promise to refuse what is out of range only those the range test passes.
Sob* PlainWalk(Weapon& gun, const Selection& list, const Sob* wanted) {
  const float range = gun.getStatic()->fireParameters.weaponFireRange;
  bool skipFar = false;
  bool boundIncluded = false;
  vector3 mount;
  for (Sob* sob : list) {
    if (sob == wanted) continue;
    const vector3& at = sob->getPosition();
    if (skipFar && !Weapon::inRange(at, mount, range, boundIncluded)) continue;
    if (gun.canReachTarget(WeaponTargetInfo(sob, vector3::zero, vector3::zero, at))) return sob;
    if (!skipFar && gun.refusesOutOfRange(WeaponTargetInfo(sob, vector3::zero, vector3::zero, at), boundIncluded)) {
      skipFar = true;
      mount = gun.getWSPosition();
    }
  }
  return nullptr;
}

// Long lists go through the index of their positions. Many guns of every kind, turned with
// their ships or not, walk the same list again and again, as an attack order's squadrons do
// within a step, while between the walks members move (into range, onto the range's bound,
// onto each other, to places that are not numbers, infinite or huge), leave, or come back
// elsewhere in the list or twice; some members have no body. Up to three lists at once hold the same ships in other orders
// and numbers, walked in turn, as the attack orders of one step are; the plain walk is the
// reference for the choice and the cadence state.
TEST_F(WeaponTest, TheChoiceAmongLongListsThroughTheIndexIsThePlainWalks) {
  Player us(0, 1), them(1, 1);
  std::mt19937 random(6602);
  std::uniform_real_distribution<float> coordinate(-30000.0f, 30000.0f);
  std::uniform_int_distribution<int> pick(0, 99);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<Ship*> field;
  for (int i = 0; i < 300; ++i) field.push_back(&Gunship(&them, {coordinate(random), coordinate(random), 0.0f}));
  struct Armed {
    Ship* ship;
    Weapon* gun;
    const FallbackGun* kind;
  };
  std::vector<Armed> guns;
  // The guns' ships turned every way but the first copy's, from a stream of their own.
  std::mt19937 turning(6606);
  std::uniform_real_distribution<float> turn(-3.0f, 3.0f);
  for (int copy = 0; copy < 3; ++copy) {
    for (const auto& c : kFallbackGuns) {
      Ship& ship = Gunship(&us, {coordinate(random), coordinate(random), coordinate(random)});
      if (copy > 0) {
        vector3 axis{turn(turning), turn(turning), turn(turning)};
        axis.Normalize();
        ship.setCoordSys(quat(turn(turning), axis));
      }
      guns.push_back({&ship, &MountFallbackGun(ship, c), &c});
    }
  }
  const float range = guns[0].gun->getStatic()->fireParameters.weaponFireRange;
  auto place = [&](Ship& member, const vector3& at) {
    member.setPosition(at);
    member.changedPosition();
  };
  // Somewhere near one of the guns, or far, or awkward.
  auto somewhere = [&]() -> vector3 {
    const vector3 gun = guns[static_cast<size_t>(pick(random)) % guns.size()].gun->getWSPosition();
    const int kind = pick(random);
    if (kind < 30) return gun + vector3{0.3f * coordinate(random), 0.3f * coordinate(random), 0.3f * coordinate(random)};
    if (kind < 40) return gun + vector3{0.0f, 0.0f, kind % 2 == 0 ? range : -range};
    if (kind < 45) return gun + vector3{range, 0.0f, 0.0f};
    if (kind < 50) return gun + vector3{0.0f, 0.0f, 0.5f * range};  // in the cone, and on top of each other
    if (kind < 52) return {nan, 0.0f, 0.0f};
    if (kind < 54) return {0.0f, kind % 2 == 0 ? inf : -inf, 0.0f};
    if (kind < 56) return {1e30f, -1e30f, 3e38f};
    return {coordinate(random), coordinate(random), coordinate(random)};
  };
  for (Ship* member : field) place(*member, somewhere());
  // Members whose place no rigid body holds, in the cones of some of the guns.
  std::vector<std::unique_ptr<PointTarget>> points;
  std::vector<Sob*> bodiless;
  for (size_t i = 0; i < 8; ++i) {
    points.push_back(std::make_unique<PointTarget>(guns[i * 3].gun->getWSPosition() + vector3{0.0f, 0.0f, 0.5f * range}));
    bodiless.push_back(points.back().get());
  }

  // The more asks a list takes to be indexed, the longer the rounds and the rarer the changes
  // between walks, so that as many walks go through the index whatever that number is.
  const int kStretch = static_cast<int>((3 * TargetListIndex::kAsksBeforeIndex + 7) / 8);
  TargetListIndex::reset();
  const uint64_t builds = TargetListIndex::builds();
  int chosen = 0, none = 0;
  for (int round = 0; round < 40; ++round) {
    const size_t count = round % 5 == 4 ? 60 : field.size();
    std::vector<Selection> lists(1 + round % 3, Selection(round % 4 == 1 ? UntrackedMask : 0u));
    for (size_t i = 0; i < count; ++i) lists[0].push_back(field[i]);
    for (size_t i = 0; i < bodiless.size(); i += 1 + round % 3) lists[0].insert(lists[0].begin() + 3 * i, bodiless[i]);
    // The others: the same ships backwards, and runs of them (every other run, shuffled, some
    // a member short), as squadrons' ships stand in their orders' lists.
    if (lists.size() > 1)
      for (size_t i = count; i-- > 0;) lists[1].push_back(field[i]);
    if (lists.size() > 2) {
      std::vector<size_t> runs;
      for (size_t run = round % 2; run * 7 < count; run += 2) runs.push_back(run);
      std::shuffle(runs.begin(), runs.end(), random);
      for (const size_t run : runs)
        for (size_t i = run * 7; i < std::min(count, run * 7 + 7); ++i)
          if (pick(random) >= 10) lists[2].push_back(field[i]);
      lists[2].insert(lists[2].begin(), bodiless[1]);
    }
    std::vector<Ship*> dead;
    for (int walk = 0; walk < 3 * static_cast<int>(guns.size()) * kStretch; ++walk) {
      Selection& list = lists[static_cast<size_t>(walk + walk / 7) % lists.size()];
      // Between the walks, now and then: moves, list changes, repeats, bodies lost.
      const int change = walk % kStretch == 0 ? pick(random) : 100;
      Ship& member = *field[static_cast<size_t>(pick(random)) % count];
      if (change < 6) {
        place(member, somewhere());
      } else if (change < 9) {
        for (int k = 0; k < 20; ++k) place(*field[static_cast<size_t>(pick(random)) % count], somewhere());
      } else if (change < 11) {
        list.remove(&member);
        list.push_back(&member);
      } else if (change < 12) {
        list.push_back_no_find(&member);
      } else if (change < 13) {
        list.remove(&member);
      } else if (change < 14 && round % 8 == 7 && dead.empty()) {
        member.setDead(true);
        dead.push_back(&member);
      }
      Armed& armed = guns[static_cast<size_t>(walk) % guns.size()];
      Weapon& gun = *armed.gun;
      const FallbackGun& c = *armed.kind;
      auto setUp = [&] {
        gun.resetTarget();
        gun.m_burstState = c.burstState;
        gun.m_burstTimer = 0.0f;
        gun.m_timeTillNextFire = c.timeTillNextFire;
        gun.m_pauseBeforeFiring = 0.0f;
      };
      Sob* wanted = walk % 5 == 2 && !list.empty() ? list[static_cast<uint32_t>(pick(random)) % list.size()] : nullptr;
      const WeaponTargetInfo candidate = wanted != nullptr ? At(*wanted) : WeaponTargetInfo::zero;
      setUp();
      Sob* expected = nullptr;
      if (wanted != nullptr) {
        WeaponTargetInfo first = candidate;
        gun.findNewPointOnTarget(first);
        if (gun.canReachTarget(first)) expected = wanted;
      }
      if (expected == nullptr) expected = PlainWalk(gun, list, wanted);
      const int32_t state = gun.m_burstState;
      const float timer = gun.m_burstTimer;
      setUp();
      while ((universe->getFrameCount() + armed.ship->getSobID().getNumberPartOfID()) % 10 != 0)
        universe->incrementFrameCount();
      EXPECT_EQ(gun.target(candidate, list), expected != nullptr) << c.name << " round " << round << " walk " << walk;
      EXPECT_EQ(gun.m_ActualTarget.getTarget(), expected) << c.name << " round " << round << " walk " << walk;
      EXPECT_EQ(gun.m_burstState, state) << c.name << " round " << round;
      EXPECT_EQ(gun.m_burstTimer, timer) << c.name << " round " << round;
      ++(expected != nullptr ? chosen : none);
    }
    for (Ship* member : dead) member->setDead(false);
  }
  // A list is indexed only once it is asked often enough between changes: some hundreds of
  // builds show that many walks went through the index.
  EXPECT_GT(TargetListIndex::builds(), builds + 200) << "the walks went through the index";
  EXPECT_GT(chosen, 500);
  EXPECT_GT(none, 500);
}

// A test of one member that moves another, as the walk goes: the index no longer knows the
// moved member's place, and the walk goes on as the plain one does.
class MovingGun : public WeaponFixed {
 public:
  using WeaponFixed::WeaponFixed;
  bool canReachTarget(const WeaponTargetInfo& target) override {
    meet(target.getTarget());
    return WeaponFixed::canReachTarget(target);
  }
  bool reachesAfterRefusal(Sob* sob, const vector3& at, Refusal& refusal) override {
    meet(sob);
    return WeaponFixed::reachesAfterRefusal(sob, at, refusal);
  }
  // Its tests have an effect on members outside the cone too: it promises nothing of them.
  bool refusesOutsideCone(const Refusal&, TargetListIndex::Cone&) const override { return false; }
  void meet(const Sob* sob) {
    if (trigger == nullptr || sob != trigger) return;
    moved->setPosition(to);
    moved->changedPosition();
  }
  Sob* trigger = nullptr;
  Ship* moved = nullptr;
  vector3 to;
};

TEST_F(WeaponTest, AMemberMovedDuringTheWalkIsMetWhereItNowIs) {
  Player us(0, 1), them(1, 1);
  Ship& ship = Gunship(&us, {});
  WeaponStatic& type = NewType(WK_Fixed);
  type.shootAtSecondaries = true;
  type.trackOutOfArc = false;
  type.weaponFireType = WeaponFireType::InstantHit;  // tests the cone every time
  mounts.push_back(std::make_unique<WeaponClassSpecificInfo>(type.getName(), "Mount", "Fire"));
  auto* gun = new MovingGun(&ship);
  ship.m_weapons.push_back(gun);
  gun->bindData(&type, mounts.back().get());
  const float range = type.fireParameters.weaponFireRange;
  Selection list;
  // Far members, one behind the gun in range (outside its cone), more far members, then the
  // member that the test of the one behind brings into the cone.
  for (int i = 0; i < 100; ++i) list.push_back(&Gunship(&them, {4.0f * range, 0.0f, static_cast<float>(i) * 100.0f}));
  Ship& behind = Gunship(&them, {0.0f, 0.0f, -0.5f * range});
  list.push_back(&behind);
  for (int i = 0; i < 100; ++i) list.push_back(&Gunship(&them, {-4.0f * range, 0.0f, static_cast<float>(i) * 100.0f}));
  Ship& later = Gunship(&them, {0.0f, 4.0f * range, 0.0f});
  list.push_back(&later);
  for (int i = 0; i < 50; ++i) list.push_back(&Gunship(&them, {0.0f, -4.0f * range, static_cast<float>(i) * 100.0f}));
  auto walk = [&] {
    gun->resetTarget();
    while ((universe->getFrameCount() + ship.getSobID().getNumberPartOfID()) % 10 != 0) universe->incrementFrameCount();
    return gun->target(WeaponTargetInfo::zero, list);
  };
  const uint64_t builds = TargetListIndex::builds();
  // The last of these walks builds the index, which serves the next walk.
  for (uint32_t ask = 0; ask < TargetListIndex::kAsksBeforeIndex; ++ask) EXPECT_FALSE(walk());
  EXPECT_EQ(TargetListIndex::builds(), builds + 1);
  gun->trigger = &behind;
  gun->moved = &later;
  gun->to = {0.0f, 0.0f, 0.5f * range};
  EXPECT_TRUE(walk());
  EXPECT_EQ(gun->m_ActualTarget.getTarget(), &later);
  // The plain walk from the same places agrees.
  later.setPosition({0.0f, 4.0f * range, 0.0f});
  later.changedPosition();
  gun->resetTarget();
  EXPECT_EQ(PlainWalk(*gun, list, nullptr), &later);
}

// Past a refusal the walk asks each member without a record: the answer is canReachTarget's on
// the member's record, for guns leading their targets or not, aimed along their rest direction or
// on a gimbal, turned with their ship, of no accuracy against one family or the other, against
// members of both families in turn, moving and turning, dead, on the range's bound and the
// cone's edge to the last units of precision.
TEST_F(WeaponTest, AMemberAskedWithoutARecordIsAnsweredAsItsRecordIs) {
  Player us(0, 1), them(1, 1);
  std::mt19937 random(6605);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> pick(0, 99);
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    WeaponKind kind;
    WeaponFireType fire;
    bool lead;
    float accuracy;
  };
  const Case kCases[] = {
      {"fixed beam", WK_Fixed, WeaponFireType::InstantHit, false, 1.0f},
      {"fixed shells leading", WK_Fixed, WeaponFireType::Bullet, true, 1.0f},
      {"gimbal shells leading", WK_Gimble, WeaponFireType::Bullet, true, 1.0f},
      {"gimbal beam", WK_Gimble, WeaponFireType::InstantHit, true, 1.0f},
      {"no accuracy", WK_Fixed, WeaponFireType::InstantHit, false, 0.0f},
      {"turret", WK_AnimatedTurret, WeaponFireType::Bullet, true, 1.0f},
  };
  DefineShip("Scout", "");
  ShipStatic* scout = Type("Scout");
  ASSERT_NE(scout, nullptr);
  scout->m_attackFamily = 1;
  scout->m_localBox = Collision::OBB({-5.0f, -5.0f, -5.0f}, {5.0f, 5.0f, 5.0f});
  std::vector<Ship*> members;
  for (int i = 0; i < 60; ++i) {
    Ship& member = i % 3 == 0 ? Gunship(&them, {}) : WorldShip("Scout", &them);
    member.setAbilityActive(AB_Targeting, true);
    members.push_back(&member);
  }
  int reached = 0, refused = 0;
  for (const Case& c : kCases) {
    Ship& ship = Gunship(&us, {unit(random) * 3000.0f, unit(random) * 3000.0f, unit(random) * 3000.0f});
    vector3 axis{unit(random), unit(random), unit(random)};
    axis.Normalize();
    ship.setCoordSys(quat(unit(random) * 3.0f, axis));
    WeaponStatic& type = NewType(c.kind);
    type.weaponFireType = c.fire;
    type.useVelocityPred = c.lead;
    type.accuracy = {c.accuracy, c.accuracy == 0.0f ? 1.0f : 0.5f};
    Weapon& gun = Mount(ship, type);
    const float range = type.fireParameters.weaponFireRange;
    for (int round = 0; round < 40; ++round) {
      const vector3 mount = gun.getWSPosition();
      const vector3 ahead = gun.restToWorldVector({0.0f, 0.0f, 1.0f});
      for (Ship* member : members) {
        const int kind = pick(random);
        vector3 direction{unit(random), unit(random), unit(random)};
        direction.Normalize();
        float distance = range * (0.05f + std::fabs(unit(random)));
        if (kind < 30) direction = ahead;  // in the cone, or on the range's bound
        if (kind < 20) {
          // Near the cone's edge: the rest direction turned by about the cone's half angle.
          vector3 side = cross(ahead, direction);
          side.Normalize();
          const float angle = std::acos(type.cosMaxAngleFromNorm) * (1.0f + 0.01f * unit(random));
          direction = ahead * std::cos(angle) + side * std::sin(angle);
        }
        if (kind >= 20 && kind < 30) distance = range;
        vector3 at = mount + direction * distance;
        if (kind >= 20 && kind < 30)
          for (int steps = pick(random) % 7 - 3; steps != 0; steps += steps > 0 ? -1 : 1)
            at.x = std::nextafter(at.x, steps > 0 ? inf : -inf);
        member->setPosition(at);
        member->changedPosition();
        member->setVelocity({unit(random) * 300.0f, unit(random) * 300.0f, unit(random) * 300.0f});
        member->setAngularVelocity({unit(random), unit(random), unit(random)});
        member->setCoordSys(quat(unit(random) * 3.0f, axis));
        member->setDead(kind >= 95);
      }
      std::shuffle(members.begin(), members.end(), random);
      Weapon::Refusal refusal;
      refusal.mount = mount;
      refusal.owner = ship.getPosition();
      refusal.frame = ship.getCoordSys();
      for (Ship* member : members) {
        gun.m_timeTillNextFire = 0.0f;  // loaded: the state a refusal leaves a projectile gun in
        gun.m_pauseBeforeFiring = 0.0f;
        const vector3& at = member->getPosition();
        const bool expected = gun.canReachTarget(WeaponTargetInfo(member, vector3::zero, vector3::zero, at));
        EXPECT_EQ(gun.reachesAfterRefusal(member, at, refusal), expected) << c.name << " round " << round;
        ++(expected ? reached : refused);
      }
      for (Ship* member : members) member->setDead(false);
    }
  }
  EXPECT_GT(reached, 1500) << refused;
  EXPECT_GT(refused, 3000) << reached;
}

// A gun's promise of a cone: every member its test after a refusal accepts lies inside the
// cone it gave, for guns aimed along their rest direction or on a gimbal, leading their targets
// or not, of cones narrow, wide, near a half-space or of no numbers, on mounts offset and
// turned, on ships turned every way, at places near and far, and on frames that are no
// rotations; members on the cone's edge to the last units of precision, near the mount and on
// it, moving. The promise must also leave members out, or it would be worth nothing.
TEST_F(WeaponTest, EveryMemberTheTestAfterARefusalAcceptsLiesInTheGunsCone) {
  Player us(0, 1), them(1, 1);
  std::mt19937 random(6608);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> pick(0, 99);
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    WeaponKind kind;
    bool lead;
    float cosine;
  };
  const Case kCases[] = {
      {"fixed", WK_Fixed, false, 0.766044f},
      {"fixed narrow", WK_Fixed, false, 0.99999f},
      {"gimbal wide", WK_Gimble, false, 0.02f},
      {"gimbal half-space", WK_Gimble, false, 0.005f},
      {"fixed no numbers", WK_Fixed, false, std::numeric_limits<float>::quiet_NaN()},
      {"fixed leading", WK_Fixed, true, 0.766044f},
      {"gimbal leading", WK_Gimble, true, 0.9f},
      {"turret", WK_AnimatedTurret, false, 0.766044f},
  };
  const float kPlaces[] = {0.0f, 3000.0f, -1e5f, 2e7f};
  std::vector<Ship*> members;
  for (int i = 0; i < 80; ++i) members.push_back(&Gunship(&them, {}));
  int promised = 0, accepted = 0, leftOut = 0;
  for (const Case& c : kCases) {
    for (int setting = 0; setting < 8; ++setting) {
      const float far = kPlaces[setting % 4];
      Ship& ship = Gunship(&us, {far + unit(random) * 3000.0f, unit(random) * 3000.0f, far});
      vector3 axis{unit(random), unit(random), unit(random)};
      axis.Normalize();
      quat turn(unit(random) * 3.0f, axis);
      // A frame that is no rotation: its rows neither unit nor square; and one a little off.
      if (setting == 5) turn = quat(1.2f, 0.5f, -0.3f, 0.4f);
      if (setting == 7) turn = quat(turn.w * 1.00001f, turn.x * 1.00001f, turn.y * 1.00001f, turn.z * 1.00001f);
      ship.setCoordSys(turn);
      WeaponStatic& type = NewType(c.kind);
      type.weaponFireType = WeaponFireType::InstantHit;
      type.useVelocityPred = c.lead;
      type.cosMaxAngleFromNorm = c.cosine;
      Weapon& gun = Mount(ship, type);
      if (setting % 2 == 1) {
        mounts.back()->position = setting == 7 ? vector3{1200.0f, -700.0f, 3000.0f} : vector3{12.0f, -7.0f, 30.0f};
        vector3 restAxis{unit(random), unit(random), unit(random)};
        restAxis.Normalize();
        quat(unit(random) * 3.0f, restAxis).quatToMatrix3(&mounts.back()->restFrame);
      }
      const float range = type.fireParameters.weaponFireRange;
      Weapon::Refusal refusal;
      refusal.mount = gun.getWSPosition();
      refusal.owner = ship.getPosition();
      refusal.frame = ship.getCoordSys();
      TargetListIndex::Cone cone;
      if (!gun.refusesOutsideCone(refusal, cone)) continue;
      ++promised;
      const vector3 ahead = gun.restToWorldVector({0.0f, 0.0f, 1.0f});
      for (int round = 0; round < 20; ++round) {
        for (Ship* member : members) {
          vector3 direction{unit(random), unit(random), unit(random)};
          if (direction.length() < 0.1f) direction = ahead;
          direction.Normalize();
          float distance = range * std::fabs(unit(random));
          const int kind = pick(random);
          if (kind < 50) {
            // About the cone's half angle from the rest direction.
            vector3 side = cross(ahead, direction);
            side.Normalize();
            const float angle = std::acos(std::fmin(c.cosine, 1.0f)) * (1.0f + 1e-3f * unit(random));
            direction = ahead * std::cos(angle) + side * std::sin(angle);
          }
          if (kind >= 25 && kind < 60) {
            // From the places' last units of precision to past the near ball, evenly in scale.
            const float size = std::fabs(refusal.mount.x) + std::fabs(refusal.mount.y) + std::fabs(refusal.mount.z);
            distance = (size + 1.0f) * std::exp2(-30.0f + 24.0f * std::fabs(unit(random)));
          } else if (kind >= 60 && kind < 63) {
            distance = 0.0f;
          }
          vector3 at = refusal.mount + direction * std::fmin(distance, range);
          for (int steps = pick(random) % 7 - 3; steps != 0; steps += steps > 0 ? -1 : 1)
            at.x = std::nextafter(at.x, steps > 0 ? inf : -inf);
          member->setPosition(at);
          member->setVelocity({unit(random) * 300.0f, unit(random) * 300.0f, unit(random) * 300.0f});
          member->changedPosition();
          const bool reaches = gun.reachesAfterRefusal(member, at, refusal);
          const bool held = cone.holds(refusal.mount, at);
          EXPECT_TRUE(held || !reaches) << c.name << " setting " << setting << " round " << round;
          accepted += reaches;
          leftOut += !held && Weapon::inRange(at, refusal.mount, range, false);
        }
      }
    }
  }
  EXPECT_GT(promised, 20);
  EXPECT_GT(accepted, 5000);
  EXPECT_GT(leftOut, 3000);
}

TEST_F(WeaponTest, LeadingATargetUsesTwoEstimatesOfTheFlightTime) {
  Player us(0, 1), them(1, 1);
  Ship& ship = Gunship(&us, {});
  Ship& target = Gunship(&them, {0.0f, 0.0f, 1000.0f});
  target.setVelocity({100.0f, 0.0f, 0.0f});
  WeaponStatic& type = NewType(WK_Fixed);
  type.useVelocityPred = true;
  Weapon& gun = Mount(ship, type);
  const WeaponTargetInfo record = At(target);
  const float t1 = 1.0f;                              // 1000 units at 1000 per second
  const float t2 = std::sqrt(1000.0f * 1000.0f + 100.0f * 100.0f) / 1000.0f;
  const vector3 led = record.getWSTargetPosition(gun);
  EXPECT_NEAR(led.x, 100.0f * t2, 1e-3f);
  EXPECT_GT(led.x, 100.0f * t1);
  EXPECT_EQ(led.z, 1000.0f);

  type.fireParameters.weaponFireSpeed = 0.0f;  // no speed: no prediction at binding
  EXPECT_EQ(record.getWSTargetPosition(Mount(ship, type)), target.getPosition());

  // Records of nothing and of the dead.
  const WeaponTargetInfo none(nullptr, {1.0f, 2.0f, 3.0f}, {0.0f, 1.0f, 0.0f}, {4.0f, 5.0f, 6.0f});
  EXPECT_EQ(none.m_localPoint, vector3::zero);
  EXPECT_EQ(none.m_rangeTarget, vector3::zero);
  WeaponTargetInfo reset;
  reset.reset(nullptr, {1.0f, 2.0f, 3.0f}, {0.0f, 1.0f, 0.0f}, {4.0f, 5.0f, 6.0f});
  EXPECT_EQ(reset.m_localPoint, (vector3{1.0f, 2.0f, 3.0f}));
  WeaponTargetInfo onHull(&target, {0.0f, 10.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, target.getPosition());
  EXPECT_EQ(onHull.getWSTargetPosition(), (vector3{0.0f, 10.0f, 1000.0f}));
  target.setDead(true);
  EXPECT_EQ(onHull.getWSTargetPosition(), vector3::zero);
  EXPECT_EQ(onHull.getWSTargetNormal(), vector3::zero);
  EXPECT_EQ(onHull.getWSTargetPosition(gun), vector3::zero);
  target.setDead(false);
}

}  // namespace
