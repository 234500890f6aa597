#pragma once
// Ships of a defined type drawn through the view's ship drawing, with the drawing services
// above the view faked through ViewUpCalls: the level of detail, the two render alphas and the
// shadow count a test sets, and the dot relations asked for, in order. Dots are queued into
// the dot manager over the recording rendering table.

#include <vector>

#include "game/ships/upcalls.h"
#include "game/view/dotmanager.h"
#include "game/view/upcalls.h"
#include "game/view/visuals/shipdrawing.h"
#include "support/render/rndrecorder.h"
#include "tests/game/ships/ship_fixture.h"

namespace viewtest {

/// What the fakes answer and what they heard.
struct ShipDrawingFakes {
  unsigned lod = 0;
  float first = 1.0f, second = 1.0f;
  int shadows = 1;
  std::vector<int> relations;
  std::vector<float> powers;
};

class ShipDrawingTest : public shiptest::ShipTest {
 protected:
  void SetUp() override {
    ShipTest::SetUp();
    ShipsUpCalls ships;
    shipDrawingFillUpCalls(ships);
    setShipsUpCalls(ships);
    DotManagerStartup();
    s = Fakes{};
    ViewUpCalls view;
    view.autoLOD = [](const Sob*, float, unsigned) { return s.lod; };
    view.renderAlphas = [](const Sob*, float* first, float* second) {
      *first = s.first;
      *second = s.second;
    };
    view.shadowCount = [] { return s.shadows; };
    view.dotSettings = [](int relation, vector4*, float*) {
      s.relations.push_back(relation);
      return false;
    };
    view.navLightsSetPower = [](Sob*, float power) { s.powers.push_back(power); };
    setViewUpCalls(view);
  }
  void TearDown() override {
    setViewUpCalls({});
    DotManagerShutdown();
    ShipTest::TearDown();
  }

  using Fakes = ShipDrawingFakes;
  static inline Fakes s;
  RndRecorder recorder{gl};
};

}  // namespace viewtest
