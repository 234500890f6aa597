/*
 * Exercises nebulae, dust clouds, clouds and pebbles in a small game world: their effects on
 * ships, their groups, their saved state and their drawing. The tests on ships call doCollision to
 * mark a ship as touching an object, step the object or its group by hand where needed, and read
 * health, flags and recorded events. Expected numbers follow from the tuning text and type scripts
 * given by the fixture. Groups live in two managers with a lifetime of their own, so a test that
 * loads a game shuts both down before NewGame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/gamesettings.h"
#include "core/md5.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/player.h"
#include "game/ships/cloud.h"
#include "game/ships/dustcloud.h"
#include "game/ships/nebula.h"
#include "game/world/sob/staticmodel.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "support/save_image.h"
#include "tests/game/ships/ship_fixture.h"

namespace {

// A squadron as the groups see it: an id and its ships (the squadron layer is above this one).
struct FakeSquadron {
  uint32_t id;
  std::vector<Ship*> ships;
};

// The hooks are plain functions without captures, so they find the running test's squadrons here;
// null between tests.
std::deque<FakeSquadron>* s_squadrons = nullptr;

const FakeSquadron* Of(const Squadron* squadron) { return reinterpret_cast<const FakeSquadron*>(squadron); }

// Keeps the cloud events in order of arrival and ignores other types of game event. The tests
// below expect kind 1 from a damaging nebula, 2 from an uncharged dust cloud, 4 from a charged one
// and 5 when an attacker is told of its target.
struct CloudEvents : GameEventSys::Listener {
  struct Seen {
    const Player* player;
    Sob* object;
    int32_t kind;
  };
  void OnEvent(const GameEventSys::Event& event) override {
    if (event.m_type != GE_CloudEvent) return;
    const auto& cloud = static_cast<const GameEvent_CloudEvent&>(event);
    seen.push_back({cloud.m_player, cloud.m_object, cloud.m_kind});
  }
  std::vector<Seen> seen;
};

class EnvironmentTest : public shiptest::ShipSaveGame {
 protected:
  std::string tuning() const override {
    // Values the tests compute with: a full charge of 1 over a dissipationTime of 5 gives 0.2 lost
    // per update, a dust cloud spawned with radius 1000 gets 800, a nebula 500, and the marks on a
    // ship run out after 1 second.
    return "DustCloud = { maxCharge = 1, chargedPercentage = 0.1, dissipationTime = 5,\n"
           "  progressLightningChargeDifference = 0.2, jumpRadiusMultiplier = 1.5, radiusScale = 0.8 }\n"
           "Nebula = { radiusScale = 0.5 }\n"
           "Ship = { sensorsHiddenTimeOutTime = 1, radiationTimeOutTime = 1, chargedDustCloudTimeOutTime = 1 }\n";
  }

  void SetUp() override {
    ShipSaveGame::SetUp();
    ASSERT_TRUE(environmentInstall());
    // The creators must be registered before the Define calls below, which load types of these
    // four kinds.
    for (auto [kind, create] : {std::pair{SobType::Nebula, &NebulaStaticCreate},
                                std::pair{SobType::DustCloud, &DustCloudStaticCreate},
                                std::pair{SobType::Cloud, &CloudStaticCreate},
                                std::pair{SobType::Pebble, &PebbleStaticCreate}})
      vr2test::setStaticCreate(kind, create);
    s_squadrons = &m_squadrons;
    ShipsUpCalls hooks;
    hooks.squadronId = [](const Squadron* squadron) { return Of(squadron)->id; };
    hooks.findSquadron = [](uint32_t id) -> Squadron* {
      for (FakeSquadron& s : *s_squadrons)
        if (s.id == id) return reinterpret_cast<Squadron*>(&s);
      return nullptr;
    };
    hooks.squadronShipCount = [](const Squadron* squadron) { return static_cast<uint32_t>(Of(squadron)->ships.size()); };
    hooks.squadronShip = [](const Squadron* squadron, uint32_t i) { return Of(squadron)->ships[i]; };
    setShipsUpCalls(hooks);
    const uint8_t rules[16] = {7};
    ASSERT_TRUE(GameSettings::Restart(MD5Hash(rules)));
    GameSettings::Instance()->setLevel(MD5Hash(), 2);
    ASSERT_TRUE(GameSettings::Instance()->addPlayer(0, 0, PST_Human, L"me"));
    m_local = std::make_unique<Player>(0, 1);
    m_enemy = std::make_unique<Player>(1, 1);
    GameEventSys::Instance()->RegisterClient(&m_events);
    // Damage per second is the maximum health over the damage time: 1000 / 100 = 10 in a nebula
    // and 1000 / 50 = 20 in a charged dust cloud.
    DefineShip("Hull", "s.maxhealth = 1000\ns.nebulaDamageTime = 100\ns.dustCloudDamageTime = 50");
    Define(SobType::Nebula, "Haze", "nebula",
           "n = StartNebulaConfig()\nn.damageMultiplier = 1\n"
           "AddNebulaMultiplier(n, 'Speed', 'ThisShipOnly', 'NONE', 0.5, 0.5, 0)\n");
    // Same as Haze apart from the damage, so a difference between the two comes from
    // damageMultiplier alone.
    Define(SobType::Nebula, "Calm", "nebula",
           "n = StartNebulaConfig()\nn.damageMultiplier = 0\n"
           "AddNebulaMultiplier(n, 'Speed', 'ThisShipOnly', 'NONE', 0.5, 0.5, 0)\n");
    Define(SobType::DustCloud, "Ash", "dustcloud", "d = StartDustCloudConfig()\nd.chargeable = 1\n");
    Define(SobType::DustCloud, "Inert", "dustcloud", "d = StartDustCloudConfig()\nd.chargeable = 0\n");
    Define(SobType::DustCloud, "Harmless", "dustcloud",
           "d = StartDustCloudConfig()\nd.chargeable = 1\nd.damageMultiplier = 0\n");
    Define(SobType::Cloud, "Wisp", "cloud", "c = StartCloudConfig()\n");
    Define(SobType::Pebble, "Grit", "pebble", "p = StartPebbleConfig()\np.dotRenderLimit = 1000\n");
  }

  void TearDown() override {
    // The listener is a member of this fixture and must be unregistered before the fixture goes.
    // s_squadrons is cleared after the game is deleted, since the hooks would follow it.
    GameEventSys::Instance()->UnregisterClient(&m_events);
    NebulaGroupManager::shutdown();
    DustCloudGroupManager::shutdown();
    DeleteGame();
    environmentUninstall();
    for (SobType kind : {SobType::Nebula, SobType::DustCloud, SobType::Cloud, SobType::Pebble})
      vr2test::setStaticCreate(kind, nullptr);
    GameSettings::Shutdown();
    m_local.reset();
    m_enemy.reset();
    s_squadrons = nullptr;
    ShipSaveGame::TearDown();
  }

  /// A ship of the player in a squadron of its own, at position.
  Ship& ShipOf(Player* owner, const vector3& position = vector3::zero) {
    Ship& ship = WorldShip("Hull", owner);
    ship.setPosition(position);
    // The ship keeps a pointer to this element, so the container must be a deque, whose push_back
    // leaves earlier elements in place.
    m_squadrons.push_back({static_cast<uint32_t>(m_squadrons.size() + 1), {&ship}});
    ship.setSquadron(reinterpret_cast<Squadron*>(&m_squadrons.back()));
    return ship;
  }
  static uint32_t IdOf(const Ship& ship) { return Of(ship.getSquadron())->id; }
  std::vector<int32_t> Kinds() const {
    std::vector<int32_t> kinds;
    for (const auto& e : m_events.seen) kinds.push_back(e.kind);
    return kinds;
  }
  static Nebula* Haze(const char* group = "Veil", const char* type = "Haze") {
    return Nebula::Spawn(group, type, vector3::zero, vector4(1.0f, 0.5f, 0.25f, 1.0f), 0.0f, 1000.0f);
  }
  static DustCloud* Dust(const char* type, const vector3& at, float charge = 0.0f) {
    DustCloud* cloud = DustCloud::Spawn("Dust", type, at, vector3::zero, vector4(0.2f, 0.3f, 0.4f, 1.0f), 0.0f, 1000.0f);
    if (cloud != nullptr) cloud->m_currentCharge = charge;
    return cloud;
  }

  std::deque<FakeSquadron> m_squadrons;
  std::unique_ptr<Player> m_local, m_enemy;
  CloudEvents m_events;
};

// ---- group names ------------------------------------------------------------------------------------

TEST_F(EnvironmentTest, GroupListsSplitAtCommasTrimBlanksAndSkipUnknownNames) {
  NebulaGroupManager& manager = *NebulaGroupManager::instance();
  // 254 characters is the longest piece accepted; the last case adds one more.
  const std::string longName(254, 'L');
  for (const char* name : {"A", "B"}) manager.findOrCreateGroup(name, nullptr);
  manager.findOrCreateGroup(longName, nullptr);
  struct Case {
    std::string text;
    std::vector<std::string> groups;
    bool ok;
  };
  const Case cases[] = {
      {" A , B ", {"A", "B"}, true},
      {"A,,", {"A"}, true},
      {"A,A", {"A", "A"}, true},
      {"A,Nowhere,B", {"A", "B"}, true},
      {" , ", {}, true},
      {longName, {longName}, true},
      // A piece of 255 characters: the call gets no group at all.
      {"A," + longName + "M", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    std::vector<NebulaGroup*> out;
    EXPECT_EQ(TokenizeGroups(c.text.c_str(), out, "SobGroup_AreAnySquadronsInsideNebula", manager), c.ok);
    std::vector<std::string> names;
    for (NebulaGroup* group : out) names.push_back(group->name());
    EXPECT_EQ(names, c.groups);
  }
}

// ---- nebulae ---------------------------------------------------------------------------------------

TEST_F(EnvironmentTest, ANebulaIsScaledUnselectableSpottedAndGroupedUnderItsFirstType) {
  Nebula* first = Haze("Veil", "Haze");
  Nebula* second = Haze("Veil", "Calm");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_FLOAT_EQ(first->GetBoundingSphere().radius, 500.0f);
  EXPECT_TRUE(first->isLocalFlagSet(Sob::LocalNotSelectable));
  for (unsigned p = 0; p < first->getVisibility()->getPlayerCount(); ++p)
    EXPECT_EQ(first->getVisibility()->getLevel(p), 2u);
  NebulaGroup* group = NebulaGroupManager::instance()->findGroup("Veil");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(NebulaGroupManager::instance()->groups().size(), 1u);
  ASSERT_EQ(group->nebulas().size(), 2u);
  EXPECT_EQ(first->m_nebulaGroup, group);
  EXPECT_EQ(second->m_nebulaGroup, group);
  // The group damages with its first nebula's type: "Haze" damages, "Calm" would not.
  Ship& ship = ShipOf(m_enemy.get());
  // The ship touches the harmless nebula, and health is read after the collision: the loss of 0.1
  // s × 10 = 1 must come from the group's update, using Haze's type.
  second->doCollision(&ship);
  const float before = ship.getCurrentHealth();
  group->update(0.1f);
  EXPECT_NEAR(before - ship.getCurrentHealth(), 0.1f * 10.0f, 1e-3f);
  // A type that does not load spawns nothing.
  EXPECT_EQ(Haze("Veil", "NoSuchNebula"), nullptr);
}

TEST_F(EnvironmentTest, AShipTouchingANebulaOnceCountsAsInsideForOneMoreSecond) {
  Nebula* nebula = Haze();
  ASSERT_NE(nebula, nullptr);
  Ship& ship = ShipOf(m_enemy.get());
  Ship& other = ShipOf(m_enemy.get());
  nebula->doCollision(&ship);
  NebulaGroup* group = nebula->m_nebulaGroup;
  std::vector<Squadron*> mine{ship.getSquadron()}, theirs{other.getSquadron()};
  // Three steps make 0.75 s, still short of the 1 s limit; the fourth step further down reaches it
  // and the ship is dropped.
  for (int step = 0; step < 3; ++step) group->update(0.25f);
  EXPECT_TRUE(group->areAnySquadronsInside(mine));
  EXPECT_FALSE(group->areAnySquadronsInside(theirs));
  std::vector<Squadron*> outside{ship.getSquadron(), other.getSquadron()};
  group->removeSquadronsInside(outside);
  EXPECT_EQ(outside, theirs);
  std::vector<Squadron*> found;
  group->getSquadronsInside(found, 1);
  EXPECT_EQ(found, mine);
  found.clear();
  group->getSquadronsInside(found, 0);
  EXPECT_TRUE(found.empty());
  group->update(0.25f);
  EXPECT_FALSE(group->areAnySquadronsInside(mine));
  // Leaving the group's list does not clear the ship's own mark, as stepping the group does not
  // step the ship.
  EXPECT_TRUE(ship.isSensorsHidden());
}

TEST_F(EnvironmentTest, AFadedGroupDrawsAndDamagesLessUntilItsNebulaeDie) {
  Nebula* nebula = Haze();
  ASSERT_NE(nebula, nullptr);
  Ship& ship = ShipOf(m_enemy.get());
  NebulaGroup* group = nebula->m_nebulaGroup;
  group->fadeNebula(10.0f);
  // update returns false while the fade still runs. Eight steps make 4 s of 10, leaving 1 - 4/10 =
  // 0.6.
  for (int step = 0; step < 8; ++step) EXPECT_FALSE(group->update(0.5f));
  EXPECT_NEAR(nebula->m_fading, 0.6f, 1e-5f);
  // 4 s in, a step of 0.5 s deals 1 - 4/10 of the full 10 health a second.
  nebula->doCollision(&ship);
  const float before = ship.getCurrentHealth();
  // The damage uses the fade as it stood before this step, 0.6, and afterwards m_fading is at 1 -
  // 4.5/10 = 0.55.
  group->update(0.5f);
  EXPECT_NEAR(before - ship.getCurrentHealth(), 0.5f * 10.0f * 0.6f, 1e-3f);
  EXPECT_NEAR(nebula->m_fading, 0.55f, 1e-5f);
  // 11 × 0.5 s on top of the 4.5 s is exactly 10 s, which does not yet end the group. Half seconds
  // add up without rounding, so this boundary is exact.
  for (int step = 0; step < 11; ++step) NebulaGroupManager::instance()->update(0.5f);
  EXPECT_NE(NebulaGroupManager::instance()->findGroup("Veil"), nullptr);
  EXPECT_FALSE(nebula->isDead());
  // The first step after the 10 s: the nebulae die and the group goes.
  NebulaGroupManager::instance()->update(0.5f);
  EXPECT_TRUE(nebula->isDead());
  EXPECT_EQ(NebulaGroupManager::instance()->findGroup("Veil"), nullptr);
}

TEST_F(EnvironmentTest, ANebulaOfNoDamageHidesAndAppliesItsEffectsButNeitherIrradiatesNorDamages) {
  struct Case {
    const char* type;
    bool damages;
  };
  for (const Case& c : {Case{"Haze", true}, Case{"Calm", false}}) {
    SCOPED_TRACE(c.type);
    m_events.seen.clear();
    // Each type gets a group of its own name. In a shared group the first nebula's type would
    // decide the damage for both.
    Nebula* nebula = Nebula::Spawn(c.type, c.type, vector3::zero, vector4(1, 1, 1, 1), 0.0f, 1000.0f);
    ASSERT_NE(nebula, nullptr);
    Ship& ship = ShipOf(m_enemy.get());
    const float before = ship.getCurrentHealth();
    nebula->doCollision(&ship);
    nebula->m_nebulaGroup->update(0.1f);
    nebula->m_nebulaGroup->applyMultipliersAndAbilities();
    EXPECT_TRUE(ship.isSensorsHidden());
    EXPECT_FLOAT_EQ(ship.getMultiplier(MT_Speed), 0.5f);
    EXPECT_EQ(ship.getCurrentHealth() < before, c.damages);
    // The event of kind 1 goes with the damage; hiding the sensors and halving the speed do not
    // depend on it.
    EXPECT_EQ(Kinds(), c.damages ? std::vector<int32_t>{1} : std::vector<int32_t>{});
  }
}

TEST_F(EnvironmentTest, OnlyAnEnemyShipAttackedByALocalShipTellsTheAttackerItEnteredANebula) {
  // Calm deals no damage, so no event of kind 1 can mix with the ones counted here.
  Nebula* nebula = Nebula::Spawn("Quiet", "Calm", vector3::zero, vector4(1, 1, 1, 1), 0.0f, 1000.0f);
  ASSERT_NE(nebula, nullptr);
  Ship& own = ShipOf(m_local.get());
  Ship& enemy = ShipOf(m_enemy.get());
  Ship& attacker = ShipOf(m_local.get());
  // m_shipsAttacking holds the ships that attack its owner: enemy attacks own, and attacker
  // attacks enemy.
  own.m_shipsAttacking.push_back(&enemy);
  enemy.m_shipsAttacking.push_back(&attacker);
  nebula->doCollision(&own);
  EXPECT_TRUE(m_events.seen.empty());
  nebula->doCollision(&enemy);
  ASSERT_EQ(m_events.seen.size(), 1u);
  EXPECT_EQ(m_events.seen[0].kind, 5);
  EXPECT_EQ(m_events.seen[0].object, &attacker);
  EXPECT_EQ(m_events.seen[0].player, m_local.get());
  // Inside already (sensors hidden): no second event.
  nebula->doCollision(&enemy);
  EXPECT_EQ(m_events.seen.size(), 1u);
}

// ---- dust clouds -----------------------------------------------------------------------------------

TEST_F(EnvironmentTest, AChargeableCloudLosesItsDissipationOnceAnUpdateAndAnInertOneNeverCharges) {
  DustCloud* ash = Dust("Ash", vector3::zero, 1.0f);
  DustCloud* inert = Dust("Inert", vector3(50000.0f, 0.0f, 0.0f));
  ASSERT_NE(ash, nullptr);
  ASSERT_NE(inert, nullptr);
  // One update takes 1 / 5 = 0.2 off the charge, from 1 to 0.8.
  ash->update(0.1f);
  EXPECT_NEAR(ash->m_currentCharge, 0.8f, 1e-5f);
  ash->update(3.0f);  // whatever the step's length
  EXPECT_NEAR(ash->m_currentCharge, 0.6f, 1e-5f);
  inert->charge(5.0f);
  inert->update(0.1f);
  EXPECT_EQ(inert->m_currentCharge, 0.0f);
  EXPECT_FALSE(inert->isCharged());
  // The velocity given to the spawn moves nothing.
  DustCloud* moving = DustCloud::Spawn("Dust", "Ash", vector3(0.0f, 9000.0f, 0.0f), vector3(100.0f, 0.0f, 0.0f),
                                       vector4(1, 1, 1, 1), 0.0f, 1000.0f);
  ASSERT_NE(moving, nullptr);
  moving->update(1.0f);
  // Had the spawn kept its velocity of 100, one second would have moved the cloud to x = 100.
  EXPECT_EQ(moving->getPosition(), vector3(0.0f, 9000.0f, 0.0f));
  EXPECT_EQ(moving->getVelocity(), vector3::zero);
}

TEST_F(EnvironmentTest, AJumpSharesTheChargeWithTheSteepestNeighbourWhichPassesItOnOnlyDownhill) {
  DustCloud* high = Dust("Ash", vector3::zero, 0.8f);
  DustCloud* low = Dust("Ash", vector3(100.0f, 0.0f, 0.0f), 0.2f);
  // Nearest to high and with the largest difference, 0.8, so it would win if clouds that cannot be
  // charged were considered.
  DustCloud* inert = Dust("Inert", vector3(50.0f, 0.0f, 0.0f));
  ASSERT_NE(high, nullptr);
  ASSERT_NE(low, nullptr);
  ASSERT_NE(inert, nullptr);
  ASSERT_TRUE(high->jumpChargeToNeighbours(0.0f, true));
  // The two clouds meet at their mean, (0.8 + 0.2) / 2 = 0.5, so the total is kept.
  EXPECT_NEAR(high->m_currentCharge, 0.5f, 1e-5f);
  EXPECT_NEAR(low->m_currentCharge, 0.5f, 1e-5f);
  EXPECT_TRUE(low->m_hitByLightning);
  EXPECT_EQ(inert->m_currentCharge, 0.0f);
  EXPECT_FALSE(inert->m_hitByLightning);
  // The hit cloud passes the jump on only to a neighbour at least 0.2 lower: 0.4 is not.
  DustCloud* near = Dust("Ash", vector3(200.0f, 0.0f, 0.0f), 0.4f);
  ASSERT_NE(near, nullptr);
  // At 0.45 high is just 0.05 below low and near is 0.1 below, so neither reaches the 0.2 of
  // progressLightningChargeDifference.
  high->m_currentCharge = 0.45f;
  low->jumpCharge(0.1f);
  // The mark is used up even when no jump happens.
  EXPECT_FALSE(low->m_hitByLightning);
  EXPECT_NEAR(low->m_currentCharge, 0.5f, 1e-5f);
  EXPECT_NEAR(near->m_currentCharge, 0.4f, 1e-5f);
  // 0.25 is: the two share 0.375.
  near->m_currentCharge = 0.25f;
  // The call before cleared the mark, so it is set again by hand. The difference is now 0.5 - 0.25
  // = 0.25 and the mean (0.5 + 0.25) / 2 = 0.375.
  low->m_hitByLightning = true;
  low->jumpCharge(0.1f);
  EXPECT_NEAR(low->m_currentCharge, 0.375f, 1e-5f);
  EXPECT_NEAR(near->m_currentCharge, 0.375f, 1e-5f);
  EXPECT_TRUE(near->m_hitByLightning);
}

TEST_F(EnvironmentTest, AChargedCloudDamagesACrossingShipOnceUntilItsMarkTimesOut) {
  struct Case {
    const char* type;
    float damage;  // damage multiplier × 20 health a second × the step's 0.1 s
  };
  for (const Case& c : {Case{"Ash", 2.0f}, Case{"Harmless", 0.0f}}) {
    SCOPED_TRACE(c.type);
    m_events.seen.clear();
    // The second case lies at z = 40000, away from the cloud of the first at 20000, which is still
    // in the world.
    DustCloud* cloud = Dust(c.type, vector3(0.0f, 0.0f, 20000.0f * (c.damage > 0.0f ? 1.0f : 2.0f)), 0.5f);
    ASSERT_NE(cloud, nullptr);
    ASSERT_TRUE(cloud->isCharged());
    Ship& ship = ShipOf(m_enemy.get());
    const float before = ship.getCurrentHealth();
    cloud->doCollision(&ship);
    // The first collision marks the ship, and while the mark lasts a further one neither damages
    // nor sends an event.
    cloud->doCollision(&ship);
    EXPECT_NEAR(before - ship.getCurrentHealth(), c.damage, 1e-3f);
    // The event is sent for Harmless too: it depends on the charge, not on the damage.
    EXPECT_EQ(Kinds(), std::vector<int32_t>{4});
    EXPECT_TRUE(ship.isInChargedDustCloud());
    EXPECT_TRUE(cloud->m_dustCloudGroup->isSquadronInside(IdOf(ship)));
  }
}

TEST_F(EnvironmentTest, ALocalShipEnteringAnUnchargedCloudIsToldOnce) {
  // Charge 0 makes it uncharged, so the ship gets the entering event and hidden sensors but loses
  // no health.
  DustCloud* cloud = Dust("Ash", vector3::zero);
  ASSERT_NE(cloud, nullptr);
  Ship& own = ShipOf(m_local.get());
  cloud->doCollision(&own);
  cloud->doCollision(&own);
  EXPECT_EQ(Kinds(), std::vector<int32_t>{2});
  EXPECT_TRUE(own.isSensorsHidden());
  EXPECT_EQ(own.getCurrentHealth(), own.getMaxHealth());
}

TEST_F(EnvironmentTest, TheDissipationTimeOfZeroKeepsTheCharge) {
  // The fixture has already loaded its tuning, so it is shut down and read again from the new
  // script.
  ITweak::shutdown();
  m_dir.write("scripts/tuning.lua", "DustCloud = { dissipationTime = 0 }\n");
  ASSERT_TRUE(ITweak::initialize());
  // A time of zero is taken as no loss at all rather than divided by.
  EXPECT_EQ(ITweak::i()->dustCloud.dissipationRate, 0.0f);
  DustCloud* cloud = Dust("Ash", vector3::zero, 0.5f);
  ASSERT_NE(cloud, nullptr);
  cloud->update(0.1f);
  EXPECT_NEAR(cloud->m_currentCharge, 0.5f, 1e-6f);
}

TEST_F(EnvironmentTest, AGroupsPositionIsTheCentreOfItsCloudsBox) {
  // The box spans 0 to 300 in x and 0 to 400 in y, so its centre is (150, 200, 0), where the mean
  // of the three positions would be (100, 133.3, 0). The radius is the half diagonal, the root of
  // 150² + 200², which is 250, without the clouds' own radii.
  for (const vector3& at : {vector3(0.0f, 0.0f, 0.0f), vector3(300.0f, 0.0f, 0.0f), vector3(0.0f, 400.0f, 0.0f)})
    ASSERT_NE(Dust("Ash", at), nullptr);
  ASSERT_TRUE(DustCloudGroupManager::recomputeDustCloudGroups());
  const DustCloudGroup* group = DustCloudGroupManager::instance()->findGroup("Dust");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->position(), vector3(150.0f, 200.0f, 0.0f));
  EXPECT_FLOAT_EQ(group->radius(), 250.0f);
}

TEST_F(EnvironmentTest, ADustCloudsPickingSphereIsItsDrawnModelCentreAndBoundingRadius) {
  struct Seen {
    int calls = 0;
    vector3 centre;
    float radius = 0.0f;
  };
  // Static so that the captureless hooks can write to it; it is reset below in case the test runs
  // more than once in a process.
  static Seen seen;
  static int target;
  seen = Seen{};
  const WorldUpCalls saved = worldUpCalls();
  WorldUpCalls calls = saved;
  calls.makeSelTarg = [](Sob*) { return OwnedSelTarg{reinterpret_cast<SelTarg*>(&target), [](SelTarg*) {}}; };
  calls.computeSelTargSphere = [](Sob*, SelTarg* made, const vector3& centre, float radius, const Camera*) {
    EXPECT_EQ(made, reinterpret_cast<SelTarg*>(&target));
    ++seen.calls;
    seen.centre = centre;
    seen.radius = radius;
  };
  setWorldUpCalls(calls);
  DustCloud* cloud = Dust("Ash", vector3(100.0f, 0.0f, 0.0f));
  ASSERT_NE(cloud, nullptr);
  // The type's model lies off its origin; the drawn orientation is a quarter turn about z.
  auto model = std::make_shared<SobStatic::Model>();
  model->bounds.center = vector3(10.0f, 0.0f, 0.0f);
  // The type is shared by its clouds, so its model is swapped for this one call and put back
  // afterwards.
  const auto type = const_cast<SobStatic*>(cloud->getStatic());
  const std::shared_ptr<SobStatic::Model> kept = type->m_model;
  type->m_model = model;
  matrix3 quarter;
  quarter.MakeRotateZ(3.14159265f / 2.0f);
  // The drawn position differs from the simulated (100, 0, 0) in y and z, which shows which of the
  // two is used.
  cloud->getInterpolData().resetTransform(vector3(100.0f, 20.0f, 30.0f), quarter);
  cloud->computeSelTarg(nullptr);
  // Both the model and the hooks are restored before the closing assertions, because a failing
  // ASSERT leaves the test at once.
  type->m_model = kept;
  setWorldUpCalls(saved);
  ASSERT_EQ(seen.calls, 1);
  const vector3 expected = vector3(100.0f, 20.0f, 30.0f) + vector3(10.0f, 0.0f, 0.0f) * quarter;
  EXPECT_NEAR(seen.centre.x, expected.x, 1e-3f);
  EXPECT_NEAR(seen.centre.y, expected.y, 1e-3f);
  EXPECT_NEAR(seen.centre.z, expected.z, 1e-3f);
  EXPECT_NE(seen.centre, vector3(110.0f, 20.0f, 30.0f));  // the offset is turned
  EXPECT_FLOAT_EQ(seen.radius, 800.0f);                    // 1000 × "radiusScale"
}

// A full save keeps the billboard's phase, rotation and spin; its drift is the owner's own
// (the tuning's wobble), whatever the drawn billboard held when saved.
TEST_F(EnvironmentTest, ARestoredDustCloudDrawsOnWithItsBillboardsPhaseRotationAndSpin) {
  std::vector<uint8_t> image;
  {
    DustCloud* cloud = Dust("Ash", vector3(1.0f, 2.0f, 3.0f), 0.5f);
    ASSERT_NE(cloud, nullptr);
    // These fractions are exact in binary, so they can be compared for equality after the load.
    cloud->m_billboardRender.m_phase = 1.25f;
    cloud->m_billboardRender.m_rotation = -0.75f;
    cloud->m_billboardRender.m_spin = 0.0625f;
    // Values that differ from the tuning, so they would show up if the drift were restored from
    // the image.
    cloud->m_billboardRender.m_driftPeriod = 99.0f;
    cloud->m_billboardRender.m_driftRadius = 77.0f;
    image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  }
  NebulaGroupManager::shutdown();
  DustCloudGroupManager::shutdown();
  NewGame();
  SaveGameData data(image, SSWM_Binary, "dust.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  ASSERT_NE(universe, nullptr);
  const Selection& clouds = universe->getAwakeSobsOfType(SobType::DustCloud);
  ASSERT_EQ(clouds.size(), 1u);
  const auto* cloud = dynamic_cast<DustCloud*>(clouds[0]);
  ASSERT_NE(cloud, nullptr);
  EXPECT_EQ(cloud->m_billboardRender.m_phase, 1.25f);
  EXPECT_EQ(cloud->m_billboardRender.m_rotation, -0.75f);
  EXPECT_EQ(cloud->m_billboardRender.m_spin, 0.0625f);
  EXPECT_EQ(cloud->m_billboardRender.m_driftPeriod, ITweak::i()->dustCloud.wobbleFrequency);
  EXPECT_EQ(cloud->m_billboardRender.m_driftRadius, ITweak::i()->dustCloud.wobbleAmplitude);
  EXPECT_NEAR(cloud->m_currentCharge, 0.5f, 1e-6f);
}

// A cloud and a nebula tell their groups of the squadrons they hold: an image naming an object of
// another kind as the group fails its load naming chunk and key, and the good image loads after.
TEST_F(EnvironmentTest, ACloudOrNebulaWhoseGroupIsNoGroupFailsTheLoad) {
  ASSERT_NE(Dust("Ash", vector3::zero), nullptr);
  ASSERT_NE(Haze(), nullptr);
  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  NebulaGroupManager::shutdown();
  DustCloudGroupManager::shutdown();
  struct Case {
    const char* chunk;
    const char* key;
    const char* other;  // the kind of object the damaged reference names
    const char* place;
  } cases[] = {
      {"\n\rDustCloud:", "m_dustCloudGroup:", "Nebula", "the chunk DustCloud, key m_dustCloudGroup"},
      {"\n\rNebula:", "m_nebulaGroup:", "DustCloud", "the chunk Nebula, key m_nebulaGroup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::vector<uint8_t> damaged = image;
    // Looks for the key behind its own chunk's name and overwrites the 32-bit reference that
    // follows with the index of an object of the other kind. Offsets come from the intact image
    // and hold for the copy because its size is unchanged.
    vr2test::Patch32(damaged, vr2test::After(image, c.key, vr2test::After(image, c.chunk)),
                     vr2test::IndexOf(image, c.other));
    NewGame();
    SaveGameData data(damaged, SSWM_Binary, "groups.sav");
    EXPECT_FALSE(vr2test::LoadGameImage(data));
    EXPECT_NE(data.failure().find(std::string("names a ") + c.other + " as its group"), std::string::npos)
        << data.failure();
    EXPECT_EQ(data.failurePlace(), c.place);
    NebulaGroupManager::shutdown();
    DustCloudGroupManager::shutdown();
  }
  NewGame();
  SaveGameData data(image, SSWM_Binary, "groups.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  EXPECT_EQ(universe->getAwakeSobsOfType(SobType::Nebula).size(), 1u);
}

// ---- clouds and pebbles ----------------------------------------------------------------------------

TEST_F(EnvironmentTest, CloudsAndPebblesAreSceneryOutsideTheSimulation) {
  Cloud* cloud = Cloud::Spawn("Wisp", vector3(1.0f, 2.0f, 3.0f), vector4(1, 1, 1, 0.5f), 90.0f, 5000.0f);
  ASSERT_NE(cloud, nullptr);
  EXPECT_FLOAT_EQ(cloud->GetBoundingSphere().radius, 5000.0f);
  EXPECT_FALSE(cloud->isDeterministic());
  EXPECT_TRUE(cloud->isAlwaysInRenderList());
  // The spawn takes degrees and the billboard keeps radians with the sign reversed: 90 becomes
  // -π/2.
  EXPECT_NEAR(cloud->billboard().m_rotation, -3.14159265f / 2.0f, 1e-5f);
  Pebble* pebble = SpawnPebble("Grit", vector3(4.0f, 5.0f, 6.0f));
  ASSERT_NE(pebble, nullptr);
  EXPECT_FALSE(pebble->isDeterministic());
  EXPECT_EQ(pebble->transform().GetRow(3), vector3(4.0f, 5.0f, 6.0f));
  EXPECT_EQ(Cloud::Spawn("NoSuchCloud", vector3::zero, vector4(1, 1, 1, 1), 0.0f, 1.0f), nullptr);
  EXPECT_EQ(SpawnPebble("NoSuchPebble", vector3::zero), nullptr);
}

TEST_F(EnvironmentTest, ThePebbleLayoutNeedsItsGuardAndMoreAwakePebblesThanPoints) {
  const vector3* layout = PebbleLayout();
  // The points lie on a 10-unit grid in the y = 0 plane, x from 0 to 480 and z from 0 to 40, with
  // no two alike. Multiples of 10 in this range are exact as floats, so fmod can be compared with
  // 0.
  for (int i = 0; i < kPebbleLayoutPoints; ++i) {
    EXPECT_EQ(layout[i].y, 0.0f);
    EXPECT_TRUE(layout[i].x >= 0.0f && layout[i].x <= 480.0f && layout[i].z >= 0.0f && layout[i].z <= 40.0f);
    EXPECT_EQ(std::fmod(layout[i].x, 10.0f), 0.0f);
    EXPECT_EQ(std::fmod(layout[i].z, 10.0f), 0.0f);
    for (int j = 0; j < i; ++j) EXPECT_FALSE(layout[i] == layout[j]) << i << " and " << j;
  }
  const vector3 away(5000.0f, 5000.0f, 5000.0f);
  std::vector<Pebble*> pebbles;
  for (int i = 0; i < kPebbleLayoutPoints; ++i) pebbles.push_back(SpawnPebble("Grit", away));
  EnablePebbleDistribution(kPebbleLayoutGuard + 1);
  EXPECT_FALSE(PebbleDistributionEnabled());
  EnablePebbleDistribution(kPebbleLayoutGuard);
  ASSERT_TRUE(PebbleDistributionEnabled());
  DistributePebbles();  // 97: not more than the points
  EXPECT_EQ(pebbles[0]->getPosition(), away);
  // With 98 pebbles awake the count exceeds the 97 points and the layout is applied.
  pebbles.push_back(SpawnPebble("Grit", away));
  DistributePebbles();
  // The first 97 get the points in spawn order with z mirrored, so a layout z of 10 becomes -10;
  // the one over stays where it was.
  for (int i = 0; i < kPebbleLayoutPoints; ++i)
    EXPECT_EQ(pebbles[i]->getPosition(), vector3(layout[i].x, 0.0f, -layout[i].z));
  EXPECT_EQ(pebbles.back()->getPosition(), away);
}

}  // namespace
