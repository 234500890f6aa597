// The obstacle lists of ships' avoidance: whatever sharing of copies a pass does, each list
// answers exactly the records that separate copies taken at registration would be, in order.

#include "game/ships/avoidedobstacles.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/game/world/test_sob.h"
#include "tests/support/lcg_random.h"

namespace {

// A space object whose box and motion the test sets.
class BoxSob : public vr2test::TestSob {
 public:
  const vector3& getVelocity() const override { return velocity; }
  void setBox(const Collision::OBB& box) { m_worldOBB = box; }
  vector3 velocity;
};

using Record = AvoidedObstacles::Record;
using AvoidedObstaclesTest = vr2test::SobIDGame;

Record CopyOf(const Sob& other, const vector3& extent, float extra) {
  return Record(other.getWorldOBB(), extent, other.getVelocity(), extra);
}

bool SameRecords(const std::vector<Record>& a, const std::vector<Record>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::memcmp(&a[i].box, &b[i].box, sizeof(Collision::OBB)) != 0 || std::memcmp(&a[i].extent, &b[i].extent, sizeof(vector3)) != 0 ||
        std::memcmp(&a[i].motion, &b[i].motion, sizeof(vector3)) != 0 ||
        std::memcmp(&a[i].extra, &b[i].extra, sizeof(float)) != 0)
      return false;
  }
  return true;
}

std::vector<Record> Walked(const AvoidedObstacles& list) {
  std::vector<Record> walked;
  list.forEach([&walked](const Collision::OBB& box, const vector3& extent, const vector3& motion, float extra) {
    walked.emplace_back(box, extent, motion, extra);
  });
  return walked;
}

TEST_F(AvoidedObstaclesTest, ListsAnswerTheCopiesTakenAtRegistrationThroughPassesMovesAndEnds) {
  vr2test::LcgRandom random(20261220u);
  std::array<BoxSob, 5> objects;
  // Values that differ only in their bits (0 and -0) must not share a copy.
  const std::array<float, 4> values = {0.0f, -0.0f, 1.5f, -7.25f};
  const std::array<vector3, 3> extents = {vector3{1.0f, 2.0f, 3.0f}, vector3{-0.0f, 2.0f, 3.0f}, vector3{4.0f, 4.0f, 0.5f}};
  const std::array<float, 2> extras = {20.0f, 35.0f};
  constexpr int kLists = 3;
  std::array<std::unique_ptr<AvoidedObstacles>, kLists> lists;
  std::array<std::vector<Record>, kLists> expected;
  for (auto& list : lists) list = std::make_unique<AvoidedObstacles>();
  for (int round = 0; round < 4000; ++round) {
    const int which = static_cast<int>(random.Below(kLists));
    switch (random.Below(10)) {
      case 0: {
        BoxSob& o = objects[random.Below(static_cast<int>(objects.size()))];
        Collision::OBB box = o.getWorldOBB();
        box.center.x = values[random.Below(static_cast<int>(values.size()))];
        box.axis[1].z = values[random.Below(static_cast<int>(values.size()))];
        box.extents.y = values[random.Below(static_cast<int>(values.size()))];
        o.setBox(box);
        break;
      }
      case 1:
        objects[random.Below(static_cast<int>(objects.size()))].velocity.y = values[random.Below(static_cast<int>(values.size()))];
        break;
      case 2:
        AvoidedObstacles::beginPass();
        break;
      case 3:
        if (random.Below(4) == 0) {
          lists[which]->clear();
          expected[which].clear();
        }
        break;
      case 4:
        if (random.Below(8) == 0) {
          // A ship gone mid-pass, and one made in its place.
          lists[which] = std::make_unique<AvoidedObstacles>();
          expected[which].clear();
        }
        break;
      case 5:
        if (random.Below(8) == 0) {
          std::vector<Record> loaded = {CopyOf(objects[0], extents[2], 5.0f), CopyOf(objects[1], extents[0], 6.0f)};
          expected[which] = loaded;
          lists[which]->assign(loaded);
        }
        break;
      default: {
        const BoxSob& o = objects[random.Below(static_cast<int>(objects.size()))];
        // Mostly one half size and distance a pass, as a ship registers them.
        const vector3& extent = extents[random.Below(6) == 0 ? random.Below(static_cast<int>(extents.size())) : 0];
        const float extra = extras[random.Below(6) == 0 ? 1 : 0];
        lists[which]->add(o, extent, extra);
        expected[which].push_back(CopyOf(o, extent, extra));
        break;
      }
    }
    // Now and then the pass's registrations are grouped ahead of the reads, as a pass ends;
    // registrations may follow in the same pass.
    if (round % 7 == 0) AvoidedObstacles::endPass();
    for (int i = 0; i < kLists; ++i) {
      ASSERT_EQ(lists[i]->size(), expected[i].size()) << "round " << round << ", list " << i;
      ASSERT_EQ(lists[i]->empty(), expected[i].empty());
      ASSERT_TRUE(SameRecords(lists[i]->records(), expected[i])) << "round " << round << ", list " << i;
      ASSERT_TRUE(SameRecords(Walked(*lists[i]), expected[i])) << "round " << round << ", list " << i;
    }
  }
}

