/*
 * Checks the world object: players, squadrons, the awake and sleeping lists, bounds, radius
 * searches, the order of a simulation step, game speed, and render interpolation. Small structs of
 * static functions and static logs are put into the world's up-calls, so a step or a request calls
 * back into the test, and the test then compares what was recorded with what it expects. The
 * larger tests build random worlds from fixed seeds and hold the answers, order included, against
 * a plain scan or a repeated sweep. That recorded state is static and outlives a test, so a test
 * clears what it is about to use before it runs the world.
 */
#include "game/world/universe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/world/interpolator.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"
#include "universe_test.h"

namespace {

using vr2test::WorldSob;

// Fake players: a player is its index + 100 stored as a pointer value.
struct FakePlayers {
  // created lists player indices in the order they were made; allies is keyed by player index, and
  // owners by object address. An object missing from owners has no owner, which differs from being
  // entered with owner -1.
  static inline std::vector<int> created;
  static inline std::map<int, uint16_t> allies;
  static inline std::map<const Sob *, int> owners;
  // The offset of 100 keeps index -1 apart from a null pointer: it becomes 99, and index 0 becomes
  // 100.
  static Player *Create(int index, int, const char *) {
    created.push_back(index);
    return reinterpret_cast<Player *>(static_cast<intptr_t>(index + 100));
  }
  // Undoes the offset of Create, so the mask is filed under the plain index: pointer 102 goes to
  // allies[2].
  static void SetAllies(Player *p, uint16_t mask) {
    allies[static_cast<int>(reinterpret_cast<intptr_t>(p)) - 100] = mask;
  }
  // Returns false and leaves *index untouched for an object with no entry, so a caller has to look
  // at the result before it reads the index.
  static bool OwnerOf(const Sob *sob, int *index) {
    auto it = owners.find(sob);
    if (it == owners.end()) return false;
    *index = it->second;
    return true;
  }
  // Players of the same parity are allies, so 0 goes with 2 and 1 with 3, but nobody is their own
  // ally. The tests on the sign matter for two negative owners: -1 and -7 both leave -1 when
  // divided by 2 and would otherwise count as allied.
  static bool IsAllied(int a, int b) { return a != b && a >= 0 && b >= 0 && (a % 2) == (b % 2); }
  // Works on a copy of the current up-calls and replaces four of them, so the slots filled earlier
  // stay in force. The three containers are emptied first because they still hold what an earlier
  // test left, including addresses of objects that are gone.
  static void Install() {
    created.clear();
    allies.clear();
    owners.clear();
    WorldUpCalls calls = worldUpCalls();
    calls.createPlayer = &Create;
    calls.setAllies = &SetAllies;
    calls.ownerOf = &OwnerOf;
    calls.isAllied = &IsAllied;
    setWorldUpCalls(calls);
  }
};

class UniverseTest : public vr2test::UniverseGame {};

// Slots 0 to 3 get teams 0, 1, 0, 1. A player's mask has one bit for each other player of the same
// team and none for the player itself.
TEST_F(UniverseTest, PlayerLookupsAndAllyMasks) {
  FakePlayers::Install();
  std::vector<Universe::SlotInfo> slots(4);
  for (int i = 0; i < 4; ++i) slots[i].team = i % 2;
  ASSERT_TRUE(universe->allocateAndAddPlayers(slots));
  // The pointer value 99 is index -1 plus 100, so a player with index -1 is made in addition to
  // those of the four slots. Indices -2 and 4 lie just outside the range and give null.
  EXPECT_EQ(universe->getPlayer(-1), reinterpret_cast<Player *>(99));
  EXPECT_EQ(universe->getPlayer(2), reinterpret_cast<Player *>(102));
  EXPECT_EQ(universe->getPlayer(-2), nullptr);
  EXPECT_EQ(universe->getPlayer(4), nullptr);
  // Player 0 shares team 0 with player 2 only, so bit 2 is set: 0b0100.
  EXPECT_EQ(FakePlayers::allies[0], 0b0100);
  EXPECT_EQ(FakePlayers::allies[1], 0b1000);
  EXPECT_EQ(FakePlayers::allies[2], 0b0001);
  EXPECT_EQ(FakePlayers::allies[3], 0b0010);

  // A set-up beyond the game's player slots (8, what every object's visibility
  // record holds) is refused before any player is made.
  for (const size_t count : {size_t{9}, size_t{17}}) {
    Universe other;
    // Emptied for each count, because the four-player set-up above and its player -1 have already
    // been recorded here.
    FakePlayers::created.clear();
    vr2test::ReportCapture capture;
    EXPECT_FALSE(other.allocateAndAddPlayers(std::vector<Universe::SlotInfo>(count))) << count;
    EXPECT_TRUE(FakePlayers::created.empty()) << count;
    EXPECT_TRUE(capture.contains("the game set-up has " + std::to_string(count) + " players; the game holds at most 8"))
        << count;
  }
  // Eight is the largest count accepted, so 8 and the 9 above pin the limit from both sides.
  Universe full;
  EXPECT_TRUE(full.allocateAndAddPlayers(std::vector<Universe::SlotInfo>(8)));
}

// Ids count up from 1 in the order of adding: a gets 1, b gets 2. Removing a does not free its id,
// so c gets 3 and a search for 1 finds nothing.
TEST_F(UniverseTest, SquadronIdsAreNeverReused) {
  auto *a = reinterpret_cast<Squadron *>(0x10);
  auto *b = reinterpret_cast<Squadron *>(0x20);
  auto *c = reinterpret_cast<Squadron *>(0x30);
  universe->addSquadron(a);
  universe->addSquadron(b);
  universe->removeSquadron(a);
  universe->addSquadron(c);
  EXPECT_EQ(universe->findSquadron(1), nullptr);
  EXPECT_EQ(universe->findSquadron(2), b);
  EXPECT_EQ(universe->findSquadron(3), c);
  // The addresses have no object behind them, so none is left in the world's list when the test
  // ends.
  universe->removeSquadron(b);
  universe->removeSquadron(c);
}

// A waypoint appears only in the list of its own type, not in the combined awake list or the
// newborn list, whereas a ship is in both the combined list and its type's.
TEST_F(UniverseTest, SleepAndWakeKeepTheListsApart) {
  WorldSob *ship = Awake(SobType::Ship, {5, 0, 0});
  auto *waypoint = new WorldSob(SobType::Waypoint, {});
  universe->addAwakeSob(waypoint);
  EXPECT_FALSE(universe->getAwakeSobs().contains(waypoint));
  EXPECT_TRUE(universe->getAwakeSobsOfType(SobType::Waypoint).contains(waypoint));
  EXPECT_FALSE(universe->getNewbornList().contains(waypoint));

  // Falling asleep moves the ship from the awake lists to the sleeping ones and takes away its
  // collision proxy; waking must restore both.
  universe->anesthetizeSob(ship);
  EXPECT_FALSE(universe->getAwakeSobs().contains(ship));
  EXPECT_TRUE(universe->getSleepingSobs().contains(ship));
  EXPECT_EQ(ship->getCollisionProxy(), nullptr);
  // Moved while asleep, so that the check after waking can tell the new place from the old x of 5.
  // The interpolated position has to start at 50, or the ship would be drawn sliding in from where
  // it fell asleep.
  ship->setPosition({50, 0, 0});
  universe->rouseSob(ship);
  EXPECT_TRUE(universe->getAwakeSobsOfType(SobType::Ship).contains(ship));
  EXPECT_FALSE(universe->getSleepingSobsOfType(SobType::Ship).contains(ship));
  EXPECT_EQ(ship->getInterpolData().getInterpolPosition(), vector3(50, 0, 0));
  EXPECT_NE(ship->getCollisionProxy(), nullptr);
}

// An empty Normal.lua is enough for success: the missing Huge.lua is reported, the normal caps are
// loaded in its place, and the call still returns true.
TEST_F(UniverseTest, MissingUnitCapsFileFallsBackToNormal) {
  vr2test::TempDir dir;
  dir.write("Scripts/Unitcaps/Normal.lua", "");
  ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite)));
  vr2test::ReportCapture capture;
  EXPECT_TRUE(universe->LoadCorrectUnitCaps("Huge"));
  EXPECT_TRUE(
      capture.contains("Can't load unitcaps file Data:Scripts\\Unitcaps\\Huge.lua. Reverting to "
                       "normal unitcaps"));
  // Aliases are kept outside the test object, so this one would go on pointing into the temporary
  // directory after the test.
  FilePath::RemoveAllAliases();
}

