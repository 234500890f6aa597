// Shared target lists against the plain copies they replace: every holder must read the
// members, in the order, of a Selection of its own that went through the same operations
// (copies, assignments, filters, appends, edits, deaths of members and of holders).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <span>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "game/commands/sharedtargets.h"
#include "game/world/sob/selection.h"
#include "support/save_image.h"
#include "tests/game/world/test_sob.h"

namespace {

using vr2test::TestSob;

std::vector<Sob*> membersOf(const Selection& set) { return {set.begin(), set.end()}; }

// The members a filter lets through: those not named in the set of rejected ones.
bool notRejected(Sob* sob, void* rejected) { return static_cast<std::set<const Sob*>*>(rejected)->count(sob) == 0; }

struct Round {
  uint64_t seed;
  int objects;
  int holders;
  int steps;
  // Filters carry a key, fixed while the rejected set stands, which changes seldom: alike
  // filters of one list take the first one's result while neither list changed.
  bool keyed = false;
  // The rejected set mostly changes one object at a time, and the keyed filters are told which
  // objects changed since a version: a list judged before is judged again by those alone.
  bool logged = false;
};

// The rejected set's changes of one object each, as the attackability log keeps them: the
// version after each and the object's id. A change of the whole set is none of one object's:
// what was judged before it is judged whole again.
struct RejectedLog {
  uint64_t from = 0;
  std::vector<uint64_t> versions;
  std::vector<uint32_t> ids;
  int answers = 0;
};
RejectedLog s_log;

bool loggedSince(uint64_t since, std::span<const uint32_t>& ids) {
  if (since < s_log.from) return false;
  const auto first = std::upper_bound(s_log.versions.begin(), s_log.versions.end(), since) - s_log.versions.begin();
  ids = std::span<const uint32_t>(s_log.ids).subspan(static_cast<std::size_t>(first));
  ++s_log.answers;
  return true;
}

// A step of the random rounds, made alike on a holder's list and on its plain copy: appended to
// another list's first member (often one it holds already) and any object, each half the time.
template <typename Below, typename Any>
void appendAlike(SharedTargets& held, Selection& copy, const Selection& other, Below& below, Any& anySob) {
  Selection more;
  if (below(2) == 0 && !other.empty()) more.push_back(other[0]);
  if (below(2) == 0) more.push_back(anySob());
  held.append(more);
  copy.append(more);
}

// Another such step: any object removed from the list or added to it through the holder's edit.
template <typename Below, typename Any>
void editAlike(SharedTargets& held, Selection& copy, Below& below, Any& anySob) {
  Sob* sob = anySob();
  if (below(2) == 0) {
    held.edit().remove(sob);
    copy.remove(sob);
  } else {
    held.edit().push_back(sob);
    copy.push_back(sob);
  }
}

class SharedTargetsVsCopies : public vr2test::SobIDGame, public ::testing::WithParamInterface<Round> {};
class SharedTargetsTest : public vr2test::SobIDGame {};
class SharedTargetsDerivedFixed : public vr2test::SobSaveGame {};

TEST_P(SharedTargetsVsCopies, EveryHolderReadsWhatItsOwnCopyWouldHold) {
  const Round round = GetParam();
  std::mt19937_64 random(round.seed);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<uint64_t>(n)); };

  std::vector<std::unique_ptr<TestSob>> sobs;
  for (int i = 0; i < round.objects; ++i) sobs.push_back(std::make_unique<TestSob>());
  auto anySob = [&]() -> Sob* { return sobs[static_cast<std::size_t>(below(round.objects))].get(); };
  // A plain list of random members; some with repeats, which only the unchecked insertion makes.
  auto plainList = [&]() {
    Selection list;
    const int count = below(3) == 0 ? below(4) : below(round.objects + 1);
    for (int i = 0; i < count; ++i) {
      if (below(8) == 0) {
        list.push_back_no_find(anySob());
      } else {
        list.push_back(anySob());
      }
    }
    return list;
  };

  std::vector<std::unique_ptr<SharedTargets>> held;
  std::vector<std::unique_ptr<Selection>> copies;
  for (int i = 0; i < round.holders; ++i) {
    const Selection first = plainList();
    held.push_back(std::make_unique<SharedTargets>(first));
    copies.push_back(std::make_unique<Selection>(first));
  }
  // Keyed rounds start with the holders on two lists, as a fleet's formations on its targets.
  for (std::size_t i = 2; round.keyed && i < held.size(); ++i) {
    held[i] = std::make_unique<SharedTargets>(held[i % 2]->get());
    copies[i] = std::make_unique<Selection>(*copies[i % 2]);
  }
  // Mostly filters, deaths between them, and fewer changes of a holder's list.
  constexpr int kKeyedOps[12] = {3, 3, 3, 3, 4, 4, 7, 8, 6, 1, 0, 5};
  std::set<const Sob*> rejected;
  uint64_t rejectedVersion = 0;
  int sharedPairs = 0;
  s_log = RejectedLog{};

  for (int step = 0; step < round.steps; ++step) {
    const auto i = static_cast<std::size_t>(below(round.holders));
    const auto j = static_cast<std::size_t>(below(round.holders));
    switch (round.keyed ? kKeyedOps[below(12)] : below(10)) {
      case 0:  // a new holder made from another's list
        held[i] = std::make_unique<SharedTargets>(held[j]->get());
        copies[i] = std::make_unique<Selection>(*copies[j]);
        break;
      case 1:  // another's list assigned
        *held[i] = *held[j];
        *copies[i] = *copies[j];
        break;
      case 2: {  // a plain list assigned
        const Selection list = plainList();
        *held[i] = list;
        *copies[i] = list;
        break;
      }
      case 3:
      case 4: {  // filtered, often by what an earlier filter rejected as well
        if (round.keyed ? below(8) == 0 : below(3) != 0) {
          rejected.clear();
          for (int k = below(4); k > 0; --k) rejected.insert(anySob());
          ++rejectedVersion;
          s_log = RejectedLog{rejectedVersion, {}, {}, s_log.answers};
        } else if (round.logged && below(2) == 0) {
          // One object comes in or out of the set, now and then one that a list holds twice.
          Sob* sob = anySob();
          if (rejected.erase(sob) == 0) rejected.insert(sob);
          ++rejectedVersion;
          s_log.versions.push_back(rejectedVersion);
          s_log.ids.push_back(sob->getSobID().getID());
        }
        if (round.keyed && below(4) != 0) {
          held[i]->keepWhere(&notRejected, &rejected, {rejectedVersion, 0, nullptr}, round.logged ? &loggedSince : nullptr);
        } else {
          held[i]->keepWhere(&notRejected, &rejected);
        }
        copies[i]->makeElementsParam(&notRejected, &rejected);
        break;
      }
      case 5:  // appended to, often with members it holds already
        appendAlike(*held[i], *copies[i], *copies[j], below, anySob);
        break;
      case 6:  // edited directly
        editAlike(*held[i], *copies[i], below, anySob);
        break;
      case 7:
      case 8: {  // a member dies and another object takes its place
        const auto k = static_cast<std::size_t>(below(round.objects));
        rejected.erase(sobs[k].get());
        sobs[k] = std::make_unique<TestSob>();
        break;
      }
      default:  // a holder goes and an empty one comes
        held[i] = std::make_unique<SharedTargets>();
        copies[i] = std::make_unique<Selection>();
        break;
    }
    for (std::size_t h = 0; h < held.size(); ++h) {
      ASSERT_EQ(membersOf(held[h]->get()), membersOf(*copies[h])) << "step " << step << " holder " << h;
      ASSERT_EQ(held[h]->size(), copies[h]->size());
      for (std::size_t o = h + 1; o < held.size(); ++o) sharedPairs += held[h]->sharesWith(*held[o]) ? 1 : 0;
    }
  }
  // The round must have shared lists to show anything, and a logged one lists judged by the log.
  EXPECT_GT(sharedPairs, round.steps / 10);
  if (round.logged) {
    EXPECT_GT(s_log.answers, round.steps / 20);
  }
}

