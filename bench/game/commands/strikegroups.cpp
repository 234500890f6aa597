// Strike groups: placing 30 squadrons of three attack families and speeds into a copy of a
// 10-slot formation (StrikeGroupFormationNode::addSquadron, which grows the tree beyond its
// wanted leaves), against handing the same squadrons to a copy of the same tree by a plain scan
// of its slots (the first free slot that wants the family, else the first free one); and one
// strike-group stage, every group's update, for 50 groups of four squadrons, against a plain
// scan of the same groups' slots.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/bench_squadrons.h"
#include "game/defs/familylistmgr.h"
#include "game/defs/vr2identify.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"
#include "game/squadrons/strikegroups/strikegroup.h"
#include "game/squadrons/strikegroups/strikegroupformation.h"
#include "game/squadrons/upcalls.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "lua/luaconfig.h"

namespace {

// Ten slots in three levels: a core of heavy ships, two wings of frigates and fighters with
// two fighter leaves each, and a rear guard.
constexpr const char* kTenSlots =
    "strikegroup = { Name = 'Core', OffsetFromParent = {0, 0, 0}, DesiredShipTypes = 'Capital, Frigate',\n"
    "  Children = {\n"
    "    { Name = 'Left', OffsetFromParent = {-1, 0, -1}, DesiredShipTypes = 'Frigate, Fighter', Children = {\n"
    "      { Name = 'LeftOut', OffsetFromParent = {-1, 0, -1}, DesiredShipTypes = 'Fighter' },\n"
    "      { Name = 'LeftIn', OffsetFromParent = {0, 0, -1}, DesiredShipTypes = 'Fighter' } } },\n"
    "    { Name = 'Right', OffsetFromParent = {1, 0, -1}, DesiredShipTypes = 'Frigate, Fighter', Children = {\n"
    "      { Name = 'RightOut', OffsetFromParent = {1, 0, -1}, DesiredShipTypes = 'Fighter' },\n"
    "      { Name = 'RightIn', OffsetFromParent = {0, 0, -1}, DesiredShipTypes = 'Fighter' } } },\n"
    "    { Name = 'Rear', OffsetFromParent = {0, 0, -2}, DesiredShipTypes = 'Capital', Children = {\n"
    "      { Name = 'RearGuard', OffsetFromParent = {0, 0, -1}, DesiredShipTypes = 'Frigate, Capital' } } },\n"
    "  } }\n";

// BENCH0 heavy and slow, BENCH1 frigates, BENCH2 fast fighters.
SobStatic* MakeType(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  ShipStatic* s = vr2bench::NewShipType(name, 120.0f);
  const int kind = name.back() - '0';
  const char* families[] = {"Capital", "Frigate", "Fighter"};
  const float speeds[] = {60.0f, 150.0f, 400.0f};
  if (FamilyListMgr* lists = FamilyListMgr::instance()) s->m_attackFamily = lists->attackFamily().FindFamilyIndex(families[kind]);
  s->m_mainEngineMaxSpeed = speeds[kind];
  return s;
}

struct World : vr2bench::BenchWorld {
  explicit World(int squadronCount)
      : BenchWorld({.dataFolder = vr2bench::BundledData(),
                    .services = {{&Vr2Identify::Initialize, &Vr2Identify::Shutdown},
                                 {&FamilyListMgr::startup, &FamilyListMgr::shutdown},
                                 vr2bench::Formations(),
                                 vr2bench::SquadronUpCalls(),
                                 {[] {
                                    StrikeGroup::install();
                                    WorldUpCalls world = worldUpCalls();
                                    SquadronsUpCalls squadrons = squadronsUpCalls();
                                    StrikeGroup::fillUpCalls(world, squadrons);
                                    setWorldUpCalls(world);
                                    setSquadronsUpCalls(squadrons);
                                  },
                                  [] {
                                    setSquadronsUpCalls({});
                                    setWorldUpCalls({});
                                  }}},
                    .types = {{SobType::Ship, &MakeType}}}) {
    LuaConfig config("");
    if (config.RunString(kTenSlots, false) && config.GetType("strikegroup") == LuaConfig::LT_TABLE) {
      config.PushTable("strikegroup");
      std::string error;
      root = new StrikeGroupFormationNode(config, nullptr, error);
      config.PopTable();
      if (!error.empty()) {
        delete root;
        root = nullptr;
      }
    }
    for (int i = 0; i < squadronCount; ++i) {
      const vector3 base(static_cast<float>(i % 10) * 1500.0f, 0.0f, static_cast<float>(i / 10) * 1500.0f);
      const std::string type = "BENCH" + std::to_string(i % 3);
      squadrons.push_back(vr2bench::AddSquadron(type.c_str(), base, 3));
    }
  }
  ~World() {
    // A deleted squadron leaves the lists, its group's too; the world ends the groups.
    while (!squadrons.empty()) delete squadrons[0];
    delete root;
  }
  StrikeGroupFormationNode* root = nullptr;
  SquadronList squadrons;
};

// The slots of a tree, breadth first.
void Slots(StrikeGroupFormationNode* node, std::vector<StrikeGroupFormationNode*>& out) {
  const size_t first = out.size();
  out.push_back(node);
  for (size_t i = first; i < out.size(); ++i)
    for (StrikeGroupFormationNode* child : out[i]->getChildren()) out.push_back(child);
}

void BM_StrikeGroupPlace30In10Slots(benchmark::State& state) {
  World world(30);
  if (world.root == nullptr) {
    state.SkipWithError("the formation did not load");
    return;
  }
  {
    // Every squadron finds a slot, the tree growing beyond its leaves.
    StrikeGroupFormationNode tree(*world.root, nullptr);
    for (Squadron* squadron : world.squadrons) tree.addSquadron(squadron);
    std::vector<StrikeGroupFormationNode*> slots;
    Slots(&tree, slots);
    size_t placed = 0;
    for (const StrikeGroupFormationNode* slot : slots) placed += slot->getSquadID() != 0 ? 1 : 0;
    if (placed != world.squadrons.size()) {
      state.SkipWithError(("placed " + std::to_string(placed) + " of 30").c_str());
      return;
    }
    state.counters["slots"] = static_cast<double>(slots.size());
  }
  for (auto _ : state) {
    StrikeGroupFormationNode tree(*world.root, nullptr);
    for (Squadron* squadron : world.squadrons) tree.addSquadron(squadron);
    benchmark::DoNotOptimize(tree.getSquadron());
  }
}
BENCHMARK(BM_StrikeGroupPlace30In10Slots);

void BM_PlainScanPlace30In10Slots(benchmark::State& state) {
  World world(30);
  if (world.root == nullptr) {
    state.SkipWithError("the formation did not load");
    return;
  }
  std::vector<StrikeGroupFormationNode*> slots;
  std::vector<const Squadron*> taken;
  for (auto _ : state) {
    StrikeGroupFormationNode tree(*world.root, nullptr);
    slots.clear();
    Slots(&tree, slots);
    taken.assign(slots.size(), nullptr);
    for (const Squadron* squadron : world.squadrons) {
      const int32_t family = squadron->getFirstShip()->getStatic()->GetAttackFamilyIndex();
      size_t pick = slots.size();
      for (size_t i = 0; i < slots.size() && pick == slots.size(); ++i)
        if (taken[i] == nullptr && (slots[i]->getFamilyFlags() & (1u << family)) != 0) pick = i;
      for (size_t i = 0; i < slots.size() && pick == slots.size(); ++i)
        if (taken[i] == nullptr) pick = i;
      if (pick < slots.size()) taken[pick] = squadron;
    }
    benchmark::DoNotOptimize(taken.data());
  }
}
BENCHMARK(BM_PlainScanPlace30In10Slots);

constexpr int kGroups = 50;

// Fifty groups of four squadrons in the world, each with a copy of the tree.
struct Groups : World {
  Groups() : World(kGroups * 4) {
    for (int g = 0; g < kGroups && root != nullptr; ++g) {
      auto* group = new StrikeGroup(root, "Bench");
      universe->addStrikeGroup(group);
      for (int k = 0; k < 4; ++k) group->addSquadron(squadrons[static_cast<size_t>(g * 4 + k)]);
      groups.push_back(group);
    }
  }
  std::vector<StrikeGroup*> groups;
};

void BM_StrikeGroupStage50Groups(benchmark::State& state) {
  Groups world;
  if (world.root == nullptr) {
    state.SkipWithError("the formation did not load");
    return;
  }
  for (auto _ : state) {
    for (StrikeGroup* group : world.groups) benchmark::DoNotOptimize(group->update(0.1f));
  }
}
BENCHMARK(BM_StrikeGroupStage50Groups);

void BM_PlainScan50GroupsSlots(benchmark::State& state) {
  Groups world;
  if (world.root == nullptr) {
    state.SkipWithError("the formation did not load");
    return;
  }
  std::vector<StrikeGroupFormationNode*> slots;
  for (auto _ : state) {
    uint32_t occupied = 0;
    for (StrikeGroup* group : world.groups) {
      slots.clear();
      Slots(group->getFormation(), slots);
      for (const StrikeGroupFormationNode* slot : slots) occupied += slot->getSquadID() != 0 ? 1u : 0u;
    }
    benchmark::DoNotOptimize(occupied);
  }
}
BENCHMARK(BM_PlainScan50GroupsSlots);

}  // namespace
