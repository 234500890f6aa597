// The resource manager's refineries: their capacity from the resource dock paths, the blob each
// serves, where each stands beside its collectors, their machines and their save.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "game/ai/cpuresourcemanager.h"
#include "game/ai/resourceblob.h"
#include "game/defs/familylistmgr.h"
#include "game/session/order.h"
#include "game/session/senders.h"
#include "game/ships/dockpath.h"
#include "game/ships/resource.h"
#include "game/ships/shiphold.h"
#include "tests/game/ai/fleet_fixture.h"
#include "tests/game/world/static_creators.h"

namespace aitest {
namespace {

// Refineries are led through their whole life here: their capacity is counted, a blob chosen, a
// place beside the collectors found, and their state machines run, saved and restored. A test puts
// rocks, collectors and dock paths into the world, and Start() then builds the managers over them
// and hands over the collectors. Refineries go to the manager by newSquadron, HouseKeeping()
// refreshes the blobs, and Update() advances the machines. Orders are caught in this list instead
// of being sent, so a test can read where a refinery was told to go.
std::vector<std::unique_ptr<Order>> s_orders;

// Collectors made after Start() are not handed to the manager, so Harvesting() is called first.
class RefineryTest : public FleetTest {
 protected:
  void SetUp() override {
    FleetTest::SetUp();
    ASSERT_TRUE(resourceInstall());
    // The creator is registered before the asteroid type is defined, so that the type looked up
    // below is a ResourceStatic with points to fill.
    vr2test::setStaticCreate(SobType::Asteroid, &AsteroidStaticCreate);
    Define(SobType::Asteroid, "Rock", "resource", "r = StartAsteroidConfig()\nr.resourceValue = 1001\n");
    auto* rock = dynamic_cast<ResourceStatic*>(staticGet(SobType::Asteroid, "Rock"));
    ASSERT_NE(rock, nullptr);
    // The points are replaced by four of the test's own, so the room at a rock does not depend on
    // how the type was loaded.
    rock->m_resourcingPoints.clear();
    for (int i = 0; i < 4; ++i)
      rock->m_resourcingPoints.push_back(std::make_unique<ResourceStatic::ResourcingPoint>(vector3(), matrix3()));
    // The collectors' resource commands aim at the rock the test gave each ship.
    ShipsUpCalls ships = shipsUpCalls();
    // Only this entry of the calls is changed. A ship that is not in s_targets gets false, that
    // is, no target, and so does every ship once the list is cleared.
    ships.resourceCommand = [](Ship& ship, Sob** target) {
      for (const auto& [collector, rock] : s_targets)
        if (collector == &ship) {
          *target = rock;
          return true;
        }
      return false;
    };
    setShipsUpCalls(ships);
    s_targets.clear();
    s_orders.clear();
    // The sink takes ownership of each order; the pointers Moves() gives out stay valid until
    // s_orders is cleared.
    SendersSetSink([](std::unique_ptr<Order> order) { s_orders.push_back(std::move(order)); });
    classifier->AddToClass(Id("Refinery"), CpuClassifier::eDropOff);
    for (const char* name : {"Slow", "Steady", "Quick", "Fast"}) {
      // Gives Slow 50, Steady 60, Quick 70 and Fast 80. All four speeds differ, so an order by
      // speed has no ties.
      const int speed = name[0] == 'S' ? (name[1] == 'l' ? 50 : 60) : (name[0] == 'Q' ? 70 : 80);
      DefineShip(name, "s.SquadronSize = 1\ns.mainEngineMaxSpeed = " + std::to_string(speed) +
                           "\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                           "s.passiveFormation = 'delta'\n");
      classifier->AddToClass(Id(name), CpuClassifier::eDropOff);
    }
  }
  void TearDown() override {
    // The sink goes first, so nothing is added to s_orders afterwards. The managers are released
    // in the reverse of the order Start() makes them, while the resources and the fixture's common
    // still stand.
    SendersSetSink(nullptr);
    s_orders.clear();
    s_targets.clear();
    manager.reset();
    blobManager.reset();
    vr2test::setStaticCreate(SobType::Asteroid, nullptr);
    resourceUninstall();
    FleetTest::TearDown();
  }

  Resource* Rock(const vector3& at) {
    Resource* rock = SpawnAsteroidRandomRotationSpeed("Rock", at, vector3(), matrix3(), 100, false);
    EXPECT_NE(rock, nullptr);
    return rock;
  }
  /// An own collector at `at` harvesting the rock, latched on it.
  Squadron* Harvesting(Resource* rock, const vector3& at) {
    Squadron* collector = Wing("Collector", 0, at);
    EXPECT_TRUE(collector->addCommand(
        new squadtest::TestCommand(collector, COMMAND_Resource, Command::CO_Player, probe, "harvest")));
    // The pair is what the resourceCommand hook above searches, so the collector's command now
    // aims at this rock.
    s_targets.emplace_back(collector->getFirstShip(), rock);
    rock->registerShip(collector->getFirstShip());
    collectors.push_back(collector);
    return collector;
  }
  /// The manager over the blobs of the rocks in the world, one collector to a point, with the
  /// collectors made so far.
  void Start() {
    // The blob manager is entered in common before the resource manager is built on that same
    // common. The tunables are set before PostInit(), and the collectors come last, to a manager
    // that is ready for them.
    blobManager = std::make_unique<ResourceBlobManager>(common);
    common.m_resourceBlobManager = blobManager.get();
    manager = std::make_unique<CpuResourceManager>(common);
    common.m_resourceManager = manager.get();
    manager->cpNumCollectorsPerLatchPoint = 1.0f;
    manager->cpResourcersPerPath = 1.0f;
    manager->PostInit();
    for (Squadron* collector : collectors) manager->newSquadron(collector);
  }
  /// A dock path of type 0 admitting the family, latching or not, on the type's hold.
  void AddPath(const char* type, int32_t family, bool latch) {
    ShipStatic* s = Type(type);
    ASSERT_NE(s, nullptr);
    // The hold belongs to the type and is made once, so further calls add paths to it, and all
    // ships of the type share them.
    if (s->m_config.shipHoldStatic == nullptr) s->m_config.setShipHoldStatic(std::make_unique<ShipHoldStatic>());
    std::string error;
    auto path = DockPathStatic::create(PT_Dock, latch, "", false, nullptr, error);
    ASSERT_NE(path, nullptr) << error;
    path->m_dockFamilies = {family};
    s->m_config.shipHoldStatic->m_dockPathStatics.push_back(std::move(path));
  }
  /// The angle in whole degrees, about the vertical axis, from centre to p (0 along +x).
  static int Degrees(const vector3& p, const vector3& centre) {
    // z is subtracted the other way round, so angles grow from +x towards -z: a point straight
    // along -z is at 90. Adding 360 before the remainder turns -90 into 270 and keeps 360 itself
    // out of the answers.
    const float turned = std::atan2(centre.z - p.z, p.x - centre.x) * 180.0f / 3.14159265f;
    return (static_cast<int>(std::lround(turned)) + 360) % 360;
  }
  std::vector<const MoveOrder*> Moves() const {
    std::vector<const MoveOrder*> moves;
    // Only orders of type OT_Move pass, which is what makes the static_cast valid.
    for (const auto& order : s_orders)
      if (order->getType() == OT_Move) moves.push_back(static_cast<const MoveOrder*>(order.get()));
    return moves;
  }

  static inline std::vector<std::pair<const Ship*, Sob*>> s_targets;
  squadtest::Probe probe;
  std::vector<Squadron*> collectors;
  std::unique_ptr<ResourceBlobManager> blobManager;
  std::unique_ptr<CpuResourceManager> manager;
};

TEST_F(RefineryTest, CapacityCountsTheResourcePathsOfEveryShip) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, bool>> paths;  // family, latch
    uint32_t ships;
    float perPath;
    int32_t family;
    uint32_t capacity;
  };
  // The ninth part of the fifth row: 2 paths * 3 ships * 1.5 = 9. In the third row a single
  // latching path hides the two inside ones, so the capacity is 1 and not 3. A negative product
  // such as 1 * -2 ends at 0 and does not wrap round in the unsigned result.
  const Case cases[] = {
      {"no hold", {}, 1, 1.0f, 3, 0},
      {"two inside paths", {{3, false}, {3, false}}, 1, 1.0f, 3, 2},
      {"latching paths alone count when there are some", {{3, false}, {3, true}, {3, false}}, 1, 1.0f, 3, 1},
      {"another family's paths do not count", {{3, true}, {4, true}, {4, false}}, 1, 1.0f, 3, 1},
      {"times the ships and the tunable, whole", {{3, false}, {3, false}}, 3, 1.5f, 3, 9},
      {"a negative tunable counts none", {{3, false}}, 1, -2.0f, 3, 0},
      {"an unknown family: none", {{3, false}}, 1, 1.0f, -1, 0},
  };
  Start();
  int n = 0;
  for (const Case& c : cases) {
    // Paths stay on their type, so each case defines a new one; otherwise it would also count the
    // paths of the cases before it. The first case adds none, and its type therefore gets no hold
    // from AddPath().
    const std::string type = "Hold" + std::to_string(n++);
    DefineShip(type, "s.SquadronSize = 3\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                     "s.passiveFormation = 'delta'\n");
    for (const auto& [family, latch] : c.paths) AddPath(type.c_str(), family, latch);
    Squadron* squadron = Wing(type.c_str(), 0, vector3(), c.ships);
    manager->m_resourceFamilyIndex = c.family;
    manager->cpResourcersPerPath = c.perPath;
    EXPECT_EQ(manager->RefineryCapacity(*squadron), c.capacity) << c.name;
  }
}

TEST_F(RefineryTest, FourRefineriesStandAroundTheCollectorsSlowestFirst) {
  Resource* rock = Rock(vector3(0, 0, 0));
  Harvesting(rock, vector3(0, 0, 0));
  Start();
  ASSERT_EQ(manager->GetNumCollecting(), 1);
  manager->HouseKeeping();
  ResourceBlob* blob = manager->blobAt(0);
  ASSERT_NE(blob, nullptr);
  ASSERT_EQ(blob->gatherers.size(), 1u);
  // Listed fastest first; placed slowest first.
  std::vector<Squadron*> refineries;
  for (const char* type : {"Fast", "Quick", "Steady", "Slow"}) {
    refineries.push_back(Wing(type, 0, vector3(5000, 0, 0)));
    // The list is filled by hand, because these refineries were never given to the manager and
    // have no machines.
    blob->refineries.push_back(refineries.back());
  }
  // Four refineries share the circle at 360 / 4 = 90 degrees apart. They come from +x, which is 0
  // degrees: Slow gets that side, then Steady 90, Quick 180 and Fast 270. The array follows the
  // list order, fastest first, and so runs downwards.
  const int expected[] = {270, 180, 90, 0};
  std::vector<float> distances;
  for (size_t i = 0; i < refineries.size(); ++i) {
    vector3 at;
    ASSERT_TRUE(manager->FindBestDropOffPosition(*refineries[i], vector3(5000, 0, 0), *blob, at)) << i;
    EXPECT_EQ(Degrees(at, rock->getPosition()), expected[i]) << i;
    EXPECT_NEAR(at.y, 0.0f, 1e-3f);
    distances.push_back((at - rock->getPosition()).length());
  }
  EXPECT_GT(distances[0], 300.0f) << "clear of the rock, the collectors and the refinery";
  // All four stand on one circle, though their types differ in speed.
  for (float d : distances) EXPECT_NEAR(d, distances[0], 1e-2f);
  // One refinery not yet listed stands on the side it comes from.
  blob->refineries.clear();
  vector3 alone;
  // Coming from -z means 90 degrees in the measure of Degrees(), so the answer follows the
  // position passed in and not the 5000 along +x where the squadron stands.
  ASSERT_TRUE(manager->FindBestDropOffPosition(*refineries[3], vector3(0, 0, -7000), *blob, alone));
  EXPECT_EQ(Degrees(alone, rock->getPosition()), 90);
  // No position without collectors.
  blob->gatherers.clear();
  EXPECT_FALSE(manager->FindBestDropOffPosition(*refineries[3], vector3(5000, 0, 0), *blob, alone));
}

TEST_F(RefineryTest, ARefineryServesTheBlobThatNeedsItMostAndKeepsItWhileNeeded) {
  // Blob 0 with two collectors, blob 1 with one: both active, blob 0 first.
  Resource* near = Rock(vector3(0, 0, 0));
  Resource* far = Rock(vector3(20000, 0, 0));
  Harvesting(near, vector3(0, 0, 0));
  Harvesting(near, vector3(0, 0, 0));
  Harvesting(far, vector3(20000, 0, 0));
  Start();
  manager->HouseKeeping();
  ASSERT_EQ(manager->GetActiveBlobCount(), 2);
  ASSERT_EQ(manager->GetActiveBlobAt(0), 0);
  Squadron* refinery = Wing("Refinery", 0, vector3(0, 0, 0));
  // -1 says that the refinery serves no blob yet, so need alone decides: two collectors against
  // one.
  EXPECT_EQ(manager->FindBestBlobForRefinery(-1, *refinery), 0) << "needs two";
  // With blob 1 given as the present one the answer stays 1. Without this preference a refinery
  // would change blobs whenever the needs shifted.
  EXPECT_EQ(manager->FindBestBlobForRefinery(1, *refinery), 1) << "kept though an earlier blob needs more";
  // A mothership takes the nearest worked blob.
  classifier->AddToClass(Id("Wing30"), CpuClassifier::eMotherShip);
  // From 19000 the second rock is 1000 away and the first 19000, so nearness outweighs the greater
  // need of blob 0.
  EXPECT_EQ(manager->FindBestBlobForRefinery(-1, *Wing("Wing30", 0, vector3(19000, 0, 0))), 1);
  // A blob nearly spent is no choice.
  near->setResourceValue(Resource::RU::fromInt(99));
  EXPECT_EQ(manager->FindBestBlobForRefinery(-1, *refinery), 1);
  far->setResourceValue(Resource::RU::fromInt(0));
  // Even the blob being served is given up once it is spent, and with no other left the answer is
  // -1.
  EXPECT_EQ(manager->FindBestBlobForRefinery(1, *refinery), -1);
}

TEST_F(RefineryTest, TheMachineMovesItsRefineryBesideTheCollectorsAndCountsItsCapacity) {
  Resource* rock = Rock(vector3(0, 0, 0));
  Harvesting(rock, vector3(0, 0, 0));
  Harvesting(rock, vector3(0, 0, 0));
  Harvesting(rock, vector3(0, 0, 0));
  AddPath("Slow", 2, false);
  AddPath("Fast", 2, false);
  Start();
  // Set before the refineries are handed over, since their capacity is checked right after
  // newSquadron: one path of family 2 on one ship gives 1.
  manager->m_resourceFamilyIndex = 2;
  Squadron* slow = Wing("Slow", 0, vector3(6000, 0, 0));
  Squadron* fast = Wing("Fast", 0, vector3(0, 0, 6000));
  manager->newSquadron(slow);
  manager->newSquadron(fast);
  // Handing over the same squadron twice must not give it a second machine, or its capacity would
  // be counted twice.
  manager->newSquadron(fast);
  ASSERT_EQ(manager->refineries().size(), 2u) << "one machine a squadron";
  // Slow was handed over first, so this order comes from the speeds, 80 before 50, and not from
  // the order of arrival.
  EXPECT_EQ(manager->refineries()[0].squadron, fast->getID()) << "fastest first";
  EXPECT_EQ(manager->refineries()[0].capacity, 1u);
  EXPECT_EQ(manager->GetNumberOfIdleRefineries(), 2);
  // HouseKeeping() has to come first: it sets up the blobs that the machines choose from in
  // Update().
  manager->HouseKeeping();
  manager->Update();
  // Three collectors: each refinery serves one, so both go to the blob.
  ASSERT_EQ(Moves().size(), 2u);
  EXPECT_EQ(manager->GetNumberOfIdleRefineries(), 0);
  // Each refinery adds its capacity of 1, so the sum of 2 is still below the three collectors.
  EXPECT_EQ(manager->CollectorCapacityOfRefineriesAtBlob(0), 2);
  EXPECT_EQ(manager->CollectorCapacityOfRefineriesAtBlob(1), 0) << "past the list";
  for (const CpuResourceManager::RefinerySM& m : manager->refineries()) {
    // State 1 goes with a chosen blob and a move order sent; state 0 is the idle one that is still
    // choosing.
    EXPECT_EQ(m.state, 1);
    EXPECT_EQ(m.blob, 0);
  }
  // The blob's refineries are rebuilt from the machines; a lost refinery's machine is dropped.
  manager->HouseKeeping();
  EXPECT_EQ(manager->blobAt(0)->refineries.size(), 2u);
  manager->removeSquadron(fast);
  EXPECT_EQ(manager->refineries().size(), 1u);
  // The lost refinery's share is gone from the sum at once, without another HouseKeeping().
  EXPECT_EQ(manager->CollectorCapacityOfRefineriesAtBlob(0), 1);
  // Removing the blobs sends the refinery back to choosing.
  manager->removeBlobsInSphere(vector3(0, 0, 0), 100.0f);
  EXPECT_EQ(manager->blobCount(), 0u);
  EXPECT_EQ(manager->GetNumberOfIdleRefineries(), 1);
}

TEST_F(RefineryTest, ARefineryLosingAFightWithdrawsToTheDefendedPlace) {
  // There are no rocks in this test, so the refinery finds no blob to serve, and a move order can
  // only come from the withdrawal.
  Start();
  Squadron* refinery = Wing("Refinery", 0, vector3(0, 0, 0));
  Squadron* enemy = Wing("Wing30", 1, vector3(0, 0, 0));
  manager->newSquadron(refinery);
  fleet->AddDefendTarget(vector3(0, 0, 12000), 6, 2);
  vector3 refuge;
  // The fleet is asked for the place itself, so the test compares the order with the fleet's own
  // answer and not with a position worked out here.
  ASSERT_TRUE(fleet->GetBestDefendPosition(vector3(0, 0, 0), refuge, 20000.0f));
  Ship* ship = refinery->getFirstShip();
  ship->addAttacker(enemy->getFirstShip());
  struct Case {
    const char* name;
    float health;  // of the maximum
    bool withdraws;
  };
  // The limit is strict: at exactly 0.2 of its health the refinery holds, at 0.19 it leaves. The
  // holding case runs first because both use the same machine, and the second changes its state.
  for (const Case& c : {Case{"a fifth of its health: holds", 0.2f, false}, Case{"below a fifth: withdraws", 0.19f, true}}) {
    s_orders.clear();
    ship->setCurrentHealth(c.health * ship->getMaxHealth());
    // The military blobs are rebuilt before the manager's turn, so that the refinery and its enemy
    // are in them when the fight is weighed.
    blobs->Update();
    ASSERT_NE(blobs->FindBlob(refinery), nullptr) << c.name;
    manager->Update();
    const std::vector<const MoveOrder*> moves = Moves();
    ASSERT_EQ(moves.size(), c.withdraws ? 1u : 0u) << c.name;
    EXPECT_EQ(manager->refineries()[0].state, c.withdraws ? 3 : 0) << c.name;
    if (c.withdraws) {
      EXPECT_EQ(moves[0]->m_destination, refuge) << c.name;
    }
  }
  // No longer attacked: back to choosing a blob.
  ship->clearAttackingMeList();
  // The ship's health is still at 0.19 of its maximum, so it is the end of the attack that sends
  // the machine from 3 back to 0.
  manager->Update();
  EXPECT_EQ(manager->refineries()[0].state, 0);
}

TEST_F(RefineryTest, TheChunkRoundTripsTheRefineryMachines) {
  Resource* rock = Rock(vector3(0, 0, 0));
  Harvesting(rock, vector3(0, 0, 0));
  AddPath("Quick", 2, false);
  Start();
  manager->m_resourceFamilyIndex = 2;
  Squadron* quick = Wing("Quick", 0, vector3(6000, 0, 0));
  manager->newSquadron(quick);
  manager->HouseKeeping();
  manager->Update();
  ASSERT_EQ(manager->refineries().size(), 1u);
  // A copy and not a reference: the loop at the end overwrites the machine, and this value puts it
  // back.
  const CpuResourceManager::RefinerySM saved = manager->refineries()[0];
  ASSERT_EQ(saved.state, 1);
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Normal);
  ASSERT_TRUE(manager->save(&out, ST_Normal));
  // The second manager gets no PostInit() and no squadrons, so what it holds after restore() comes
  // from the saved chunk.
  CpuResourceManager back(common);
  SaveGameData in(out.stream()->bytes(), SSWM_Binary, "cpu.sav");
  ASSERT_TRUE(back.restore(&in)) << in.failure() << in.failurePlace();
  ASSERT_EQ(back.refineries().size(), 1u);
  const CpuResourceManager::RefinerySM& r = back.refineries()[0];
  EXPECT_EQ(r.squadron, saved.squadron);
  EXPECT_EQ(r.state, 1);
  EXPECT_EQ(r.blob, 0);
  EXPECT_EQ(r.target, saved.target);
  EXPECT_EQ(r.capacity, 1u);
  EXPECT_TRUE(r.active);
  // The sum finds the machine through its restored blob, state and capacity together.
  EXPECT_EQ(back.CollectorCapacityOfRefineriesAtBlob(0), 1);

