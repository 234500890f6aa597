// The fog of war of a world without players: nobody is refreshed, nothing is finalised, and
// the schedule never divides by the number of players.

#include <gtest/gtest.h>

#include "game/sensors/fogofwar.h"
#include "game/world/sob/visibility.h"
#include "tests/game/world/universe_test.h"

namespace {

class FogWithoutPlayers : public vr2test::UniverseGame {};

TEST_F(FogWithoutPlayers, RefreshesNobodyForcedOrNot) {
  ASSERT_EQ(universe->playerCount(), 0u);
  Visibility& record = *Awake(SobType::Ship)->getVisibility();
  // Seen by slot 0 and cloaked against it: a finalisation would hide it.
  record.visualSpot(0);
  record.cloakByPlayer(1, 5.0f);
  for (uint32_t n = 0; n < 8; ++n) {
    EXPECT_FALSE(FogOfWar::isRefreshDue(0, 0, n)) << n;
    FogOfWar::calculateFog(false);
    universe->incrementFrameCount();
  }
  FogOfWar::FOW_ForceUpdate();
  EXPECT_FALSE(FogOfWar::m_forceUpdate);
  EXPECT_EQ(record.getLevel(0), 2);
  EXPECT_EQ(record.getCloakLevel(0), 5.0f);
}

}  // namespace
