/*
 * Loads small tuning texts and checks what an ITweak makes of them: defaults and minima for
 * missing keys, values converted on the way in, and failures for files it cannot accept. The
 * fixture's Load writes the text to a temporary file and loads it through LoadFrom, while a
 * ReportCapture made beforehand collects the warnings. Other tests ask values by name through
 * GetValue and check which sections enter the sync bytes and token. The last one loads the tuning
 * file from the source tree.
 */
#include "game/world/itweak.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/world/upcalls.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

class ITweakTest : public ::testing::Test {
 protected:
  // One test installs a multiplierType hook; clearing the table keeps it from reaching the next
  // test.
  void TearDown() override { setWorldUpCalls({}); }

  // Loads text as a tuning file; the load must succeed.
  ITweak Load(const std::string& text) {
    ITweak tweak;
    std::string error;
    EXPECT_TRUE(tweak.LoadFrom(m_dir.write("tuning.lua", text).c_str(), &error)) << error;
    return tweak;
  }

  vr2test::TempDir m_dir;
};

TEST_F(ITweakTest, EmptyTablesTakeDefaultsRangeMinimaAndConversions) {
  vr2test::ReportCapture capture;
  // Docking is present but empty and the other sections are absent altogether; both must end up
  // with usable values.
  const ITweak t = Load("Docking = {}");
  EXPECT_EQ(t.docking.flyBehindQueueDistance, 0.0f);
  EXPECT_EQ(t.docking.queueSelectionMultiplier, 1.0f);
  EXPECT_EQ(t.docking.occupiedSelectionMultiplier, 1.0f);
  EXPECT_FLOAT_EQ(t.docking.minDockingTime, 0.2f);
  EXPECT_EQ(t.docking.reChooseDockShipSteps, 10u);
  EXPECT_FLOAT_EQ(t.docking.latchStep, 0.1f);
  EXPECT_FLOAT_EQ(t.docking.queueSpacingDirection.length(), 1.0f);
  // Stored squared: 50 * 50.
  EXPECT_EQ(t.formation.pathFollowRadiusSqr, 2500.0f);
  EXPECT_EQ(t.formation.removalDelay, 5.0f);
  EXPECT_EQ(t.resource.similarDistance, 2000u);
  EXPECT_FLOAT_EQ(t.dustCloud.dissipationRate, 1.0f / 5.0f);  // minimum charge 1 over 5 s
  EXPECT_STREQ(t.ship.subSystemMouseClickSound, "SFX_ButtonClick");
  EXPECT_STREQ(t.launching.familyDontAvoidOnLaunch, "SmallRock");
  // The largest finite float, so by default the end distance is never reached.
  EXPECT_EQ(t.engineTrail.totalFadeEndDistance, 3.4028235e38f);
  for (float cap : t.multiplierCap.caps) EXPECT_EQ(cap, 1.5f);
  // The two messages tell the fallbacks apart: one field drops to the minimum of its range, the
  // other takes a default of its own.
  EXPECT_TRUE(capture.contains("Docking field 'FlyBehindQueueDistance' is missing, setting to min"));
  EXPECT_TRUE(capture.contains("Resource field 'similarDistance' is missing, setting to default"));
}

