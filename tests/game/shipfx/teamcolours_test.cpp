#include "game/shipfx/teamcolours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/players/teamcolour.h"
#include "game/players/upcalls.h"
#include "render/hyperspace.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

class TeamColoursDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    TCStatics::Reset();
    PlayersUpCalls players;
    teamColoursFillUpCalls(players);
    setPlayersUpCalls(players);
  }
  void TearDown() override {
    setPlayersUpCalls({});
    TCStatics::Reset();
  }
  // Reads the table as the program's first record would.
  void read(const char* text) {
    const auto path = m_dir.write("teamcolour.lua", text);
    ASSERT_TRUE(TCStatics::ReadFile(path.string().c_str()));
  }

  vr2test::TempDir m_dir;
};

void ExpectColour(const vector4& c, float r, float g, float b, float a) {
  EXPECT_NEAR(c.x, r, 1e-5f);
  EXPECT_NEAR(c.y, g, 1e-5f);
  EXPECT_NEAR(c.z, b, 1e-5f);
  EXPECT_NEAR(c.w, a, 1e-5f);
}

TEST_F(TeamColoursDrawing, TheSlotTableFillsEntriesByKeyAndIgnoresOtherKeys) {
  vr2test::ReportCapture reports;
  read("teamcolours = {\n"
       "  [1] = { {0.5, 0.25, 0.125}, {0, 0, 1}, 'badge1', {0.25, 0.5} },\n"
       "  [7] = { {0, 1, 0}, {1, 0, 0}, nil, {0, 0, 1} },\n"
       "  [0] = { {0.5, 0.5, 0.5} },\n"
       "  [8] = { {0.5, 0.5, 0.5} },\n"
       "}\n");
  EXPECT_TRUE(reports.contains("team colour key '0' is not 1 to 7"));
  EXPECT_TRUE(reports.contains("team colour key '8' is not 1 to 7"));
  const TeamColour first(0, false);
  ExpectColour(first.getBaseColour(), 0.5f, 0.25f, 0.125f, 1.0f);
  ExpectColour(first.getStripeColour(), 0.0f, 0.0f, 1.0f, 1.0f);
  EXPECT_EQ(first.getBadgeTextureName(), "badge1");
  // Two numbers for the trail: the base colour with alpha 1.
  ExpectColour(first.getTrailColour(), 0.5f, 0.25f, 0.125f, 1.0f);
  for (const int slot : {-1, 6, 9}) {
    const TeamColour other(slot, false);
    ExpectColour(other.getBaseColour(), 0.0f, 1.0f, 0.0f, 1.0f);
    ExpectColour(other.getTrailColour(), 0.0f, 0.0f, 1.0f, 1.0f);
  }
  ExpectColour(TeamColour(3, false).getBaseColour(), 1.0f, 1.0f, 1.0f, 1.0f);
  EXPECT_FALSE(TCStatics::ReadFile((m_dir.path() / "missing.lua").string().c_str()));
}

TEST_F(TeamColoursDrawing, TrailColoursKeepALightnessTrailsCanShow) {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  HLSConversion::HLSToRGB(0.6f, 0.05f, 0.8f, r, g, b);
  struct Case {
    vector4 given;
    float h, l, s;  // expected; h < 0 for a grey
  };
  const Case cases[] = {
      {vector4(0, 0, 0, 0.5f), 0.0f, 0.5f, 1.0f},  // black: pure red, alpha kept
      {vector4(r, g, b, 1), 0.6f, 0.1f, 0.8f},      // dark with a hue: lightness raised
      {vector4(0.5f, 0.25f, 0.125f, 1), -2.0f, -1.0f, -1.0f},  // bright enough: as given
  };
  for (const Case& c : cases) {
    TeamColour colour(0, false);
    colour.setTrailColour(c.given);
    const vector4& trail = colour.getTrailColour();
    EXPECT_EQ(colour.getBurnColour(), trail);
    EXPECT_EQ(trail.w, c.given.w);
    if (c.h < -1.5f) {
      ExpectColour(trail, c.given.x, c.given.y, c.given.z, c.given.w);
      continue;
    }
    float h = 0.0f;
    float l = 0.0f;
    float s = 0.0f;
    HLSConversion::RGBToHLS(trail.x, trail.y, trail.z, h, l, s);
    EXPECT_NEAR(std::fmod(h - c.h + 1.5f, 1.0f), 0.5f, 1e-4f) << "hue " << h;
    EXPECT_NEAR(l, c.l, 1e-4f);
    EXPECT_NEAR(s, c.s, 1e-4f);
    const TeamColour copy(colour);
    EXPECT_EQ(copy.getTrailColour(), trail) << "a copy clamps the stored colour again";
  }
}

TEST_F(TeamColoursDrawing, TheGeneratedTrailTextureIsTheTrailColourWithTheDefaultTuning) {
  uint32_t width = 0;
  uint32_t height = 0;
  const std::vector<uint8_t> pixels = colourizeTrailPixels(vector4(0.8f, 0.4f, 0.2f, 0.5f), &width, &height);
  ASSERT_EQ(width, 128u);
  ASSERT_EQ(height, 8u);
  ASSERT_EQ(pixels.size(), 128u * 8u * 4u);
  const std::vector<uint8_t> first(pixels.begin(), pixels.begin() + 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + i, pixels.begin() + i + 4), first) << "pixel " << i / 4;
  }
  EXPECT_NEAR(first[0], 204, 1);
  EXPECT_NEAR(first[1], 102, 1);
  EXPECT_NEAR(first[2], 51, 1);
  EXPECT_EQ(first[3], 255) << "opaque";
}

TEST(TeamColourArithmetic, HueShiftsGoTheShortWayRoundAndEmptyGradientsWriteNothing) {
  struct Case {
    std::vector<float> gradient;
    float t, expected;
  };
  const Case cases[] = {
      {{0.9f, 0.1f}, 0.25f, 0.95f}, {{0.9f, 0.1f}, 0.75f, 0.05f}, {{0.1f, 0.9f}, 0.5f, 0.5f},
      {{0.1f, 0.9f}, 0.0f, 0.3f},   {{0.1f, 0.9f}, 1.0f, 0.9f},   {{0.1f}, 0.5f, 0.3f},
  };
  for (const Case& c : cases) EXPECT_NEAR(CalcHueShift(0.3f, c.t, c.gradient), c.expected, 1e-5f) << c.t;

  std::vector<vector4> out(4, vector4(7, 7, 7, 7));
  fillGradient(out.data(), vector4(0, 0, 0, 0), vector4(1, 1, 1, 1), 3, 2);
  EXPECT_EQ(out, std::vector<vector4>(4, vector4(7, 7, 7, 7)));
  fillGradient(out.data(), vector4(0, 0, 0, 0), vector4(2, 1, -1, 1), 0, 2);
  ExpectColour(out[1], 1.0f, 0.5f, 0.0f, 0.5f);
  ExpectColour(out[2], 1.0f, 1.0f, 0.0f, 1.0f);
}

}  // namespace