INSTANTIATE_TEST_SUITE_P(Rounds, SharedTargetsVsCopies,
                         ::testing::Values(Round{1, 3, 4, 400},     // tiny lists, many repeats
                                           Round{2, 12, 6, 1500},   //
                                           Round{3, 40, 3, 1500},   //
                                           Round{4, 300, 7, 600},   // long lists beside short ones
                                           Round{5, 1, 2, 200},     // one object
                                           Round{6, 12, 8, 6000, true},
                                           Round{7, 40, 12, 6000, true},
                                           Round{8, 300, 10, 2000, true},
                                           Round{9, 3, 6, 2000, true},
                                           Round{10, 12, 8, 6000, true, true},
                                           Round{11, 40, 12, 6000, true, true},
                                           Round{12, 300, 10, 2000, true, true},
                                           Round{13, 3, 6, 2000, true, true}));

// A holder copies only for a change that removes or adds a member; holders filtering one list
// alike end on one list again.
TEST_F(SharedTargetsTest, ListsStaySharedUntilAChangeAndAlikeFiltersShareTheResult) {
  std::vector<std::unique_ptr<TestSob>> sobs;
  Selection source;
  for (int i = 0; i < 6; ++i) {
    sobs.push_back(std::make_unique<TestSob>());
    source.push_back(sobs.back().get());
  }
  SharedTargets a(source);
  SharedTargets b(a.get());
  SharedTargets c(b);
  EXPECT_FALSE(a.sharesWith(SharedTargets(source))) << "a plain list is copied";
  EXPECT_TRUE(a.sharesWith(b));
  EXPECT_TRUE(a.sharesWith(c));

  std::set<const Sob*> rejected{nullptr};
  b.keepWhere(&notRejected, &rejected);
  Selection already;
  already.push_back(sobs[2].get());
  b.append(already);
  EXPECT_TRUE(a.sharesWith(b)) << "a filter or append that changes nothing keeps the list";

  sobs[5].reset();
  EXPECT_EQ(a.size(), 5u);
  EXPECT_TRUE(a.sharesWith(b)) << "a death leaves the one list";

  rejected = {sobs[1].get()};
  b.keepWhere(&notRejected, &rejected);
  EXPECT_FALSE(a.sharesWith(b));
  EXPECT_EQ(a.size(), 5u);
  EXPECT_EQ(b.size(), 4u);
  SharedTargets other(a);
  c.keepWhere(&notRejected, &rejected);
  EXPECT_TRUE(c.sharesWith(b)) << "the same filter of the same list takes the first one's result";
  rejected = {sobs[3].get()};
  other.keepWhere(&notRejected, &rejected);
  EXPECT_FALSE(other.sharesWith(b)) << "as many members gone, but others";
  EXPECT_EQ(membersOf(other.get()), (std::vector<Sob*>{sobs[0].get(), sobs[1].get(), sobs[2].get(), sobs[4].get()}));

  rejected = {sobs[1].get(), sobs[3].get()};
  a.keepWhere(&notRejected, &rejected);
  EXPECT_FALSE(a.sharesWith(b)) << "a different result is a list of its own";
  EXPECT_EQ(membersOf(a.get()), (std::vector<Sob*>{sobs[0].get(), sobs[4].get(), sobs[2].get()}));

}

