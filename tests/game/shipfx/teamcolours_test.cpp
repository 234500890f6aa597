/*
 * Checks how team colours are read from a Lua slot table, clamped, and turned into the pixels and
 * textures of engine trails. A TeamColour built for a slot takes its values from the table held in
 * TCStatics, and its trail colour then feeds the pixel builders. Those work either from the tuning
 * keys or from reference images, and where the images are unusable the tests expect exactly the
 * generated pixels. The slot table, path aliases, renderer table and command line outlive a single
 * test, so whatever a test or fixture sets has to be undone before the next one runs.
 */
#include "game/shipfx/teamcolours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/cmdline.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/players/teamcolour.h"
#include "game/players/upcalls.h"
#include "game/world/itweak.h"
#include "render/core.h"
#include "render/hyperspace.h"
#include "render/image.h"
#include "render/texregistry.h"
#include "render/texture.h"
#include "support/render/rndrecorder.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

// Fixture that starts and ends with an empty slot table and installs the team colour up-calls in
// between. The reset on both sides keeps a table read by one test from colouring the slots of
// another.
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
    // The file is opened by its real path, so tests using this helper need no "data" alias.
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

// Keys count from 1 and slots from 0, so key 1 is read back through slot 0 and key 7 through slot
// 6. Keys 0 and 8 are reported and skipped, while the valid entries beside them still load.
TEST_F(TeamColoursDrawing, TheSlotTableFillsEntriesByKeyAndIgnoresOtherKeys) {
  vr2test::ReportCapture reports;
  read("teamcolours = {\n"
       "  [1] = { {0.5, 0.25, 0.125}, {0, 0, 1}, 'badge1', {0.25, 0.5} },\n"
       "  [7] = { {0, 1, 0}, {1, 0, 0}, nil, {0, 0, 1}, 'data:effect/trails/seven.tga' },\n"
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
  // Slot 6 is key 7 itself. Slots -1 and 9 lie outside the table and are expected to show the same
  // entry, so an out-of-range slot still yields usable colours.
  for (const int slot : {-1, 6, 9}) {
    const TeamColour other(slot, false);
    ExpectColour(other.getBaseColour(), 0.0f, 1.0f, 0.0f, 1.0f);
    ExpectColour(other.getTrailColour(), 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(other.getTrailColourTextureName(), "data:effect/trails/seven.tga") << "kept while nothing draws";
  }
  // Key 4 is absent from the table, so slot 3 keeps the defaults: white and no trail texture name.
  ExpectColour(TeamColour(3, false).getBaseColour(), 1.0f, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(TeamColour(3, false).getTrailColourTextureName(), "");
  EXPECT_FALSE(TCStatics::ReadFile((m_dir.path() / "missing.lua").string().c_str()));
}

// The bundled table is read once; without it every game start-up that asks fails, with one
// trace, until the table is read again.
TEST_F(TeamColoursDrawing, AMissingSlotTableFailsEveryAskWithOneTraceAndAFoundOneIsReadOnce) {
  vr2test::TempDir data;
  ASSERT_TRUE(FilePath::AddAlias("data", "slots", 100, FilePathHD::Create(data.path().c_str(), SM_Read)));
  vr2test::ReportCapture reports;
  // The temporary folder holds no scripts yet. Both asks must fail, but only the first may leave a
  // trace, which the count below checks.
  EXPECT_FALSE(TCStatics::InitStatics());
  EXPECT_FALSE(TCStatics::InitStatics());
  EXPECT_EQ(std::count_if(reports.lines().begin(), reports.lines().end(),
                          [](const std::string& line) {
                            return line.find("Error: could not find file scripts/teamcolour.lua file") != std::string::npos;
                          }),
            1);
  ExpectColour(TeamColour(0, false).getBaseColour(), 1.0f, 1.0f, 1.0f, 1.0f);

  data.write("scripts/teamcolour.lua", "teamcolours = { [1] = { {0, 0, 1} } }\n");
  // The earlier failure is remembered, so writing the file is not enough; the reset is what makes
  // the next ask look for it again.
  TCStatics::Reset();
  EXPECT_TRUE(TCStatics::InitStatics());
  ExpectColour(TeamColour(0, false).getBaseColour(), 0.0f, 0.0f, 1.0f, 1.0f);
  // The file now says red, yet blue is expected below: a table that was read successfully is not
  // read again without a reset.
  data.write("scripts/teamcolour.lua", "teamcolours = { [1] = { {1, 0, 0} } }\n");
  EXPECT_TRUE(TCStatics::InitStatics());
  ExpectColour(TeamColour(0, false).getBaseColour(), 0.0f, 0.0f, 1.0f, 1.0f);
  FilePath::RemoveAlias("data", "slots");
}

TEST_F(TeamColoursDrawing, TrailColoursKeepALightnessTrailsCanShow) {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  // Gives a blue of lightness 0.05, dark enough to be raised but still with a hue and saturation
  // that must survive the raise.
  HLSConversion::HLSToRGB(0.6f, 0.05f, 0.8f, r, g, b);
  struct Case {
    vector4 given;
    float h, l, s;  // expected; h < 0 for a grey
  };
  // The three cases cover each path of the clamp. Black has no hue to keep and becomes a red of
  // lightness 0.5, the dark blue goes from 0.05 to 0.1, and the last colour, with lightness (0.5 +
  // 0.125) / 2 = 0.3125, is left alone.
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
    // The hue of -2 marks the case that must come back unchanged, so its channels are compared
    // directly and the HLS checks are skipped.
    if (c.h < -1.5f) {
      ExpectColour(trail, c.given.x, c.given.y, c.given.z, c.given.w);
      continue;
    }
    float h = 0.0f;
    float l = 0.0f;
    float s = 0.0f;
    HLSConversion::RGBToHLS(trail.x, trail.y, trail.z, h, l, s);
    // Hue is circular, so 0.9999 and 0 must count as neighbours. Adding 1.5 before the remainder
    // puts a perfect match at 0.5, far from the wrap: a hue of 0.9999 against 0 gives 2.4999, then
    // 0.4999.
    EXPECT_NEAR(std::fmod(h - c.h + 1.5f, 1.0f), 0.5f, 1e-4f) << "hue " << h;
    EXPECT_NEAR(l, c.l, 1e-4f);
    EXPECT_NEAR(s, c.s, 1e-4f);
    // Clamping has to be stable: a colour already raised must not move again when it is copied, or
    // copies would drift away from the original and stop sharing its texture.
    const TeamColour copy(colour);
    EXPECT_EQ(copy.getTrailColour(), trail) << "a copy clamps the stored colour again";
  }
}

// With the default tuning every pixel is the trail colour itself: 0.8, 0.4 and 0.2 times 255 give
// 204, 102 and 51. The given alpha of 0.5 is not carried over; the texture is opaque.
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

TEST_F(TeamColoursDrawing, KeyTimesOutsideZeroToOneOrOutOfOrderAreClampedAndSortedWithOneWarning) {
  ASSERT_TRUE(FilePath::AddAlias("data", "tuning", 100, FilePathHD::Create(m_dir.path().c_str(), SM_Read)));
  // Keys of their own lightness, so that each time is seen in the texture.
  const std::string factors =
      "BaseToTrailFactors0 = {0, 1, 1}, BaseToTrailFactors1 = {0, 0.75, 1}, BaseToTrailFactors2 = {0, 0.5, 1},"
      " BaseToTrailFactors3 = {0, 0.25, 1}";
  // Writes a tuning file, loads it, builds the pixels and unloads the tuning again, so that each
  // call sees its own times and not those of the call before.
  const auto texture = [&](const std::string& times) {
    m_dir.write("scripts/tuning.lua", "EngineTrailInfo = { " + factors + times + " }\n");
    EXPECT_TRUE(ITweak::initialize());
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels = colourizeTrailPixels(vector4(0.8f, 0.4f, 0.2f, 1), &width, &height);
    ITweak::shutdown();
    return pixels;
  };
  const std::vector<uint8_t> ordered = texture(
      ", BaseToTrailTime0 = 0, BaseToTrailTime1 = 0.25, BaseToTrailTime2 = 0.5, BaseToTrailTime3 = 1");
  vr2test::ReportCapture reports;
  // Clamping turns these times into 1, 0.25, 0.5 and 0, and sorting into 0, 0.25, 0.5 and 1.
  // Matching the ordered texture shows that only the times are sorted: had the factors moved with
  // them, key 3 would come first and the lightness would differ.
  const std::string odd = ", BaseToTrailTime0 = 1.5, BaseToTrailTime1 = 0.25, BaseToTrailTime2 = 0.5, BaseToTrailTime3 = -2";
  EXPECT_EQ(texture(odd), ordered);
  // Built a second time to show that the same bad times do not warn again.
  EXPECT_EQ(texture(odd), ordered);
  size_t warnings = 0;
  for (const std::string& line : reports.lines()) warnings += line.find("BaseToTrailTime values outside") != std::string::npos;
  EXPECT_EQ(warnings, 1u);
  FilePath::RemoveAlias("data", "tuning");
}

TEST(TeamColourArithmetic, HueShiftsGoTheShortWayRoundAndEmptyGradientsWriteNothing) {
  struct Case {
    std::vector<float> gradient;
    float t, expected;
  };
  // From 0.9 to 0.1 the hue passes through 1, a distance of 0.2: a quarter of the way is 0.95,
  // three quarters is 1.05, wrapped to 0.05. From 0.1 to 0.9 it runs straight up, 0.5 at the
  // middle. At t = 0, or with a single entry, the given hue 0.3 is returned instead of the
  // gradient's.
  const Case cases[] = {
      {{0.9f, 0.1f}, 0.25f, 0.95f}, {{0.9f, 0.1f}, 0.75f, 0.05f}, {{0.1f, 0.9f}, 0.5f, 0.5f},
      {{0.1f, 0.9f}, 0.0f, 0.3f},   {{0.1f, 0.9f}, 1.0f, 0.9f},   {{0.1f}, 0.5f, 0.3f},
  };
  for (const Case& c : cases) EXPECT_NEAR(CalcHueShift(0.3f, c.t, c.gradient), c.expected, 1e-5f) << c.t;

  std::vector<vector4> out(4, vector4(7, 7, 7, 7));
  // The first index lies past the last, so the range is empty and the sevens must survive.
  fillGradient(out.data(), vector4(0, 0, 0, 0), vector4(1, 1, 1, 1), 3, 2);
  EXPECT_EQ(out, std::vector<vector4>(4, vector4(7, 7, 7, 7)));
  // Here the last index is included and results are held to 0 to 1. Halfway gives (1, 0.5, -0.5,
  // 0.5), whose blue becomes 0; the end gives (2, 1, -1, 1), whose red becomes 1 and blue 0.
  fillGradient(out.data(), vector4(0, 0, 0, 0), vector4(2, 1, -1, 1), 0, 2);
  ExpectColour(out[1], 1.0f, 0.5f, 0.0f, 0.5f);
  ExpectColour(out[2], 1.0f, 1.0f, 0.0f, 1.0f);
}

// An image of width × height whose pixel (x, y) is colour(x, y) (red, green, blue; alpha 255).
template <typename F>
ImageTGA MakeImage(int width, int height, F colour) {
  ImageTGA image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const vector4 c = colour(x, y);
      unsigned char* p = &image.pixels[(static_cast<size_t>(y) * width + x) * 4];
      // Adding a half rounds to the nearest byte, where a bare cast would cut off. Channels must
      // lie in 0 to 1, since nothing here clamps them.
      p[0] = static_cast<unsigned char>(c.x * 255.0f + 0.5f);
      p[1] = static_cast<unsigned char>(c.y * 255.0f + 0.5f);
      p[2] = static_cast<unsigned char>(c.z * 255.0f + 0.5f);
      p[3] = 255;
    }
  return image;
}

vector4 FromHLS(float h, float l, float s) {
  vector4 c(0, 0, 0, 1);
  HLSConversion::HLSToRGB(h, l, s, c.x, c.y, c.z);
  return c;
}

float LightnessOf(const uint8_t* p) {
  float h = 0.0f;
  float l = 0.0f;
  float s = 0.0f;
  HLSConversion::RGBToHLS(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, h, l, s);
  return l;
}

TEST(TeamColourReferenceImages, TheHueGradientIsTheColumnOfTheHueReadUpwardsFromTheHueItself) {
  // Rows of hue 0.5, 0.6, 0.7 in the left column, grey in the right one.
  const ImageTGA image = MakeImage(2, 3, [](int x, int y) { return x == 0 ? FromHLS(0.5f + 0.1f * y, 0.5f, 1) : vector4(0.5f, 0.5f, 0.5f, 1); });
  struct Case {
    float hue;
    std::vector<float> expected;
  };
  // Hue 0.25 of 2 columns falls in column 0. The result starts with the hue itself in place of the
  // bottom row's 0.7, then goes up through 0.6 to 0.5. Grey pixels have no hue and read as -1.
  const Case cases[] = {
      {0.25f, {0.25f, 0.6f, 0.5f}},
      {0.75f, {0.75f, -1.0f, -1.0f}},  // the grey column
      {1.0f, {1.0f, -1.0f, -1.0f}},    // held to the last column
      {-1.0f, {-1.0f, -1.0f, -1.0f}},  // a grey colour
  };
  for (const Case& c : cases) {
    // The stale 9 shows that old contents are replaced when there is an image; with a null image,
    // below, they are left as they were.
    std::vector<float> gradient{9.0f};
    ReadHueGradient(c.hue, &image, gradient);
    ASSERT_EQ(gradient.size(), c.expected.size()) << c.hue;
    for (size_t i = 0; i < gradient.size(); ++i) EXPECT_NEAR(gradient[i], c.expected[i], 2e-3f) << c.hue << " " << i;
  }
  std::vector<float> untouched{9.0f};
  ReadHueGradient(0.5f, nullptr, untouched);
  EXPECT_EQ(untouched, std::vector<float>{9.0f});
}

TEST(TeamColourReferenceImages, TheTextureFollowsTheReferenceLightnessAndRepeatsItsRow) {
  // Painted for white (the default tuning): a lightness of 0 to 1 along 16 columns.
  const ImageTGA reference = MakeImage(16, 1, [](int x, int) { const float l = x / 15.0f; return vector4(l, l, l, 1); });
  // The last hue is the top row's 0.6, because columns are read upwards. The bottom row's 0.3
  // gives way to the colour's own hue, so it should not show up in the result.
  const ImageTGA colourize = MakeImage(16, 2, [](int, int y) { return FromHLS(y == 0 ? 0.6f : 0.3f, 0.5f, 1); });
  const ImageTGA amount = MakeImage(16, 1, [](int x, int) { return x < 8 ? vector4(0, 0, 0, 1) : vector4(1, 1, 1, 1); });
  const vector4 colour = FromHLS(0.1f, 0.5f, 0.8f);
  uint32_t width = 0;
  uint32_t height = 0;
  const std::vector<uint8_t> pixels = colourizeTrailFromImages(colour, reference, &colourize, &amount, &width, &height);
  ASSERT_EQ(width, 16u);
  ASSERT_EQ(height, 2u);
  ASSERT_EQ(pixels.size(), 16u * 2u * 4u);
  // One row is 16 pixels of 4 bytes, so the second row starts at byte 64.
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 64, pixels.begin() + 64)) << "rows repeat";
  for (uint32_t i = 0; i < 16; ++i) {
    const uint8_t* p = &pixels[i * 4];
    EXPECT_EQ(p[3], 255);
    // The colour's lightness of 0.5 is scaled by the reference's lightness over that of white,
    // which is 1. Pixel 3 gives 0.5 * 3 / 15 = 0.1 and pixel 15 the full 0.5.
    EXPECT_NEAR(LightnessOf(p), std::min(0.5f * i / 15.0f / 1.0f, 1.0f), 0.01f) << i;
    // The white reference has no saturation to compare with: the trail keeps the colour's own,
    // and its hue shifts where the amount image says (the first half none, the second all the
    // way to the colourize image's last hue).
    if (i >= 3) {
      float h = 0.0f;
      float l = 0.0f;
      float sat = 0.0f;
      HLSConversion::RGBToHLS(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, h, l, sat);
      EXPECT_NEAR(sat, 0.8f, 0.05f) << i;
      EXPECT_NEAR(h, i < 8 ? 0.1f : 0.6f, 0.02f) << i;
    }
  }
  // Without the amount image, and a reference narrower than 8 pixels: one row.
  const ImageTGA narrow = MakeImage(4, 1, [](int, int) { return vector4(1, 0, 0, 1); });
  const std::vector<uint8_t> one = colourizeTrailFromImages(colour, narrow, &colourize, nullptr, &width, &height);
  EXPECT_EQ(width, 4u);
  EXPECT_EQ(height, 1u);
  EXPECT_EQ(one.size(), 16u);
}