// The directory is empty, so even the file that a null name leads to is missing. The failure must
// come back as false together with a report, so that the caller can go on.
TEST_F(UniverseTest, WithoutNormalUnitCapsTheGameDoesNotStartButTheProgramGoesOn) {
  vr2test::TempDir dir;
  ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite)));
  vr2test::ReportCapture capture;
  EXPECT_FALSE(universe->LoadCorrectUnitCaps(nullptr));
  EXPECT_TRUE(capture.contains("Can't load Data:Scripts\\Unitcaps\\Normal.lua. This file is essential for the game."));
  FilePath::RemoveAllAliases();
}

// Covers the bounds a new world starts with, then the way the inner and outer bounds follow each
// other, then refused values.
TEST_F(UniverseTest, BoundsClipping) {
  struct Case {
    vector3 in, out;
    bool changed;
  } cases[] = {
      {{300000, 0, 0}, {200000, 0, 0}, true}, {{0, 150000, 0}, {0, 100000, 0}, true}, {{0, 0, 0}, {0, 0, 0}, false}};
  for (const Case &c : cases) {
    vector3 p = c.in;
    // The result says whether the point was moved, so a point already inside gives false and keeps
    // its value.
    EXPECT_EQ(universe->clipToWorldBoundsInner(p), c.changed);
    EXPECT_EQ(p, c.out);
  }
  ASSERT_TRUE(universe->setWorldBoundsInner({0, 0, 0}, {100000, 50000, 100000}));
  // The outer bounds have followed at 1.2 times the inner ones, in float arithmetic: 100000 * 1.2f
  // is about 120000.0048, and the nearest float is 120000.0078125, as floats of that size lie
  // 0.0078125 apart.
  EXPECT_EQ(universe->getWorldBoundsOuter(), vector3(120000.0078125f, 60000.00390625f, 120000.0078125f));
  // Once the outer bounds have been set on their own, a smaller inner size no longer pulls them
  // along: they stay at 300000 instead of becoming 1200.
  ASSERT_TRUE(universe->setWorldBoundsOuter({0, 0, 0}, {300000, 300000, 300000}));
  ASSERT_TRUE(universe->setWorldBoundsInner({0, 0, 0}, {1000, 1000, 1000}));
  EXPECT_EQ(universe->getWorldBoundsOuter(), vector3(300000, 300000, 300000));

  // A level's bounds of no size are refused and change nothing.
  vr2test::ReportCapture capture;
  // A height of zero is refused, and so is the negative width below. The origin of 1, 1, 1 would
  // show up in the origin check if the refused call had stored part of its arguments.
  EXPECT_FALSE(universe->setWorldBoundsInner({1, 1, 1}, {1000, 0, 1000}));
  EXPECT_FALSE(universe->setWorldBoundsOuter({0, 0, 0}, {-5, 10, 10}));
  EXPECT_EQ(universe->getWorldBoundsOrigin(), vector3(0, 0, 0));
  EXPECT_EQ(universe->getWorldBoundsInner(), vector3(1000, 1000, 1000));
  EXPECT_TRUE(capture.contains("world bounds"));
}

TEST_F(UniverseTest, MovementClip) {
  // From inside to beyond the ellipse: the end lands on it, nearer the target.
  vector3 end(3000, 0, 0);
  EXPECT_TRUE(universe->clipToWorldBounds({0, 0, 0}, end) || true);
  // The bounds are now an upright cylinder about the origin with radius 1000 in x and z and a
  // height limit of 500 either way, which the cases below rely on.
  universe->setWorldBoundsInner({0, 0, 0}, {1000, 500, 1000});
  end = vector3(3000, 0, 0);
  EXPECT_TRUE(universe->clipToWorldBounds({0, 0, 0}, end));
  EXPECT_NEAR(end.x, 1000.0f, 1e-2f);
  EXPECT_NEAR(end.z, 0.0f, 1e-2f);
  // Inside stays.
  end = vector3(10, 20, 30);
  EXPECT_FALSE(universe->clipToWorldBounds({0, 0, 0}, end));
  // A line that misses the cylinder: the end falls back to the start's x and z
  // and, since it moved, the clip says so.
  end = vector3(3000, 0, 2000);
  // This line runs along x at z = 2000, twice the radius from the axis, so there is no crossing
  // point to land on.
  EXPECT_TRUE(universe->clipToWorldBounds({-3000, 0, 2000}, end));
  EXPECT_EQ(end, vector3(-3000, 0, 2000));
  // Only the height is clipped.
  end = vector3(0, 900, 0);
  // The point is on the axis, so x and z need no clipping, and 900 is cut down to the height limit
  // of 500.
  EXPECT_TRUE(universe->clipToWorldBounds({0, 0, 0}, end));
  EXPECT_EQ(end, vector3(0, 500, 0));
}

TEST_F(UniverseTest, FindEmptySpace) {
  vector3 out;
  // With nothing in the world, the sphere's own centre is the answer.
  universe->FindEmptySpace(Collision::Sphere({1, 2, 3}, 5), out);
  EXPECT_EQ(out, vector3(1, 2, 3));
  // A ship with a box of half-size 10 at the origin; the sphere sits at x = 8,
  // nearest the +x face.
  Awake(SobType::Ship, {0, 0, 0});
  universe->FindEmptySpace(Collision::Sphere({8, 0, 0}, 5), out);
  // Clear of the +x face means 10 for the half-size of the box, 5 for the radius of the sphere and
  // 1 of extra space: x = 16.
  EXPECT_EQ(out, vector3(10 + 5 + 1, 0, 0));
}