// Alike keyed filters of one list take the first one's result only while neither list lost a
// member: a death moves another member into its place in each list, so that the walk of what
// is left can leave another order than the first result without that member.
TEST_F(SharedTargetsTest, AlikeKeyedFiltersWalkAgainOnceAMemberLeftEitherList) {
  struct Row {
    const char* what;
    int dies;  // -1: none
    std::vector<int> left;
  } rows[] = {
      {"no death", -1, {0, 4, 2, 3}},
      {"the first dies", 0, {4, 3, 2}},
      {"the last dies", 4, {0, 3, 2}},
      {"the rejected one dies", 1, {0, 4, 2, 3}},
  };
  for (const Row& row : rows) {
    std::vector<std::unique_ptr<TestSob>> sobs;
    Selection source;
    for (int i = 0; i < 5; ++i) {
      sobs.push_back(std::make_unique<TestSob>());
      source.push_back(sobs.back().get());
    }
    SharedTargets a(source);
    SharedTargets b(a);
    SharedTargets c(a);
    std::set<const Sob*> rejected{sobs[1].get()};
    const SharedTargets::FilterKey key{7, 0, nullptr};
    a.keepWhere(&notRejected, &rejected, key);
    if (row.dies >= 0) sobs[static_cast<std::size_t>(row.dies)].reset();
    b.keepWhere(&notRejected, &rejected, key);
    std::vector<Sob*> expected;
    for (int i : row.left) expected.push_back(sobs[static_cast<std::size_t>(i)].get());
    EXPECT_EQ(membersOf(b.get()), expected) << row.what;
    c.keepWhere(&notRejected, &rejected, key);
    EXPECT_EQ(membersOf(c.get()), expected) << row.what;
    EXPECT_TRUE(c.sharesWith(b)) << row.what;
  }
}