// The textures kept for trails, over a recording renderer and a data folder of our own.
class TeamTrailTextures : public TeamColoursDrawing {
 protected:
  void SetUp() override {
    TeamColoursDrawing::SetUp();
    // The recording table goes in before the texture registry is first asked for, so texture work
    // reaches the recorder.
    Core::setTable(&m_table);
    ASSERT_TRUE(FilePath::AddAlias("data", "trails", 100, FilePathHD::Create(m_data.path().c_str(), SM_ReadWrite)));
    ASSERT_TRUE(FilePath::AddAlias("log", "trails", 100, FilePathHD::Create(m_log.path().c_str(), SM_ReadWrite)));
    TextureRegistry::instance();
  }
  void TearDown() override {
    // Undone from the top down: kept trail textures go first, then the registry, and the renderer
    // table only after both, so that releases still find what they rely on.
    teamColourTexturesRelease();
    texregShutdown();
    FilePath::RemoveAlias("data", "trails");
    FilePath::RemoveAlias("log", "trails");
    Core::setTable(nullptr);
    const char* argv[] = {"test"};
    // Drops the -trailDebug option that a test may have set, which would otherwise stay on for
    // later tests.
    CmdLine::Setup(1, argv);
    TeamColoursDrawing::TearDown();
  }
  // Writes image as an uncompressed 32-bit TGA file below the data folder.
  void writeTga(const std::string& name, const ImageTGA& image) {
    std::string bytes(18, '\0');
    bytes[2] = 2;
    // Width and height are 16-bit fields, low byte first. Only the low byte is filled, so images
    // must stay below 256 pixels a side.
    bytes[12] = static_cast<char>(image.width);
    bytes[14] = static_cast<char>(image.height);
    bytes[16] = 32;
    bytes[17] = 0x28;  // top row first
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
      const unsigned char* p = &image.pixels[i];
      // TGA stores pixels as blue, green, red, alpha, so red and blue change places.
      bytes += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0]), static_cast<char>(p[3])};
    }
    m_data.write(name, bytes);
  }
  // Must stay declared before the recorder, which is constructed from it.
  rndTable m_table{};
  RndRecorder m_recorder{m_table};
  vr2test::TempDir m_data;
  vr2test::TempDir m_log;
};