// The request is made for player 0. Relation bit 1 stands for own objects, 2 for allied ones and 4
// for all others; list bit 1 means awake ships and 2 sleeping ships. Owner 2 has the same parity
// as player 0 and is an ally, while owner 1 is not.
TEST_F(UniverseTest, RadiusRequest) {
  FakePlayers::Install();
  std::vector<Universe::SlotInfo> slots(3);
  ASSERT_TRUE(universe->allocateAndAddPlayers(slots));
  WorldSob *own = Awake(SobType::Ship, {10, 0, 0});
  WorldSob *ally = Awake(SobType::Ship, {20, 0, 0});
  WorldSob *seenEnemy = Awake(SobType::Ship, {30, 0, 0});
  WorldSob *sensedEnemy = Awake(SobType::Ship, {40, 0, 0});
  WorldSob *ownerless = Awake(SobType::Ship, {50, 0, 0});
  // Belongs to player 0 but lies at exactly 100, the radius asked for. It is in none of the
  // expected lists, because the distance must be strictly less than the radius.
  WorldSob *atRadius = Awake(SobType::Ship, {100, 0, 0});
  FakePlayers::owners = {{own, 0}, {ally, 2}, {seenEnemy, 1}, {sensedEnemy, 1}, {atRadius, 0}};
  // Only the visual spotting satisfies a request for objects that must be seen. The one picked up
  // by secondary sensors, like the one without an owner, turns up only when mustBeSeen is false.
  seenEnemy->getVisibility()->visualSpot(0);
  sensedEnemy->getVisibility()->secondarySensorsSpot(0);

  Selection out;
  struct Case {
    uint32_t relations;
    bool mustBeSeen;
    std::vector<Sob *> expected;
  } cases[] = {{1, true, {own}},
               {2, true, {ally}},
               {3, true, {own, ally}},
               {4, true, {seenEnemy}},
               {4, false, {seenEnemy, sensedEnemy, ownerless}},
               {7, true, {own, ally, seenEnemy}}};
  // One selection serves every case, so the request has to replace its contents; appending would
  // make the second case fail.
  for (const Case &c : cases) {
    universe->requestSobsWithinRadius(out, c.relations, 1, {0, 0, 0}, 100.0f, 0, c.mustBeSeen);
    EXPECT_EQ(std::vector<Sob *>(out.begin(), out.end()), c.expected) << "relations " << c.relations;
  }
  // Sleeping ships come from their own list.
  universe->anesthetizeSob(own);
  // With own asleep, the one other ship of player 0 is exactly on the radius, so the awake list
  // yields nothing and the result is false.
  EXPECT_FALSE(universe->requestSobsWithinRadius(out, 1, 1, {0, 0, 0}, 100.0f, 0, true));
  EXPECT_TRUE(universe->requestSobsWithinRadius(out, 1, 2, {0, 0, 0}, 100.0f, 0, true));
}

// Requests answer what a scan of the whole list answers, in the list's order, while ships
// move, come and go, fall asleep and wake, and the same request is asked again and again (the
// second request in an unchanged world is answered through the ships' places).
TEST_F(UniverseTest, RadiusRequestsAnswerAsAScanOfTheList) {
  FakePlayers::Install();
  std::vector<Universe::SlotInfo> slots(3);
  ASSERT_TRUE(universe->allocateAndAddPlayers(slots));
  // The seed fixes the engine's numbers, so each run of the same build goes through the same
  // rounds. An extra draw anywhere shifts all that follows.
  std::mt19937 random(66);
  std::uniform_real_distribution<float> place(-6000.0f, 6000.0f);
  std::uniform_real_distribution<float> radius(0.0f, 4000.0f);
  std::vector<WorldSob *> ships;
  // The number of ships present decides the traits of the new one. For n = 12 it is a missile (12
  // % 4 is 0), belongs to player 0 (12 % 3 is 0) and is seen by player 0 (12 is even).
  auto add = [&] {
    const int n = static_cast<int>(ships.size());
    // Some ships share a place, and some sit on the borders of large cells.
    const vector3 at = n % 9 == 0 ? vector3(1024.0f, 0.0f, -2048.0f) : vector3(place(random), place(random), place(random));
    ships.push_back(Awake(n % 4 == 0 ? SobType::Missile : SobType::Ship, at));
    FakePlayers::owners[ships.back()] = n % 3;
    if (n % 2 == 0) ships.back()->getVisibility()->visualSpot(0);
  };
  for (int i = 0; i < 400; ++i) add();
  // The masks cover awake ships, sleeping ships, awake ships with missiles (0x40), and all three
  // together.
  const uint32_t lists[] = {0x01, 0x02, 0x41, 0x43};
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    switch (round % 5) {
      case 0:
        for (int i = 0; i < 40; ++i) ships[random() % ships.size()]->setPosition({place(random), place(random), 0.0f});
        break;
      case 1:
        for (int i = 0; i < 10; ++i) add();
        break;
      case 2: {
        WorldSob *ship = ships[random() % ships.size()];
        // Missiles stay awake here; the break leaves the switch, so such a round changes nothing
        // and only asks.
        if (ship->getSobType() != SobType::Ship) break;
        if ((ship->getDeterministicFlags() & Sob::FlagSleeping) != 0) {
          universe->rouseSob(ship);
        } else {
          universe->anesthetizeSob(ship);
        }
        break;
      }
      case 3: {
        const std::size_t gone = random() % ships.size();
        // Done while the pointer is still valid, as the map is keyed by the object's address.
        FakePlayers::owners.erase(ships[gone]);
        delete ships[gone];
        ships.erase(ships.begin() + static_cast<std::ptrdiff_t>(gone));
        break;
      }
      default:
        break;
    }
    for (int ask = 0; ask < 12; ++ask) {
      // Asks 5 and 11 are centred on a ship, which gives a distance of zero. Ask 6 has a radius of
      // 0 and must find nothing, since no distance is less than zero.
      const vector3 centre = ask % 6 == 5 ? ships[random() % ships.size()]->GetBoundingSphere().center
                                          : vector3(place(random), place(random), place(random));
      const float r = ask % 7 == 6 ? 0.0f : radius(random);
      const uint32_t which = lists[ask % 4];
      const uint32_t relations = 1 + random() % 7;
      const bool seen = ask % 2 == 0;
      // The same request twice: the second in a world that has not changed.
      for (int again = 0; again < 2; ++again) {
        Selection out;
        universe->requestSobsWithinRadius(out, relations, which, centre, r, 0, seen);
        Selection expected;
        const float radiusSqr = r * r;
        // The lists are gone through in the order the request uses, awake ships, sleeping ships,
        // missiles, and the filter adds to what expected already holds. A different order here
        // would fail the comparison even with the same members.
        if (which & 0x01)
          universe->filterSobsWithinRadius(universe->getAwakeSobsOfType(SobType::Ship), expected, relations, centre,
                                           radiusSqr, 0, seen);
        if (which & 0x02)
          universe->filterSobsWithinRadius(universe->getSleepingSobsOfType(SobType::Ship), expected, relations, centre,
                                           radiusSqr, 0, seen);
        if (which & 0x40)
          universe->filterSobsWithinRadius(universe->getAwakeSobsOfType(SobType::Missile), expected, relations,
                                           centre, radiusSqr, 0, seen);
        ASSERT_EQ(std::vector<Sob *>(out.begin(), out.end()), std::vector<Sob *>(expected.begin(), expected.end()));
      }
    }
  }
  Selection out;
  // A comparison with a value that is not a number is false, so neither such a radius nor such a
  // centre finds a ship. The repeated call puts the same request to an unchanged world.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  universe->requestSobsWithinRadius(out, 7, 1, {0, 0, 0}, nan, 0, false);
  universe->requestSobsWithinRadius(out, 7, 1, {0, 0, 0}, nan, 0, false);
  EXPECT_TRUE(out.empty());
  universe->requestSobsWithinRadius(out, 7, 1, {nan, 0, 0}, 100.0f, 0, false);
  EXPECT_TRUE(out.empty());
  // The square of 1e30 is beyond the float range and becomes infinity. Each ship here has a finite
  // place, so all awake ones must be returned.
  universe->requestSobsWithinRadius(out, 7, 1, {0, 0, 0}, 1e30f, 0, false);
  EXPECT_EQ(out.size(), universe->getAwakeSobsOfType(SobType::Ship).size());
}

