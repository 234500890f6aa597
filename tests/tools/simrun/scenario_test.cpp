// The scenario reader refuses numbers that would place or size what a match makes outside any
// finite place, naming the field.

#include "scenario.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace {

// Writes small Lua scenarios to a temp folder, reads them with LoadScenario and checks the
// resulting Scenario or the error. Most tests join a valid head with one part from a table of
// cases, and use a new Scenario and error string for each. Errors are compared whole, as the
// file's path, the field and the reason, so a change of wording in the reader shows up here.
// Fields count list entries from 1, as Lua does, while the vectors of the Scenario count from 0:
// "Fleets.1" is fleets[0].
TEST(ScenarioReader, PlacesAndSizesMustBeFiniteNumbers) {
  constexpr const char* kHead = "Steps = 2\nPlayers = { { race = 1 }, { race = 2 } }\n";
  // The value 1e39 is finite as a Lua number but above the largest float, about 3.4e38, so it
  // would turn into infinity once stored as a float. The reader has to refuse it like 1/0. The
  // order's case brings a valid fleet along, so that its place is the only thing wrong.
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
    // The same file name is written again for each case. The path is kept because the error starts
    // with it.
    const std::string path = dir.write("bad.lua", std::string(kHead) + c.part + "\n").string();
    Scenario scenario;
    std::string error;
    EXPECT_FALSE(LoadScenario(path.c_str(), scenario, error));
    EXPECT_EQ(error, path + ": " + c.error);
  }
}

// A lay-mines order names its box by three points: centre, a point ahead and a corner.
TEST(ScenarioReader, ALayMinesOrderNamesThreePoints) {
  constexpr const char* kHead =
      "Steps = 2\nPlayers = { { race = 1 }, { race = 2 } }\n"
      "Fleets = { { player = 0, type = \"Tarn_Minelayer\", position = { 0, 0, 0 } } }\n";
  // One point too few and one too many are both refused with the same message, so the count must
  // be exactly three.
  const struct {
    const char* points;
    bool read;
  } cases[] = {{"{ { 0, 0, 0 }, { 0, 0, 10 }, { 100, 0, 50 } }", true},
               {"{ { 0, 0, 0 }, { 0, 0, 10 } }", false},
               {"{ { 0, 0, 0 }, { 0, 0, 10 }, { 100, 0, 50 }, { 1, 1, 1 } }", false}};
  vr2test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points);
    std::string text = kHead;
    text.append("Orders = { { frame = 1, kind = \"laymines\", player = 0, fleets = { 1 }, points = ");
    text.append(c.points).append(" } }\n");
    const std::string path = dir.write("mines.lua", text).string();
    Scenario scenario;
    std::string error;
    EXPECT_EQ(LoadScenario(path.c_str(), scenario, error), c.read);
    // Only a scenario that was read is looked into; for a refused one the error is checked
    // instead.
    if (c.read) {
      ASSERT_EQ(scenario.orders.size(), 1u);
      EXPECT_EQ(scenario.orders[0].points.size(), 3u);
    } else {
      EXPECT_EQ(error, path + ": Orders.1.points: a lay-mines order names three points: centre, heading and corner");
    }
  }
}

// Covers how many targets each kind of order takes: guard and repair at least one, capture and
// salvage exactly one, retire none. Guard reads with two targets where capture, given the same
// two, is refused.
TEST(ScenarioReader, LatchAndEscortOrdersNameTheirTargets) {
  // Fleet 1 belongs to player 0, who gives the orders, and fleets 2 and 3 to player 1. The guard
  // case names fleets of the other player and still reads, so the reader does not check whose
  // fleets are guarded.
  constexpr const char* kHead =
      "Steps = 2\nPlayers = { { race = 1 }, { race = 2 } }\n"
      "Fleets = { { player = 0, type = \"Tarn_Escort\", position = { 0, 0, 0 } },"
      " { player = 1, type = \"Tarn_Fighter\", position = { 0, 0, 900 } },"
      " { player = 1, type = \"Tarn_Fighter\", position = { 0, 0, 1900 } } }\n";
  const struct {
    const char* order;
    const char* error;  ///< after "<file>: "; empty: the order reads
  } cases[] = {
      {"kind = \"guard\", fleets = { 1 }, targets = { 2, 3 }", ""},
      {"kind = \"guard\", fleets = { 1 }", "Orders.1.targets: a guard or repair names the fleets to look after"},
      {"kind = \"repair\", fleets = { 1 }", "Orders.1.targets: a guard or repair names the fleets to look after"},
      {"kind = \"capture\", fleets = { 1 }, targets = { 2 }", ""},
      {"kind = \"capture\", fleets = { 1 }, targets = { 2, 3 }",
       "Orders.1.targets: a capture or salvage names one fleet, the target's"},
      {"kind = \"salvage\", fleets = { 1 }", "Orders.1.targets: a capture or salvage names one fleet, the target's"},
      {"kind = \"retire\", fleets = { 1 }", ""},
  };
  vr2test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    std::string text(kHead);
    text.append("Orders = { { frame = 1, player = 0, ").append(c.order).append(" } }\n");
    const std::string path = dir.write("orders.lua", text).string();
    Scenario scenario;
    std::string error;
    const bool read = LoadScenario(path.c_str(), scenario, error);
    // An empty error marks a case that must read; the reader's own message is then printed if it
    // does not.
    if (*c.error == '\0') {
      EXPECT_TRUE(read) << error;
    } else {
      EXPECT_FALSE(read);
      EXPECT_EQ(error, path + ": " + c.error);
    }
  }
}

