/*
 * Checks how a Selection, an ordered list of Sob pointers, behaves under its two flags: KeepOrder,
 * which settles how a gap is closed, and Untracked, which settles whether members hold a
 * back-reference to the set. Each test builds sets from a few objects owned by the fixture,
 * changes them, then compares the member order, the notifications heard by observers and the
 * back-references. Destroying an object is how the tests reach the automatic removal from tracked
 * sets. The longest test runs thousands of seeded random rounds, in which a predicted filter
 * result must match the filter run on a copy.
 */
#include "game/world/sob/selection.h"

#include <gtest/gtest.h>

#include <utility>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/game/world/test_sob.h"

namespace {

using vr2test::TestSob;

// Records what it hears as "+id" and "-id".
class Recorder : public Selection::Observer {
 public:
  void Notify_Insertion(Sob* sob) override { heard.push_back("+" + std::to_string(sob->getSobID().getID())); }
  void Notify_Removal(Sob* sob) override { heard.push_back("-" + std::to_string(sob->getSobID().getID())); }
  std::vector<std::string> heard;
};

// Unregisters itself at the first removal it hears.
class LeavesOnRemoval : public Selection::Observer {
 public:
  explicit LeavesOnRemoval(Selection& set) : m_set(set) {}
  void Notify_Insertion(Sob*) override {}
  void Notify_Removal(Sob*) override {
    ++removals;
    // Leaves while the set is still telling its observers about this removal, so the observer list
    // shrinks in the middle of that walk.
    m_set.Remove_Observer(this);
  }
  int removals = 0;

 private:
  Selection& m_set;
};

// Gives each test three ships at x = 0, 1 and 2. The tests rely on their ids being 16, 32 and 48
// in creation order.
class SelectionTest : public vr2test::SobIDGame {
 protected:
  void SetUp() override {
    SobIDGame::SetUp();
    for (int i = 0; i < 3; ++i) sobs.push_back(std::make_unique<TestSob>(SobType::Ship, vector3(float(i), 0.0f, 0.0f)));
  }
  void TearDown() override {
    // Objects go before the base tears down, the reverse of SetUp. Selections local to a test body
    // are already destroyed by then.
    sobs.clear();
    SobIDGame::TearDown();
  }
  // Gives null once a test has reset that slot, so expectations made after a reset use the
  // surviving indices.
  Sob* at(int i) { return sobs[static_cast<std::size_t>(i)].get(); }
  std::vector<Sob*> members(const Selection& set) { return {set.begin(), set.end()}; }

  std::vector<std::unique_ptr<TestSob>> sobs;
};

TEST_F(SelectionTest, RemovingTheFirstOfThreeByFlag) {
  struct Case {
    uint32_t mask;
    std::vector<int> expected;
  };
  // Without KeepOrder the last member fills the gap: 0, 1, 2 less the first becomes 2, 1. With it
  // the rest shift down to 1, 2. Untracked changes neither result.
  for (const Case& c : {Case{0, {2, 1}}, Case{KeepOrderMask, {1, 2}}, Case{UntrackedMask, {2, 1}},
                        Case{KeepOrderMask | UntrackedMask, {1, 2}}}) {
    Selection set(c.mask);
    for (int i = 0; i < 3; ++i) set.push_back(at(i));
    set.remove(at(0));
    EXPECT_EQ(members(set), (std::vector<Sob*>{at(c.expected[0]), at(c.expected[1])})) << c.mask;
  }
}

TEST_F(SelectionTest, ObserversHearInsertionsOnlyWhileTracked) {
  Recorder tracked;
  Recorder untracked;
  Selection a;
  Selection b(UntrackedMask);
  a.Register_Observer(&tracked);
  b.Register_Observer(&untracked);
  for (Selection* set : {&a, &b}) {
    set->push_back(at(0));
    set->push_back(at(0));  // present: nothing happens
    set->remove(at(1));     // absent: nothing happens
    set->remove(at(0));
  }
  EXPECT_EQ(tracked.heard, (std::vector<std::string>{"+16", "-16"}));
  // The untracked set reports the removal although it never reported the insertion, so an observer
  // cannot count on the two being paired.
  EXPECT_EQ(untracked.heard, (std::vector<std::string>{"-16"}));
}

TEST_F(SelectionTest, DyingMemberLeavesEveryTrackingSetOnce) {
  Recorder heardA;
  Recorder heardB;
  Selection a;
  Selection b(KeepOrderMask);
  Selection loose(UntrackedMask);
  a.Register_Observer(&heardA);
  b.Register_Observer(&heardB);
  for (Selection* set : {&a, &b}) {
    set->push_back(at(0));
    set->push_back(at(1));
  }
  // This set gets no word when a member dies, so it holds the one object that outlives it.
  loose.push_back(at(2));
  // Destroys the object with id 32. Both tracked sets must drop it with no call made on them, each
  // telling its own observer.
  sobs[1].reset();
  EXPECT_EQ(members(a), std::vector<Sob*>{at(0)});
  EXPECT_EQ(members(b), std::vector<Sob*>{at(0)});
  EXPECT_EQ(heardA.heard.back(), "-32");
  EXPECT_EQ(heardB.heard.back(), "-32");
  EXPECT_TRUE(at(2)->getObservers().empty());  // untracked: no back-reference
}

TEST_F(SelectionTest, ObserverLeavingInsideRemovalSkipsNobody) {
  Selection set;
  LeavesOnRemoval first(set);
  Recorder second;
  // Registration order matters here: the one that leaves stands ahead of the recorder, so a walk
  // that stepped on by index after the erasure would pass the recorder by.
  set.Register_Observer(&first);
  set.Register_Observer(&second);
  set.push_back(at(0));
  set.remove(at(0));
  EXPECT_EQ(first.removals, 1);
  EXPECT_EQ(second.heard, (std::vector<std::string>{"+16", "-16"}));
}

TEST_F(SelectionTest, FlagsOutOfRangeThrowTheBitsetText) {
  Selection set;
  // Flags run from 0 to 31, so 32 is the first one refused. Both calls must give the same text,
  // even the clearing one.
  for (auto op : {&Selection::SetFlag, &Selection::ClearFlag}) {
    try {
      (set.*op)(32);
      ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "index out of range of bitset_fixed::set");
    }
  }
}

