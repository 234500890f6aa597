#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "hierarchy_fixture.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "model/hierarchy/meshanim.h"

namespace {

// An animator that runs for a number of updates, its joint a fixed translation for drawing
// and another at the simulation time.
class FakeAnimator : public MeshAnimator {
 public:
  explicit FakeAnimator(int updates, int* deleted = nullptr) : m_updates(updates), m_deleted(deleted) {}
  ~FakeAnimator() override {
    if (m_deleted) ++*m_deleted;
  }
  bool update(float) override {
    if (onUpdate) onUpdate();
    return --m_updates > 0 && !isFlaggedForDeletion();
  }
  std::function<void()> onUpdate;
  /// The animator owns its joints.
  std::vector<std::unique_ptr<MeshAnimJoint>> joints;

 private:
  int m_updates;
  int* m_deleted;
};

class FakeJoint : public MeshAnimJoint {
 public:
  FakeJoint(MeshAnimator* animator, vector3 drawn, vector3 simulated) : MeshAnimJoint(animator) {
    m_drawn.PutVector3InRow(3, drawn);
    m_simulated.PutVector3InRow(3, simulated);
  }
  const matrix4* updateCoordSys(const HierarchyJoint*) override { return &m_drawn; }
  const matrix4* GetDeterministicMatrix(const HierarchyJoint*) override { return &m_simulated; }

 private:
  matrix4 m_drawn, m_simulated;
};

class Dynamic : public ::testing::Test {
 protected:
  void SetUp() override {
    // File order differs from pre-order: the stacks follow the tree.
    tree = ImportTree({Joint("R", "", {1, 0, 0}), Joint("A", "R", {0, 2, 0}), Joint("B", "R", {0, 0, 5}),
                       Joint("A1", "A", {0, 0, 3}), Joint("A2", "A", {4, 0, 0})});
    ASSERT_EQ(tree.hierarchy->importError(), "");
    dynamic.mirrorStatic(tree.hierarchy.get());
  }
  const HierarchyJoint* J(const char* name) { return tree.hierarchy->getJoint(name); }
  vector3 At(const char* name) { return dynamic.findStackByStatic(J(name))->transform.GetRow(3); }

  ImportedTree tree;
  HierarchyDynamic dynamic;
};

TEST_F(Dynamic, StacksFollowThePreOrderWithTheirPopCounts) {
  const auto& stacks = dynamic.getStacks();
  ASSERT_EQ(stacks.size(), 5u);
  const char* names[] = {"R", "A", "A1", "A2", "B"};
  const int pops[] = {0, 0, 1, 2, 2};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(stacks[i].joint->getName(), names[i]);
    EXPECT_EQ(stacks[i].popCount, pops[i]) << names[i];
    EXPECT_EQ(stacks[i].stack.size(), 1u);
    EXPECT_EQ(stacks[i].transform, stacks[i].joint->getModelTransform()) << names[i];
  }
  ImportedTree single = ImportTree({Joint("Only", "")});
  HierarchyDynamic one;
  one.mirrorStatic(single.hierarchy.get());
  ASSERT_EQ(one.getStacks().size(), 1u);
  EXPECT_EQ(one.getStacks()[0].popCount, 1);
  // A tree the loader would refuse is not mirrored.
  ImportedTree broken = ImportTree({Joint("Root", ""), Joint("Stray", "Missing")});
  HierarchyDynamic none;
  none.mirrorStatic(broken.hierarchy.get());
  EXPECT_TRUE(none.getStacks().empty());
  matrix4 out;
  EXPECT_FALSE(none.getConcatenatedDeterministicMatrix(broken.hierarchy->getRoot(), out));
}

TEST_F(Dynamic, HidingAJointHidesItsSubtree) {
  dynamic.setJointVisible(J("A2"), false);
  std::vector<bool> visible;
  for (const JointAnimStack& s : dynamic.getStacks()) visible.push_back(s.visible);
  EXPECT_EQ(visible, (std::vector<bool>{true, true, true, false, true}));
  dynamic.setJointVisible(J("R"), false);
  for (const JointAnimStack& s : dynamic.getStacks()) EXPECT_FALSE(s.visible) << s.joint->getName();
  dynamic.setJointVisible(J("A"), true);
  visible.clear();
  for (const JointAnimStack& s : dynamic.getStacks()) visible.push_back(s.visible);
  EXPECT_EQ(visible, (std::vector<bool>{false, true, true, true, false}));
}