// A fleet may start hurt; an expectation may name the owner and a least health share.
TEST(ScenarioReader, HealthSharesAndOwnersStayInRange) {
  constexpr const char* kHead = "Steps = 2\nPlayers = { { race = 1 }, { race = 2 } }\n";
  // The two ranges differ at their lower end: a fleet's health must be above 0, while an
  // expectation may ask for 0. With two players the owners are 0 and 1, so 2 is the first number
  // refused. NaN gets the message about finite numbers rather than the one about the range.
  const struct {
    const char* fleet;   ///< the fleet's extra fields
    const char* expect;  ///< the expectation's extra fields
    const char* error;   ///< after "<file>: "; empty: it reads
  } cases[] = {
      {"health = 0.25", "owner = 1, health = 1", ""},
      {"health = 1", "health = 0", ""},
      {"health = 0", "", "Fleets.1.health: must lie above 0 and at most 1"},
      {"health = 1.5", "", "Fleets.1.health: must lie above 0 and at most 1"},
      {"health = 0/0", "", "Fleets.1.health: needs a finite number"},
      {"", "owner = 2", "Expect.1.owner: names no player"},
      {"", "owner = -1", "Expect.1.owner: names no player"},
      {"", "health = -0.5", "Expect.1.health: must lie from 0 to 1"},
  };
  vr2test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fleet) + " / " + c.expect);
    std::string text(kHead);
    // When a case has no extra fields, a comma is left before the closing brace. Lua allows that
    // in a table, so the empty cases still parse.
    text.append("Fleets = { { player = 0, type = \"Tarn_Lancer\", position = { 0, 0, 0 }, ").append(c.fleet).append(" } }\n");
    text.append("Expect = { { fleet = 1, ").append(c.expect).append(" } }\n");
    const std::string path = dir.write("health.lua", text).string();
    Scenario scenario;
    std::string error;
    const bool read = LoadScenario(path.c_str(), scenario, error);
    if (*c.error == '\0') {
      ASSERT_TRUE(read) << error;
      ASSERT_EQ(scenario.expects.size(), 1u);
    } else {
      EXPECT_FALSE(read);
      EXPECT_EQ(error, path + ": " + c.error);
    }
  }
  // The loop above checks only whether a scenario is accepted; this one checks the values that
  // arrive. The second expectation names nothing but its fleet, to show the defaults.
  std::string text(kHead);
  text.append("Fleets = { { player = 0, type = \"Tarn_Lancer\", position = { 0, 0, 0 }, health = 0.25 } }\n");
  text.append("Expect = { { fleet = 1, owner = 1, health = 0.5 }, { fleet = 1 } }\n");
  const std::string path = dir.write("read.lua", text).string();
  Scenario scenario;
  std::string error;
  ASSERT_TRUE(LoadScenario(path.c_str(), scenario, error)) << error;
  EXPECT_FLOAT_EQ(scenario.fleets[0].health, 0.25f);
  // The fleet starts with player 0, so an expectation may name another owner than the one at the
  // start.
  EXPECT_EQ(scenario.expects[0].owner, 1);
  EXPECT_FLOAT_EQ(scenario.expects[0].health, 0.5f);
  // A file cannot write this -1 itself, as the cases above show; it appears only when the owner is
  // left out.
  EXPECT_EQ(scenario.expects[1].owner, -1) << "no owner named: any";
  // A least share of 0 is met by any health, so leaving the field out asks for nothing.
  EXPECT_FLOAT_EQ(scenario.expects[1].health, 0.0f);
}

// The close camera names a fleet of the scenario and a distance above 0.
TEST(ScenarioReader, TheCloseCameraNamesAFleetAndADistance) {
  constexpr const char* kHead =
      "Steps = 2\nPlayers = { { race = 1 }, { race = 2 } }\n"
      "Fleets = { { player = 0, type = \"Tarn_Frigate\", position = { 0, 0, 0 } } }\n";
  // The head has one fleet, so 1 is the only valid number; 0 is refused because the count starts
  // at 1, and 2 because it is past the end. An infinite distance is above 0 and so needs the check
  // for finite numbers. A missing distance gives the same message as a distance of 0.
  const struct {
    const char* camera;
    const char* error;  ///< after "<file>: "; empty: it reads
  } cases[] = {
      {"Camera = { fleet = 1, distance = 30 }", ""},
      {"Camera = 3", "Camera: needs a table"},
      {"Camera = { distance = 30 }", "Camera.fleet: needs a number"},
      {"Camera = { fleet = 2, distance = 30 }", "Camera.fleet: names no fleet"},
      {"Camera = { fleet = 0, distance = 30 }", "Camera.fleet: names no fleet"},
      {"Camera = { fleet = 1 }", "Camera.distance: needs a number above 0"},
      {"Camera = { fleet = 1, distance = 0 }", "Camera.distance: needs a number above 0"},
      {"Camera = { fleet = 1, distance = 1/0 }", "Camera.distance: needs a finite number"},
  };
  vr2test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.camera);
    const std::string path = dir.write("camera.lua", std::string(kHead) + c.camera + "\n").string();
    Scenario scenario;
    std::string error;
    const bool read = LoadScenario(path.c_str(), scenario, error);
    if (*c.error == '\0') {
      ASSERT_TRUE(read) << error;
      // The fleet is kept as the number written in the file, counted from 1, so code that looks it
      // up in the fleets vector has to subtract 1.
      EXPECT_EQ(scenario.camera.fleet, 1);
      EXPECT_FLOAT_EQ(scenario.camera.distance, 30.0f);
    } else {
      EXPECT_FALSE(read);
      EXPECT_EQ(error, path + ": " + c.error);
    }
  }
}

}  // namespace