TEST_F(SelectionTest, SwitchingTrackingTellsObserversAndMovesBackReferences) {
  Recorder heard;
  Selection set;
  set.push_back(at(0));
  set.push_back(at(1));
  // Registered after the insertions, so what is heard comes from the switches alone.
  set.Register_Observer(&heard);
  // The members stay in the set. Observers hear them as removed because they stop being tracked,
  // and as inserted again, in the same order, once the flag is cleared.
  set.SetFlag(Untracked);
  EXPECT_TRUE(at(0)->getObservers().empty());
  set.ClearFlag(Untracked);
  EXPECT_EQ(at(1)->getObservers(), std::vector<Selection*>{&set});
  EXPECT_EQ(heard.heard, (std::vector<std::string>{"-16", "-32", "+16", "+32"}));
}

TEST_F(SelectionTest, CopyDropsFlagsAssignmentKeepsThem) {
  Selection ordered(KeepOrderMask);
  ordered.push_back(at(0));
  ordered.push_back(at(1));
  Selection copy(ordered);
  EXPECT_FALSE(copy.IsFlagSet(KeepOrder));
  // The original and the copy are both tracked, so the object refers back to two sets.
  EXPECT_EQ(at(0)->getObservers().size(), 2u);

  Recorder heard;
  Selection target(UntrackedMask);
  target.Register_Observer(&heard);
  target.push_back(at(2));
  target = ordered;
  EXPECT_TRUE(target.IsFlagSet(Untracked));
  EXPECT_EQ(members(target), members(ordered));
  // Assignment reports the old member, id 48, as removed. The two new ones arrive unannounced
  // because the target kept its Untracked flag.
  EXPECT_EQ(heard.heard, (std::vector<std::string>{"-48"}));
}

TEST_F(SelectionTest, NoFindInsertsStoreTwice) {
  Selection set;
  set.push_back(at(0));
  set.push_back_no_find(at(0));
  EXPECT_EQ(set.size(), 2u);
  // Appending a set to itself adds nothing, since each member is found present. The unchecked form
  // doubles 2 to 4 and must stop at the size it started with.
  set.append(set);
  EXPECT_EQ(set.size(), 2u);
  set.append_no_find(set);
  EXPECT_EQ(set.size(), 4u);
  // One death has to clear all four entries of the same object, not just the first found.
  sobs[0].reset();
  EXPECT_TRUE(set.empty());
}

TEST_F(SelectionTest, QueriesOnEmptyAndFullSets) {
  Selection empty;
  Selection other;
  Selection all;
  for (int i = 0; i < 3; ++i) all.push_back(at(i));
  // The unary plus turns the lambda into a plain function pointer.
  auto isFirst = +[](Sob* s) { return s->getSobID().getID() == 16; };
  // Containing an empty set answers false, unlike the usual subset rule, while the tests over all
  // elements of an empty set answer true.
  EXPECT_FALSE(all.contains(empty));
  EXPECT_TRUE(empty.equalContents(other));
  EXPECT_TRUE(empty.areAllElements(isFirst));
  EXPECT_FALSE(empty.areAnyElements(isFirst));
  EXPECT_TRUE(empty.containsOnlyType(SobType::Missile));
  EXPECT_TRUE(all.areAnyElements(isFirst));
  EXPECT_FALSE(all.areAllElements(isFirst));
  EXPECT_TRUE(all.containsOnlyType(SobType::Ship));

  Selection reversed;
  for (int i = 2; i >= 0; --i) reversed.push_back(at(i));
  EXPECT_TRUE(all.equalContents(reversed));
  EXPECT_TRUE(all.contains(reversed));

  Selection firstOnly;
  all.getElements(isFirst, firstOnly);
  EXPECT_EQ(members(firstOnly), std::vector<Sob*>{at(0)});
  // Filters in place and drops those that pass the test, so the first object goes and two remain.
  all.makeElementsNot(isFirst);
  EXPECT_EQ(all.size(), 2u);
  EXPECT_FALSE(all.containsAnyOfMe(firstOnly));
}

