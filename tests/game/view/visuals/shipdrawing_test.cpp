#include "game/view/visuals/shipdrawing.h"

#include <gtest/gtest.h>

namespace {

TEST(ShipDrawing, TheHighlightGrowsBetweenTheTypesDistances) {
  struct Case {
    float distance, minimum, maximum;
    float strength;  // of a maximum alpha of 0.3
  };
  const Case cases[] = {
      {50.0f, 100.0f, 300.0f, 0.0f},     // below the minimum: none
      {100.0f, 100.0f, 300.0f, 0.0f},    // at the minimum: none
      {200.0f, 100.0f, 300.0f, 0.15f},   // halfway
      {300.0f, 100.0f, 300.0f, 0.3f},    // at the maximum: full
      {900.0f, 100.0f, 300.0f, 0.3f},    // beyond: full
      {150.0f, 100.0f, 100.0f, 0.3f},    // an empty span: full from the minimum on
      {150.0f, 100.0f, 50.0f, 0.3f},     // a reversed span too
      {80.0f, 100.0f, 50.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << " in " << c.minimum << ".." << c.maximum);
    EXPECT_FLOAT_EQ(shipHighlightStrength(c.distance, c.minimum, c.maximum, 0.3f), c.strength);
  }
}

}  // namespace
