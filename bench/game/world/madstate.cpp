// Starting an animation through an object's animation states and removing it again, the
// cycle a handler's "startAnim" and "stopAnim" make (a test holds its steady state to the
// animator's own allocations).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/streams/ramstream.h"
#include "game/world/sob/madstate.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/sob/sobwithmeshstatic.h"
#include "game/world/sob/staticmodel.h"
#include "model/anim/madheader.h"
#include "model/anim/madwriter.h"
#include "bench/support/bench_world.h"
#include "tests/model/hierarchy/hierarchy_fixture.h"

namespace {

// "Open" drives 8 joints by one curve each.
SobStatic* AnimatedStatic(const std::string& name, SobStatic* reuse) {
  // An object passed in is returned as it is, without looking at the name; a new one is built only
  // for null.
  if (reuse != nullptr) return reuse;
  auto* s = new SobWithMeshStatic(name, SobType::Ship);
  std::vector<VodJoint> joints{Joint("Root", "")};
  MadFile file;
  MadAnimationDesc open;
  open.name = "Open";
  // The animation ends and loops at 2.0, the time of each curve's last key, so the keys span its
  // whole length.
  open.end = open.loopEnd = 2.0f;
  // J0 to J7 all hang directly from Root, which has no curve itself, so the tree has nine joints
  // and eight are driven.
  for (int j = 0; j < 8; ++j) {
    const std::string joint = "J" + std::to_string(j);
    joints.push_back(Joint(joint, "Root"));
    MadCurveDesc curve;
    curve.name = joint + "_rotateY";
    curve.keys = {{0.0, 0.0}, {2.0, 1.0}};
    // The joint refers to its curve by index, taken before the curve is appended: for J3 the list
    // holds three curves, so the index is 3. Appending first would make each index one too high.
    open.joints.push_back({joint, {static_cast<int32_t>(file.curves.size())}});
    file.curves.push_back(curve);
  }
  file.animations.push_back(open);
  auto model = std::make_shared<SobStatic::Model>();
  // The hierarchy has to be in place before the import below, which is handed a pointer to it.
  model->hierarchy = std::move(ImportTree(joints).hierarchy);
  s->m_model = model;
  s->m_meshModel = std::make_shared<SobWithMeshStatic::Model>();
  std::vector<uint8_t> bytes = madBytes(file);
  RamStream stream;
  stream.Attach(bytes.data(), static_cast<unsigned long>(bytes.size()), false, SM_Read);
  s->m_meshModel->animation = MadHeader::importStream(stream, model->hierarchy.get(), nullptr);
  return s;
}

class Animated : public SobWithMesh {
 public:
  Animated() : SobWithMesh(SobType::Ship, "Animated", nullptr) {}
};

void StartAndStopAnimation(benchmark::State& state) {
  vr2bench::WorldParts parts;
  parts.physics = true;
  parts.types = {{SobType::Ship, &AnimatedStatic}};
  // Declared before the object, so the world exists when the object is constructed and is
  // destroyed after it.
  vr2bench::BenchWorld world(parts);
  Animated object;
  for (auto _ : state) {
    // Start and stop name the same animation, so one iteration's start is undone before the next.
    benchmark::DoNotOptimize(madsStartAnimation(&object, "Open", false));
    madsStopAnimation(&object, "Open");
  }
}
BENCHMARK(StartAndStopAnimation);

}  // namespace