TEST_F(SelectionTest, MinElementKeepsTheEarlierOnTies) {
  struct Never : Selection::MinElementCompare {
    bool Compare(Sob*, Sob*) override { return false; }
  } never;
  struct Larger : Selection::MinElementCompare {
    // Reversing the comparison makes the minimum the member with the greatest x, the third object.
    bool Compare(Sob* a, Sob* b) override { return a->getPosition().x > b->getPosition().x; }
  } larger;
  Selection set;
  EXPECT_EQ(set.minElement(never), nullptr);
  for (int i = 0; i < 3; ++i) set.push_back(at(i));
  EXPECT_EQ(set.minElement(never), at(0));
  EXPECT_EQ(set.minElement(larger), at(2));
}

TEST_F(SelectionTest, AveragePositionAndExtents) {
  Selection set;
  // Starts away from zero so that the check proves the empty set wrote its answer.
  vector3 mean{9.0f, 9.0f, 9.0f};
  set.getAveragePosition(mean);
  EXPECT_EQ(mean, vector3::zero);  // not NaN

  vector3 lo;
  vector3 hi;
  vector3 mid;
  EXPECT_EQ(set.getExtents(&lo, &hi, &mid), 0.0f);
  set.push_back(at(2));
  EXPECT_EQ(set.getExtents(&lo, &hi, &mid), 0.0f);
  EXPECT_EQ(lo, vector3(2.0f, 0.0f, 0.0f));
  EXPECT_EQ(mid, lo);

  set.push_back(at(0));
  // The result is half the span: members at x = 0 and 2 give 1, centred on 1. Output pointers may
  // be null.
  EXPECT_FLOAT_EQ(set.getExtents(nullptr, &hi, &mid), 1.0f);
  EXPECT_EQ(mid, vector3(1.0f, 0.0f, 0.0f));
  set.getAveragePosition(mean);
  EXPECT_EQ(mean, vector3(1.0f, 0.0f, 0.0f));

  // A sleeping member after the first counts with its current position.
  // The drawn centre of an object placed at rest is its place.
  for (auto [k, x] : {std::pair{2, 2.0f}, std::pair{0, -4.0f}}) {
    sobs[k]->getInterpolData().resetTransform({x, 0.0f, 0.0f}, matrix3());
    sobs[k]->getInterpolData().update(false, 0.0f);
  }
  // Drawn centres at 2 and -4 span 6, hence 3. Once the second member sleeps, its current position
  // 0 replaces -4, the span is 2 and the result 1.
  EXPECT_FLOAT_EQ(set.getInterpolatedExtents(&lo, nullptr, nullptr), 3.0f);
  sobs[0]->setSleepingFlag(true);
  EXPECT_FLOAT_EQ(set.getInterpolatedExtents(&lo, nullptr, nullptr), 1.0f);
  EXPECT_EQ(lo, vector3::zero);
}

TEST_F(SelectionTest, EraseReturnsTheNextToVisit) {
  Selection set;
  EXPECT_EQ(set.erase(set.begin()), set.end());
  for (int i = 0; i < 3; ++i) set.push_back(at(i));
  auto next = set.erase(set.begin());
  // The last member moved into the freed slot, so the returned iterator already stands on an
  // unvisited one; a loop must not step on after erasing.
  EXPECT_EQ(*next, at(2));
  set.erase(set.begin(), set.end());
  EXPECT_TRUE(set.empty());
}