TEST_F(TeamTrailTextures, TexturesAreKeptByTrailColourAndByNameAndAMissingNameFallsBack) {
  TeamColour colour(0, false);
  colour.setTrailColour(vector4(0.8f, 0.4f, 0.2f, 1));
  Texture* first = teamTrailColourTexture(colour);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(teamTrailColourTexture(TeamColour(colour)), first) << "a copy draws the same texture";
  const uint32_t crc = colour.getCRC();
  colour.setTrailColour(vector4(0.2f, 0.4f, 0.8f, 1));
  EXPECT_EQ(colour.getCRC(), crc) << "the change check leaves trails out";
  Texture* second = teamTrailColourTexture(colour);
  EXPECT_NE(second, first) << "a new trail colour draws a new texture";

  // A name the data holds is drawn; one it does not hold is refused with the warning.
  writeTga("effect/trails/mine.tga", MakeImage(8, 1, [](int, int) { return vector4(0, 1, 0, 1); }));
  {
    vr2test::ReportCapture reports;
    colour.setTrailColourTexture("data:effect/trails/mine.tga");
    // The refused name must not replace the one accepted just before, which the name check below
    // confirms.
    colour.setTrailColourTexture("data:effect/trails/none.tga");
    EXPECT_TRUE(reports.contains("Warning: trail colour texture 'data:effect/trails/none.tga' could not be loaded."));
  }
  EXPECT_EQ(colour.getTrailColourTextureName(), "data:effect/trails/mine.tga");
  Texture* named = teamTrailColourTexture(colour);
  ASSERT_NE(named, nullptr);
  EXPECT_NE(named, second);

  // A restored record naming a texture that no longer loads draws its generated one, traced once.
  TeamColour restored(static_cast<SaveGameData*>(nullptr));
  restored = colour;
  std::filesystem::remove(m_data.path() / "effect/trails/mine.tga");
  // Lets go of the texture loaded while the file still existed, so the next ask has to load by
  // name and meets the missing file.
  teamColourTexturesRelease();
  vr2test::ReportCapture reports;
  Texture* fallback = teamTrailColourTexture(restored);
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(teamTrailColourTexture(restored), fallback);
  size_t traced = 0;
  for (const std::string& line : reports.lines()) traced += line.find("mine.tga' could not be loaded") != std::string::npos;
  EXPECT_EQ(traced, 1u);
}