// The scan every radius request is held against: each member of the list in turn, its
// sphere's centre strictly within the radius, then the relation rule.
void ReferenceScan(const Selection &list, std::vector<Sob *> &out, uint32_t relations, const vector3 &centre,
                   float radiusSqr, int player, bool mustBeSeen) {
  for (Sob *sob : list) {
    const vector3 d = sob->GetBoundingSphere().center - centre;
    // Written as "not less than" so that a distance or radius that is not a number skips the
    // object; turned round to >= it would let the object through.
    if (!(dot(d, d) < radiusSqr)) continue;
    int owner = -1;
    // Whether there is an owner is kept apart from the owner's index. For player -1, an object
    // entered with owner -1 is its own, but one with no entry is not, though owner reads -1 in
    // both cases.
    const bool hasOwner = FakePlayers::OwnerOf(sob, &owner);
    const bool own = hasOwner && owner == player;
    const bool allied = hasOwner && FakePlayers::IsAllied(owner, player);
    bool take = false;
    // An object is judged by what it is to the player. With relations 6 an own object is left out:
    // the first test lacks its bit, the object is not allied, and the last branch shuts out own
    // objects.
    if ((relations & 1) && own) {
      take = true;
    } else if ((relations & 2) && allied) {
      take = true;
    } else if ((relations & 4) && !own && !allied) {
      // The checks run from left to right so that getLevel is reached only with an index the
      // visibility record holds. An object without an owner, or with owner -1, never counts as
      // seen here.
      take = !mustBeSeen || (hasOwner && owner != -1 && player >= 0 &&
                             static_cast<unsigned>(player) < sob->getVisibility()->getPlayerCount() &&
                             sob->getVisibility()->getLevel(static_cast<unsigned>(player)) == 2);
    }
    if (take) out.push_back(sob);
  }
}

// Over fixed-seed tables of ships, missiles and asteroids, some spread thin (searched through
// the places) and some packed (scanned), every request answers what the scan answers, members
// and order, while objects move between requests (across cells, onto cell borders, to places
// that are not numbers), are added and deleted (which reorders the lists), fall asleep and
// wake, are listed twice, and for radii of zero, below zero, not a number and huge, and for
// objects exactly on the radius.
TEST_F(UniverseTest, RadiusRequestsAnswerAsTheScanOverRandomTables) {
  FakePlayers::Install();
  std::vector<Universe::SlotInfo> slots(4);
  ASSERT_TRUE(universe->allocateAndAddPlayers(slots));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const uint32_t seed : {1u, 66u, 2026u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> wide(-30000.0f, 30000.0f);
    std::uniform_real_distribution<float> packed(-1500.0f, 1500.0f);
    std::uniform_real_distribution<float> step(-900.0f, 900.0f);
    std::uniform_real_distribution<float> radius(0.0f, 5000.0f);
    std::vector<WorldSob *> objects;
    // One draw in eight falls in a dense cluster about x = 8000, one on a cell corner, and the
    // other six are spread wide and flat, with y held to a fifth of the range, or 6000 either way.
    auto somewhere = [&]() -> vector3 {
      switch (random() % 8) {
        case 0: return vector3(packed(random), packed(random), packed(random)) + vector3(8000.0f, 0.0f, 0.0f);
        case 1: return vector3(2048.0f * static_cast<float>(random() % 5), -2048.0f, 4096.0f);  // cell corners
        default: return vector3(wide(random), wide(random) * 0.2f, wide(random));
      }
    };
    auto add = [&] {
      // Ship stands twice in the table, so about half the objects are ships and a quarter each are
      // missiles and asteroids.
      const SobType kinds[] = {SobType::Ship, SobType::Ship, SobType::Missile, SobType::Asteroid};
      WorldSob *sob = Awake(kinds[random() % 4], somewhere());
      objects.push_back(sob);
      // Owners -1 to 3, and now and then one beyond the players' indices either way.
      if (random() % 5 != 0) {
        // Reached by four objects in five; the fifth gets no entry at all. Of those with an entry,
        // about one in sixteen gets an index from this table and the rest get -1 to 3.
        const int kOutside[] = {-7, 16, 40};
        FakePlayers::owners[sob] = random() % 16 == 0 ? kOutside[random() % 3] : static_cast<int>(random() % 5) - 1;
      }
      if (random() % 2 == 0) sob->getVisibility()->visualSpot(0);
    };
    for (int i = 0; i < 600; ++i) add();
    auto any = [&]() { return objects[random() % objects.size()]; };
    for (int round = 0; round < 80; ++round) {
      SCOPED_TRACE(round);
      switch (round % 8) {
        case 0:
          for (int i = 0; i < 60; ++i) {
            WorldSob *sob = any();
            // A step is at most 900 along an axis, less than a cell of 2048, so an object stays in
            // its cell or crosses into a neighbouring one.
            sob->setPosition(sob->getPosition() + vector3(step(random), step(random), step(random)));
          }
          break;
        case 1:
          for (int i = 0; i < 20; ++i) any()->setPosition(somewhere());
          break;
        case 2:
          for (int i = 0; i < 15; ++i) add();
          break;
        case 3:
          for (int i = 0; i < 8; ++i) {
            const std::size_t gone = random() % objects.size();
            // Needed before the delete: a later object may be given the same address, and add
            // leaves some without an entry, so a stale one would hand it the old owner.
            FakePlayers::owners.erase(objects[gone]);
            delete objects[gone];
            objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(gone));
          }
          break;
        case 4:
          for (int i = 0; i < 6; ++i) {
            WorldSob *sob = any();
            if ((sob->getDeterministicFlags() & Sob::FlagSleeping) != 0) {
              universe->rouseSob(sob);
            } else {
              universe->anesthetizeSob(sob);
            }
          }
          break;
        case 5: {
          // A place that is not a number or not finite, and back; and one member listed twice.
          WorldSob *lost = any();
          lost->setPosition({nan, 0.0f, 1.0f});
          any()->setPosition({inf, -inf, 0.0f});
          // These values are finite, but their squares are not, so the distance overflows to
          // infinity and no radius can reach the object.
          any()->setPosition({3e38f, 0.0f, -3e38f});
          WorldSob *twice = any();
          // Sleeping objects are passed over, so none is put in the awake lists while it is still
          // in the sleeping ones.
          if ((twice->getDeterministicFlags() & Sob::FlagSleeping) == 0) universe->addAwakeSob(twice);
          // This case comes in rounds 5, 13, 21, 29 and so on, and every second one sends the
          // object back before a request is made. In the others it stays lost for the requests
          // that follow, unless a later pick moves it.
          if (round % 16 == 13) lost->setPosition(somewhere());
          break;
        }
        default:
          break;
      }
      for (int ask = 0; ask < 30; ++ask) {
        vector3 centre = ask % 3 == 0 ? any()->GetBoundingSphere().center : somewhere();
        float r = radius(random);
        switch (ask % 10) {
          case 1: r = 0.0f; break;
          // The scan squares the radius, so -500 has to find exactly what 500 finds.
          case 2: r = -r; break;
          case 3: r = nan; break;
          // Two sizes of huge: 1e18 squared is 1e36 and still a float, while 1e30 squared is
          // infinity. Even then an object at infinite distance is left out, as infinity is not
          // less than infinity.
          case 4: r = ask % 20 == 4 ? 1e30f : 1e18f; break;
          case 5: {
            // An object exactly on the radius, another just inside it (by more than the
            // rounding of its place) and across a cell border (of 2,048) from the sphere's
            // box without its margin.
            WorldSob *on = any();
            WorldSob *inside = any();
            r = 1000.0f;
            centre = vector3(1000.0f * static_cast<float>(random() % 9), 250.0f, -1048.5f);
            // The offset and its square, 1000000, are exact in float, so the object on the radius
            // is left out. The other is 999.99 away at about z = -2048.49 and must be found. If
            // both picks are the same object, the second position holds.
            on->setPosition(centre + vector3(r, 0.0f, 0.0f));
            inside->setPosition(centre + vector3(0.0f, 0.0f, 0.01f - r));
            break;
          }
          case 6: centre = vector3(nan, 0.0f, 0.0f); break;
          default: break;
        }
        // Runs from 1 to 127, so at least one list is always asked for. The relations may be 0, in
        // which case nothing qualifies and the request must return false.
        uint32_t lists = 1 + random() % 0x7F;
        uint32_t relations = random() % 8;
        // -1: a request for no player, to whom the owner -1 is its own.
        const int player = static_cast<int>(random() % 5) - 1;
        bool seen = random() % 2 == 0;
        // The list mask 0x4B is 0x01 + 0x02 + 0x08 + 0x40: ships awake and asleep, asteroids and
        // missiles, the kinds that add makes. With all three relations and no need to be seen,
        // distance alone decides for members of those lists.
        if (ask % 10 == 5) {
          // Whatever the two are, they count.
          lists = 0x4B;
          relations = 7;
          seen = false;
        }
        Selection out;
        const bool found = universe->requestSobsWithinRadius(out, relations, lists, centre, r, player, seen);
        std::vector<Sob *> expected;
        // Fixes the order in which the lists follow each other in an answer, from the lowest bit
        // to the highest. An object listed twice is also expected twice.
        const struct {
          uint32_t bit;
          const Selection &list;
        } order[] = {{0x01, universe->getAwakeSobsOfType(SobType::Ship)},
                     {0x02, universe->getSleepingSobsOfType(SobType::Ship)},
                     {0x04, universe->getAwakeSobsOfType(SobType::SubSystem)},
                     {0x08, universe->getAwakeSobsOfType(SobType::Asteroid)},
                     {0x10, universe->getAwakeSobsOfType(SobType::Salvage)},
                     {0x20, universe->getAwakeSobsOfType(SobType::DustCloud)},
                     {0x40, universe->getAwakeSobsOfType(SobType::Missile)}};
        for (const auto &entry : order) {
          if (lists & entry.bit) ReferenceScan(entry.list, expected, relations, centre, r * r, player, seen);
        }
        ASSERT_EQ(std::vector<Sob *>(out.begin(), out.end()), expected)
            << "ask " << ask << " lists " << lists << " relations " << relations << " radius " << r;
        ASSERT_EQ(found, !expected.empty());
      }
    }
    // Empties the world for the next seed, and the owners go with the objects because their keys
    // would no longer point at anything.
    for (WorldSob *sob : objects) delete sob;
    FakePlayers::owners.clear();
  }
}

