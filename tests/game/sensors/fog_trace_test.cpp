// Trace fixture "fog": four players, a hundred squadrons of three ships (some cloaked, alone or
// with what lies around them, some pinging, some with hidden sensors or distorting sensors, a
// few cloaked raiders attacking), two hundred asteroids and a few mines, drifting through one
// another for 1,000 steps; each step's visibility hash is traced, with a forced refresh every
// 250 steps.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/appinit.h"
#include "app/gamemodules.h"
#include "support/dettrace.h"
#include "tests/game/sensors/fog_fixture.h"

namespace {

constexpr int kSquadrons = 100;
constexpr int kAsteroids = 200;
constexpr int kMines = 6;
constexpr uint32_t kSteps = 1000;

// A fixed scatter in [-1, 1): the same every run.
float Scatter(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
}

class FogTrace : public fogtest::FogWorld {
 protected:
  size_t worldPlayers() const override { return 4; }
  void SetUp() override {
    // The world's modules install into rows of the application's and the game's module
    // tables, whose files declare those rows: reading both tables keeps the files linked (a
    // table only named, never read, is dropped by an optimising compiler, and the rows with it).
    ASSERT_NE(initModuleList[0].name, nullptr);
    ASSERT_NE(initGameModuleList[0].name, nullptr);
    FogWorld::SetUp();
    DefineShip("Seer", "s.visualRange = 150\ns.prmSensorRange = 300\ns.secSensorRange = 700\ns.SquadronSize = 3\n"
                       "s.detectionStrength = 10\ns.aggressiveFormation = 'delta'\n"
                       "s.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'\n");
  }
};

TEST_F(FogTrace, TraceVisibilityOfDriftingFleets) {
  // Players 0 and 1 share their vision; player 3 sees what player 2 sees, not the other way.
  PlayerAt(0)->setSharedVision(0b0011);
  PlayerAt(1)->setSharedVision(0b0011);
  PlayerAt(3)->setSharedVision(0b1100);

  struct Drifter {
    Sob* sob;
    vector3 start, velocity;
  };
  std::vector<Drifter> drifters;
  uint32_t state = 85;
  auto drift = [&](Sob& sob, float speed) {
    const vector3 start{1500.0f * Scatter(state), 1500.0f * Scatter(state), 1500.0f * Scatter(state)};
    const vector3 velocity{speed * Scatter(state), speed * Scatter(state), speed * Scatter(state)};
    drifters.push_back({&sob, start, velocity});
  };
  for (int i = 0; i < kSquadrons; ++i) {
    s_cloak = i % 7 == 3 ? fogtest::Cloak{i % 2 == 0 ? 60.0f : 0.0f, 5.0f} : fogtest::Cloak{};
    s_ping = i % 5 == 1 ? 500.0f : 0.0f;
    Ship* lead = Looker(i % 4 == 2 ? "Seer" : "Wing", i % 4, {});
    int k = 0;
    for (Sob* sob : lead->getSquadron()->getShips()) {
      Ship* ship = sob->getShipPtr();
      if ((i + k) % 11 == 0) ship->setSensorsHidden();
      if ((i + k) % 13 == 5) ship->getMultipliers().setBaseMultiplier(MT_SensorDistortion, 0.5f);
      if (i % 7 == 3 && k == 0 && i % 3 == 0) ship->attackingPlayer((i + 1) % 4);
      drift(*ship, 30.0f);
      ++k;
    }
  }
  s_cloak = {};
  s_ping = 0.0f;
  for (int i = 0; i < kAsteroids; ++i) drift(Rock({}), 2.0f);
  for (int i = 0; i < kMines; ++i) drift(Missile(i % 4, {}, i < kMines - 2), 0.0f);

  vr2test::DetTrace trace("fog", "0ecba0a6363a414df6b414b0c9588894");
  for (uint32_t step = 0; step < kSteps; ++step) {
    const float t = 0.1f * static_cast<float>(step);
    for (const Drifter& d : drifters) {
      // Squadrons turn back and forth so that they meet again.
      Move(*d.sob, d.start + d.velocity * (20.0f * std::sin(t * 0.05f)));
    }
    if (step % 250 == 125) {
      FogOfWar::FOW_ForceUpdate();
    } else {
      FogOfWar::calculateFog(false);
    }
    trace.Step(step);
    trace.Add(FogOfWar::visibilityHash());
    universe->incrementFrameCount();
  }
  // The last step shows every level somewhere.
  int levels[3] = {};
  for (Sob* sob : universe->getAwakeSobs())
    for (unsigned p = 0; p < 4; ++p) ++levels[sob->getVisibility()->getLevel(p)];
  EXPECT_GT(levels[0], 0);
  EXPECT_GT(levels[1], 0);
  EXPECT_GT(levels[2], 0);
}

}  // namespace
