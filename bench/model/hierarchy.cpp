// The joint transform update of 500 objects' hierarchies of 25 joints each: at rest (one pass
// over the stacks without products) and with every joint's stack changed.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/iff.h"
#include "core/streams/ramstream.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "model/hierarchy/hierarchystatic.h"
#include "model/mesh/vodwriter.h"

namespace {

// A root with four arms of six joints each, read back from a written model file.
std::unique_ptr<HierarchyStatic> shipTree() {
  VodModel model;
  model.joints.push_back({"Root", "", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  for (int arm = 0; arm < 4; ++arm) {
    // Every arm starts again at Root, and parent then moves to the joint just added, so an arm is
    // a chain: Arm2_3 hangs from Arm2_2. Parents thus always precede their children in the list.
    std::string parent = "Root";
    for (int j = 0; j < 6; ++j) {
      const std::string name = "Arm" + std::to_string(arm) + "_" + std::to_string(j);
      model.joints.push_back({name, parent, {1.0f, 0.5f * arm, 0.25f * j}, {0.1f, 0.2f * arm, 0.0f}, {0, 0, 0}});
      parent = name;
    }
  }
  std::vector<uint8_t> bytes = vodBytes(model);
  auto tree = std::make_unique<HierarchyStatic>();
  RamStream stream;
  stream.Attach(bytes.data(), static_cast<unsigned long>(bytes.size()), false, SM_Read);
  IFF iff;
  iff.attach(&stream);
  // Works in two levels: the handler for the DTRM form registers one for the HIER chunk inside it
  // and parses on from there. The lambdas capture nothing, so the tree travels as the context
  // pointer through both.
  iff.addHandler(IFFId("DTRM"), IFF_FORM, [](IFF* reader, IFFChunk*, void* context, void*) {
    reader->addHandler(IFFId("HIER"), [](IFF*, IFFChunk* chunk, void* t, void*) {
      return static_cast<HierarchyStatic*>(t)->import(chunk) ? 0 : 1;
    }, context, nullptr, 1);
    return reader->parse();
  }, tree.get(), nullptr, 1);
  iff.parse();
  return tree;
}

void runUpdate(benchmark::State& state, bool dirty) {
  // Declared before the objects that mirror it, so it is destroyed after them.
  const std::unique_ptr<HierarchyStatic> tree = shipTree();
  std::vector<std::unique_ptr<HierarchyDynamic>> objects;
  for (int i = 0; i < 500; ++i) {
    objects.push_back(std::make_unique<HierarchyDynamic>());
    objects.back()->mirrorStatic(tree.get());
  }
  for (auto _ : state) {
    for (auto& object : objects) {
      if (dirty) {
        // Marked before each update, so the row doesn't depend on the flag outlasting
        // updateJointTxfm. The 12,500 lookups per iteration are inside the timed loop and count
        // towards the dirty row.
        for (const HierarchyJoint* joint : tree->getJointList()) object->findStackByStatic(joint)->dirty = true;
      }
      object->updateJointTxfm(false);
    }
    benchmark::ClobberMemory();
  }
  // An item is one object, not one joint.
  state.SetItemsProcessed(state.iterations() * 500);
}

void BM_JointUpdate500AtRest(benchmark::State& state) { runUpdate(state, false); }
void BM_JointUpdate500AllDirty(benchmark::State& state) { runUpdate(state, true); }
BENCHMARK(BM_JointUpdate500AtRest);
BENCHMARK(BM_JointUpdate500AllDirty);

}  // namespace