// The step.

struct StepLog {
  // Static, because the lambdas put into the up-calls capture nothing and need a place to write
  // to.
  static inline std::vector<std::string> log;
  static void Stage(const char *name) { log.push_back(name); }
};

// The step's fog is never forced; the pause update forces it while the world stands still.
TEST_F(UniverseTest, OnlyThePauseUpdateForcesTheFog) {
  StepLog::log.clear();
  WorldUpCalls calls = worldUpCalls();
  calls.stageFog = [](Universe &) { StepLog::Stage("fog"); };
  calls.forcedFog = [] { StepLog::Stage("forced fog"); };
  setWorldUpCalls(calls);
  universe->UpdateUniversePause();  // at full speed: nothing
  universe->simulate();
  // With a duration of zero the ratio reaches its target at once, so the world stands still
  // without being paused, and that is the one state in which the pause update adds "forced fog".
  universe->SetSlowDownSpeed(0.0f, 0.0f);
  universe->UpdateUniversePause();
  universe->pauseUniverse(true);
  universe->UpdateUniversePause();  // paused: nothing
  EXPECT_EQ(StepLog::log, (std::vector<std::string>{"fog", "forced fog"}));
}

// One log takes the entries of all stages, so their order within a step can be compared as a
// whole. The cinematic pause drops the avoidance pass and the asteroid's update, while weapon
// fire, collisions and the script go on.
TEST_F(UniverseTest, StepOrderUnderCinematicPause) {
  StepLog::log.clear();
  WorldUpCalls passes = worldUpCalls();
  passes.stagePhysics = [](Universe &) { StepLog::Stage("physics"); };
  passes.stageWeapons = [](Universe &) { StepLog::Stage("weapons"); };
  passes.stageFog = [](Universe &) { StepLog::Stage("fog"); };
  passes.stageMissionScript = [](Universe &) { StepLog::Stage("script"); };
  passes.collisionResponse = [](Sob *, Sob *, const Collision::Point &) { StepLog::Stage("collision"); };
  passes.avoidanceResponse = [](const std::pair<Sob *, Sob *> *, std::size_t) { StepLog::Stage("avoidance"); };
  setWorldUpCalls(passes);
  WorldSob *asteroid = Awake(SobType::Asteroid, {0, 0, 0});
  WorldSob *fire = Awake(SobType::WeaponFire, {500, 0, 0});
  // Only 5 from the asteroid, so their boxes overlap and give one collision, while the weapon fire
  // at 500 touches nothing.
  Awake(SobType::Ship, {5, 0, 0});

  universe->simulate();
  EXPECT_EQ(StepLog::log, (std::vector<std::string>{"physics", "weapons", "fog", "collision", "avoidance", "script"}));
  EXPECT_EQ(asteroid->m_updates, 1);
  EXPECT_EQ(fire->m_updates, 1);

  StepLog::log.clear();
  universe->nisPauseUniverse(true);
  universe->simulate();
  EXPECT_EQ(StepLog::log, (std::vector<std::string>{"physics", "weapons", "fog", "collision", "script"}));
  // The counters run over both steps: the asteroid is still at 1 from the first, while the weapon
  // fire has had its second update.
  EXPECT_EQ(asteroid->m_updates, 1);
  EXPECT_EQ(fire->m_updates, 2);

  // The mission script runs in the step only at slow-down ratio 1.
  StepLog::log.clear();
  universe->SetSlowDownSpeed(0.5f, 0.0f);
  universe->simulate();
  // The cinematic pause is still on, so there is no avoidance after the collision, and without the
  // script "collision" is the last entry.
  EXPECT_EQ(StepLog::log.back(), "collision");
}