TEST_F(Dynamic, AnimatedJointsMoveTheirSubtreeUntilTheirAnimatorEnds) {
  auto* animator = new FakeAnimator(2);
  dynamic.addAnimator(animator);
  animator->joints.push_back(std::make_unique<FakeJoint>(animator, vector3(0, 10, 0), vector3(0, 20, 0)));
  dynamic.pushAnimJoint(animator->joints.back().get(), const_cast<HierarchyJoint*>(J("A")));
  dynamic.updateJointTxfm(false);
  EXPECT_EQ(At("A"), vector3(1, 10, 0));
  EXPECT_EQ(At("A1"), vector3(1, 10, 3));  // under a recomputed joint
  EXPECT_EQ(At("A2"), vector3(5, 10, 0));
  EXPECT_EQ(At("B"), vector3(1, 0, 5));
  matrix4 simulated;
  ASSERT_TRUE(dynamic.getConcatenatedDeterministicMatrix(J("A1"), simulated));
  EXPECT_EQ(simulated.GetRow(3), vector3(1, 20, 3));
  ASSERT_TRUE(dynamic.getConcatenatedDeterministicMatrix(J("B"), simulated));
  EXPECT_EQ(simulated.GetRow(3), vector3(1, 0, 5));  // a leaf at rest answers its stored transform

  dynamic.updateAnimators(0.1f);  // still running
  EXPECT_EQ(dynamic.getAnimators().size(), 2u);
  dynamic.updateAnimators(0.1f);  // finished: its joint leaves the stack, which is recomputed
  EXPECT_EQ(dynamic.getAnimators().size(), 1u);
  EXPECT_TRUE(dynamic.findStackByStatic(J("A"))->dirty);
  dynamic.updateJointTxfm(false);
  EXPECT_EQ(At("A"), vector3(1, 2, 0));
  EXPECT_EQ(At("A1"), vector3(1, 2, 3));
}

// The update skips a list that holds the hold alone. Over random additions, removals (the
// hold's too, and its return), rebinds and updates, every animator other than the hold is
// updated exactly as the walk over the whole list does it: same ones, same order, same list.
// The owner's idle flag, kept from the start, says the same as the list after every change,
// and is down while an update is under way.
TEST_F(Dynamic, TheHoldAloneSkipsNothingTheWalkWouldDo) {
  bool idle = true;
  dynamic.keepIdleFlag(&idle);
  ASSERT_EQ(idle, dynamic.playsOnlyTheHold());
  struct Entry {
    MeshAnimator* animator;
    int id;
    int left;  // updates before it ends; the hold never ends
  };
  MeshAnimator* const hold = AnimatorHold::instance();
  std::vector<Entry> model{{hold, -1, 0}};
  std::vector<int> log, expected;
  uint32_t state = 5;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  int ids = 0;
  for (int round = 0; round < 3000; ++round) {
    switch (next() % 7) {
      case 0:
      case 1: {
        const int id = ids++;
        const int left = 1 + static_cast<int>(next() % 4);
        auto* animator = new FakeAnimator(left);
        animator->onUpdate = [&log, &idle, id] {
          log.push_back(id);
          EXPECT_FALSE(idle) << id;
        };
        dynamic.addAnimator(animator);
        model.push_back({animator, id, left});
        break;
      }
      case 2:
        if (!model.empty()) {
          const std::size_t k = next() % model.size();
          ASSERT_TRUE(dynamic.removeAnimator(model[k].animator));
          model[k] = model.back();
          model.pop_back();
        }
        break;
      case 3: {
        const bool held = std::any_of(model.begin(), model.end(), [&](const Entry& e) { return e.animator == hold; });
        if (!held) {
          dynamic.addAnimator(hold);
          model.push_back({hold, -1, 0});
        }
        break;
      }
      case 4:
        // A rebind deletes all but the first, which it takes for the hold.
        if (!model.empty() && model[0].animator == hold && next() % 8 == 0) {
          dynamic.mirrorStatic(tree.hierarchy.get());
          model.assign(1, {hold, -1, 0});
        }
        break;
      default: {
        // The walk: each in turn, an ended one replaced by the last.
        for (std::size_t j = 0; j < model.size();) {
          Entry& e = model[j];
          if (e.animator == hold) {
            ++j;
            continue;
          }
          expected.push_back(e.id);
          if (--e.left > 0) {
            ++j;
            continue;
          }
          model[j] = model.back();
          model.pop_back();
        }
        dynamic.updateAnimators(0.1f);
        break;
      }
    }
    ASSERT_EQ(log, expected) << round;
    const std::vector<MeshAnimator*>& list = dynamic.getAnimators();
    ASSERT_EQ(list.size(), model.size()) << round;
    for (std::size_t k = 0; k < model.size(); ++k) ASSERT_EQ(list[k], model[k].animator) << round << " " << k;
    ASSERT_EQ(dynamic.playsOnlyTheHold(), model.size() == 1 && model[0].animator == hold) << round;
    ASSERT_EQ(idle, dynamic.playsOnlyTheHold()) << round;
  }
  for (const Entry& e : model) dynamic.removeAnimator(e.animator);
  dynamic.keepIdleFlag(nullptr);
}

