/*
 * Checks that shield type names are matched whatever their case and that an unrecognised name
 * yields 2.
 */
#include <gtest/gtest.h>

#include "game/ships/shipstatic.h"

namespace {

TEST(ShieldTypes, getShieldTypeFromString) {
  struct Case {
    const char* name;
    int type;
  };
  const Case cases[] = {{"Bullet", 0}, {"bULLET", 0}, {"EMP", 1}, {"emp", 1}, {"", 2}, {"Laser", 2}};
  for (const Case& c : cases) EXPECT_EQ(getShieldTypeFromString(c.name), c.type) << c.name;
}

}  // namespace