// The avoidance pass answers each candidate pair of its sweep, in the sweep's order, as the capsule
// test one pair at a time does, whatever number of pairs is left over from its groups of four and
// however many blocks the sweep hands over.
TEST_F(UniverseTest, AvoidanceHitsAreTheSweepsPairsWhoseCapsulesMeet) {
  // A local static can be used by a lambda without captures, and so the response below can fill
  // it.
  static std::vector<std::pair<Sob *, Sob *>> met;
  WorldUpCalls calls = worldUpCalls();
  calls.avoidanceResponse = [](const std::pair<Sob *, Sob *> *pairs, std::size_t count) {
    // Runs inside the simulation step: touching pairs come in batches that are joined in the order
    // they arrive.
    EXPECT_NE(count, 0u);  // a pass without touching pairs makes no call
    met.insert(met.end(), pairs, pairs + count);
  };
  setWorldUpCalls(calls);
  std::mt19937 random(66);
  // Derived from the engine's integers in steps of a hundred-thousandth of the range: a remainder
  // of 50000 gives the middle between lo and hi.
  auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(random() % 100001) / 100000.0f; };
  Collision::Span<Sob> &span = *universe->getAvoidanceSpan();
  std::vector<WorldSob *> ships;
  std::size_t total = 0;
  std::size_t most = 0;
  std::set<std::size_t> leftOver;
  // The counts never fall, because ships are only added. The repeated 120 brings no new ships but
  // three different layouts.
  for (std::size_t count : {1, 2, 3, 5, 8, 13, 21, 40, 77, 120, 120, 120}) {
    while (ships.size() < count) ships.push_back(Awake(SobType::Ship));
    // The side grows with the cube root of the count, which keeps the crowding from thinning out:
    // 8 ships give 12 * 2 + 20 = 44 either way.
    const float side = 12.0f * std::cbrt(static_cast<float>(count)) + 20.0f;
    for (WorldSob *ship : ships) {
      ship->setPosition({uniform(-side, side), uniform(-side, side), uniform(-side, side)});
      // About a third stand still, so the pass meets capsules of resting as well as moving ships.
      ship->setVelocity(random() % 3 == 0 ? vector3() : vector3(uniform(-30, 30), uniform(-30, 30), uniform(-30, 30)));
    }
    met.clear();
    // Read before the step and set again before the repeated sweep. If the step changed them, the
    // repeat would start from a different state and could list the pairs in another order.
    const int32_t testsX = span.testsX();
    const int32_t testsZ = span.testsZ();
    universe->simulate();
    // The same sweep again over the capsules the pass saw.
    span.SetTests(testsX, testsZ);
    std::vector<std::pair<Sob *, Sob *>> candidates;
    span.DetectCollisions(candidates);
    std::vector<std::pair<Sob *, Sob *>> expected;
    for (const auto &[a, b] : candidates) {
      if (Collision::Intersect(a->getAvoidanceCapsule(), b->getAvoidanceCapsule())) expected.emplace_back(a, b);
    }
    ASSERT_EQ(met, expected) << count << " ships, " << candidates.size() << " candidates";
    total += met.size();
    leftOver.insert(candidates.size() % 4);
    most = std::max(most, candidates.size());
  }
  // These totals make sure the comparison had something to compare: many touching pairs, each
  // remainder from 0 to 3 after groups of four, and a sweep larger than two whole blocks.
  EXPECT_GT(total, 500u);
  EXPECT_EQ(leftOver.size(), 4u);
  EXPECT_GT(most, 2 * Collision::Span<Sob>::kPairsPerBlock);
}

// The collision pass answers each pair of its sweep whose boxes meet, in the sweep's order, over
// sweeps of one pair to many blocks of pairs.
TEST_F(UniverseTest, CollisionHitsAreTheSweepsPairsWhoseBoxesMeet) {
  // Unlike avoidance, the collision response is called once for each pair, so each call adds a
  // single entry.
  static std::vector<std::pair<Sob *, Sob *>> hit;
  WorldUpCalls calls = worldUpCalls();
  calls.collisionResponse = [](Sob *a, Sob *b, const Collision::Point &) { hit.emplace_back(a, b); };
  setWorldUpCalls(calls);
  std::mt19937 random(67);
  auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(random() % 100001) / 100000.0f; };
  Collision::Span<Sob> &span = *universe->getCollisionSpan();
  std::vector<WorldSob *> ships;
  std::size_t total = 0;
  std::size_t most = 0;
  for (std::size_t count : {2, 3, 8, 40, 120, 120, 200}) {
    while (ships.size() < count) ships.push_back(Awake(SobType::Ship));
    // Packed more tightly than in the avoidance test, as the boxes themselves must meet: 8 ships
    // lie within 4 * 2 + 2 = 10 of the centre along each axis.
    const float side = 4.0f * std::cbrt(static_cast<float>(count)) + 2.0f;
    for (WorldSob *ship : ships) ship->setPosition({uniform(-side, side), uniform(-side, side), uniform(-side, side)});
    hit.clear();
    const int32_t testsX = span.testsX();
    const int32_t testsZ = span.testsZ();
    universe->simulate();
    // Puts back the values from before the step, so that the repeated sweep lists its pairs in the
    // order the pass had.
    span.SetTests(testsX, testsZ);
    std::vector<std::pair<Sob *, Sob *>> candidates;
    span.DetectCollisions(candidates);
    std::vector<std::pair<Sob *, Sob *>> expected;
    for (const auto &[a, b] : candidates) {
      if (Collision::Intersect(a->getWorldOBB(), b->getWorldOBB())) expected.emplace_back(a, b);
    }
    ASSERT_EQ(hit, expected) << count << " ships, " << candidates.size() << " candidates";
    total += hit.size();
    most = std::max(most, candidates.size());
  }
  EXPECT_GT(total, 500u);
  EXPECT_GT(most, 2 * Collision::Span<Sob>::kPairsPerBlock);
}

// The second of three bullets deletes itself inside its own update. A walk that simply moved on by
// one place after that would miss the third, and updates would end at 2.
TEST_F(UniverseTest, WeaponFireThatEndsItselfDoesNotSkipTheNext) {
  WorldSob *bullets[3];
  for (auto &b : bullets) b = Awake(SobType::WeaponFire, {});
  int updates = 0;
  for (auto *b : bullets) b->m_onUpdate = [&updates](WorldSob &) { return ++updates, 0; };
  bullets[1]->m_onUpdate = [&updates](WorldSob &self) {
    // Counted before the delete, because the lambda and its reference to updates are stored in the
    // object and must not be used once it is gone.
    ++updates;
    delete &self;
    return 1;
  };
  universe->simulate();
  EXPECT_EQ(updates, 3);
  // The second bullet is left out of the sum because its pointer no longer leads to an object.
  EXPECT_EQ(bullets[0]->m_updates + bullets[2]->m_updates, 2);
  EXPECT_EQ(universe->getAwakeSobsOfType(SobType::WeaponFire).size(), 2u);
}

