// A scenario names squadrons of a level's starting fleets through StartSquadron { ... }: the
// reader refuses entries that cannot name one, and a name the placed fleet does not hold stops
// the match with the scenario's file and the line of the entry.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "scenario.h"
#include "simmatch.h"
#include "support/run_paths.h"
#include "support/temp_dir.h"

namespace {

// Checks how a scenario picks squadrons out of a level's starting fleets, in two stages.
// LoadScenario is first run alone on texts written to a temp folder, some accepted and some
// refused; then a SimMatch is built on texts that load without error but name squadrons the placed
// fleets lack. Text joins this shared head with each case's Fleets list, and since the head fills
// three lines, the expected line numbers depend on its length. Matches need
// SimMatch::startHeadless before them and stopHeadless once they are gone; the reader tests need
// neither.
constexpr const char* kHead = "Level = \"TwinRocks\"\nStartLocation = \"fixed\"\nSteps = 2\n";

// The text of the parts, one after the other.
std::string Text(std::initializer_list<const char*> parts) {
  std::string text;
  for (const char* part : parts) text.append(part);
  return text;
}

TEST(StartSquadron, TheReaderTakesTheNameNthAndLine) {
  vr2test::TempDir dir;
  const std::string path = dir.write("named.lua", Text({kHead,
                                                       "Fleets = {\n"
                                                       "  { player = 1, type = \"Velic_Fighter\", position = { 0, 0, 0 } },\n"
                                                       "  StartSquadron { player = 0, squadron = \"TarnCollector\", nth = 2 },\n"
                                                       "  StartSquadron { player = 1, squadron = \"VelicCarrier\" },\n"
                                                       "}\n"}))
                               .string();
  Scenario scenario;
  std::string error;
  ASSERT_TRUE(LoadScenario(path.c_str(), scenario, error)) << error;
  // An assertion that ends the test, because the checks below index the list.
  ASSERT_EQ(scenario.fleets.size(), 3u);
  EXPECT_EQ(scenario.path, path);
  // An entry given by type leaves squadron empty, which tells it from a StartSquadron entry.
  EXPECT_TRUE(scenario.fleets[0].squadron.empty());
  EXPECT_EQ(scenario.fleets[1].squadron, "TarnCollector");
  EXPECT_EQ(scenario.fleets[1].nth, 2);
  EXPECT_EQ(scenario.fleets[1].line, 6);
  EXPECT_EQ(scenario.fleets[2].player, 1);
  // The entry gives no nth, so it means the first squadron of that name.
  EXPECT_EQ(scenario.fleets[2].nth, 1);
  EXPECT_EQ(scenario.fleets[2].line, 7);
}

TEST(StartSquadron, TheReaderRefusesEntriesThatNameNoStartSquadron) {
  struct Case {
    const char* head;
    const char* entry;
    const char* error;  ///< after "<file>: "
  };
  // With kHead the entry alone is at fault. The last two cases turn this round: the entry is well
  // formed, but one head sets StartFleets to 0 and the other names no level.
  const Case cases[] = {
      {kHead, "{ player = 0, squadron = \"TarnCarrier\", line = 0 }",
       "Fleets.1.squadron: is named through StartSquadron { ... }, which notes its line"},
      {kHead, "StartSquadron { player = 0, squadron = \"TarnCarrier\", type = \"Tarn_Carrier\" }",
       "Fleets.1.type: is the starting fleet's: a start-fleet squadron takes none"},
      {kHead, "StartSquadron { player = 0, squadron = \"TarnCarrier\", position = { 0, 0, 0 } }",
       "Fleets.1.position: is the starting fleet's"},
      {kHead, "StartSquadron { player = 0, squadron = \"TarnCollector\", nth = 0 }", "Fleets.1.nth: must be 1 or more"},
      {kHead, "StartSquadron { player = 0, squadron = \"\" }", "Fleets.1.squadron: needs a name"},
      {kHead, "StartSquadron { player = 9, squadron = \"TarnCarrier\" }", "Fleets.1.player: names no player"},
      {"Level = \"TwinRocks\"\nStartFleets = 0\nSteps = 2\n", "StartSquadron { player = 0, squadron = \"TarnCarrier\" }",
       "Fleets.1.squadron: names a start-fleet squadron, but the match places no starting fleets"},
      {"Steps = 2\nPlayers = { { race = 1 }, { race = 2 } }\n", "StartSquadron { player = 0, squadron = \"TarnCarrier\" }",
       "Fleets.1.squadron: names a start-fleet squadron, but the match places no starting fleets"},
  };
  vr2test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const std::string path =
        dir.write("bad.lua", Text({c.head, "Fleets = {\n  ", c.entry, ",\n}\n"})).string();
    Scenario scenario;
    std::string error;
    EXPECT_FALSE(LoadScenario(path.c_str(), scenario, error));
    // rfind with position 0 matches at the very start only, so the message must open with the
    // file's path; text after the expected part is free.
    EXPECT_EQ(error.rfind(path + ": " + c.error, 0), 0u) << error;
  }
}

// The names are checked against the fleet the level places: the match does not start, and the
// message names the scenario's file and the entry's line.
TEST(StartSquadron, ANameTheStartFleetLacksStopsTheMatchAtItsLine) {
  struct Case {
    const char* entry;
    const char* message;  ///< after "<file>:3: "
  };
  // A valid entry precedes the tested one, hence "Fleets.2". The first name belongs to the other
  // player's fleet; the second exists, but only twice, so nth = 3 goes one too far.
  const Case cases[] = {
      {"StartSquadron { player = 1, squadron = \"TarnCarrier\" }",
       "Fleets.2: player 1's starting fleet holds no squadron \"TarnCarrier\""},
      {"StartSquadron { player = 0, squadron = \"TarnCollector\", nth = 3 }",
       "Fleets.2: player 0's starting fleet holds only 2 of the squadron \"TarnCollector\""},
  };
  ASSERT_TRUE(SimMatch::startHeadless());
  vr2test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // The list opens the file, so the entry under test stands on its line 3.
    const std::string path =
        dir.write("unknown.lua", Text({"Fleets = {\n  StartSquadron { player = 0, squadron = \"TarnCarrier\" },\n  ", c.entry,
                                       ",\n}\n", kHead}))
            .string();
    Scenario scenario;
    std::string error;
    // Loading has to succeed here: the fleet's contents are only compared with the names when the
    // match is set up.
    ASSERT_TRUE(LoadScenario(path.c_str(), scenario, error)) << error;
    // Capturing starts before the match is built, since its constructor is what reports the error.
    testing::internal::CaptureStderr();
    bool started = true;
    {
      // The inner scope ends the match before the next case builds its own and before
      // stopHeadless.
      SimMatch match(scenario, vr2test::RunDataPath());
      started = match.started();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(started);
    EXPECT_NE(said.find(path + ":3: " + c.message), std::string::npos) << said;
  }
  SimMatch::stopHeadless();
}

}  // namespace