  // A machine whose step is none of its steps, or whose blob is none of the blobs, fails.
  auto& machines = const_cast<std::vector<CpuResourceManager::RefinerySM>&>(manager->refineries());
  // Each pair has one wrong half. 4 and -1 lie just outside the states 0 to 3, with a blob that
  // exists; 5 and -2 are no blob in a world with one rock, with a state that is valid. -1 is left
  // out as a blob because it means none.
  for (const auto& [state, blob] : {std::pair{4, 0}, std::pair{-1, 0}, std::pair{1, 5}, std::pair{1, -2}}) {
    machines[0].state = state;
    machines[0].blob = blob;
    SaveGameData forged(nullptr, SM_Write, SST_Memory, SSWM_Binary);
    forged.beginSaving(ST_Normal);
    ASSERT_TRUE(manager->save(&forged, ST_Normal));
    CpuResourceManager refused(common);
    SaveGameData forgedIn(forged.stream()->bytes(), SSWM_Binary, "cpu.sav");
    EXPECT_FALSE(refused.restore(&forgedIn)) << state << " " << blob;
    // The text is checked as well, so that a chunk refused for some other reason does not pass for
    // this one.
    EXPECT_NE(forgedIn.failure().find("a refinery of a computer player has the state"), std::string::npos)
        << forgedIn.failure();
  }
  machines[0] = saved;
}

}  // namespace
}  // namespace aitest