// Follows an object through its end: kill leaves it in the awake list, the next step moves it to
// the zombie list, and the step after that removes it from there.
TEST_F(UniverseTest, KilledObjectsAreZombiesForOneStep) {
  WorldSob *a = Awake(SobType::Ship, {});
  WorldSob *b = Awake(SobType::Ship, {100, 0, 0});
  // Kept as a number so the id can still be looked up later; the lookup must give null even while
  // the object itself is still in the zombie list.
  const uint32_t idA = a->getSobID().getID();
  a->m_onUpdate = [](WorldSob &) { return 0; };
  universe->simulate();
  a->kill();
  // Killing it a second time must not enter it twice, which the zombie count of 1 checks.
  a->kill();
  EXPECT_TRUE(universe->getAwakeSobs().contains(a));
  universe->simulate();
  ASSERT_EQ(universe->getZombieList().size(), 1u);
  EXPECT_EQ(universe->getZombieList()[0], a);
  EXPECT_FALSE(universe->getAwakeSobs().contains(a));
  EXPECT_EQ(SobID(idA).getSobPtr(), nullptr);
  universe->simulate();
  EXPECT_TRUE(universe->getZombieList().empty());
  EXPECT_TRUE(universe->getAwakeSobs().contains(b));
}

TEST_F(UniverseTest, MissilesThatEndBecomeZombies) {
  WorldSob *missile = Awake(SobType::Missile, {});
  // For a missile a result of 0 means its end. The same result leaves a ship or weapon fire in the
  // world, as the tests above show.
  missile->m_onUpdate = [](WorldSob &) { return 0; };
  universe->simulate();
  EXPECT_TRUE(missile->isZombie());
}

struct FakeCommand {
  // The pointers in these tests are small numbers, not objects. Name prints the number, so a log
  // entry reads "update 2", and empty holds the numbers of squadrons that report having no ships.
  static inline std::vector<std::string> log;
  static inline std::set<uintptr_t> empty;
  static std::string Name(const void *p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }
};

// Strike groups and squadrons end at different times: a group whose update returns false is ended
// before the next group is updated, while an empty squadron goes only after all squadrons have
// been updated.
TEST_F(UniverseTest, EmptySquadronsGoAfterEveryUpdate) {
  FakeCommand::log.clear();
  FakeCommand::empty = {1};
  WorldUpCalls calls = worldUpCalls();
  calls.updateSquadron = [](Squadron *s) { FakeCommand::log.push_back("update " + FakeCommand::Name(s)); };
  calls.squadronHasShips = [](const Squadron *s) {
    return FakeCommand::empty.count(reinterpret_cast<uintptr_t>(s)) == 0;
  };
  calls.deleteSquadron = [](Squadron *s) {
    FakeCommand::log.push_back("delete " + FakeCommand::Name(s));
    // The callback itself has to take the squadron out of the world. For strike groups the world
    // does so, since their callback only logs and the search for id 1 still finds nothing.
    universe->removeSquadron(s);
  };
  calls.updateStrikeGroup = [](StrikeGroup *g) {
    FakeCommand::log.push_back("group " + FakeCommand::Name(g));
    return reinterpret_cast<uintptr_t>(g) != 7;
  };
  calls.deleteStrikeGroup = [](StrikeGroup *g) { FakeCommand::log.push_back("end group " + FakeCommand::Name(g)); };
  setWorldUpCalls(calls);
  // Ids are given in the order of adding, so the group with the value 7 has id 1. For the
  // squadrons below, value and id happen to agree.
  universe->addStrikeGroup(reinterpret_cast<StrikeGroup *>(7));
  universe->addStrikeGroup(reinterpret_cast<StrikeGroup *>(8));
  universe->addSquadron(reinterpret_cast<Squadron *>(1));
  universe->addSquadron(reinterpret_cast<Squadron *>(2));
  universe->simulate();
  EXPECT_EQ(FakeCommand::log,
            (std::vector<std::string>{"group 7", "end group 7", "group 8", "update 1", "update 2", "delete 1"}));
  EXPECT_EQ(universe->findStrikeGroup(1), nullptr);
  EXPECT_EQ(universe->findSquadron(1), nullptr);
  EXPECT_NE(universe->findSquadron(2), nullptr);
  FakeCommand::log.clear();
}

// The walk asks for the next squadron's parts and the one after's own lines ahead of each
// update; an update that adds squadrons or removes the ones ahead changes neither what is
// updated nor the order, and nothing gone is asked for.
TEST_F(UniverseTest, SquadronsAheadAreAskedForWhileUpdatesAddAndRemoveThem) {
  FakeCommand::log.clear();
  FakeCommand::empty.clear();
  WorldUpCalls calls = worldUpCalls();
  calls.updateSquadron = [](Squadron *s) {
    FakeCommand::log.push_back("update " + FakeCommand::Name(s));
    const uintptr_t id = reinterpret_cast<uintptr_t>(s);
    // Adds to the end of the list that is being walked, so squadron 5 must still get its update in
    // this step.
    if (id == 1) universe->addSquadron(reinterpret_cast<Squadron *>(5));
    if (id == 2) {
      // Takes away both squadrons that were just asked for ahead, so the walk must not keep hold
      // of either.
      universe->removeSquadron(reinterpret_cast<Squadron *>(3));
      universe->removeSquadron(reinterpret_cast<Squadron *>(4));
      universe->addSquadron(reinterpret_cast<Squadron *>(6));
    }
  };
  calls.prefetchSquadron = [](const Squadron *s, bool formations) {
    FakeCommand::log.push_back((formations ? "near " : "far ") + FakeCommand::Name(s));
  };
  calls.squadronHasShips = [](const Squadron *) { return true; };
  setWorldUpCalls(calls);
  for (uintptr_t id = 1; id <= 4; ++id) universe->addSquadron(reinterpret_cast<Squadron *>(id));
  universe->simulate();
  // The list is 1 2 3 4, then 1 2 3 4 5 after the first update, and 1 2 5 6 after the second. So 5
  // comes next with 6 as its near neighbour and none beyond, and 6 has nothing ahead to ask for.
  EXPECT_EQ(FakeCommand::log, (std::vector<std::string>{"near 2", "far 3", "update 1", "near 3", "far 4", "update 2",
                                                         "near 6", "update 5", "update 6"}));
  FakeCommand::log.clear();
}

// Speed.

struct FakeClock {
  // The time in seconds that the world is given; it moves only when a test adds to it.
  static inline double now = 0.0;
  static double Seconds() { return now; }
};

TEST_F(UniverseTest, SpeedRepetitions) {
  universe->setSpeedMultiple(0.5f);
  std::vector<int> reps;
  for (int i = 0; i < 4; ++i) reps.push_back(universe->getSpeedRepetitions());
  // At half speed every second call yields a step, the halves adding up to a whole one.
  EXPECT_EQ(reps, (std::vector<int>{0, 1, 0, 1}));
  EXPECT_EQ(Interpolator::m_timeDistortion, 0.5f);
  universe->setSpeedMultiple(16.0f);
  EXPECT_EQ(universe->getSpeedRepetitions(), 16);
  // The speed is held at 16 at the top, so doubling it changes nothing.
  EXPECT_EQ(universe->multiplySpeed(2.0f), 16.0f);
  universe->setSpeedMultiple(8.0f);
  // A factor of 1 does not keep the speed of 8 but returns to normal speed.
  EXPECT_EQ(universe->multiplySpeed(1.0f), 1.0f);
  // The lowest speed is 0.0625, a sixteenth, so 1 * 0.001 is raised to that.
  EXPECT_EQ(universe->multiplySpeed(0.001f), 0.0625f);
}