// A result its holder changed is no longer the filter's result, even at its old size, nor one
// its holder filtered alone by another test.
TEST_F(SharedTargetsTest, AChangedResultIsNoLongerAFiltersResult) {
  std::vector<std::unique_ptr<TestSob>> sobs;
  Selection source;
  for (int i = 0; i < 5; ++i) {
    sobs.push_back(std::make_unique<TestSob>());
    source.push_back(sobs.back().get());
  }
  enum Change { Edited, Assigned, FilteredOtherwise };
  for (const Change change : {Edited, Assigned, FilteredOtherwise}) {
    SharedTargets a(source);
    SharedTargets b(a);
    std::set<const Sob*> rejected{sobs[1].get()};
    const SharedTargets::FilterKey key{3, 1, nullptr};
    a.keepWhere(&notRejected, &rejected, key);
    if (change == Assigned) {
      Selection swapped(UntrackedMask, a.get());
      swapped.remove(sobs[0].get());
      swapped.push_back(sobs[1].get());
      a = swapped;
    } else if (change == Edited) {
      a.edit().remove(sobs[0].get());
      a.edit().push_back(sobs[1].get());
    } else {
      std::set<const Sob*> others{sobs[2].get()};
      a.keepWhere(&notRejected, &others, {3, 2, nullptr});
    }
    b.keepWhere(&notRejected, &rejected, key);
    EXPECT_EQ(membersOf(b.get()), (std::vector<Sob*>{sobs[0].get(), sobs[4].get(), sobs[2].get(), sobs[3].get()}))
        << change;
  }
}


std::vector<uint8_t> imageOfAll(std::initializer_list<Saveable*> lists) { return vr2test::SaveablesImage(lists); }

std::vector<uint8_t> imageOf(Saveable& list) { return imageOfAll({&list}); }

// Whether some member records a back-reference to the list.
bool tracksSome(const Selection& list) {
  for (Sob* sob : list) {
    for (const Selection* set : sob->getObservers()) {
      if (set == &list) return true;
    }
  }
  return false;
}

std::unique_ptr<TestSob> savedSob() {
  auto sob = std::make_unique<TestSob>();
  sob->setRegistered(true);
  sob->Link();
  return sob;
}

struct DerivedRound {
  uint64_t seed;
  int objects;
  int holders;
  int steps;
  // One filter in this many drops a large share of the list instead of a few members.
  int wideEvery;
};

class SharedTargetsDerived : public vr2test::SobSaveGame, public ::testing::WithParamInterface<DerivedRound> {};

