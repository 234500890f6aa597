// One world step of animation for 500 objects, each playing one animation of 8 joints: the
// hierarchy's animator update and the deterministic evaluation of every driven joint, against
// evaluating the same curves in a plain loop.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/streams/ramstream.h"
#include "model/anim/animators.h"
#include "model/anim/madheader.h"
#include "model/anim/madwriter.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "model/hierarchy/hierarchystatic.h"
#include "tests/model/hierarchy/hierarchy_fixture.h"

namespace {

// Compares stepping animators through their hierarchies with reading the same curves directly.
// Both benchmarks build a Scene, which writes animation() to bytes, imports them as a header
// against the joints of tree(), and gives each Object a mirrored hierarchy and an animator.
// AnimatorStep then works through the objects, while PlainCurveLoop uses just the header and its
// own list of times. The joint names J0 to J7 and the animation name "Work" tie the pieces
// together and must agree wherever they are spelled out.
constexpr int kObjects = 500;
// Counts the driven joints only; tree() adds a Root without curves, so a hierarchy has nine
// joints.
constexpr int kJoints = 8;

std::unique_ptr<HierarchyStatic> tree() {
  std::vector<VodJoint> joints{Joint("Root", "")};
  for (int j = 0; j < kJoints; ++j)
    joints.push_back(Joint("J" + std::to_string(j), "Root", {1.0f * j, 0, 0}, {0.1f, 0.2f, 0.3f}));
  return std::move(ImportTree(joints).hierarchy);
}

// "Work": every joint turns about y and slides along x and z by curves of 12 keys over 10 s
// that repeat; the animation never ends nor jumps back, so every step evaluates every joint.
MadFile animation() {
  MadFile file;
  MadAnimationDesc work;
  work.name = "Work";
  work.end = work.loopEnd = 1.0e9f;
  for (int j = 0; j < kJoints; ++j) {
    MadJointDesc joint;
    joint.joint = "J" + std::to_string(j);
    // The order of the channels fixes their positions in joint.curves: 0 turns about y, 1 slides
    // along x, 2 along z. PlainCurveLoop reads them by these positions.
    for (const char* channel : {"_rotateY", "_translateX", "_translateZ"}) {
      MadCurveDesc curve;
      curve.name = joint.joint + channel;
      // Key times run from 0 to exactly 10 at k = 11. The values cycle through five steps shifted
      // by the joint number: joint 0 starts 0, 0.2, 0.4, 0.1.
      for (int k = 0; k < 12; ++k) curve.keys.push_back({k * 10.0 / 11.0, 0.1 * ((k * 7 + j) % 5), 1.0f, 0.2f, 1.0f, 0.2f});
      curve.postInfinity = kInfinityCycle;
      // The size before the push is the index the curve is about to get; J2's _translateX becomes
      // 2 * 3 + 1 = 7.
      joint.curves.push_back(static_cast<int32_t>(file.curves.size()));
      file.curves.push_back(curve);
    }
    work.joints.push_back(joint);
  }
  file.animations.push_back(work);
  return file;
}

// The least an animator needs from its owner: a hierarchy of its own, a header that the Scene owns
// and all objects share, and a zombie state that is always false.
struct Object : MadOwner {
  HierarchyDynamic* madHierarchy() const override { return hierarchy.get(); }
  const MadHeader* madHeader() const override { return header; }
  bool madIsZombie() const override { return false; }
  std::unique_ptr<HierarchyDynamic> hierarchy = std::make_unique<HierarchyDynamic>();
  const MadHeader* header = nullptr;
};

struct Scene {
  Scene() : hierarchy(tree()) {
    std::vector<uint8_t> bytes = madBytes(animation());
    RamStream stream;
    stream.Attach(bytes.data(), static_cast<unsigned long>(bytes.size()), false, SM_Read);
    header = MadHeader::importStream(stream, hierarchy.get(), nullptr);
    for (int i = 0; i < kObjects; ++i) {
      objects.push_back(std::make_unique<Object>());
      Object& object = *objects.back();
      object.header = header.get();
      object.hierarchy->mirrorStatic(hierarchy.get());
      auto* animator = new AnimatorMad(header->findAnimationByName("Work"), &object, nullptr);
      // Start times run from 0 to 0.99 and repeat every 100 objects, so five objects share each
      // phase. PlainCurveLoop starts from the same times.
      animator->setCurrentTime(0.01f * static_cast<float>(i % 100));
    }
  }
  // Members are destroyed in reverse order: the objects go first, then the header they point to,
  // then the static hierarchy both were built from. Keep this order.
  std::unique_ptr<HierarchyStatic> hierarchy;
  std::unique_ptr<MadHeader> header;
  std::vector<std::unique_ptr<Object>> objects;
};

void AnimatorStep(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    for (auto& object : scene.objects) {
      // Advancing comes first, so the matrices below are evaluated at the new time.
      object->hierarchy->updateAnimators(0.1f);
      // Taking back() requires every listed stack to hold at least one entry.
      for (const JointAnimStack& stack : object->hierarchy->getStacks())
        benchmark::DoNotOptimize(stack.stack.back()->GetDeterministicMatrix(stack.joint));
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(AnimatorStep)->Unit(benchmark::kMicrosecond);

// The same curves at the same times, evaluated and composed in a plain loop.
void PlainCurveLoop(benchmark::State& state) {
  Scene scene;
  std::vector<float> times(kObjects);
  for (int i = 0; i < kObjects; ++i) times[static_cast<std::size_t>(i)] = 0.01f * static_cast<float>(i % 100);
  const MadAnimation& work = *scene.header->findAnimationByName("Work");
  for (auto _ : state) {
    for (float& t : times) {
      // The time is never wrapped; beyond the last key at 10 the evaluation relies on the curves'
      // cycling.
      t += 0.1f;
      for (int j = 0; j < work.jointCount; ++j) {
        const MadJointMapEntry& entry = work.joints[j];
        const vector3& angles = entry.joint->getRotationAngles();
        const float ay = scene.header->getCurve(entry.curves[0])->evaluate(t);
        // The curves replace only x and z; y keeps the joint's static value, as do the x and z
        // angles below.
        vector3 position = entry.joint->getLocalPosition();
        position.x = scene.header->getCurve(entry.curves[1])->evaluate(t);
        position.z = scene.header->getCurve(entry.curves[2])->evaluate(t);
        matrix3 rotation;
        rotation.MakeRotateXYZ(angles.x, ay, angles.z);
        matrix4 m(rotation, position);
        benchmark::DoNotOptimize(m);
      }
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(PlainCurveLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