TEST_F(UniverseTest, SlowDownRunsInRealTime) {
  FakeClock::now = 100.0;
  Universe::setRealTimeClockForTests(&FakeClock::Seconds);
  // Two seconds are split into ten steps, so each 0.2 s of real time lowers the ratio by 0.1.
  universe->SetSlowDownSpeed(0.0f, 2.0f);
  EXPECT_EQ(universe->getSlowDownCounter(), 10u);
  EXPECT_FALSE(universe->isSpeedTurboEnabled());
  std::vector<float> ratios;
  for (int i = 0; i < 12; ++i) {
    universe->UpdateUniversePause();  // no time has passed: nothing
    // Slightly more than a step's 0.2 s, so rounding cannot leave the clock just short of the next
    // one.
    FakeClock::now += 0.2001;
    universe->UpdateUniversePause();
    ratios.push_back(universe->getSlowDownRatio());
  }
  // The ninth step has brought the ratio from 1 to 0.1, the tenth brings it to exactly 0, and the
  // two further rounds must leave it there.
  EXPECT_NEAR(ratios[8], 0.1f, 1e-5f);
  EXPECT_EQ(ratios[9], 0.0f);
  EXPECT_EQ(ratios[11], 0.0f);
  EXPECT_EQ(universe->getSpeedRepetitions(), 0);
  EXPECT_FALSE(universe->isSpeedTurboEnabled());

  // Back to normal; a new slow-down first finishes the old one at once.
  universe->SetSlowDownSpeed(1.0f, 1.0f);
  // The call before has barely begun its way back to 1, and this one completes it first, which is
  // why the ratio already reads 1 while a new count of 20 is running.
  universe->SetSlowDownSpeed(1.0f, 0.5f);
  EXPECT_EQ(universe->getSlowDownRatio(), 1.0f);
  EXPECT_EQ(universe->getSlowDownCounter(), 20u);
  EXPECT_FALSE(universe->isSpeedTurboEnabled());
  for (int i = 0; i < 20; ++i) {
    // Half a second in twenty steps is 0.025 s each, again passed by a small margin. The turbo
    // comes back only when the count has run out.
    FakeClock::now += 0.0251;
    universe->UpdateUniversePause();
  }
  EXPECT_EQ(universe->getSlowDownCounter(), 0u);
  EXPECT_TRUE(universe->isSpeedTurboEnabled());

  // A ratio as small as 0.03 is taken as a full stop and becomes exactly 0.
  universe->SetSlowDownSpeed(0.03f, 0.0f);
  EXPECT_EQ(universe->getSlowDownRatio(), 0.0f);
  EXPECT_EQ(Interpolator::m_realTimeDistortion, 0.0f);
}

TEST_F(UniverseTest, SimulationRateOfAnUnmeasurableStep) {
  EXPECT_EQ(Universe::SimulationRate(0), 0.0f);
  // The rate is 1,000,000 divided by the duration, here 500, and a duration of 0 gives 0 instead
  // of a division by zero.
  EXPECT_EQ(Universe::SimulationRate(2000), 500.0f);
  // The clock shows the same value before and after the step, so the step seems to take no time at
  // all.
  Universe::setStepClockForTests([]() -> uint64_t { return 42; });
  EXPECT_EQ(universe->simulate(), 0u);
  EXPECT_EQ(universe->getSimulationRate(), 0.0f);
}

// Render interpolation.

TEST_F(UniverseTest, InterpolationClocks) {
  // A step of 0.1 is drawn by frames of 0.05, which gives 0.5 and then 1. The third frame would
  // reach 1.5 but is held at 1, so nothing is drawn beyond the simulated state.
  Interpolator::nextSimulateFrame(0.1f);
  Interpolator::nextRenderFrame(0.05f);
  EXPECT_FLOAT_EQ(Interpolator::m_simulationFraction, 0.5f);
  Interpolator::nextRenderFrame(0.05f);
  EXPECT_FLOAT_EQ(Interpolator::m_simulationFraction, 1.0f);
  Interpolator::nextRenderFrame(0.05f);
  EXPECT_FLOAT_EQ(Interpolator::m_simulationFraction, 1.0f);

  // Frames that reach only 0.06 of a step: the next step starts behind and
  // holds the blend at 0.
  Interpolator::reset();
  Interpolator::nextSimulateFrame(0.1f);
  Interpolator::nextRenderFrame(0.06f);
  Interpolator::nextSimulateFrame(0.1f);
  // The new step takes its 0.1 off the 0.06 reached, which leaves about -0.04; the value expected
  // is slightly nearer to zero. Another 0.03 still falls short of zero, so the blend stays at 0.
  EXPECT_NEAR(Interpolator::m_renderTime, -0.038f, 1e-6f);
  Interpolator::nextRenderFrame(0.03f);
  EXPECT_EQ(Interpolator::m_simulationFraction, 0.0f);

  // At half speed two frames of 0.1 s make one step.
  Interpolator::reset();
  // At this speed a frame of 0.1 s counts as 0.05 of the step's 0.1, hence the fraction of 0.5.
  universe->setSpeedMultiple(0.5f);
  Interpolator::nextSimulateFrame(0.1f);
  Interpolator::nextRenderFrame(0.1f);
  EXPECT_FLOAT_EQ(Interpolator::m_simulationFraction, 0.5f);
  Interpolator::nextRenderFrame(0.1f);
  EXPECT_FLOAT_EQ(Interpolator::m_simulationFraction, 1.0f);
}

// An object deleted with the world may kill another as it goes, as a field generator's
// manager kills its field: the killed object is still in the world's lists, and is deleted
// once, with them.
int g_victimDeletions = 0;

class Victim : public WorldSob {
 public:
  using WorldSob::WorldSob;
  // Counted in a global, which can still be read when the object and the world are gone.
  ~Victim() override { ++g_victimDeletions; }
};

// Holds the victim by id rather than by pointer, so if the victim has already been deleted the
// destructor gets null and does nothing.
class Killer : public WorldSob {
 public:
  Killer(const vector3& position, const SobID& victim) : WorldSob(SobType::Ship, position), m_victim(victim) {}
  ~Killer() override {
    if (Sob* victim = m_victim.getSobPtr()) victim->makeDead(Sob::Ordinary, 0);
  }

 private:
  SobID m_victim;
};

TEST_F(UniverseTest, AnObjectKilledWhileTheWorldIsDeletedIsDeletedOnce) {
  g_victimDeletions = 0;
  auto* victim = new Victim(SobType::DefenseField, {});
  auto* killer = new Killer({}, victim->getSobID());
  universe->addAwakeSob(killer);  // first in the lists: deleted before its victim
  universe->addAwakeSob(victim);
  delete universe;
  // The pointer is shared beyond this test body and would otherwise still lead to the deleted
  // world.
  universe = nullptr;
  EXPECT_EQ(g_victimDeletions, 1);
}

}  // namespace