// Lists without repeats, so that filters leave lists that hang off their roots: every holder
// reads, saves and loses members as a plain tracked copy that went through the same operations,
// while roots lose their holders before the lists derived from them and derived lists are
// filtered again, edited, assigned and released in any order.
TEST_P(SharedTargetsDerived, EveryHolderReadsAndSavesWhatItsOwnCopyWould) {
  const DerivedRound round = GetParam();
  std::mt19937_64 random(round.seed);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<uint64_t>(n)); };

  std::vector<std::unique_ptr<TestSob>> sobs;
  for (int i = 0; i < round.objects; ++i) sobs.push_back(savedSob());
  auto anySob = [&]() -> Sob* { return sobs[static_cast<std::size_t>(below(round.objects))].get(); };
  auto plainList = [&]() {
    Selection list;
    for (int i = below(round.objects + 1); i > 0; --i) list.push_back(anySob());
    return list;
  };

  std::vector<std::unique_ptr<SharedTargets>> held;
  std::vector<std::unique_ptr<Selection>> copies;
  const Selection fleet = plainList();
  for (int i = 0; i < round.holders; ++i) {
    held.push_back(std::make_unique<SharedTargets>(fleet));
    copies.push_back(std::make_unique<Selection>(fleet));
    if (i > 0) held[static_cast<std::size_t>(i)] = std::make_unique<SharedTargets>(held[0]->get());
  }
  std::set<const Sob*> rejected;
  uint64_t version = 0;
  int untrackedReads = 0;
  int saves = 0;

  for (int step = 0; step < round.steps; ++step) {
    const auto i = static_cast<std::size_t>(below(round.holders));
    const auto j = static_cast<std::size_t>(below(round.holders));
    switch (below(20)) {
      case 0:
      case 19:  // a new holder made from another's list
        held[i] = std::make_unique<SharedTargets>(held[j]->get());
        copies[i] = std::make_unique<Selection>(*copies[j]);
        break;
      case 1:  // another's list assigned
        *held[i] = *held[j];
        *copies[i] = *copies[j];
        break;
      case 2: {  // a plain list assigned
        const Selection list = plainList();
        *held[i] = list;
        *copies[i] = list;
        break;
      }
      case 3:
      case 4:
      case 5:
      case 6:
      case 13:
      case 14:
      case 15: {  // filtered
        if (below(2) == 0) {
          rejected.clear();
          const int count = below(round.wideEvery) == 0 ? below(round.objects / 2 + 1) : below(3);
          for (int k = count; k > 0; --k) rejected.insert(anySob());
          ++version;
        }
        if (below(2) == 0) {
          held[i]->keepWhere(&notRejected, &rejected, {version, 0, nullptr});
        } else {
          held[i]->keepWhere(&notRejected, &rejected);
        }
        copies[i]->makeElementsParam(&notRejected, &rejected);
        break;
      }
      case 7:  // appended to
        appendAlike(*held[i], *copies[i], *copies[j], below, anySob);
        break;
      case 8:  // edited directly
        editAlike(*held[i], *copies[i], below, anySob);
        break;
      case 9:
      case 10:
      case 11:
      case 16:
      case 17: {  // a member dies and another object takes its place
        const auto k = static_cast<std::size_t>(below(round.objects));
        rejected.erase(sobs[k].get());
        sobs[k] = savedSob();
        break;
      }
      case 12:
      case 18: {  // saved: the same chunk as the copy's
        EXPECT_EQ(imageOf(*held[i]), imageOf(*copies[i])) << "step " << step << " holder " << i;
        ++saves;
        break;
      }
      default:  // a holder goes and an empty one comes
        held[i] = std::make_unique<SharedTargets>();
        copies[i] = std::make_unique<Selection>();
        break;
    }
    for (std::size_t h = 0; h < held.size(); ++h) {
      ASSERT_EQ(membersOf(held[h]->get()), membersOf(*copies[h])) << "step " << step << " holder " << h;
      ASSERT_EQ(held[h]->size(), copies[h]->size());
      ASSERT_FALSE(held[h]->get().IsFlagSet(KeepOrder));
    }
    const Sob* probe = anySob();
    ASSERT_EQ(held[i]->contains(probe), copies[i]->contains(probe)) << "step " << step;
    for (const auto& holder : held) {
      if (!holder->empty() && !tracksSome(holder->get())) {
        ++untrackedReads;
        break;
      }
    }
  }
  // The round must have read lists that hang off others in many steps, and saved some.
  EXPECT_GT(untrackedReads, round.steps / 20);
  EXPECT_GT(saves, 0);
}

INSTANTIATE_TEST_SUITE_P(Rounds, SharedTargetsDerived,
                         ::testing::Values(DerivedRound{11, 6, 4, 800, 2},     // short lists, which empty out often
                                           DerivedRound{12, 12, 5, 2000, 8},   //
                                           DerivedRound{13, 40, 8, 2000, 8},   //
                                           DerivedRound{14, 200, 6, 800, 3},   // long lists, wide filters
                                           DerivedRound{15, 60, 12, 3000, 20}));

