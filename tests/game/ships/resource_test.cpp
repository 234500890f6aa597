#include <gtest/gtest.h>

#include "game/world/physics/rigidbody.h"
#include "game/world/sob/latchmanager.h"
#include "game/world/sob/sobwithmeshstatic.h"
#include "tests/game/ships/resource_fixture.h"
#include "tests/support/save_image.h"

namespace restest {
namespace {

using RU = Resource::RU;

TEST_F(ResourceTest, RegistrationTakesTheNearestFreePointAndTheLowerOnATie) {
  SetPoints(SobType::Asteroid, "Rock", {vector3(-10.0f, 0.0f, 0.0f), vector3(10.0f, 0.0f, 0.0f)});
  Resource* rock = Rock();
  ASSERT_NE(rock, nullptr);
  EXPECT_EQ(rock->getTotalNumberOfResourcingSpaces(), 2u);
  // Both collectors are as far from one point as from the other.
  Ship& a = Collector(rock, vector3(0.0f, 50.0f, 0.0f));
  Ship& b = Collector(rock, vector3(0.0f, -50.0f, 0.0f));
  Ship& c = Collector(rock, vector3(9.0f, 0.0f, 0.0f));
  ASSERT_TRUE(rock->registerShip(&a));
  EXPECT_EQ(rock->getResourcingSpaceFor(&a), rock->getStatic()->m_resourcingPoints[0].get());
  // Registering again keeps the one point the ship holds.
  EXPECT_TRUE(rock->registerShip(&a));
  EXPECT_EQ(rock->getShipsResourcingMe().size(), 1u);
  EXPECT_EQ(rock->getNumberOfFreeResourcingSpaces(), 1u);
  ASSERT_TRUE(rock->registerShip(&b));
  EXPECT_EQ(rock->getResourcingSpaceFor(&b), rock->getStatic()->m_resourcingPoints[1].get());
  // Every point is taken: c, nearest to point 1, gets none and nothing changes.
  EXPECT_FALSE(rock->registerShip(&c));
  EXPECT_EQ(rock->getResourcingSpaceFor(&c), nullptr);
  EXPECT_EQ(rock->getNumberOfFreeResourcingSpaces(), 0u);
  rock->unRegisterShip(&a);
  EXPECT_EQ(rock->getResourcingSpaceFor(&a), nullptr);
  // The clean-up of a collector squadron whose last ship died names no ship: nothing changes.
  rock->unRegisterShip(nullptr);
  EXPECT_EQ(rock->getShipsResourcingMe().size(), 1u);
  EXPECT_EQ(rock->getResourcingSpaceFor(&b), rock->getStatic()->m_resourcingPoints[1].get());
  ASSERT_TRUE(rock->registerShip(&c));
  EXPECT_EQ(rock->getResourcingSpaceFor(&c), rock->getStatic()->m_resourcingPoints[0].get());
}

TEST_F(ResourceTest, TheWorldStepHarvestsInFixedPointAndReleasesFullCollectorsAndEmptyAsteroids) {
  SetPoints(SobType::Asteroid, "Rock", {vector3(0.0f, 0.0f, 0.0f)});
  struct Case {
    const char* what;
    int32_t rockRaw;   // RUs left in the asteroid
    int32_t loadRaw;   // what the collector carries
    int32_t takenRaw;  // what the step moves from the asteroid to the collector
    bool released;
  };
  const int32_t full = 100 * 1024;
  const Case cases[] = {
      {"2 RU/s for 0.1 s", 1001 * 1024, 0, 204, false},
      {"an asteroid of 0.1 RU", 102, 0, 102, true},
      {"one step from full", 1001 * 1024, full - 50, 50, true},
      {"over its capacity", 1001 * 1024, full + 300, -300, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Resource* rock = Rock();
    ASSERT_NE(rock, nullptr);
    rock->setResourceValue(RU::fromRaw(c.rockRaw));
    Ship& ship = Collector(rock);
    ship.increaseResources(RU::fromRaw(c.loadRaw), PRT_Harvest);
    ASSERT_TRUE(rock->registerShip(&ship));
    ASSERT_TRUE(rock->latchShip(&ship));
    ASSERT_TRUE(ship.isLatched());
    universe->simulate();
    EXPECT_EQ(ship.getResources().raw, c.loadRaw + c.takenRaw);
    EXPECT_EQ(rock->getResourceValue().raw, c.rockRaw - c.takenRaw);
    EXPECT_EQ(rock->getShipsResourcingMe().contains(&ship), !c.released);
    EXPECT_EQ(Command(ship).done, c.released ? 1 : 0);
    if (c.released) {
      EXPECT_FALSE(ship.isLatched());
      EXPECT_EQ(rock->getNumberOfFreeResourcingSpaces(), 1u);
    }
    rock->makeDead(Sob::Ordinary, 0);
    universe->simulate();
  }
}

// The rock holds its collector where the collector's own latch brought it: the latch joint of
// the collector's type on the point, lifted by the collector's radius along the point's up, so
// the collector does not jump when the rock takes it over.
TEST_F(ResourceTest, ARockHoldsItsCollectorWithTheCollectorsLatchJointOnItsPoint) {
  const vector3 point(10.0f, 0.0f, 0.0f);
  SetPoints(SobType::Asteroid, "Rock", {point});
  auto* type = dynamic_cast<SobWithMeshStatic*>(staticGet(SobType::Ship, "Collector"));
  ASSERT_NE(type, nullptr);
  const vector3 joint(0.0f, -6.0f, 18.0f);
  type->m_latchPosition = joint;
  Resource* rock = Rock();
  ASSERT_NE(rock, nullptr);
  Ship& ship = Collector(rock, vector3(0.0f, 80.0f, 0.0f));
  ASSERT_TRUE(rock->registerShip(&ship));
  ASSERT_TRUE(rock->latchShip(&ship));
  LatchManager* latches = rock->getLatchManager();
  ASSERT_NE(latches, nullptr);
  // The collector glides onto its place over the latch's interpolation.
  for (int i = 0; i < 1000 && !latches->hasObjectFinishedInterpolation(ship.getSobID()); ++i) latches->update(0.1f);
  ASSERT_TRUE(latches->hasObjectFinishedInterpolation(ship.getSobID()));
  const vector3 lifted = point + vector3(0.0f, 1.0f, 0.0f) * type->m_bounds.radius;
  const vector3 jointAt = ship.getPosition() + joint * ship.getCoordSys();
  EXPECT_LT((jointAt - rock->getPositionOfBSPosition(lifted)).length(), 0.05f);
  type->m_latchPosition = vector3(0.0f, 0.0f, 0.0f);
}

TEST_F(ResourceTest, CollectorsThatAreGoneOrLookElsewhereLoseTheirPoint) {
  SetPoints(SobType::Asteroid, "Rock", {vector3(0.0f, 0.0f, 0.0f), vector3(5.0f, 0.0f, 0.0f)});
  Resource* rock = Rock();
  Ship& away = Collector(rock, vector3(100.0f, 0.0f, 0.0f));  // registered, not latched yet
  Ship& elsewhere = Collector(rock);
  ASSERT_TRUE(rock->registerShip(&away));
  ASSERT_TRUE(rock->registerShip(&elsewhere));
  Command(elsewhere).target = nullptr;
  rock->update(0.1f);
  EXPECT_TRUE(rock->getShipsResourcingMe().contains(&away));
  EXPECT_EQ(away.getResources().raw, 0);
  EXPECT_FALSE(rock->getShipsResourcingMe().contains(&elsewhere));
  EXPECT_EQ(Command(elsewhere).done, 0);
  // A collector that dies leaves the selection, and its point is free again.
  away.makeDead(Sob::Ordinary, 0);
  universe->simulate();
  universe->simulate();
  EXPECT_EQ(rock->getNumberOfFreeResourcingSpaces(), 2u);
  EXPECT_EQ(rock->getResourcingSpaceFor(&away), nullptr);
}

TEST_F(ResourceTest, SpawningTakesAPercentageOfTheTypesValueInWholeUnits) {
  SetPoints(SobType::Asteroid, "Rock", {vector3(0.0f, 0.0f, 0.0f)});
  EXPECT_EQ(Rock(50)->getResourceValue().raw, 500 * 1024);
  EXPECT_EQ(Rock(100)->getResourceValue().raw, 1001 * 1024);
  Resource* salvage = SpawnSalvage("Crate", vector3(), vector3(), matrix3(), vector3(0.0f, 1.0f, 0.0f), 20, false, true);
  ASSERT_NE(salvage, nullptr);
  EXPECT_EQ(salvage->getResourceValue().raw, 20 * 1024);
  EXPECT_EQ(salvage->getAngularVelocity(), vector3(0.0f, 1.0f, 0.0f));
  EXPECT_TRUE(salvage->canBeToppedUpByReactiveFleet());
  EXPECT_EQ(SpawnSalvage("Crate", vector3(), vector3(), matrix3(), vector3(), 10, true, false)->getResourceValue().raw,
            15 * 1024);
  EXPECT_EQ(SpawnAsteroidRandomRotationSpeed("NoSuchRock", vector3(), vector3(), matrix3(), 50, false), nullptr);
  EXPECT_EQ(universe->getAwakeSobsOfType(SobType::Asteroid).size(), 2u);

  // An empty asteroid releases a latched collector at once.
  Resource* empty = Rock(0);
  EXPECT_TRUE(empty->isEmpty());
  Ship& ship = Collector(empty);
  ASSERT_TRUE(empty->registerShip(&ship));
  empty->latchShip(&ship);
  empty->update(0.1f);
  EXPECT_EQ(ship.getResources().raw, 0);
  EXPECT_TRUE(empty->getShipsResourcingMe().empty());
  EXPECT_EQ(Command(ship).done, 1);
}

TEST_F(ResourceTest, DockedSalvagePaysItsWholeValueToThePlayerOnce) {
  SetPoints(SobType::Salvage, "Crate", {vector3(0.0f, 0.0f, 0.0f)});
  Resource* crate = SpawnSalvageRandomRotationSpeed("Crate", vector3(), vector3(), matrix3(), 100, false);
  ASSERT_NE(crate, nullptr);
  Ship& hauler = Collector(crate);
  Ship& other = Collector(crate);
  const RU before = m_player->getNumResourceUnitsFixedPoint();
  ASSERT_TRUE(crate->registerShip(&hauler));
  ASSERT_TRUE(crate->latchShip(&hauler));
  EXPECT_EQ(crate->getWhatWeAreLatchedTo(), &hauler);
  // Salvage already hauled cannot be latched by another collector.
  EXPECT_FALSE(crate->latchShip(&other));

  crate->update(0.1f);  // hauling home: the formation slows, nothing is paid yet
  EXPECT_EQ(Command(hauler).formationSpeed, 0.5f);
  EXPECT_EQ(m_player->getNumResourceUnitsFixedPoint().raw, before.raw);
  EXPECT_FALSE(crate->isDead());

  Command(hauler).dockState = Resource::kDockedState;
  crate->update(0.1f);
  EXPECT_EQ(m_player->getNumResourceUnitsFixedPoint().raw - before.raw, 150 * 1024);
  EXPECT_EQ(hauler.getResources().raw, 0);
  EXPECT_TRUE(crate->isDead());
  EXPECT_TRUE(crate->isEmpty());
  EXPECT_FALSE(hauler.getAllLatchedObjects().contains(crate));
  crate->update(0.1f);
  EXPECT_EQ(m_player->getNumResourceUnitsFixedPoint().raw - before.raw, 150 * 1024);
}

TEST_F(ResourceTest, ARefusedSalvageIsLetGoAgain) {
  SetPoints(SobType::Salvage, "Crate", {vector3(0.0f, 0.0f, 0.0f)});
  Resource* crate = SpawnSalvageRandomRotationSpeed("Crate", vector3(), vector3(), matrix3(), 100, false);
  Ship& hauler = Collector(crate);
  Command(hauler).acceptsSalvage = false;
  ASSERT_TRUE(crate->registerShip(&hauler));
  EXPECT_FALSE(crate->latchShip(&hauler));
  EXPECT_FALSE(crate->isLatched());
}

TEST_F(ResourceTest, TheControllerBrakesOnlyAboveTheTypesLimits) {
  Define(SobType::Asteroid, "Drifter", "resource",
         "r = StartAsteroidConfig()\nr.maxVelocity = 10\nr.maxAngularVelocity = 1\nr.linearFriction = 1\n");
  for (float speed : {5.0f, 20.0f}) {
    SCOPED_TRACE(speed);
    Resource* rock = SpawnAsteroidRandomRotationSpeed("Drifter", vector3(), vector3(speed, 0.0f, 0.0f), matrix3(), 100,
                                                      false);
    ASSERT_NE(rock, nullptr);
    rock->setAngularVelocity(vector3());
    rock->getRigidBody()->simulateTimeStep(0.1f);
    const float after = rock->getRigidBody()->getCurrentState().velocity.x;
    if (speed < 10.0f)
      EXPECT_EQ(after, speed);
    else
      EXPECT_LT(after, speed);
  }
}

TEST_F(ResourceTest, AnAsteroidWithItsCollectorRoundTripsThroughAGameImage) {
  SetPoints(SobType::Asteroid, "Rock", {vector3(0.0f, 0.0f, 0.0f), vector3(5.0f, 0.0f, 0.0f)});
  std::vector<uint8_t> image;
  {
    Resource* rock = Rock(40);
    Ship& ship = Collector(rock, vector3(6.0f, 0.0f, 0.0f));
    rock->registerInterest(&ship);
    ASSERT_TRUE(rock->registerShip(&ship));
    image = vr2test::SaveGameImage(ST_Deterministic, SSWM_Binary);
  }
  NewGame();
  SaveGameData data(image, SSWM_Binary, "rock.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  const Selection& rocks = universe->getAwakeSobsOfType(SobType::Asteroid);
  ASSERT_EQ(rocks.size(), 1u);
  auto* rock = dynamic_cast<Asteroid*>(rocks[0]);
  ASSERT_NE(rock, nullptr);
  Ship* ship = LoadedShip();
  ASSERT_NE(ship, nullptr);
  EXPECT_EQ(rock->getResourceValue().raw, 400 * 1024);
  EXPECT_EQ(rock->getResourcingSpaceFor(ship), rock->getStatic()->m_resourcingPoints[1].get());
  EXPECT_TRUE(rock->getShipsInterestedInMe().contains(ship));
  ASSERT_NE(rock->getResourceController(), nullptr);
  EXPECT_EQ(rock->getResourceController()->getRigidBody(), rock->getRigidBody());
}

// The claims of a load's owned parts, as a later load makes them.
struct PartClaims : Sob {
  using Sob::claimOwnedPart;
};

// A loaded asteroid's controller, once the asteroid is gone, is free for the next load to take:
// a match loaded, saved and loaded again got a new controller at the freed one's address, and
// the second load failed as if two objects named it.
TEST_F(ResourceTest, ALoadedAsteroidsControllerIsFreeForTheNextLoadOnceTheAsteroidIsGone) {
  std::vector<uint8_t> image;
  {
    Rock(40);
    image = vr2test::SaveGameImage(ST_Deterministic, SSWM_Binary);
  }
  NewGame();
  SaveGameData loaded(image, SSWM_Binary, "rock.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(loaded)) << loaded.failure();
  const Selection& rocks = universe->getAwakeSobsOfType(SobType::Asteroid);
  ASSERT_EQ(rocks.size(), 1u);
  const ResourceController* controller = dynamic_cast<Asteroid*>(rocks[0])->getResourceController();
  ASSERT_NE(controller, nullptr);
  NewGame();
  SaveGameData next(image, SSWM_Binary, "rock.sav");
  void* ref = const_cast<ResourceController*>(controller);
  EXPECT_TRUE(PartClaims::claimOwnedPart(&next, "m_resourceController", "ResourceController", ref, controller))
      << next.failure();
  Sob::releaseOwnedPart(controller);
}

}  // namespace
}  // namespace restest
