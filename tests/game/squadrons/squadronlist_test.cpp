// Squadron lists and the object factory: removal order, observers and observing lists as
// squadrons die, save and load of the players' lists, and the squadrons the factory makes.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "game/players/gameevents.h"
#include "support/report_capture.h"
#include "support/save_image.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace squadtest {
namespace {

/// Records what a list told it.
class ListLog : public SquadronList::Observer {
 public:
  void Notify_Insertion(Squadron* squadron) override { inserted.push_back(squadron); }
  void Notify_Removal(Squadron* squadron) override { removed.push_back(squadron); }
  std::vector<Squadron*> inserted;
  std::vector<Squadron*> removed;
};

std::vector<Squadron*> Entries(const SquadronList& list) { return {list.begin(), list.end()}; }

using ListTest = SquadronTest;

TEST_F(ListTest, AddingAndRemovingKeepTheListsRules) {
  DefineFighter("Fighter");
  Squadron* a = NewSquadron("Fighter");
  Squadron* b = NewSquadron("Fighter");
  Squadron* c = NewSquadron("Fighter");
  SquadronList list;
  ListLog log;
  list.Register_Observer(&log);
  list.push_back(a);
  list.push_back(b);
  list.push_back(c);
  list.push_back(a);  // present: nothing, nobody told
  EXPECT_EQ(log.inserted, (std::vector<Squadron*>{a, b, c}));
  list.remove(a);
  EXPECT_EQ(Entries(list), (std::vector<Squadron*>{c, b}));
  EXPECT_EQ(log.removed, std::vector<Squadron*>{a});
  list.remove(a);  // absent: nothing
  EXPECT_EQ(log.removed.size(), 1u);
  list.push_back_no_find(b);
  EXPECT_EQ(Entries(list), (std::vector<Squadron*>{c, b, b}));
  list.erase(list.begin());
  EXPECT_EQ(Entries(list), (std::vector<Squadron*>{b, b}));
  list = list;  // self-assignment changes nothing
  EXPECT_EQ(list.size(), 2u);
  EXPECT_THROW(SquadronList(static_cast<SquadronList::SL_Flags>(32)), std::out_of_range);
  list.Remove_Observer(&log);
}

// An observer that unregisters itself while told of a removal does not make the list skip the
// next observer.
TEST_F(ListTest, AnObserverMayLeaveWhileItIsTold) {
  DefineFighter("Fighter");
  Squadron* a = NewSquadron("Fighter");
  SquadronList list;
  struct Leaver : SquadronList::Observer {
    SquadronList* list = nullptr;
    void Notify_Insertion(Squadron*) override {}
    void Notify_Removal(Squadron*) override { list->Remove_Observer(this); }
  } leaver;
  leaver.list = &list;
  ListLog after;
  list.Register_Observer(&leaver);
  list.Register_Observer(&after);
  list.push_back(a);
  list.remove(a);
  EXPECT_EQ(after.removed, std::vector<Squadron*>{a});
}

// A squadron whose last ship goes leaves every observing list at once, telling its observers;
// a list made with SL_NoObserve is not told.
TEST_F(ListTest, ASquadronLosingItsLastShipLeavesObservingLists) {
  DefineFighter("Fighter");
  Squadron* squadron = NewSquadron("Fighter", 0, 2);
  EventLog events;
  SquadronList observing;
  SquadronList scratch(SquadronList::SL_NoObserve);
  ListLog log;
  observing.Register_Observer(&log);
  observing.push_back(squadron);
  scratch.push_back(squadron);
  delete squadron->getShips()[1];
  EXPECT_EQ(events.count(GE_Combat), 1);  // down to one ship
  EXPECT_EQ(observing.size(), 1u);
  delete squadron->getShips()[0];
  EXPECT_TRUE(observing.empty());
  EXPECT_EQ(log.removed, std::vector<Squadron*>{squadron});
  EXPECT_EQ(scratch.size(), 1u);
  EXPECT_FALSE(PlayerAt(0)->getSleepingSquadrons()->contains(squadron));
  observing.Remove_Observer(&log);
}

TEST_F(ListTest, ConvertAddsEachShipsSquadronOnce) {
  DefineFighter("Fighter");
  Squadron* squadron = NewSquadron("Fighter", 0, 2);
  Selection picked(UntrackedMask);
  picked.push_back(squadron->getShips()[0]);
  picked.push_back(squadron->getShips()[1]);
  SquadronList list;
  list.convert(picked);
  EXPECT_EQ(Entries(list), std::vector<Squadron*>{squadron});
  vector3 mean{1.0f, 2.0f, 3.0f};
  SquadronList().getAveragePositionDtrm(mean);
  EXPECT_EQ(mean, vector3::zero);
}

// The players' lists save with the game: after a load an observing list is again in its
// squadrons' records, so a squadron dying afterwards still leaves it.
TEST_F(ListTest, PlayersListsComeBackFromASave) {
  DefineFighter("Fighter");
  Squadron* awake = NewSquadron("Fighter", 1, 2, "awake");
  awake->rouseSquadronOnly();
  NewSquadron("Fighter", 1, 1, "asleep");
  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  NewGame();
  SaveGameData data(image, SSWM_Binary, "squadrons.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  Player* owner = PlayerAt(1);
  ASSERT_NE(owner, nullptr);
  ASSERT_EQ(owner->getAwakeSquadrons()->size(), 1u);
  ASSERT_EQ(owner->getSleepingSquadrons()->size(), 1u);
  Squadron* loaded = owner->getAwakeSquadrons()->at(0);
  EXPECT_EQ(loaded->getName(), "awake");
  EXPECT_EQ(loaded->getShipCount(), 2u);
  EXPECT_FALSE(loaded->isSleeping());
  EXPECT_EQ(loaded->getListsHoldingMe().size(), 1u);
  EXPECT_EQ(loaded->getShips()[0]->getShipPtr()->getSquadron(), loaded);
  delete loaded->getShips()[1];
  delete loaded->getShips()[0];
  EXPECT_EQ(owner->getAwakeSquadrons()->size(), 0u);
}

// A damaged image naming the wrong kind of object in a squadron's fields, tactics out of
// range, or a player's list whose flag word has unknown bits or stops it observing, fails its
// load with a message, and the program goes on.
TEST_F(ListTest, ADamagedSquadronFailsTheLoad) {
  DefineFighter("Fighter");
  NewSquadron("Fighter", 0, 1);
  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  const struct {
    const char* field;
    uint32_t value;
    const char* message;
    const char* chunk = "";  // the field's first row after this text
  } cases[] = {
      {"m_pActiveCommand:", vr2test::IndexOf(image, "Player"), "the chunk Squadron refers to a Player in m_pActiveCommand"},
      {"m_squadNotToAvoid:", vr2test::IndexOf(image, "Ship"), "the chunk Squadron refers to a Ship in m_squadNotToAvoid"},
      {"m_tactics:", 7, "the chunk Squadron holds the tactics 7"},
      {"m_flags:", 1, "a squadron list's flag word 00000001 is not one its owner can have", "SquadronList:"},
      {"m_flags:", 0x100, "a squadron list's flag word 00000100 is not one its owner can have", "SquadronList:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    std::vector<uint8_t> bad = image;
    vr2test::Patch32(bad, vr2test::After(bad, c.field, vr2test::After(bad, c.chunk)), c.value);
    NewGame();
    vr2test::ReportCapture capture;
    SaveGameData data(bad, SSWM_Binary, "bad.sav");
    EXPECT_FALSE(vr2test::LoadGameImage(data));
    EXPECT_NE(data.failure().find(c.message), std::string::npos) << data.failure();
    NewGame();
    // The command no squadron took after the failed load.
    std::vector<SaveObject*> orphans;
    for (auto it = SaveObject::s_listBegin(); it != SaveObject::s_listEnd(); ++it)
      if (dynamic_cast<Command*>(*it) != nullptr) orphans.push_back(*it);
    for (SaveObject* orphan : orphans) delete orphan;
  }
}

using FactoryTest = SquadronTest;

// A player keeps a squadron and its ships asleep or awake together, a ship joining later
// included, and counts units per squadron.
TEST_F(FactoryTest, PlayersKeepSquadronsAndShipsAsleepOrAwakeTogether) {
  DefineFighter("Fighter", 5);
  Player* owner = PlayerAt(0);
  Squadron* squadron = NewSquadron("Fighter", 0, 2);
  Ship* extra = SobFactory::instance()->createShip("Fighter", 0);
  squadron->addShip(extra);
  EXPECT_EQ(extra->getSquadron(), squadron);
  EXPECT_TRUE(owner->getSleepingShips().contains(extra));
  squadron->rouse();
  EXPECT_FALSE(squadron->isSleeping());
  EXPECT_TRUE(owner->getAwakeSquadrons()->contains(squadron));
  EXPECT_FALSE(owner->getSleepingSquadrons()->contains(squadron));
  EXPECT_EQ(owner->getAwakeShips().size(), 3u);
  EXPECT_TRUE(owner->getSleepingShips().empty());
  squadron->anesthetize();
  EXPECT_TRUE(owner->getSleepingSquadrons()->contains(squadron));
  EXPECT_EQ(owner->getSleepingShips().size(), 3u);
  int32_t families = 0, types = 0;
  owner->getCurrentUnitsUsedByShip(-1, -1, families, types);
  EXPECT_EQ(families, 1);
  EXPECT_EQ(types, 1);
}

TEST_F(FactoryTest, CreateSquadronMakesSleepingShipsOfTheWantedCount) {
  DefineFighter("Fighter", 5);
  const struct {
    uint32_t wanted;
    uint32_t made;
    bool traced;
  } cases[] = {{0, 5, false}, {3, 3, false}, {9, 5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted);
    vr2test::ReportCapture capture;
    Squadron* squadron = NewSquadron("Fighter", 0, c.wanted, "Alpha");
    ASSERT_NE(squadron, nullptr);
    EXPECT_EQ(squadron->getShipCount(), c.made);
    EXPECT_EQ(capture.contains("addSquadron: user specified squadron count greater then max - reducing to max. "
                               "Name(Alpha)"),
              c.traced);
    EXPECT_TRUE(squadron->isSleeping());
    EXPECT_EQ(universe->findSquadron(squadron->getID()), squadron);
    EXPECT_TRUE(PlayerAt(0)->getSleepingSquadrons()->contains(squadron));
    for (Sob* ship : squadron->getShips()) {
      EXPECT_EQ(ship->getShipPtr()->getSquadron(), squadron);
      EXPECT_TRUE(universe->getSleepingSobs().contains(ship));
      EXPECT_TRUE(PlayerAt(0)->getSleepingShips().contains(ship));
    }
    ASSERT_NE(squadron->getActiveCommand(), nullptr);
    EXPECT_EQ(squadron->getActiveCommand()->getCommandType(), COMMAND_Idle);
  }
}

TEST_F(FactoryTest, UnknownTypesAndPlayersMakeNothing) {
  vr2test::ReportCapture capture;
  EXPECT_EQ(NewSquadron("Missing"), nullptr);
  EXPECT_TRUE(capture.contains("Error: Universe::createSquadron: could not find ship type (Missing)"));
  DefineFighter("Fighter");
  EXPECT_EQ(SobFactory::instance()->createShip("Fighter", 7), nullptr);
  Squadron* none = NewSquadron("Fighter", 7);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->getShipCount(), 0u);
  Ship* ship = SobFactory::instance()->createShip("Fighter", 1);
  ASSERT_NE(ship, nullptr);
  EXPECT_EQ(ship->getPlayerOwner(), PlayerAt(1));
  EXPECT_TRUE(universe->getSleepingSobs().contains(ship));
  // Reached from below through the world's up-calls.
  EXPECT_NE(worldUpCalls().createSquadron("Beta", "Fighter", 0, 1), nullptr);
}

}  // namespace
}  // namespace squadtest