// Holders filtering one list otherwise: the results hang off it, their members recording only
// the list's own back-reference; they outlive its holders, lose dying members as copies do, and
// a change through one of them makes it a tracked list of its own. A derived list's chunk is
// its copy's, and loads into a tracked list.
TEST_F(SharedTargetsDerivedFixed, FilteredListsHangOffTheirSourceUntilChanged) {
  std::vector<std::unique_ptr<TestSob>> sobs;
  Selection source;
  for (int i = 0; i < 8; ++i) {
    sobs.push_back(savedSob());
    source.push_back(sobs.back().get());
  }
  auto members = [&](std::initializer_list<int> at) {
    std::vector<Sob*> out;
    for (int i : at) out.push_back(sobs[static_cast<std::size_t>(i)].get());
    return out;
  };
  auto a = std::make_unique<SharedTargets>(source);
  SharedTargets b(a->get());
  SharedTargets c(a->get());
  std::set<const Sob*> rejected{sobs[1].get()};
  b.keepWhere(&notRejected, &rejected);
  rejected = {sobs[2].get(), sobs[3].get()};
  c.keepWhere(&notRejected, &rejected);
  EXPECT_EQ(membersOf(b.get()), members({0, 7, 2, 3, 4, 5, 6}));
  EXPECT_EQ(membersOf(c.get()), members({0, 1, 7, 6, 4, 5}));
  for (const auto& sob : sobs) EXPECT_EQ(sob->getObservers().size(), 2u) << "the source and a's list only";
  EXPECT_FALSE(tracksSome(b.get()));

  // The source's list loses its holder; b and c keep it and hear the deaths.
  a.reset();
  SharedTargets d(c);
  Selection copyB(b.get());
  Selection copyC(c.get());
  for (int dies : {0, 5, 1}) sobs[static_cast<std::size_t>(dies)] = savedSob();
  EXPECT_EQ(membersOf(b.get()), membersOf(copyB));
  EXPECT_EQ(membersOf(c.get()), membersOf(copyC));
  EXPECT_TRUE(d.sharesWith(c));
  EXPECT_EQ(imageOf(c), imageOf(copyC));

  // Filtered again, by its only holder and by one of two.
  rejected = {sobs[4].get()};
  b.keepWhere(&notRejected, &rejected);
  copyB.makeElementsParam(&notRejected, &rejected);
  d.keepWhere(&notRejected, &rejected);
  Selection copyD(copyC);
  copyD.makeElementsParam(&notRejected, &rejected);
  EXPECT_EQ(membersOf(b.get()), membersOf(copyB));
  EXPECT_EQ(membersOf(d.get()), membersOf(copyD));
  EXPECT_FALSE(tracksSome(d.get()));

  // An edit makes the list tracked: its members then leave it by themselves.
  c.edit().remove(sobs[6].get());
  copyC.remove(sobs[6].get());
  EXPECT_TRUE(tracksSome(c.get()));
  sobs[7] = savedSob();
  EXPECT_EQ(membersOf(b.get()), membersOf(copyB));
  EXPECT_EQ(membersOf(c.get()), membersOf(copyC));
  EXPECT_EQ(membersOf(d.get()), membersOf(copyD));
  EXPECT_EQ(imageOf(d), imageOf(copyD));

  // Loaded, the chunk of a derived list makes a tracked list of the same members.
  const std::vector<uint8_t> image = imageOf(d);
  const std::size_t count = d.size();
  ASSERT_GT(count, 0u);
  SaveGameData data(image, SSWM_Binary, "targets.sav");
  ASSERT_TRUE(data.restoreIDMap()) << data.failure();
  SharedTargets loaded;
  ASSERT_TRUE(loaded.restore(&data)) << data.failure();
  ASSERT_TRUE(data.loadObjectDatabase()) << data.failure();
  ASSERT_EQ(loaded.size(), count);
  EXPECT_TRUE(tracksSome(loaded.get()));
  EXPECT_FALSE(loaded.get().IsFlagSet(Untracked));
}

