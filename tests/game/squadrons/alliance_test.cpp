// Alliances between the players of a small game of squadrons: offers, acceptances, breaks,
// shared vision, gifts of RUs and squadrons, and the requests of the local interface.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/appcalls.h"
#include "app/unitcaps.h"
#include "game/players/alliance.h"
#include "game/players/player.h"
#include "game/squadrons/sobgroup.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace squadtest {
namespace {

// One order handed to the sending hooks. The squadron list is reduced to its length, so nothing
// here points into a list that may be gone by the time of the comparison. The defaulted equality
// lets whole vectors be compared.
struct Sent {
  uint32_t action, from, to, amount;
  size_t squadrons;
  bool operator==(const Sent&) const = default;
};
std::vector<Sent> s_sent;

// One alliance event as a listener hears it. Its kinds are not those of the queued AllianceEvent:
// here 0 is an offer, 1 an acceptance, 2 a break, 3 a gift of RUs and 4 a gift of squadrons,
// whereas the queue uses 0 for an offer, 2 for formed, 3 for withdrawn and 4 for broken.
struct Heard {
  int32_t player, other, kind, amount;
  bool operator==(const Heard&) const = default;
};

// Listens from construction to destruction, so a test creates it after the preparations it does
// not want recorded.
class AllianceLog : public GameEventSys::Listener {
 public:
  AllianceLog() { GameEventSys::Instance()->RegisterClient(this); }
  ~AllianceLog() { GameEventSys::Instance()->UnregisterClient(this); }
  void OnEvent(const GameEventSys::Event& event) override {
    // The type check has to come first: the static_cast below is only valid for alliance events.
    if (event.m_type != GE_PlayerAlliance) return;
    const auto& e = static_cast<const GameEvent_PlayerAlliance&>(event);
    heard.push_back({e.m_player->getPlayerIndex(), e.m_other->getPlayerIndex(), e.m_kind, e.m_amount});
  }
  std::vector<Heard> heard;
};

// Outlives the tests because the players are given its address; TearDown takes that address back.
UnitCaps s_caps;

class AllianceTest : public SquadronTest {
 protected:
  // Players 0 to 3 exist, so 4 is the first index outside the game.
  size_t worldPlayers() const override { return 4; }
  void SetUp() override {
    SquadronTest::SetUp();
    s_sent.clear();
    // Starts from the table already in place and changes single slots, so hooks set by the base
    // fixture stay.
    PlayersUpCalls players = playersUpCalls();
    players.sendAlliance = [](uint32_t action, uint32_t from, uint32_t to) { s_sent.push_back({action, from, to, 0, 0}); };
    // A gift of RUs alone comes with a null list and is recorded as 0 squadrons.
    players.sendAllianceTransfer = [](uint32_t from, uint32_t to, uint32_t amount, const PlayerSquadronList* list) {
      s_sent.push_back({AOA_Transfer, from, to, amount, list != nullptr ? list->size() : 0u});
    };
    // Squadrons named "capped" are of unit-cap family 1, which allows one squadron.
    players.squadronUnitCaps = [](const Squadron* squadron, int32_t* family, int32_t* shipType) {
      // A squadron without a lead ship belongs to no family, and the outputs stay untouched.
      if (squadron->getLeadShip() == nullptr) return false;
      *family = squadron->getName() == "capped" ? 1 : 0;
      *shipType = 0;
      return true;
    };
    // Adds to the caller's count instead of setting it, over awake and sleeping squadrons alike.
    // The name comparison yields 1 or 0 and is then matched with the family asked for. The ship
    // type count is left alone.
    players.countUnits = [](const Player* player, int32_t family, int32_t, int32_t* familyCount, int32_t*) {
      for (const PlayerSquadronList* list : {player->getAwakeSquadrons(), player->getSleepingSquadrons()})
        for (uint32_t i = 0; list != nullptr && i < list->size(); ++i)
          *familyCount += (list->at(i)->getName() == "capped" ? 1 : 0) == family ? 1 : 0;
    };
    setPlayersUpCalls(players);
    // Reads the family's index from its second character, so "F1" gives 1, the family that the
    // "capped" squadrons report.
    AppCall::UnitCapsFamilyIndex.install([](const char* name) { return name[1] - '0'; });
    AppCall::RaceGetRaceCount.install([] { return 8; });
    ASSERT_TRUE(s_caps.UnitCapsFamily("F0", 100));
    ASSERT_TRUE(s_caps.UnitCapsFamily("F1", 1));
    Player::setUnitCapsForTests(&s_caps);
    // The players start apart.
    for (int i = 0; i < 4; ++i) {
      PlayerAt(i)->setAllies(0);
      PlayerAt(i)->setSharedVision(0);
    }
    // Player 1 is the one whose queue fills and in whose name requests are sent; the expectations
    // below depend on it.
    setLocalPlayerIndexForTests(1);
  }
  void TearDown() override {
    setLocalPlayerIndexForTests(kNoLocalOverride);
    Player::setUnitCapsForTests(nullptr);
    // Ignored players and queued events are kept by the alliance service, so it is dropped between
    // tests, and before the base fixture takes the game down.
    Alliance::release();
    SquadronTest::TearDown();
  }
  static Alliance& alliance() { return *Alliance::instance(); }
  // Empties the queue as it reads, so a later call returns only what was queued since.
  static std::vector<AllianceEvent> drain() {
    std::vector<AllianceEvent> out;
    AllianceEvent event;
    while (alliance().popAllianceEvent(event)) out.push_back(event);
    return out;
  }
  // An alliance needs an offer from both sides. Forming one also turns on shared vision both ways.
  static void ally(uint32_t a, uint32_t b) {
    alliance().setAlliance(a, b);
    alliance().setAlliance(b, a);
  }
};

// Leaves out the frame, which the first test compares on its own.
bool Same(const AllianceEvent& e, int32_t kind, int32_t from, int32_t to) {
  return e.kind == kind && e.from == from && e.to == to;
}

TEST_F(AllianceTest, OfferAndAcceptanceToTheLocalPlayer) {
  AllianceLog log;
  const int32_t frame = static_cast<int32_t>(universe->getFrameCount());
  alliance().setAlliance(0, 1);
  EXPECT_EQ(log.heard, (std::vector<Heard>{{0, 1, 0, 0}, {1, 0, 0, 0}}));
  EXPECT_FALSE(alliance().isAllied(0, 1));
  alliance().setAlliance(1, 0);
  EXPECT_TRUE(alliance().isAllied(0, 1));
  EXPECT_TRUE(alliance().isAllied(0u));
  EXPECT_TRUE(alliance().getSharedVision(0, 1));
  EXPECT_TRUE(alliance().getSharedVision(1, 0));
  EXPECT_EQ(log.heard, (std::vector<Heard>{{0, 1, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 1, 0}}));
  // The acceptance's receiver is not the local player: one offer event only, no formed one.
  const std::vector<AllianceEvent> events = drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(Same(events[0], 0, 0, 1));
  EXPECT_EQ(events[0].frame, frame);
  EXPECT_TRUE(s_sent.empty());
}

// The local player's own offer queues nothing. The acceptance gives the single entry, from the
// accepting player to the local one.
TEST_F(AllianceTest, AcceptanceByTheOtherSideQueuesFormed) {
  alliance().setAlliance(1, 0);  // the local player offers
  alliance().setAlliance(0, 1);  // and 0 accepts
  const std::vector<AllianceEvent> events = drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(Same(events[0], 2, 0, 1));
}

TEST_F(AllianceTest, IgnoredPlayersOfferIsAnsweredByABreak) {
  alliance().ignorePlayer(2, true);
  EXPECT_TRUE(alliance().isPlayerIgnored(2));
  AllianceLog log;
  alliance().setAlliance(2, 1);
  // The offer is answered with an order to be sent, from the local player back to the offerer, and
  // neither the queue nor the listeners learn of it.
  EXPECT_EQ(s_sent, (std::vector<Sent>{{AOA_Break, 1, 2, 0, 0}}));
  EXPECT_TRUE(drain().empty());
  EXPECT_TRUE(log.heard.empty());
}

TEST_F(AllianceTest, BreakingQueuesWithdrawnOrBroken) {
  struct Case {
    bool mutual;
    int32_t kind;
  } cases[] = {{false, 3}, {true, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mutual);
    alliance().setAlliance(1, 0);  // only the local player had offered ...
    if (c.mutual) alliance().setAlliance(0, 1);
    // Drops what the offer or the forming queued, so that only the break is left to count.
    drain();
    AllianceLog log;
    // Player 0 breaks in both cases, even where only player 1 had offered. The break clears both
    // directions, which lets the second case start from the same state as the first.
    alliance().breakAlliance(0, 1);
    const std::vector<AllianceEvent> events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(Same(events[0], c.kind, 0, 1));
    EXPECT_EQ(log.heard, (std::vector<Heard>{{0, 1, 2, 0}, {1, 0, 2, 0}}));
    // Bit 1 (value 2) stands for player 1 in player 0's mask, and bit 0 for player 0 in the other.
    EXPECT_EQ(PlayerAt(0)->getAllies() & 2u, 0u);
    EXPECT_EQ(PlayerAt(1)->getAllies() & 1u, 0u);
    EXPECT_FALSE(alliance().getSharedVision(0, 1));
  }
}

TEST_F(AllianceTest, IndicesOutsideThePlayersAndMasks) {
  // A player is allied with itself, but only if it exists: 4 with 4 is refused below.
  EXPECT_TRUE(alliance().isAllied(2, 2));
  EXPECT_FALSE(alliance().isAllied(2, 4));
  EXPECT_FALSE(alliance().isAllied(4, 4));
  EXPECT_FALSE(alliance().isAllied(0xFFFFFFFFu, 0xFFFFFFFFu));
  // No bit for an index the masks do not hold, rather than a shift past the word.
  EXPECT_EQ(Alliance::bitOf(15, 16), 0x8000u);
  EXPECT_EQ(Alliance::bitOf(16, 16), 0u);
  EXPECT_EQ(Alliance::bitOf(40, 32), 0u);
  alliance().ignorePlayer(40, true);
  EXPECT_FALSE(alliance().isPlayerIgnored(40));
  // 40 is 32 + 8, so a shift count that wrapped at the word's width would mark player 8 instead.
  EXPECT_FALSE(alliance().isPlayerIgnored(8));
  // Offers to and from players that do not exist change nothing.
  alliance().setAlliance(0, 9);
  alliance().setAlliance(9, 0);
  alliance().processOrder(AOA_ShareVision, 0, 9, 0, nullptr);
  EXPECT_EQ(PlayerAt(0)->getAllies(), 0u);
  EXPECT_EQ(PlayerAt(0)->getSharedVision(), 0u);
  // An empty queue answers false and leaves the record alone.
  AllianceEvent untouched{7, 7, 7, 7};
  EXPECT_FALSE(alliance().popAllianceEvent(untouched));
  EXPECT_EQ(untouched.kind, 7);
  // The alliance service is what the world asks.
  ally(2, 3);
  EXPECT_TRUE(worldUpCalls().isAllied(2, 3));
  EXPECT_FALSE(worldUpCalls().isAllied(0, 3));
}

TEST_F(AllianceTest, VisionOrders) {
  // Sharing goes one way and needs no alliance: 2 and 3 are still apart here.
  alliance().processOrder(AOA_ShareVision, 2, 3, 0, nullptr);
  EXPECT_TRUE(alliance().getSharedVision(2, 3));
  EXPECT_FALSE(alliance().getSharedVision(3, 2));
  alliance().processOrder(AOA_StopVision, 2, 3, 0, nullptr);
  EXPECT_FALSE(alliance().getSharedVision(2, 3));
  // An unknown action changes nothing.
  alliance().processOrder(99, 2, 3, 0, nullptr);
  EXPECT_EQ(PlayerAt(2)->getSharedVision(), 0u);
}

TEST_F(AllianceTest, GiftOfRUsIsCappedAtTheGiversWholeRUs) {
  ally(2, 3);
  PlayerAt(2)->setNumResourceUnits(Player::RU::fromRaw(320 * 1024 + 717));  // 320.7
  PlayerAt(3)->setNumResourceUnits(Player::RU::fromRaw(0));
  AllianceLog log;
  // Only whole RUs move, at 1024 raw units each. Of 320 x 1024 + 717, the 500 asked for are cut to
  // 320, so 327680 arrives and the fraction of 717 stays. The giver's event carries the 320, the
  // receiver's carries 0.
  alliance().processOrder(AOA_Transfer, 2, 3, 500, nullptr);
  EXPECT_EQ(PlayerAt(3)->getNumResourceUnitsFixedPoint().raw, 327680);
  EXPECT_EQ(PlayerAt(2)->getNumResourceUnitsFixedPoint().raw, 717);
  EXPECT_EQ(log.heard, (std::vector<Heard>{{2, 3, 3, 320}, {3, 2, 3, 0}}));
}

TEST_F(AllianceTest, NothingMovesBetweenPlayersNotAllied) {
  DefineFighter("Fighter");
  Squadron* squadron = NewSquadron("Fighter", 2, 0, "wing");
  PlayerAt(2)->setNumResourceUnits(Player::RU::fromRaw(1000 * 1024));
  // The second offer is missing, so the order moves neither RUs nor squadrons and raises no event.
  alliance().setAlliance(2, 3);  // one-sided
  SquadronList list;
  list.push_back(squadron);
  AllianceLog log;
  alliance().processOrder(AOA_Transfer, 2, 3, 100, &list);
  EXPECT_EQ(PlayerAt(2)->getNumResourceUnits(), 1000);
  EXPECT_EQ(squadron->getPlayerOwner(), PlayerAt(2));
  EXPECT_TRUE(log.heard.empty());
  EXPECT_FALSE(alliance().transferSquadrons(2, 3, &list));
}

TEST_F(AllianceTest, SquadronsMoveWithinTheReceiversUnitCaps) {
  DefineFighter("Fighter");
  ally(0, 2);
  Squadron* wing = NewSquadron("Fighter", 0, 0, "wing");
  Squadron* capped = NewSquadron("Fighter", 0, 0, "capped");
  NewSquadron("Fighter", 2, 0, "capped");  // the receiver's one squadron of family 1
  // Squadrons and their ships are kept awake in separate lists, so both are roused here; the
  // checks below then show that each list entry moves to the new owner.
  PlayerAt(0)->rouseSquadronOnly(wing);
  for (Sob* ship : wing->getShips()) PlayerAt(0)->rouseSingleShip(ship);
  SquadronList list;
  list.push_back(wing);
  list.push_back(capped);
  AllianceLog log;
  // The receiver already holds the one squadron that family 1 allows, so "capped" stays behind,
  // while "wing" of family 0 moves. One refusal does not stop the rest of the list.
  EXPECT_TRUE(alliance().transferSquadrons(0, 2, &list));
  EXPECT_EQ(wing->getPlayerOwner(), PlayerAt(2));
  EXPECT_EQ(capped->getPlayerOwner(), PlayerAt(0));
  // Awake as it was, ships and all.
  EXPECT_TRUE(PlayerAt(2)->getAwakeSquadrons()->contains(wing));
  EXPECT_FALSE(PlayerAt(0)->getAwakeSquadrons()->contains(wing));
  for (Sob* ship : wing->getShips()) {
    EXPECT_TRUE(PlayerAt(2)->getAwakeShips().contains(ship));
    EXPECT_FALSE(PlayerAt(0)->getAwakeShips().contains(ship));
  }
  EXPECT_TRUE(PlayerAt(0)->getSleepingSquadrons()->contains(capped));
  EXPECT_EQ(log.heard, (std::vector<Heard>{{0, 2, 4, 0}, {2, 0, 4, 0}}));

  // Only the capped one left: nothing moves and nothing is heard.
  log.heard.clear();
  SquadronList rest;
  rest.push_back(capped);
  // True even though nothing moves: the answer does not tell whether a squadron changed hands.
  // Between players who are not allied it is false.
  EXPECT_TRUE(alliance().transferSquadrons(0, 2, &rest));
  EXPECT_EQ(capped->getPlayerOwner(), PlayerAt(0));
  EXPECT_TRUE(log.heard.empty());
}

TEST_F(AllianceTest, LocalRequestsSendOrders) {
  PlayerAt(1)->setNumResourceUnits(Player::RU::fromRaw(250 * 1024 + 5));
  // Giving to oneself, to a player outside the game, or an amount of 0 or less answers 0 and sends
  // nothing. A request for 1000 is cut to the 250 whole RUs owned.
  struct Case {
    uint32_t receiver;
    int32_t amount;
    int32_t answer;
  } cases[] = {{1, 100, 0}, {4, 100, 0}, {0, 0, 0}, {0, -5, 0}, {0, 100, 100}, {0, 1000, 250}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.receiver << " " << c.amount);
    s_sent.clear();
    // The request only sends an order and takes nothing from the balance, which is why the last
    // case still finds all 250 after 100 were promised.
    EXPECT_EQ(alliance().transferRUs(c.receiver, c.amount), c.answer);
    if (c.answer == 0)
      EXPECT_TRUE(s_sent.empty());
    else
      EXPECT_EQ(s_sent, (std::vector<Sent>{{AOA_Transfer, 1, c.receiver, static_cast<uint32_t>(c.answer), 0}}));
  }
  DefineFighter("Fighter");
  SquadronList list;
  list.push_back(NewSquadron("Fighter", 1));
  s_sent.clear();
  // This form takes just the receiver and gives in the local player's name. Player 1 itself and
  // the absent player 7 send nothing, so the single order is the one to player 3, with 0 RUs and
  // one squadron.
  alliance().transferSquadrons(1u, &list);
  alliance().transferSquadrons(7u, &list);
  alliance().transferSquadrons(3u, &list);
  EXPECT_EQ(s_sent, (std::vector<Sent>{{AOA_Transfer, 1, 3, 0, 1}}));
}

}  // namespace
}  // namespace squadtest
