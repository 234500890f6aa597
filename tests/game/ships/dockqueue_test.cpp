/*
 * Checks how waiting squadrons are placed in rows by dock family, how a plain first-come queue
 * orders them, and how the rows are read from a script. The squadrons are fake structs cast to
 * Squadron pointers, and the queues reach them through the installed up-calls, so a test can empty
 * or lose a squadron at will. The rows are static state shared by the queues, so each fixture's
 * TearDown calls dockQueueShutdown to keep them from leaking into the next test.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "game/ships/dockqueue.h"
#include "game/ships/upcalls.h"
#include "tests/game/ships/ship_fixture.h"

namespace {

// A squadron as the queues see it: an id and its ships.
struct FakeSquad {
  uint32_t id = 0;
  // While set, findSquadron answers null for this id, although the struct and its ships stay in
  // place.
  bool gone = false;
  std::vector<Ship*> ships;
};
// Undoes AsSquadron. The pointer is really the address of a FakeSquad, so reading it as a Squadron
// would be undefined; the up-calls must go through here.
FakeSquad* Fake(const Squadron* squadron) { return reinterpret_cast<FakeSquad*>(const_cast<Squadron*>(squadron)); }
Squadron* AsSquadron(FakeSquad& fake) { return reinterpret_cast<Squadron*>(&fake); }

constexpr int32_t kFighters = 0;
constexpr int32_t kCorvettes = 1;
constexpr int32_t kCollectors = 2;

class DockQueueTest : public shiptest::ShipTest {
 protected:
  void SetUp() override {
    ShipTest::SetUp();
    // The up-call lambdas capture nothing and so reach the squads through this static pointer.
    s_test = this;
    ShipsUpCalls calls;
    calls.squadronId = [](const Squadron* s) { return Fake(s)->id; };
    calls.findSquadron = [](uint32_t id) -> Squadron* {
      for (FakeSquad& squad : s_test->m_squads)
        if (squad.id == id && !squad.gone) return AsSquadron(squad);
      return nullptr;
    };
    calls.squadronShipCount = [](const Squadron* s) { return static_cast<uint32_t>(Fake(s)->ships.size()); };
    calls.squadronShip = [](const Squadron* s, uint32_t i) { return Fake(s)->ships[i]; };
    setShipsUpCalls(calls);
    const char* names[] = {"Fighter", "Corvette", "Collector"};
    // The index doubles as the family number, so the names must stand in the order of the
    // constants above.
    for (int32_t family = 0; family < 3; ++family) {
      DefineShip(names[family], "");
      ASSERT_NE(Type(names[family]), nullptr);
      Type(names[family])->m_dockFamily = family;
    }
    // Each row is family, height, spacing. Collectors get none, which makes them the unlisted
    // family.
    DockQueue::queueFamilies() = {{kFighters, 200.0f, 100.0f}, {kCorvettes, 300.0f, 150.0f}};
  }
  void TearDown() override {
    dockQueueShutdown();
    s_test = nullptr;
    ShipTest::TearDown();
  }

  Squadron* Squad(const char* type) {
    // A deque leaves earlier elements where they are when it grows, so pointers already handed out
    // stay valid. Ids are the size after the insertion and so start at 1.
    m_squads.emplace_back();
    FakeSquad& squad = m_squads.back();
    squad.id = static_cast<uint32_t>(m_squads.size());
    squad.ships.push_back(&NewShip(type));
    return AsSquadron(squad);
  }
  static vector3 At(DockQueue& queue, Squadron* squadron) {
    // Starts away from zero, so a zero result shows that getQueuePosition wrote it.
    vector3 out(1.0f, 1.0f, 1.0f);
    queue.getQueuePosition(squadron, out);
    return out;
  }
  vector3 Height(float times) const { return ITweak::i()->docking.queueHeightDirection * times; }
  vector3 Spacing(float times) const { return ITweak::i()->docking.queueSpacingDirection * times; }

  static inline DockQueueTest* s_test = nullptr;
  std::deque<FakeSquad> m_squads;
};

TEST_F(DockQueueTest, FamiliesLineUpInRowsInTheScriptsOrder) {
  DockQueue queue;
  Squadron* a = Squad("Fighter");
  Squadron* b = Squad("Corvette");
  Squadron* c = Squad("Fighter");
  Squadron* d = Squad("Fighter");
  queue.addToQueue(a);
  queue.addToQueue(b);
  queue.addToQueue(c);
  EXPECT_EQ(At(queue, a), vector3::zero);
  EXPECT_EQ(At(queue, c), Spacing(100.0f));
  EXPECT_EQ(At(queue, b), Height(200.0f));  // the fighters' row lies before the corvettes'
  queue.addToQueue(d);
  // Two fighters stand ahead, so the offset is 2 × 100.
  EXPECT_EQ(At(queue, d), Spacing(200.0f));

  // The first fighter leaves: the others move one place forward.
  queue.removeFromQueue(a);
  EXPECT_EQ(At(queue, c), vector3::zero);
  EXPECT_EQ(At(queue, d), Spacing(100.0f));
  // Without fighters the corvettes' row comes first.
  queue.removeFromQueue(c);
  queue.removeFromQueue(d);
  EXPECT_EQ(At(queue, b), vector3::zero);
  EXPECT_EQ(queue.squadronsInQueue(), std::vector<Squadron*>{b});
}

TEST_F(DockQueueTest, AnUnlistedFamilyWaitsBehindTheListedRowsPresent) {
  DockQueue queue;
  Squadron* fighter = Squad("Fighter");
  Squadron* collector = Squad("Collector");
  Squadron* collector2 = Squad("Collector");
  Squadron* corvette = Squad("Corvette");
  queue.addToQueue(collector);
  queue.addToQueue(fighter);
  queue.addToQueue(collector2);
  // Only the fighters' row is present: the collectors sit behind it, all at one place.
  EXPECT_EQ(At(queue, collector), Height(200.0f));
  EXPECT_EQ(At(queue, collector2), Height(200.0f));
  queue.addToQueue(corvette);
  // Both listed rows lie in front now: 200 + 300 = 500.
  EXPECT_EQ(At(queue, collector), Height(500.0f));
  EXPECT_EQ(At(queue, corvette), Height(200.0f));
  // Without script rows every family waits at its own place 0.
  DockQueue::queueFamilies().clear();
  // Clearing the static rows does not go through the queue, so its places are recomputed by hand.
  queue.recalcQueuePositions();
  EXPECT_EQ(At(queue, fighter), vector3::zero);
  EXPECT_EQ(At(queue, corvette), vector3::zero);
}

TEST_F(DockQueueTest, SquadronsWithoutShipsOrGoneLeaveAtTheNextChange) {
  DockQueue queue;
  EXPECT_TRUE(queue.isQueueEmpty());
  Squadron* a = Squad("Fighter");
  Squadron* b = Squad("Fighter");
  Squadron* c = Squad("Fighter");
  // Asked before it was ever queued: zero, and no entry in the queue.
  EXPECT_EQ(At(queue, a), vector3::zero);
  EXPECT_TRUE(queue.isQueueEmpty());
  queue.addToQueue(a);
  queue.addToQueue(b);
  // Emptying the squadron tells the queue nothing: both ids remain until the next add.
  Fake(a)->ships.clear();
  EXPECT_EQ(queue.ids().size(), 2u);
  queue.addToQueue(c);
  EXPECT_EQ(queue.squadronsInQueue(), (std::vector<Squadron*>{b, c}));
  EXPECT_EQ(At(queue, b), vector3::zero);
  Fake(b)->gone = true;
  // a has already left, yet the call still counts as a change and drops b, whose id no longer
  // resolves.
  queue.removeFromQueue(a);
  EXPECT_EQ(queue.ids(), std::vector<uint32_t>{Fake(c)->id});
  EXPECT_EQ(At(queue, c), vector3::zero);
}

TEST_F(DockQueueTest, ASquadronQueueIsFirstComeFirstServed) {
  SquadronQueue queue;
  Squadron* a = Squad("Fighter");
  Squadron* b = Squad("Fighter");
  Squadron* never = Squad("Fighter");
  EXPECT_FALSE(queue.atFrontOfQueue(a));
  queue.addToQueue(a);
  queue.addToQueue(b);
  // A repeated add leaves a at its first place and makes no second entry: one removal below takes
  // it out entirely.
  queue.addToQueue(a);
  EXPECT_TRUE(queue.atFrontOfQueue(a));
  EXPECT_FALSE(queue.atFrontOfQueue(b));
  queue.removeFromQueue(a);
  EXPECT_EQ(queue.ids(), std::vector<uint32_t>{Fake(b)->id});
  EXPECT_TRUE(queue.atFrontOfQueue(b));
  EXPECT_FALSE(queue.isSquadInQueue(a));
  EXPECT_FALSE(queue.isSquadInQueue(never));
  EXPECT_FALSE(queue.atFrontOfQueue(never));
  // A squadron that died is no longer named by its queue after a load.
  queue.addToQueue(never);
  Fake(never)->gone = true;
  // False reports that an id had to be dropped; the second call finds nothing to drop and returns
  // true.
  EXPECT_FALSE(queue.checkRestoredSquadrons());
  EXPECT_EQ(queue.ids(), std::vector<uint32_t>{Fake(b)->id});
  EXPECT_TRUE(queue.checkRestoredSquadrons());
}

class DockQueueScriptTest : public shiptest::ShipTest {
 protected:
  void SetUp() override {
    ShipTest::SetUp();
    // The position in this list gives the family number: Fighter is 0 and Frigate is 1.
    m_dir.write("scripts/FamilyList.lua", "dockFamily = { { name = \"Fighter\" }, { name = \"Frigate\" }, }\n");
    FamilyListMgr::shutdown();
    ASSERT_NE(FamilyListMgr::instance(), nullptr);
  }
  void TearDown() override {
    dockQueueShutdown();
    ShipTest::TearDown();
  }
};

TEST_F(DockQueueScriptTest, TheScriptGivesRowsOrFailsWithItsReason) {
  struct Case {
    const char* name;
    const char* script;  // null: no file
    const char* error;   // null: the rows below
  } cases[] = {
      {"missing", nullptr, "dockQueueStartup:  Cannot find dock queue script data:scripts/formations/dockqueue.lua!"},
      {"broken", "addDockQueueFamily(", "dockQueueStartup: Cannot load dock queue script data:scripts/formations/dockqueue.lua"},
      {"undefined family", "addDockQueueFamily('Fighter', 1, 2)\naddDockQueueFamily('Cruiser', 3, 4)\n",
       "could not find family Cruiser"},
      {"rows", "addDockQueueFamily('frigate', 300, 150)\naddDockQueueFamily('Fighter', 200, 100)\n", nullptr},
  };
  // The missing case must run first, because a script written by one case stays on disk for the
  // following ones.
  for (const Case& c : cases) {
    // A leftover row shows that a failed load empties the list. In the undefined family case the
    // valid Fighter row before the bad one must go too.
    DockQueue::queueFamilies() = {{0, 1.0f, 1.0f}};
    if (c.script != nullptr) m_dir.write("scripts/formations/dockqueue.lua", c.script);
    std::string error;
    const bool loaded = dockQueueLoad("data:scripts/formations/dockqueue.lua", error);
    EXPECT_EQ(loaded, c.error == nullptr) << c.name;
    if (c.error != nullptr) {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
      EXPECT_TRUE(DockQueue::queueFamilies().empty()) << c.name;
      // The start-up row goes on without rows.
      EXPECT_TRUE(dockQueueStartup()) << c.name;
      EXPECT_TRUE(DockQueue::queueFamilies().empty()) << c.name;
      continue;
    }
    const std::vector<DockQueue::QueueFamilies>& rows = DockQueue::queueFamilies();
    ASSERT_EQ(rows.size(), 2u);
    // Rows keep the script's order, not that of the family numbers, and the lower-case frigate
    // still finds Frigate.
    EXPECT_EQ(rows[0].family, 1);
    EXPECT_EQ(rows[0].height, 300.0f);
    EXPECT_EQ(rows[0].spacing, 150.0f);
    EXPECT_EQ(rows[1].family, 0);
  }
  EXPECT_TRUE(dockQueueShutdown());
  EXPECT_TRUE(DockQueue::queueFamilies().empty());
}

}  // namespace