TEST_F(ITweakTest, ValuesAreStoredConverted) {
  vr2test::ReportCapture capture;
  const ITweak t = Load(
      "StrikeGroupInfo = { mirrorAngle = 60 }\n"
      "Formation = { PathFollowRadius = 40 }\n"
      "EngineTrailInfo = { TotalFadeStartDistance = 500, TotalFadeEndDistance = 100, UseHueShift = 1 }\n"
      "LatchInfo = { tooFarFromPointSqr = 3 }\n"
      "Docking = { timeForReChoosingDockShip = 0.35, QueueHeightDirection = {0, 0, 0} }\n"
      "DustCloud = { maxCharge = 0 }\n");
  // The file gives degrees and the cosine is stored: cos 60 = 0.5.
  EXPECT_FLOAT_EQ(t.strikeGroupInfo.mirrorAngleCos, 0.5f);
  EXPECT_EQ(t.formation.pathFollowRadiusSqr, 1600.0f);
  // The file has start 500 and end 100, the wrong way round; loading swaps them so that start is
  // not beyond end.
  EXPECT_EQ(t.engineTrail.totalFadeStartDistance, 100.0f);
  EXPECT_EQ(t.engineTrail.totalFadeEndDistance, 500.0f);
  EXPECT_FALSE(t.engineTrail.useRefTexture);
  EXPECT_TRUE(t.engineTrail.useHueShift);
  // Despite the key's name the file's 3 is a plain distance, squared on loading to 9.
  EXPECT_EQ(t.latchInfo.tooFarFromPointSqr, 9.0f);
  // The time 0.35 is stored as 3, a whole number of steps.
  EXPECT_EQ(t.docking.reChooseDockShipSteps, 3u);
  // A zero vector has no direction to normalize, so a unit vector along z takes its place.
  EXPECT_EQ(t.docking.queueHeightDirection.z, 1.0f);
  EXPECT_EQ(t.dustCloud.maxCharge, 1.0f);
  EXPECT_TRUE(capture.contains("DustCloud field 'maxCharge' is out of bounds, clipping to valid range"));
}

TEST_F(ITweakTest, MultiplierCapsTakeTheDefaultThenNamedTypes) {
  EXPECT_EQ(Load("MultiplierCap = { default = 2 }").multiplierCap.caps[28], 2.0f);
  WorldUpCalls world;
  // Matches capitals only, so the file's speed must be upper-cased before the lookup. Every other
  // name answers 29, which must set no cap.
  world.multiplierType = [](const char* name) { return std::strcmp(name, "SPEED") == 0 ? 3 : 29; };
  setWorldUpCalls(world);
  const ITweak t = Load("MultiplierCap = { default = 2, speed = 4, unknown = 7, Speedy = 9 }");
  // Type 3 takes 4 and the rest keep the default 2; the 7 and 9 given for unknown names must land
  // nowhere.
  for (int k = 0; k < ITweak::kMultiplierTypes; ++k) EXPECT_EQ(t.multiplierCap.caps[k], k == 3 ? 4.0f : 2.0f) << k;
}

TEST_F(ITweakTest, TheEffectsTuningIsAnsweredByItsThreeNames) {
  const ITweak t = Load("FXInfo = { windStrength = {1, 2, 3}, fadePointDistance = 500, maxPointDistance = 900 }");
  // A name is answered only with its exact spelling and its own count: Wind needs 3, the distances
  // 1, and the file's own key fadePointDistance is refused.
  const struct {
    const char* name;
    int count;
    bool answered;
    float expected[3];
  } cases[] = {
      {"FadePointDistance", 1, true, {500, -1, -1}},
      {"MaxPointDistance", 1, true, {900, -1, -1}},
      {"Wind", 3, true, {1, 2, 3}},
      {"Wind", 1, false, {-1, -1, -1}},
      {"FadePointDistance", 3, false, {-1, -1, -1}},
      {"fadePointDistance", 1, false, {-1, -1, -1}},
      {"BeamFadePercentage", 1, false, {-1, -1, -1}},
      {"", 1, false, {-1, -1, -1}},
  };
  for (const auto& c : cases) {
    // The -1 marks show which elements were written: a refused call must leave all three alone,
    // and a count of 1 the last two.
    float values[3] = {-1, -1, -1};
    EXPECT_EQ(t.GetValue(c.name, values, c.count), c.answered) << c.name << " " << c.count;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(values[i], c.expected[i]) << c.name << " " << c.count << " " << i;
  }
  EXPECT_FALSE(t.GetValue(nullptr, nullptr, 1));
  EXPECT_FALSE(t.GetValue("Wind", nullptr, 3));
}