// A load shares as the save's holders did: a holder whose saved list holds, in order, the
// members of a list restored before it takes that list, and reads, loses and changes members as
// its own copy would. A list of other members, of another order, with a repeat or with flags
// stays one of its own; so does one whose twin changed since (a sole holder edits its list in
// place) or went.
TEST_F(SharedTargetsDerivedFixed, ALoadSharesTheListsOfHoldersThatSavedTheSameMembers) {
  std::vector<std::unique_ptr<TestSob>> sobs;
  for (int i = 0; i < 6; ++i) sobs.push_back(savedSob());
  auto listOf = [&](std::initializer_list<int> at, uint32_t mask = 0) {
    auto list = std::make_unique<Selection>(mask);
    for (int i : at) list->push_back_no_find(sobs[static_cast<std::size_t>(i)].get());
    return list;
  };
  const auto all = listOf({0, 1, 2, 3, 4, 5});
  const auto reversed = listOf({5, 4, 3, 2, 1, 0});
  const auto fewer = listOf({0, 1, 2, 3, 4});
  const auto ordered = listOf({0, 1, 2, 3, 4, 5}, KeepOrderMask);
  const auto repeated = listOf({0, 1, 2, 3, 4, 5, 0});
  // The holders' lists, three more of reversed, then the plain copies of the holders' lists.
  const std::vector<uint8_t> image = imageOfAll({all.get(), all.get(), reversed.get(), fewer.get(), ordered.get(),
                                                 repeated.get(), all.get(), reversed.get(), reversed.get(),
                                                 reversed.get(), all.get(), all.get(), reversed.get(), fewer.get(),
                                                 ordered.get(), repeated.get(), all.get()});
  SaveGameData data(image, SSWM_Binary, "targets.sav");
  ASSERT_TRUE(data.restoreIDMap()) << data.failure();
  constexpr int kLists = 7;
  std::vector<std::unique_ptr<SharedTargets>> held;
  for (int i = 0; i < kLists; ++i) {
    held.push_back(std::make_unique<SharedTargets>());
    ASSERT_TRUE(held.back()->restore(&data)) << data.failure();
  }
  const std::vector<Sob*> loaded = membersOf(held[0]->get());
  ASSERT_EQ(loaded.size(), 6u);
  EXPECT_TRUE(held[1]->sharesWith(*held[0]));
  EXPECT_TRUE(held[6]->sharesWith(*held[0]));
  for (int i = 2; i < 6; ++i) {
    for (int j = 0; j < kLists; ++j) EXPECT_EQ(held[i]->sharesWith(*held[j]), i == j) << i << " and " << j;
  }
  EXPECT_TRUE(held[4]->get().IsFlagSet(KeepOrder));
  EXPECT_FALSE(held[0]->get().IsFlagSet(KeepOrder));
  // Five lists for seven holders, each tracked by its members.
  std::set<const Selection*> lists;
  for (const auto& holder : held) lists.insert(&holder->get());
  EXPECT_EQ(lists.size(), 5u);
  for (const Selection* list : lists) EXPECT_TRUE(tracksSome(*list));

  // reversed's list, changed in place by its sole holder (the same members in another order),
  // and gone.
  held[2]->edit().remove(loaded[4]);
  held[2]->edit().push_back(loaded[4]);
  SharedTargets stale;
  SharedTargets again;
  ASSERT_TRUE(stale.restore(&data)) << data.failure();
  ASSERT_TRUE(again.restore(&data)) << data.failure();
  EXPECT_FALSE(stale.sharesWith(*held[2]));
  EXPECT_TRUE(again.sharesWith(stale));
  again = SharedTargets();
  stale = SharedTargets();
  SharedTargets after;
  ASSERT_TRUE(after.restore(&data)) << data.failure();
  EXPECT_FALSE(after.sharesWith(*held[2]));
  EXPECT_EQ(membersOf(after.get()), (std::vector<Sob*>{loaded[5], loaded[4], loaded[3], loaded[2], loaded[1], loaded[0]}));

  std::vector<Selection> copies(kLists);
  for (Selection& copy : copies) ASSERT_TRUE(copy.restore(&data)) << data.failure();
  ASSERT_TRUE(data.loadObjectDatabase()) << data.failure();
  copies[2].remove(loaded[4]);
  copies[2].push_back(loaded[4]);
  auto sameAsCopies = [&](const char* when) {
    for (int i = 0; i < kLists; ++i) EXPECT_EQ(membersOf(held[i]->get()), membersOf(copies[i])) << when << ", list " << i;
  };
  sameAsCopies("loaded");

  // A death (every list tracks it), then a change through one of the sharing holders.
  for (auto& sob : vr2test::made()) {
    if (sob.get() == loaded[2]) sob.reset();
  }
  sameAsCopies("after a death");
  held[1]->edit().remove(loaded[3]);
  copies[1].remove(loaded[3]);
  sameAsCopies("after a change");
  EXPECT_TRUE(held[6]->sharesWith(*held[0]));
  EXPECT_FALSE(held[1]->sharesWith(*held[0]));
}

}  // namespace
