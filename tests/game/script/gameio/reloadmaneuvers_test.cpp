// "reloadFlightManeuvers" of "luagamemisc": a script reloads the flight manoeuvres, which
// drops those loaded and reads the manoeuvre script again (here there is none to read).

#include <gtest/gtest.h>

#include <memory>

#include "game/script/gameio/luagameio.h"
#include "game/ships/flightmaneuvermanager.h"
#include "lua/luaconfig.h"
#include "support/report_capture.h"

namespace {

TEST(ReloadFlightManeuvers, AScriptReloadsTheManeuverScript) {
  gameIOLibrariesInstall();
  auto lua = std::make_unique<LuaConfig>("maneuvers");
  ASSERT_TRUE(lua->RegisterLibrary(LuaGameMiscLib::kName));
  vr2test::ReportCapture reports;
  ASSERT_TRUE(lua->RunString("reloadFlightManeuvers()", false));
  EXPECT_TRUE(reports.contains("Cannot load scripts\\FlightManeuvers.lua!"));
  EXPECT_EQ(FlightManeuverManager::instance()->getNumManeuvers(), 0u);
  lua.reset();
  FlightManeuverManager::shutdown();
}

}  // namespace