TEST_F(ITweakTest, SyncTokenCoversEverySectionButAvoidance) {
  const std::string base = "Resource = { similarDistance = 7 }\n";
  // Differs from b in the Avoidance section alone, so equal tokens show that this section is left
  // out; c and d each change another section.
  const ITweak a = Load(base + "Avoidance = { extraAvoidanceDistance = 1, familyAvoidanceBoxPriority = 'A' }");
  const ITweak b = Load(base + "Avoidance = { extraAvoidanceDistance = 99 }");
  const ITweak c = Load(base + "AutoLODInfo = { RenderTimeDelta = 0.5 }");
  const ITweak d = Load(base + "Ship = { subSystemMouseEnterSound = 'X' }");
  EXPECT_EQ(a.GetSyncToken(), b.GetSyncToken());
  EXPECT_NE(a.GetSyncToken(), c.GetSyncToken());
  EXPECT_NE(a.GetSyncToken(), d.GetSyncToken());

  // Values most significant byte first; texts as their full 256 bytes.
  const std::vector<uint8_t> bytes = a.SyncBytes();
  // Guards the begin() + 4 below, which would run past the end of a shorter vector.
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4)), (std::vector<uint8_t>{0, 0, 0, 7}));
  // 32-bit words per section in checksum order (Avoidance left out), then three texts.
  const std::size_t words = 13 + 27 + 1 + 5 + 5 + 5 + 15 + 2 + 1 + 3 + 1 + 1 + 2 + 1 + 9 + 2 + 1 + 3 + 35 + 12 + 4 +
                            6 + 6 + 3 + 2 + 6 + 29 + 7;
  EXPECT_EQ(bytes.size(), words * 4 + 3 * 256);
}

TEST_F(ITweakTest, BadFilesAndTexts) {
  ITweak tweak;
  std::string error;
  const std::string missing = (m_dir.path() / "none.lua").string();
  EXPECT_FALSE(tweak.LoadFrom(missing.c_str(), &error));
  EXPECT_EQ(error, "MOD -- Failed to load tuning file " + missing);

  // One character over the limit: 255 characters and the terminator fill the 256 bytes.
  const std::string longText(256, 'x');
  vr2test::ReportCapture capture;
  const ITweak t = Load("Ship = { subSystemMouseEnterSound = '" + longText + "' }");
  // A too long Ship text is reported and left empty while the load goes on; the same length in
  // Launching, below, makes the load fail.
  EXPECT_STREQ(t.ship.subSystemMouseEnterSound, "");
  EXPECT_TRUE(capture.contains("subSystemMouseEnterSound"));

  const std::string path = m_dir.write("long.lua", "Launching = { familyDontAvoidOnLaunch = '" + longText + "' }").string();
  EXPECT_FALSE(tweak.LoadFrom(path.c_str(), &error));
  EXPECT_EQ(error, "Launching::familyDontAvoidOnLaunch string is too long in tuning.lua! Max size is 255");
  // Dropping one character leaves 255, the longest text accepted.
  const std::string ok = m_dir.write("ok.lua", "Launching = { familyDontAvoidOnLaunch = '" + longText.substr(1) + "' }").string();
  EXPECT_TRUE(tweak.LoadFrom(ok.c_str(), &error));
}

}  // namespace

namespace {

TEST(ITweakDataTest, ShippedTuningFileGivesEveryKey) {
  // Made before the load so that it catches the warnings raised there.
  vr2test::ReportCapture capture;
  ITweak tweak;
  std::string error;
  ASSERT_TRUE(tweak.LoadFrom(VR2_SOURCE_DIR "/data/scripts/tuning.lua", &error)) << error;
  // The message is built only on failure, when at least one line was captured, so front() has
  // something to return.
  EXPECT_FALSE(capture.contains("is missing")) << capture.lines().front();
  EXPECT_EQ(tweak.engineTrail.baseToTrailTime[2], 0.66f);
  EXPECT_EQ(tweak.multiplierCap.caps[0], 1.5f);
}

}  // namespace