// What a filter would leave against the filter itself, on copies of random lists: the members
// and their order, the members the test is asked about and in which order, and whether any
// would go; with and without KeepOrder, with repeats, from empty to long lists. The same verdicts
// given by index (wouldKeepUnless) leave the same.
TEST_F(SelectionTest, WhatAFilterWouldLeaveIsWhatItLeaves) {
  for (int i = 0; i < 40; ++i) sobs.push_back(std::make_unique<TestSob>());
  struct Filter {
    uint64_t rejects;  // a bit per object: the test fails for it
    std::vector<Sob*> asked;
  };
  auto test = [](Sob* sob, void* user) {
    auto* filter = static_cast<Filter*>(user);
    filter->asked.push_back(sob);
    // True means the member stays, so a set bit in rejects drops it.
    return ((filter->rejects >> (sob->getSobID().getID() % 64)) & 1u) == 0;
  };
  // A fixed seed makes each run play the same rounds, so a round number in a failure can be
  // reproduced.
  std::mt19937_64 random(7);
  auto below = [&](uint64_t n) { return random() % n; };
  int removing = 0;
  for (int round = 0; round < 3000; ++round) {
    const uint32_t mask = below(2) == 0 ? 0u : KeepOrderMask;
    Selection set(mask | (below(3) == 0 ? UntrackedMask : 0u));
    const uint64_t size = below(4) == 0 ? below(4) : below(120);
    // A small pool under a long list forces repeats: 120 draws from 5 objects must store some many
    // times.
    const uint64_t pool = 1 + below(sobs.size());
    for (uint64_t k = 0; k < size; ++k) set.push_back_no_find(sobs[below(pool)].get());
    // From no rejections through a few to most of the objects.
    const uint64_t rejects[] = {0u, uint64_t{1} << below(64), random() & random() & random(), random(), ~random()};
    Filter would{rejects[below(5)], {}};
    // Takes the same verdicts but its own asked list, so the two orders of questions can be
    // compared at the end.
    Filter did{would.rejects, {}};
    // The answer goes to a set that held something, tracked or not, heard or not.
    Selection left(below(2) == 0 ? UntrackedMask : 0u);
    left.push_back(at(0));
    Recorder heard;
    const bool listening = below(4) == 0;
    if (listening) left.Register_Observer(&heard);
    // Half the rounds also ask where each member that stays stands in the set.
    const bool placed = below(2) == 0;
    std::vector<uint32_t> from{99u};
    const bool goes = placed ? set.wouldKeepParam(test, &would, left, &from) : set.wouldKeepParam(test, &would, left);
    if (placed && goes) {
      ASSERT_EQ(from.size(), left.size()) << "round " << round;
      std::vector<bool> seen(set.size(), false);
      for (uint32_t k = 0; k < from.size(); ++k) {
        ASSERT_LT(from[k], set.size()) << "round " << round;
        EXPECT_EQ(set[from[k]], left[k]) << "round " << round << " member " << k;
        // No source place may be used twice, so repeats of one object must map to different places
        // in the set.
        EXPECT_FALSE(seen[from[k]]) << "round " << round << " member " << k;
        seen[from[k]] = true;
      }
    }
    // The same verdicts given by index leave the same members, from the same places.
    if (placed) {
      std::vector<uint8_t> fails(set.size());
      // The sense is the reverse of the test's: here a nonzero entry means the member goes.
      for (uint32_t k = 0; k < set.size(); ++k) fails[k] = ((would.rejects >> (set[k]->getSobID().getID() % 64)) & 1u) != 0;
      Selection byIndex(UntrackedMask);
      std::vector<uint32_t> fromIndex;
      EXPECT_EQ(set.wouldKeepUnless(fails, byIndex, fromIndex), goes) << "round " << round;
      if (goes) {
        EXPECT_EQ(members(byIndex), members(left)) << "round " << round;
        EXPECT_EQ(fromIndex, from) << "round " << round;
      }
    }
    if (listening) {
      // The recorder is declared after the set and so is destroyed first; it must be unregistered
      // before the round ends.
      left.Remove_Observer(&heard);
      std::vector<std::string> expected{"-" + std::to_string(at(0)->getSobID().getID())};
      if (!left.IsFlagSet(Untracked))
        for (Sob* sob : left) expected.push_back("+" + std::to_string(sob->getSobID().getID()));
      EXPECT_EQ(heard.heard, expected) << "round " << round;
    }
    // The mask is passed explicitly because a plain copy drops KeepOrder, and the order after
    // filtering depends on it.
    Selection copy(mask, set);
    copy.makeElementsParam(test, &did);
    EXPECT_EQ(goes, copy.size() != set.size()) << "round " << round;
    // When nothing would go, the answer is left empty and the set itself stands for the result.
    EXPECT_EQ(members(goes ? left : set), members(copy)) << "round " << round;
    EXPECT_TRUE(goes || left.empty()) << "round " << round;
    // A tracked answer's members know it holds them.
    if (!left.IsFlagSet(Untracked)) {
      for (Sob* sob : left) ASSERT_TRUE(left.contains(sob)) << "round " << round;
    }
    EXPECT_EQ(would.asked, did.asked) << "round " << round;
    removing += goes ? 1 : 0;
  }
  // Guards the random mix: of 3000 rounds, enough must remove something and enough must remove
  // nothing for both outcomes to be tested.
  EXPECT_GT(removing, 1000);
  EXPECT_LT(removing, 2800);
}

}  // namespace
