// Hardpoints in the world step: the hardpoint pass of 300 ships with six hardpoints each, every
// one holding an active subsystem with an idle gun, against the same pass over 300 ships of a
// type without hardpoints (the yardstick: what a ship pays for the pass when it has nothing to
// update). And the world frame of 1,800 hardpoints against a plain loop of the same 3 × 3
// products over the same ships' frames.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "game/ships/hardpoint.h"
#include "lua/sct.h"
#include "game/ships/subsystem.h"
#include "tests/game/ships/hardpoint_fixture.h"
#include "tests/game/weapons/gunship_fixture.h"

namespace {

constexpr int kShips = 300;
constexpr int kHardPoints = 6;
constexpr float kStep = 0.1f;

// The weapon tests' world of gunships with hardpoints, set up and taken down around one
// benchmark: "HULL6" with six damageable hardpoints, each fitted with a "MODULE" at its
// creation, or "BARE" without hardpoints.
class Fleet : public shiptest::HardPointTestOn<gunshiptest::WeaponWorld> {
 public:
  explicit Fleet(bool hardPoints) {
    SetUp();
    // The gunships' definitions made the object scripts' state before the hardpoints were
    // installed: their function goes into it now.
    sctSetState(1);
    sctRegister("StartShipHardPointConfig", &solStartShipHardPointConfig);
    sctResetState();
    DefineSubSystem("MODULE", "t.maxhealth = 100");
    std::vector<VodJoint> joints{Joint("Root", "")};
    std::string body = "LoadModel(s)\ns.maxhealth = 1000\n";
    for (int h = 0; h < kHardPoints; ++h) {
      const std::string name = "H" + std::to_string(h);
      AddFrame(joints, name, {static_cast<float>(h * 10 - 25), 8, static_cast<float>(h % 3) * 5});
      body += "StartShipHardPointConfig(s, '" + name + "', '" + name +
              "', 'Weapon', 'Generic', 'Damageable', 'MODULE', 'MODULE')\n";
    }
    const std::string type = hardPoints ? "HULL6" : "BARE";
    models()[type] = joints;
    DefineShip(type, hardPoints ? body : "LoadModel(s)\ns.maxhealth = 1000\n");
    WeaponStatic& idle = NewType(WK_Fixed);
    for (int i = 0; i < kShips; ++i) {
      Ship& typed = WorldShip(type, &us);
      typed.setPosition({static_cast<float>(i % 20) * 300.0f, static_cast<float>(i / 20) * 300.0f, 500.0f});
      fleet.push_back(&typed);
      for (HardPoint* hardPoint : typed.getHardPointManager().getHardPoints()) {
        SubSystem* sub = hardPoint->getSubSystem();
        if (sub == nullptr) continue;
        Weapon* gun = idle.CreateAndBindWeapon(sub, 0);
        sub->getWeapons().push_back(gun);
      }
    }
  }
  ~Fleet() override { TearDown(); }
  void TestBody() override {}

  Player us{0, 1};
  std::vector<Ship*> fleet;
};

void HardPointPass(benchmark::State& state, bool hardPoints) {
  Fleet world(hardPoints);
  int subsystems = 0;
  for (Ship* ship : world.fleet) subsystems += static_cast<int>(ship->getHardPointManager().getHardPoints().size());
  if (hardPoints && subsystems != kShips * kHardPoints) state.SkipWithError("the hardpoints were not made");
  for (auto _ : state)
    for (Ship* ship : world.fleet) ship->getHardPointManager().update(kStep);
  state.SetItemsProcessed(state.iterations() * kShips);
  state.counters["hardpoints"] = static_cast<double>(subsystems);
}

void BM_HardPointUpdate(benchmark::State& state) { HardPointPass(state, true); }
void BM_HardPointUpdateWithoutHardPoints(benchmark::State& state) { HardPointPass(state, false); }

// The world frames of every hardpoint.
void BM_HardPointWorldCoords(benchmark::State& state) {
  Fleet world(true);
  std::vector<const HardPoint*> hardPoints;
  for (Ship* ship : world.fleet)
    for (const HardPoint* hardPoint : ship->getHardPointManager().getHardPoints()) hardPoints.push_back(hardPoint);
  vector3 position;
  matrix3 orientation;
  for (auto _ : state) {
    for (const HardPoint* hardPoint : hardPoints) {
      hardPoint->getWorldCoords(position, orientation);
      benchmark::DoNotOptimize(position);
      benchmark::DoNotOptimize(orientation);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(hardPoints.size()));
}

// The yardstick: the same sums written out over copies of the same frames.
void BM_PlainFrameProducts(benchmark::State& state) {
  Fleet world(true);
  struct Frame {
    vector3 shipPosition;
    matrix3 ship;
    vector3 position;
    matrix3 local;
  };
  std::vector<Frame> frames;
  for (Ship* ship : world.fleet)
    for (const HardPoint* hardPoint : ship->getHardPointManager().getHardPoints())
      frames.push_back({ship->getPosition(), ship->getCoordSys(), hardPoint->getStatic()->position,
                        hardPoint->getStatic()->orientation});
  vector3 position;
  matrix3 orientation;
  for (auto _ : state) {
    for (const Frame& f : frames) {
      const vector3 m0 = f.ship.GetRow(0), m1 = f.ship.GetRow(1), m2 = f.ship.GetRow(2);
      position = f.shipPosition + m0 * f.position.x + m1 * f.position.y + m2 * f.position.z;
      for (int i = 0; i < 3; ++i) {
        const vector3 h = f.local.GetRow(i);
        orientation.PutVector3InRow(i, m0 * h.x + m1 * h.y + m2 * h.z);
      }
      benchmark::DoNotOptimize(position);
      benchmark::DoNotOptimize(orientation);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frames.size()));
}

BENCHMARK(BM_HardPointUpdate);
BENCHMARK(BM_HardPointUpdateWithoutHardPoints);
BENCHMARK(BM_HardPointWorldCoords);
BENCHMARK(BM_PlainFrameProducts);

}  // namespace
