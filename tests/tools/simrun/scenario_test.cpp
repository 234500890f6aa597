// The scenario reader refuses numbers that would place or size what a match makes outside any
// finite place, naming the field.

#include "scenario.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace {

TEST(ScenarioReader, PlacesAndSizesMustBeFiniteNumbers) {
  constexpr const char* kHead = "Steps = 2\nPlayers = { { race = 1 }, { race = 2 } }\n";
  const struct {
    const char* part;
    const char* error;  ///< after "<file>: "
  } cases[] = {
      {"Fleets = { { player = 0, type = \"Tarn_Fighter\", position = { 0/0, 0, 0 } } }",
       "Fleets.1.position: needs three finite numbers"},
      {"Fleets = { { player = 0, type = \"Tarn_Fighter\", position = { 0, 1e39, 0 } } }",
       "Fleets.1.position: needs three finite numbers"},
      {"Resources = { { type = \"Asteroid\", position = { 0, 0, -1/0 } } }",
       "Resources.1.position: needs three finite numbers"},
      {"Resources = { { type = \"Asteroid\", position = { 0, 0, 0 }, spread = 1/0 } }",
       "Resources.1.spread: needs a finite number"},
      {"Fleets = { { player = 0, type = \"Tarn_Fighter\", position = { 0, 0, 0 } } }\n"
       "Orders = { { frame = 1, kind = \"move\", player = 0, fleets = { 1 }, to = { 0/0, 0, 0 } } }",
       "Orders.1.to: needs three finite numbers"},
  };
  vr2test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    const std::string path = dir.write("bad.lua", std::string(kHead) + c.part + "\n").string();
    Scenario scenario;
    std::string error;
    EXPECT_FALSE(LoadScenario(path.c_str(), scenario, error));
    EXPECT_EQ(error, path + ": " + c.error);
  }
}

}  // namespace
