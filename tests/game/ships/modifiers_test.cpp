/*
 * Checks how effects given to ships turn into speed and other factors, ability marks and UI
 * entries. Names are parsed into types, an applier holds effects built from those types, and one
 * update of the universe resets the last round's temporary factors and marks before the ships'
 * effects are applied. The factor containers are also driven directly with random but repeatable
 * sequences, because their reset is static and has to find the live containers by itself. Ships
 * hold a plain pointer to their applier, so each test fills its applier first and keeps it alive
 * while updates run.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "game/ships/modifieruiinfo.h"
#include "game/ships/modifiers.h"
#include "tests/game/ships/modifier_fixture.h"

namespace {

using modtest::FakeShip;

// The relation comes last here but third in the constructor, so that most tests can leave it out.
// With the default AR_Constant the factor is high whatever the activity; low counts only for
// AR_Linear.
std::unique_ptr<ModifierMultiplier> Multiplier(MultiplierType type, InfluenceType influence, float high, float low = 1.0f,
                                               float radius = 1000.0f, ActivityRelation relation = AR_Constant) {
  return std::make_unique<ModifierMultiplier>(type, influence, relation, high, low, radius);
}

TEST(ModifierNames, ParseCaseBlindOverTheWholeText) {
  EXPECT_EQ(getMultiplierTypeFromString("maxspeed"), MT_MaxSpeed);
  // The number is pinned as well as the name, so inserting a type earlier in the enum shows up
  // here.
  EXPECT_EQ(getMultiplierTypeFromString("MAXSPEED"), 19);
  EXPECT_EQ(getMultiplierTypeFromString("MAX SPEED"), MT_None);
  EXPECT_EQ(getMultiplierTypeFromString("MAXSPEEDS"), MT_None);
  EXPECT_EQ(getMultiplierTypeFromString(nullptr), MT_None);
  EXPECT_EQ(getMultiplierTypeFromString("DefenseFieldTime"), MT_DefenseFieldTime);
  EXPECT_STREQ(multiplierTypeName(MT_Capture), "CAPTURE");
  // Zero has no name, so code that prints a type's name must be ready for a null pointer.
  EXPECT_EQ(multiplierTypeName(0), nullptr);
  EXPECT_EQ(getInfluenceTypeFromString("enemyShipsWithinRadiusIncludingSleeping"), IT_EnemyShipsWithinRadiusIncludingSleeping);
  EXPECT_EQ(getInfluenceTypeFromString("ThisShip"), IT_None);
  EXPECT_EQ(getActivityRelationFromString("linear"), AR_Linear);
  // The word None is a real relation and means constant, while an empty text fails to parse and
  // gives AR_None, which is fatal once an effect with it is applied.
  EXPECT_EQ(getActivityRelationFromString("None"), AR_Constant);
  EXPECT_EQ(getActivityRelationFromString(""), AR_None);
}

TEST(ModifierMultiplierFactor, FollowsTheActivityRelation) {
  struct Case {
    ActivityRelation relation;
    float activity;
    float factor;
  } cases[] = {{AR_Linear, 0.5f, 1.5f}, {AR_Linear, 0.0f, 1.0f}, {AR_Linear, 1.0f, 2.0f},
               {AR_Constant, 0.5f, 2.0f}, {AR_Constant, 0.0f, 2.0f}};
  for (const Case& c : cases) {
    const ModifierMultiplier m(MT_Speed, IT_ThisShipOnly, c.relation, 2.0f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(m.factor(c.activity), c.factor) << c.relation << " at " << c.activity;
  }
}

class Modifiers : public modtest::ModifierWorld {};

TEST_F(Modifiers, FactorsMultiplyUnderTheCapAndTheResetKeepsBaseFactors) {
  // MT_MaxSpeed gets a cap of its own; types not named in the table, such as MT_Speed, fall back
  // to default.
  Tuning("MultiplierCap = { default = 10, maxspeed = 2 }\n");
  MultiplierContainer c;
  c.setBaseMultiplier(MT_MaxSpeed, 3.0f);
  c.addTemporaryMultiplier(MT_MaxSpeed, 1.5f);
  c.addTemporaryMultiplier(MT_MaxSpeed, 1.5f);
  EXPECT_FLOAT_EQ(c.getTemporaryMultiplier(MT_MaxSpeed), 2.0f);  // 2.25 capped
  // Only the temporary product is capped, not the base: 3 * 2 = 6, although 6 is above the cap of
  // 2.
  EXPECT_FLOAT_EQ(c.getMultiplier(MT_MaxSpeed), 6.0f);
  c.addTemporaryMultiplier(MT_Speed, 1.5f);
  c.addTemporaryMultiplier(MT_Speed, 1.5f);
  EXPECT_FLOAT_EQ(c.getTemporaryMultiplier(MT_Speed), 2.25f);
  // The cap bounds from above only.
  c.addTemporaryMultiplier(MT_CloakingTime, 0.5f);
  EXPECT_FLOAT_EQ(c.getTemporaryMultiplier(MT_CloakingTime), 0.5f);

  // A second container, with a different type touched, shows that the static reset is not tied to
  // one object or one type.
  MultiplierContainer other;
  other.addTemporaryMultiplier(MT_VisualRange, 0.25f);
  MultiplierContainer::cleanAllTemporaryMultipliers();
  for (int t = 0; t < NUMBER_MultiplierTypes; ++t) {
    EXPECT_EQ(c.getTemporaryMultiplier(static_cast<MultiplierType>(t)), 1.0f);
    EXPECT_EQ(other.getTemporaryMultiplier(static_cast<MultiplierType>(t)), 1.0f);
  }
  EXPECT_EQ(c.getBaseMultiplier(MT_MaxSpeed), 3.0f);
}

// Containers come and go in any order (ships die, are built, are captured); the reset still
// reaches every live one, and the sanitizer build reports a dead one left in the list.
TEST_F(Modifiers, TheResetReachesEveryLiveContainerWhateverOrderTheyLeaveIn) {
  std::vector<std::unique_ptr<MultiplierContainer>> live;
  // A fixed seed makes the sequence the same on each run, so a failing round number can be
  // reproduced.
  uint32_t state = 7;
  for (int round = 0; round < 400; ++round) {
    state = state * 1664525u + 1013904223u;
    // About two rounds in three add a container, so the list tends to grow; an empty list forces
    // an addition, which also keeps the modulus below from being zero.
    if (live.empty() || (state >> 9) % 3 != 0) {
      live.push_back(std::make_unique<MultiplierContainer>());
    } else {
      // Removal picks a random position, so containers leave from the middle of the list as well
      // as from its ends.
      live.erase(live.begin() + static_cast<std::ptrdiff_t>((state >> 12) % live.size()));
    }
    for (auto& c : live) c->addTemporaryMultiplier(MT_Speed, 0.5f);
    MultiplierContainer::cleanAllTemporaryMultipliers();
    for (auto& c : live) ASSERT_EQ(c->getTemporaryMultiplier(MT_Speed), 1.0f) << round;
  }
}

// The reset visits only the containers touched since the last one: whichever are touched, in
// whichever rounds, by whatever factor (1 too), created or destroyed between and while marked,
// every live one holds exactly 1 in each temporary factor after it, and its base factors.
TEST_F(Modifiers, TheResetLeavesEveryLiveContainerAtOneWhicheverWereTouched) {
  struct Held {
    std::unique_ptr<MultiplierContainer> factors;
    // The base set at birth is kept beside the container, to tell after each reset that the base
    // was left alone.
    float base;
  };
  std::vector<Held> live;
  // A factor of 1 touches a container without changing its value, and 0 wipes out the product, so
  // the reset has to store 1 again rather than divide the factors back out.
  const float kFactors[] = {0.5f, 1.0f, 1.5f, 3.0f, 0.0f};
  uint32_t state = 11;
  // The low bits of such a generator repeat quickly, the lowest simply alternating, so they are
  // shifted away before the small moduli below are taken.
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int round = 0; round < 300; ++round) {
    // Births and deaths, the dead sometimes touched this round already.
    for (uint32_t n = next() % 4; n > 0; --n) {
      live.push_back({std::make_unique<MultiplierContainer>(), 1.0f + static_cast<float>(next() % 8)});
      live.back().factors->setBaseMultiplier(MT_MaxSpeed, live.back().base);
    }
    for (Held& held : live)
      if (next() % 3 == 0)
        held.factors->addTemporaryMultiplier(static_cast<MultiplierType>(next() % NUMBER_MultiplierTypes),
                                             kFactors[next() % 5]);
    // This comes after the touching, so the container destroyed may still be marked for the next
    // reset, which must then not visit it.
    if (!live.empty() && next() % 2 == 0) live.erase(live.begin() + static_cast<std::ptrdiff_t>(next() % live.size()));
    // Some rounds touch twice before a reset.
    if (next() % 4 == 0) continue;
    MultiplierContainer::cleanAllTemporaryMultipliers();
    for (const Held& held : live) {
      for (int t = 0; t < NUMBER_MultiplierTypes; ++t)
        ASSERT_EQ(held.factors->getTemporaryMultiplier(static_cast<MultiplierType>(t)), 1.0f) << round << " " << t;
      ASSERT_EQ(held.factors->getBaseMultiplier(MT_MaxSpeed), held.base) << round;
    }
  }
}

// A container whose factors are all 1 answers 1 without its table: over random sequences of
// base changes (back to 1 as well, and NaN), temporary factors (1 too, and products that come
// back to 1) and resets, each answer is bit for bit the product of its two factors.
TEST_F(Modifiers, TheProductIsTheFactorsProductWhicheverWereSet) {
  // With a cap of 4 a factor of 8 is cut to 4, while 2 followed by 0.5 comes back to exactly 1,
  // the value that may be answered without the table.
  Tuning("MultiplierCap = { default = 4 }\n");
  std::vector<std::unique_ptr<MultiplierContainer>> live;
  for (int i = 0; i < 6; ++i) live.push_back(std::make_unique<MultiplierContainer>());
  // 1 is listed three times so that bases often return to it. Negative zero and NaN are there
  // because a shortcut that skips the multiplication could lose a sign or a NaN.
  const float kBases[] = {1.0f, 0.5f, 2.0f, 1.0f, 0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f};
  const float kFactors[] = {1.0f, 0.5f, 2.0f, 8.0f, 0.0f};
  uint32_t state = 23;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  // Compares the stored bits, since == would take 0 and -0 for equal and would fail a NaN against
  // itself.
  const auto bits = [](float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
  };
  for (int round = 0; round < 2000; ++round) {
    MultiplierContainer& c = *live[next() % live.size()];
    // The range runs two past the last type, so the setters also receive types outside the table
    // and must leave the containers consistent.
    const auto type = static_cast<MultiplierType>(next() % (NUMBER_MultiplierTypes + 2));
    switch (next() % 6) {
      case 0: c.setBaseMultiplier(type, kBases[next() % 8]); break;
      case 1:
      case 2: c.addTemporaryMultiplier(type, kFactors[next() % 5]); break;
      case 3: MultiplierContainer::cleanAllTemporaryMultipliers(); break;
      case 4:
        // Every base back to 1, the reset's next visit may find the container clean again.
        for (int t = 0; t < NUMBER_MultiplierTypes; ++t) c.setBaseMultiplier(static_cast<MultiplierType>(t), 1.0f);
        break;
      // The replacement is built before the old container is destroyed, so both are alive for a
      // moment. The old one may be the one c refers to, which is why c is not used after the
      // switch.
      default: live[next() % live.size()] = std::make_unique<MultiplierContainer>(); break;
    }
    for (std::size_t k = 0; k < live.size(); ++k)
      for (int t = -1; t <= NUMBER_MultiplierTypes; ++t) {
        const auto asked = static_cast<MultiplierType>(t);
        const float expected = live[k]->getBaseMultiplier(asked) * live[k]->getTemporaryMultiplier(asked);
        ASSERT_EQ(bits(live[k]->getMultiplier(asked)), bits(expected)) << round << " " << k << " " << t;
      }
  }
  MultiplierContainer::cleanAllTemporaryMultipliers();
}

TEST_F(Modifiers, InfluenceTypesReachTheirShips) {
  // Source of player 0 at the origin; 1 is its ally, 2 an enemy; one of each just inside the
  // radius and one exactly on it.
  struct Case {
    InfluenceType influence;
    // Own includes allies: players 0 and 1 are allied, so the ship of player 1 is reached by the
    // own kinds and not by the enemy kinds. The radius itself is outside, as the ship at exactly
    // 100 is not reached. A ship without an owner is not reached even by the kinds for all ships,
    // though it is only 10 away.
    bool source, own, ally, enemy, onRadius, unowned;
  } cases[] = {
      {IT_ThisShipOnly, true, false, false, false, false, false},
      {IT_AllShipsWithinRadius, true, true, true, true, false, false},
      {IT_OwnShipsWithinRadius, true, true, true, false, false, false},
      {IT_EnemyShipsWithinRadius, false, false, false, true, false, false},
      {IT_AllShipsWithinRadiusExcludingThisShip, false, true, true, true, false, false},
      {IT_OwnShipsWithinRadiusExcludingThisShip, false, true, true, false, false, false},
      {IT_EnemyShipsWithinRadiusIncludingSleeping, false, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    ModifierApplier effects;
    effects.addEffect(Multiplier(MT_Speed, c.influence, 2.0f, 1.0f, 100.0f));
    FakeShip* source = Ship(0, {0, 0, 0}, &effects);
    FakeShip* own = Ship(0, {99, 0, 0});
    FakeShip* ally = Ship(1, {0, 99, 0});
    FakeShip* enemy = Ship(2, {0, 0, 99});
    FakeShip* onRadius = Ship(0, {100, 0, 0});
    FakeShip* unowned = Ship(kNoOwner, {0, 0, 10});
    updateMultipliersAndAbilities(*universe);
    const std::pair<FakeShip*, bool> expect[] = {{source, c.source}, {own, c.own},           {ally, c.ally},
                                                 {enemy, c.enemy},   {onRadius, c.onRadius}, {unowned, c.unowned}};
    for (const auto& [ship, reached] : expect)
      EXPECT_EQ(ship->m_multipliers.getTemporaryMultiplier(MT_Speed), reached ? 2.0f : 1.0f)
          << "influence " << c.influence << ", ship at " << ship->getPosition().x << "," << ship->getPosition().y << ","
          << ship->getPosition().z;
    // The ships must be gone before the next case, or this case's source would apply its effect in
    // that update as well.
    for (FakeShip* ship : {source, own, ally, enemy, onRadius, unowned}) delete ship;
  }
}

TEST_F(Modifiers, EnemiesMustBeSeenAndSleepingShipsCountOnlyForTheSleepingKind) {
  // Each influence drives its own multiplier type, so one update shows which of the two reached a
  // ship: 2 in MT_Speed for the awake kind, 3 in MT_MaxSpeed for the sleeping kind.
  ModifierApplier awakeOnly, withSleeping;
  awakeOnly.addEffect(Multiplier(MT_Speed, IT_EnemyShipsWithinRadius, 2.0f));
  withSleeping.addEffect(Multiplier(MT_MaxSpeed, IT_EnemyShipsWithinRadiusIncludingSleeping, 3.0f));
  Ship(0, {0, 0, 0}, &awakeOnly);
  Ship(0, {1, 0, 0}, &withSleeping);
  FakeShip* unseen = Ship(2, {0, 50, 0});
  // Ship() makes a new ship seen by all four players, so the sighting has to be taken back here.
  unseen->getVisibility()->clearAll();
  FakeShip* sleeping = Ship(3, {0, 60, 0});
  universe->anesthetizeSob(sleeping);
  // Player 0 sees this ship after it was put to sleep, so its sleep alone decides that MT_Speed
  // stays at 1.
  sleeping->getVisibility()->visualSpot(0);
  // A sleeping object that is no ship is never given an effect.
  auto* rock = new FakeShip(3, {0, 70, 0});
  rock->getVisibility()->visualSpot(0);
  modtest::Owners()[rock] = 3;
  universe->addSleepingSob(rock);
  updateMultipliersAndAbilities(*universe);
  EXPECT_EQ(unseen->m_multipliers.getTemporaryMultiplier(MT_Speed), 1.0f);
  EXPECT_EQ(unseen->m_multipliers.getTemporaryMultiplier(MT_MaxSpeed), 1.0f);
  EXPECT_EQ(sleeping->m_multipliers.getTemporaryMultiplier(MT_Speed), 1.0f);
  EXPECT_EQ(sleeping->m_multipliers.getTemporaryMultiplier(MT_MaxSpeed), 3.0f);
}

TEST_F(Modifiers, AbilityMarksAreClearedBeforeAnyShipApplies) {
  ModifierApplier grant, remove;
  grant.addEffect(std::make_unique<ModifierAbility>(AB_Cloak, IT_AllShipsWithinRadius, 1000.0f, true));
  remove.addEffect(std::make_unique<ModifierAbility>(AB_Move, IT_AllShipsWithinRadiusExcludingThisShip, 1000.0f, false));
  FakeShip* a = Ship(0, {0, 0, 0}, &grant);
  FakeShip* b = Ship(0, {10, 0, 0}, &remove);
  // Clearing and applying must be two passes: if each ship were cleared just before its own turn,
  // clearing b would wipe the grant a had just given it.
  updateMultipliersAndAbilities(*universe);
  // a's grant reaches b although b comes later in the list.
  EXPECT_TRUE(b->m_granted[AB_Cloak]);
  EXPECT_TRUE(a->m_granted[AB_Cloak]);
  EXPECT_TRUE(a->m_removed[AB_Move]);
  EXPECT_FALSE(b->m_removed[AB_Move]);
  // With no effects left, the second update can only clear, so marks from the first must not last.
  b->m_effects = nullptr;
  a->m_effects = nullptr;
  updateMultipliersAndAbilities(*universe);
  EXPECT_FALSE(b->m_granted[AB_Cloak]);
  EXPECT_FALSE(a->m_removed[AB_Move]);
}

// A cache is refreshed when frame plus serial is a multiple of the timing. Serial 3 with a timing
// of 10 refreshes at frames 7, 17 and 27, and the frames between reuse the stored targets.
TEST_F(Modifiers, CachesRefreshEveryTimingStepsSpreadBySerial) {
  Tuning("TimingInfo = { modifierTiming = 10 }\nMultiplierCap = { default = 10 }\n");
  ModifierApplier effects;
  // The effect is added before the ship is made because the ship sizes its cache from the number
  // of effects at construction.
  effects.addEffect(Multiplier(MT_Speed, IT_OwnShipsWithinRadiusExcludingThisShip, 2.0f, 1.0f, 100.0f));
  // Ships are made until one has serial 3; the others apply nothing and stay far away.
  FakeShip* source = Ship(0, {0, 0, 5000}, &effects);
  while (source->getSobID().getNumberPartOfID() != 3) {
    // Stops the search if the serials are already past 3, where the loop would otherwise not end.
    ASSERT_LT(source->getSobID().getNumberPartOfID(), 3u);
    source->m_effects = nullptr;
    source->setPosition({-9000, 0, 0});
    source = Ship(0, {0, 0, 5000}, &effects);
  }
  source->m_useCache = true;
  FakeShip* target = Ship(0, {1000, 0, 0});
  std::vector<uint32_t> refreshes;
  // The loop counter has to stay in step with the universe's frame count. The target enters at 1
  // but is found at 7; it is still inside at the refresh of 17, so leaving at 18 goes unnoticed
  // until 27.
  for (uint32_t frame = 0; frame < 30; ++frame) {
    // The target enters the radius at frame 1 and leaves it at frame 18.
    if (frame == 1) target->setPosition({0, 0, 5010});
    if (frame == 18) target->setPosition({1000, 0, 0});
    updateMultipliersAndAbilities(*universe);
    const float speed = target->m_multipliers.getTemporaryMultiplier(MT_Speed);
    switch (frame) {
      case 6: EXPECT_EQ(speed, 1.0f) << "not refreshed yet"; break;
      case 7: EXPECT_EQ(speed, 2.0f) << "refreshed at 7"; break;
      case 16: EXPECT_EQ(speed, 2.0f) << "cached, though it moved"; break;
      case 18: EXPECT_EQ(speed, 2.0f) << "cached, though it left"; break;
      case 27: EXPECT_EQ(speed, 1.0f) << "refreshed at 27"; break;
      default: break;
    }
    universe->incrementFrameCount();
  }
}

TEST_F(Modifiers, ATimingOfZeroCountsAsOne) {
  Tuning("TimingInfo = { modifierTiming = 0 }\nMultiplierCap = { default = 10 }\n");
  ModifierApplier effects;
  effects.addEffect(Multiplier(MT_Speed, IT_AllShipsWithinRadiusExcludingThisShip, 2.0f, 1.0f, 100.0f));
  Ship(0, {0, 0, 0}, &effects);
  FakeShip* target = Ship(1, {1000, 0, 0});
  // The target is 10 away on odd frames and 1000 away on even ones, so the factors expected are 1,
  // 2 and 1.
  for (int frame = 0; frame < 3; ++frame) {
    target->setPosition(frame % 2 ? vector3(10, 0, 0) : vector3(1000, 0, 0));
    updateMultipliersAndAbilities(*universe);
    EXPECT_EQ(target->m_multipliers.getTemporaryMultiplier(MT_Speed), frame % 2 ? 2.0f : 1.0f);
    universe->incrementFrameCount();
  }
}

TEST_F(Modifiers, DeadTargetsLeaveTheCache) {
  ModifierApplier effects;
  effects.addEffect(Multiplier(MT_Speed, IT_AllShipsWithinRadiusExcludingThisShip, 2.0f));
  FakeShip* source = Ship(0, {0, 0, 0}, &effects);
  source->m_useCache = true;
  FakeShip* target = Ship(0, {10, 0, 0});
  // Refresh now, whatever the serial.
  while ((universe->getFrameCount() + source->getSobID().getNumberPartOfID()) % 10 != 0) universe->incrementFrameCount();
  updateMultipliersAndAbilities(*universe);
  ASSERT_EQ(source->m_cache.at(0)->size(), 1u);
  delete target;
  // The dead ship has left the list by its destruction alone, before another update runs.
  EXPECT_EQ(source->m_cache.at(0)->size(), 0u);
  universe->incrementFrameCount();
  // One frame past the refresh the stored list is used again, so a pointer to the deleted ship
  // left in it would be followed here.
  updateMultipliersAndAbilities(*universe);
}

using ModifiersDeath = Modifiers;
// The parsers return IT_None and AR_None for text they do not know. Building and adding such an
// effect goes through; applying it ends the program. EXPECT_DEATH runs the call in a child
// process, so this test's world survives to make the second check.
TEST_F(ModifiersDeath, UnparsedInfluenceOrRelationIsFatal) {
  ModifierApplier badInfluence, badRelation;
  badInfluence.addEffect(Multiplier(MT_Speed, IT_None, 2.0f));
  badRelation.addEffect(Multiplier(MT_Speed, IT_ThisShipOnly, 2.0f, 1.0f, 0.0f, AR_None));
  FakeShip* ship = Ship(0, {0, 0, 0});
  EXPECT_DEATH(badInfluence.applyModifierEffects(ship, 0, {}, 1.0f, nullptr), "Unknown Influence type in Modifier Multipliers");
  EXPECT_DEATH(badRelation.applyModifierEffects(ship, 0, {}, 1.0f, nullptr), "Unknown activity relation in Modifier Multipliers");
}

TEST(ModifierUIInfo, EntriesCarryTheLoadedColoursAndUnknownNamesGoToSlotZero) {
  vr2test::TempDir dir;
  dir.write("ui/modifiers.lua",
            "Abilities = { Cloak = { colour = {0.1, 0.2, 0.3, 0.4} }, Bogus = { colour = {1, 1, 1, 1} }, Move = 5 }\n"
            "Multipliers = { maxspeed = { colour = {0.5, 0.6, 0.7, 0.8} } }\n");
  FilePath::RemoveAllAliases();
  ASSERT_TRUE(FilePath::AddAlias("data", "ui", 10, FilePathHD::Create(dir.path().c_str(), SM_Read)));
  ModifierUIInfo info;
  EXPECT_FALSE(info.hasEffectsToDraw());
  info.addEffect(ModifierAbility(AB_Cloak, IT_ThisShipOnly, 300.0f, true));
  info.addEffect(*Multiplier(MT_MaxSpeed, IT_OwnShipsWithinRadius, 2.0f, 1.0f, 500.0f));
  // The files are out of reach from here on, so the colours checked below must already have been
  // loaded.
  FilePath::RemoveAllAliases();
  ASSERT_EQ(info.entries().size(), 2u);
  EXPECT_FALSE(info.entries()[0].isMultiplier);
  EXPECT_EQ(info.entries()[0].ability, AB_Cloak);
  EXPECT_EQ(info.entries()[0].radius, 300.0f);
  EXPECT_FLOAT_EQ(info.entries()[0].colour.z, 0.3f);
  EXPECT_TRUE(info.entries()[1].isMultiplier);
  EXPECT_EQ(info.entries()[1].multiplierType, MT_MaxSpeed);
  EXPECT_FLOAT_EQ(info.entries()[1].colour.w, 0.8f);
  // The unknown name Bogus is the one entry with colour 1, and it ends up in the slot of AB_None.
  EXPECT_FLOAT_EQ(ModifierUIInfo::abilityColours()[AB_None].x, 1.0f);
  // Move is given a number instead of a table, so its colour stays at zero and the load carries
  // on.
  EXPECT_EQ(ModifierUIInfo::abilityColours()[AB_Move].x, 0.0f);
  EXPECT_TRUE(info.hasEffectsToDraw());
}

}  // namespace