TEST_F(AvoidedObstaclesTest, APassKeepsOneCopyOfAnObjectUntilItChanges) {
  AvoidedObstacles::beginPass();
  BoxSob a, b;
  a.velocity = {1.0f, 0.0f, 0.0f};
  std::vector<std::unique_ptr<AvoidedObstacles>> ships;
  for (int i = 0; i < 10; ++i) {
    ships.push_back(std::make_unique<AvoidedObstacles>());
    ships.back()->add(a, {1.0f, 1.0f, 1.0f}, 20.0f);
    ships.back()->add(b, {1.0f, 1.0f, 1.0f}, 20.0f);
  }
  EXPECT_EQ(AvoidedObstacles::sharedCopies(), 2u);
  a.velocity = {-0.0f, 0.0f, 0.0f};
  ships[0]->add(a, {1.0f, 1.0f, 1.0f}, 20.0f);
  EXPECT_EQ(AvoidedObstacles::sharedCopies(), 3u);
  EXPECT_EQ(std::signbit(ships[0]->records().back().motion.x), true);
  EXPECT_EQ(ships[1]->records().front().motion.x, 1.0f);
  // The next pass starts an empty table; the lists not yet cleared keep their obstacles.
  AvoidedObstacles::beginPass();
  EXPECT_EQ(AvoidedObstacles::sharedCopies(), 0u);
  EXPECT_EQ(ships[0]->size(), 3u);
  EXPECT_EQ(ships[1]->records().front().motion.x, 1.0f);
}

// A settled pass takes one copy of each object, as its caller holds the objects still; once it
// ends, a registration reads the object again and copies it when it has changed.
TEST_F(AvoidedObstaclesTest, ASettledPassCopiesEachObjectOnceUntilItEnds) {
  AvoidedObstacles::beginPass(true);
  BoxSob a, b;
  a.velocity = {1.0f, 0.0f, 0.0f};
  b.velocity = {2.0f, 0.0f, 0.0f};
  std::vector<std::unique_ptr<AvoidedObstacles>> ships;
  for (int i = 0; i < 6; ++i) {
    ships.push_back(std::make_unique<AvoidedObstacles>());
    ships.back()->add(i % 2 == 0 ? a : b, {1.0f, 1.0f, 1.0f}, 20.0f);
    ships.back()->add(a, {1.0f, 1.0f, 1.0f}, 20.0f);
  }
  EXPECT_EQ(AvoidedObstacles::sharedCopies(), 2u);
  for (int i = 0; i < 6; ++i) {
    const std::vector<Record> expected = {CopyOf(i % 2 == 0 ? a : b, {1.0f, 1.0f, 1.0f}, 20.0f),
                                          CopyOf(a, {1.0f, 1.0f, 1.0f}, 20.0f)};
    EXPECT_TRUE(SameRecords(ships[i]->records(), expected)) << "list " << i;
  }
  AvoidedObstacles::endPass();
  a.velocity = {3.0f, 0.0f, 0.0f};
  ships[0]->add(a, {1.0f, 1.0f, 1.0f}, 20.0f);
  ships[1]->add(b, {1.0f, 1.0f, 1.0f}, 20.0f);
  EXPECT_EQ(AvoidedObstacles::sharedCopies(), 3u);
  EXPECT_EQ(ships[0]->records().back().motion.x, 3.0f);
  EXPECT_EQ(ships[0]->records().front().motion.x, 1.0f);
  EXPECT_EQ(ships[1]->records().back().motion.x, 2.0f);
  // The next pass unsettled again reads every registration's object.
  AvoidedObstacles::beginPass();
  ships[0]->add(a, {1.0f, 1.0f, 1.0f}, 20.0f);
  a.velocity = {4.0f, 0.0f, 0.0f};
  ships[1]->add(a, {1.0f, 1.0f, 1.0f}, 20.0f);
  EXPECT_EQ(AvoidedObstacles::sharedCopies(), 2u);
  EXPECT_EQ(ships[1]->records().back().motion.x, 4.0f);
  AvoidedObstacles::endPass();
}

TEST_F(AvoidedObstaclesTest, EveryWordOfTheBoxAndMotionTellsACopyApart) {
  // Each of the box's and the motion's words in turn turns from 0 to -0, which only its bits
  // tell apart: the next registration of the object must take a copy of its own.
  constexpr std::size_t kBoxWords = sizeof(Collision::OBB) / sizeof(float);
  constexpr std::size_t kMotionWords = sizeof(vector3) / sizeof(float);
  for (std::size_t word = 0; word < kBoxWords + kMotionWords; ++word) {
    AvoidedObstacles::beginPass();
    std::array<float, kBoxWords + kMotionWords> words{};
    BoxSob o;
    auto place = [&o, &words] {
      Collision::OBB box;
      std::memcpy(static_cast<void*>(&box), words.data(), sizeof box);
      o.setBox(box);
      std::memcpy(static_cast<void*>(&o.velocity), words.data() + kBoxWords, sizeof(vector3));
    };
    place();
    AvoidedObstacles list;
    list.add(o, {1.0f, 1.0f, 1.0f}, 20.0f);
    list.add(o, {1.0f, 1.0f, 1.0f}, 20.0f);
    ASSERT_EQ(AvoidedObstacles::sharedCopies(), 1u) << word;
    words[word] = -0.0f;
    place();
    list.add(o, {1.0f, 1.0f, 1.0f}, 20.0f);
    EXPECT_EQ(AvoidedObstacles::sharedCopies(), 2u) << word;
    const std::vector<Record> records = list.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_TRUE(SameRecords({records[2]}, {CopyOf(o, {1.0f, 1.0f, 1.0f}, 20.0f)})) << word;
    EXPECT_FALSE(SameRecords({records[1]}, {records[2]})) << word;
  }
}

}  // namespace