TEST_F(Dynamic, RemovingDuringTheUpdateOnlyFlags) {
  int deleted = 0;
  auto* first = new FakeAnimator(100, &deleted);
  auto* second = new FakeAnimator(100, &deleted);
  dynamic.addAnimator(first);
  dynamic.addAnimator(second);
  first->onUpdate = [&] { EXPECT_TRUE(dynamic.removeAnimator(second)); };
  dynamic.updateAnimators(0.1f);
  // The second saw its flag in its own update and ended; the first runs on.
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(dynamic.getAnimators().size(), 2u);
  first->onUpdate = nullptr;
  EXPECT_TRUE(dynamic.removeAnimator(first));
  EXPECT_EQ(deleted, 2);
  EXPECT_FALSE(dynamic.removeAnimator(first));
}

TEST_F(Dynamic, SegmentHitsOnJointBoxesComeBackInWorldSpace) {
  // A's box (half size 1 around its own origin) sits 2 along y from R, R 1 along x.
  const_cast<HierarchyJoint*>(J("A"))->setCollisionBox(Collision::OBB(vector3(-1, -1, -1), vector3(1, 1, 1)));
  // The object stands at (100, 0, 0), turned a quarter about z: its x axis along world y.
  const matrix3 turn(0, 1, 0, -1, 0, 0, 0, 0, 1);
  const vector3 at(100, 0, 0);
  // Model point (0, 2, 0) (joint A's local origin, since its local transform ignores R) is world
  // at + 0·row0 + 2·row1 = (98, 0, 0); shoot along world z through it.
  Collision::Point point;
  point.position = point.normal = vector3::zero;
  ASSERT_TRUE(dynamic.DetectCollision(turn, at, Collision::Segment(vector3(98, 0, -10), vector3(0, 0, 20)), point));
  EXPECT_NEAR(point.position.x, 98.0f, 1e-4f);
  EXPECT_NEAR(point.position.y, 0.0f, 1e-4f);
  EXPECT_NEAR(point.position.z, -1.0f, 1e-4f);
  EXPECT_NEAR(point.normal.z, -1.0f, 1e-6f);
  EXPECT_NEAR(point.t, 9.0f / 20.0f, 1e-6f);
  Collision::Point miss;
  EXPECT_FALSE(dynamic.DetectCollision(turn, at, Collision::Segment(vector3(0, 0, -10), vector3(0, 0, 20)), miss));

  Collision::PointPair pair;
  pair.farPoint.t = pair.farPoint.distanceSqr = 1.17549435e-38f;
  ASSERT_TRUE(dynamic.DetectCollisions(turn, at, Collision::Segment(vector3(98, 0, -10), vector3(0, 0, 20)), pair));
  EXPECT_NEAR(pair.nearPoint.position.z, -1.0f, 1e-4f);
  EXPECT_NEAR(pair.farPoint.position.z, 1.0f, 1e-4f);
}

TEST_F(Dynamic, AMeshHitNoNearerThanTheHeldPointLeavesIt) {
  HierarchyJoint* b = const_cast<HierarchyJoint*>(J("B"));
  b->SetCollisionMesh(new Collision::Mesh({vector3(-5, -5, 0), vector3(5, -5, 0), vector3(0, 5, 0)}, {0, 1, 2}, Collision::OBB()));
  const JointAnimStack* stack = dynamic.findStackByStatic(b);
  // B's frame is 5 along z from the model origin: the triangle lies at model z = 5.
  const Collision::Segment segment(vector3(0, 0, 0), vector3(0, 0, 10));
  Collision::Point held;
  held.t = 0.25f;
  held.position = vector3(9, 9, 9);
  EXPECT_TRUE(stack->DetectCollision(segment, held));
  EXPECT_EQ(held.position, vector3(9, 9, 9));
  Collision::Point fresh;
  fresh.position = fresh.normal = vector3::zero;
  ASSERT_TRUE(stack->DetectCollision(segment, fresh));
  EXPECT_NEAR(fresh.position.z, 5.0f, 1e-5f);
  EXPECT_NEAR(fresh.t, 0.5f, 1e-6f);
}

}  // namespace