TEST_F(TeamTrailTextures, BadReferenceImagesGiveTheGeneratedTextureWithOneTraceAndTheDebugOptionWritesIt) {
  const vector4 colour(0.8f, 0.4f, 0.2f, 1);
  uint32_t width = 0;
  uint32_t height = 0;
  const std::vector<uint8_t> generated = colourizeTrailPixels(colour, &width, &height);
  const ImageTGA reference = MakeImage(16, 1, [](int x, int) { const float l = x / 15.0f; return vector4(l, l, l, 1); });
  const ImageTGA colourize = MakeImage(16, 2, [](int, int) { return FromHLS(0.3f, 0.5f, 1); });
  struct Case {
    const char* what;
    std::function<void()> prepare;
    const char* trace;  // null: the reference images are used
  };
  // The cases build on each other in this order: each one changes the folder left by the one
  // before. The last only removes the mismatched amount image, since that image may be missing
  // without an error.
  const Case cases[] = {
      {"no reference", [] {}, "Error: missing trail colour reference image 'data:effect/trails/trailref.tga'"},
      {"no colourize", [&] { writeTga("effect/trails/trailref.tga", reference); },
       "Error: missing trail colour reference image 'data:effect/trails/trailhuecolourize.tga'"},
      {"invalid colourize", [&] { m_data.write("effect/trails/trailhuecolourize.tga", "not an image"); },
       "Error: invalid TGA trail colour reference image 'data:effect/trails/trailhuecolourize.tga'"},
      {"amount of another width",
       [&] {
         writeTga("effect/trails/trailhuecolourize.tga", colourize);
         writeTga("effect/trails/trailhueshift.tga", MakeImage(8, 1, [](int, int) { return vector4(1, 1, 1, 1); }));
       },
       "Error: width of the 'data:effect/trails/trailref.tga' doesn't match the width of "
       "'data:effect/trails/trailhueshift.tga'"},
      {"whole", [&] { std::filesystem::remove(m_data.path() / "effect/trails/trailhueshift.tga"); }, nullptr},
  };
  for (const Case& c : cases) {
    c.prepare();
    // The second round must give the same pixels without the trace. Each capture is new, so a
    // trace from the first round cannot be counted again.
    for (int twice = 0; twice < 2; ++twice) {
      vr2test::ReportCapture reports;
      const std::vector<uint8_t> pixels = colourizeTrailFromTexture(colour, &width, &height);
      if (c.trace != nullptr) {
        EXPECT_EQ(pixels, generated) << c.what;
        EXPECT_EQ(reports.contains(c.trace), twice == 0) << c.what << ": traced once";
      } else {
        EXPECT_EQ(pixels, colourizeTrailFromImages(colour, reference, &colourize, nullptr, &width, &height)) << c.what;
      }
    }
  }

  const char* argv[] = {"test", "-trailDebug"};
  CmdLine::Setup(2, argv);
  // Called for its side effect only: the debug option writes the texture to the log folder, named
  // after the colour's bytes 204, 102 and 51.
  colourizeTrail(colour, &width, &height);
  EXPECT_TRUE(std::filesystem::exists(m_log.path() / "trailCol[204][102][51].tga"));
}

}  // namespace
