// Captures with a fake tile renderer whose tiles are a known function of the position in the
// whole rendered picture, so that files can be checked pixel by pixel; the logo on the
// recording table.
#include "render/screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/appsystems.h"
#include "lua/luaconfig.h"
#include "lua/lualibrary.h"
#include "base/cmdline.h"
#include "texture_fixture.h"

namespace {

namespace fs = std::filesystem;

// The rendered picture's colour at (x, y), counted from the bottom left of the whole view at
// rendering scale.
std::array<int, 3> Scene(long x, long y) { return {int(x % 251), int(y % 241), int((x + 3 * y) % 7) * 30}; }

// Keeps the bindings of the screenshot functions.
class KeepLibrary : public LuaLibrary {
 public:
  // Accepts the library without doing anything; the tests call BindToLua themselves.
  bool Register(LuaConfig&) override { return true; }
  // Clears the binding objects kept for this config, so none of them outlives the config they
  // belong to.
  bool DeRegister(LuaConfig& config) override {
    ClearLuaBindingObj(config);
    return true;
  }
};

// One rendered tile as it was asked for. The window holds left, right, bottom and top as fractions
// of the whole view.
struct TileCall {
  std::array<float, 4> window;
  bool ui, logo;
};

// Stands in for the game's renderer. It hands out its tile size, paints each tile from Scene or in
// one flat colour, and logs the requests, so a test can check both the calls and the resulting
// file.
class FakeTiles : public ScreenShotTiles {
 public:
  // The size is filled in even when the answer is false; the caller has to go by the answer.
  bool begin(int& width, int& height) override {
    width = w;
    height = h;
    return available;
  }
  void renderTile(const float window[4], bool ui, bool logo, unsigned char* rgb) override {
    calls.push_back({{window[0], window[1], window[2], window[3]}, ui, logo});
    // The tile's position in the whole picture at rendering scale: the window's left and
    // bottom times the number of tiles times the window's size.
    const long tiles = std::lround(1.0f / (window[1] - window[0]));
    // With 1024 × 768 tiles, the window {0.5, 1, 0, 0.5} gives 2 tiles, so x0 = 1 · 1024 and y0 =
    // 0. Rounding is needed because fractions such as 1/6 are not exact in float. The count is
    // taken from the width alone and used for both axes, so the grid must have as many rows as
    // columns.
    const long x0 = std::lround(window[0] * tiles) * w, y0 = std::lround(window[2] * tiles) * h;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Scene's largest values are 250, 240 and 180, so the cast to a byte below loses nothing.
        const std::array<int, 3> c = flat ? colour : Scene(x0 + x, y0 + y);
        // Rows are packed without padding, bottom row first. In an 8 wide tile, pixel (3, 2)
        // starts at byte (2 · 8 + 3) · 3 = 57.
        unsigned char* p = rgb + (size_t(y) * w + x) * 3;
        for (int i = 0; i < 3; ++i) p[i] = static_cast<unsigned char>(c[i]);
      }
  }
  void end() override { ++ends; }

  int w = 8, h = 6;
  bool available = true;
  bool flat = false;
  std::array<int, 3> colour{};
  std::vector<TileCall> calls;
  int ends = 0;
};

// A TGA screenshot read back: its size and its raw pixel bytes (blue, green, red, fourth).
struct Targa {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  // The file stores blue first, so the bytes are swapped to compare directly with Scene's red,
  // green, blue. Row 0 is the bottom row, as in Scene.
  std::array<int, 3> At(long x, long y) const {
    const unsigned char* p = pixels.data() + (size_t(y) * width + x) * 4;
    return {p[2], p[1], p[0]};
  }
};

class ScreenShotTest : public TextureTest {
 protected:
  // The "screen" alias sends captures into a folder of this test's own. The tiles are handed over
  // as a plain pointer to a member, so TearDown has to take them back.
  void SetUp() override {
    TextureTest::SetUp();
    shots = dir.path() / "shots";
    ASSERT_TRUE(FilePath::AddAlias("screen", "hd", 100, FilePathHD::Create(shots.c_str(), SM_ReadWrite)));
    ScreenShot::SetTiles(&tiles);
  }
  // The tiles are detached first, before the fixture that owns them goes away. Uninstalling the
  // app systems matters because the menu test installs handlers that refer to its own local
  // variables.
  void TearDown() override {
    ScreenShot::SetTiles(nullptr);
    AppSystemUninstallAll();
    TextureTest::TearDown();
  }

  // Returned as a sorted set, so the order in which the folder is listed does not matter.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(shots)) names.insert(entry.path().filename().string());
    return names;
  }
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before the next one.
  void Touch(const std::string& name) const { std::ofstream(shots / name) << "x"; }

  // Reads an uncompressed 32-bit TGA. A missing or short file gives a picture of size 0, which the
  // callers catch through their checks of the width.
  Targa ReadTarga(const std::string& name) const {
    std::ifstream in(shots / name, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Targa t;
    if (bytes.size() < 18) return t;
    // Type 2 is uncompressed true colour. Byte 16 is the depth in bits; a descriptor of 0 in byte
    // 17 means the origin is at the bottom left and no alpha bits are declared.
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(bytes[16], 32);
    EXPECT_EQ(bytes[17], 0);
    // Sizes are little endian: a width of 2048 is stored as the bytes 0 and 8.
    t.width = bytes[12] | bytes[13] << 8;
    t.height = bytes[14] | bytes[15] << 8;
    t.pixels.assign(bytes.begin() + 18, bytes.end());
    EXPECT_EQ(t.pixels.size(), size_t(t.width) * t.height * 4);
    return t;
  }

  fs::path shots;
  FakeTiles tiles;
};

// The next number is one above the highest in use, counted separately for each extension. It is
// neither the first gap nor the number of files.
TEST_F(ScreenShotTest, NumbersFollowTheHighestOfTheSameExtension) {
  ScreenShot::Capture();
  EXPECT_EQ(Files(), (std::set<std::string>{"ss00000.jpg"}));
  fs::remove(shots / "ss00000.jpg");

  Touch("ss00007.jpg");
  Touch("ss00003.jpg");
  Touch("ss00012.tga");
  Touch("ssnumberless.jpg");
  // Twenty digits overflow a 64-bit integer. Such a name must be ignored like the one without a
  // number, or it would spoil the result for .jpg.
  Touch("ss99999999999999999999.jpg");
  // 7 is the highest usable .jpg number, so 8 comes next although 0 to 2 are free. The .tga
  // numbered 12 has no influence here, and an extension without files starts at 0.
  EXPECT_EQ(ScreenShot::getFirstFreeNumber(".jpg"), 8);
  EXPECT_EQ(ScreenShot::getFirstFreeNumber(".tga"), 13);
  EXPECT_EQ(ScreenShot::getFirstFreeNumber(".png"), 0);

  LuaConfig config("");
  KeepLibrary library;
  ScreenShot::BindToLua(library, config);
  // Drops the tile of the first capture, so that the count below covers the scripted one alone.
  tiles.calls.clear();
  ASSERT_TRUE(config.RunString("ssSetMode('BOTH') screenshot()", false));
  EXPECT_TRUE(Files().count("ss00008.jpg"));
  EXPECT_TRUE(Files().count("ss00008_bw.jpg"));
  // The colour and the grey file share number 8, but each is rendered for itself: one tile per
  // file.
  EXPECT_EQ(tiles.calls.size(), 2u);
  EXPECT_EQ(ScreenShot::getFirstFreeNumber(".jpg"), 9);
}

// Mode names are matched without regard to case, and an unknown one ends in colour. Factors out of
// range are moved to the nearest limit instead of being refused.
TEST_F(ScreenShotTest, ScriptFunctionsSetTheModeAndClampTheFactors) {
  LuaConfig config("");
  KeepLibrary library;
  ScreenShot::BindToLua(library, config);
  struct Case {
    const char* script;
    bool colour, bw;
  } modes[] = {{"ssSetMode('bw')", false, true},     {"ssSetMode('Colour')", true, false},
               {"ssSetMode('BOTH')", true, true},    {"ssSetMode('color')", true, false},
               {"ssSetMode('sepia')", true, false}};
  for (const Case& c : modes) {
    ASSERT_TRUE(config.RunString(c.script, false)) << c.script;
    EXPECT_EQ(ScreenShot::s_bColour, c.colour) << c.script;
    EXPECT_EQ(ScreenShot::s_bBlackAndWhite, c.bw) << c.script;
  }
  // 0 is raised to 1 and 1000 is lowered to 8. In the next script 3 is within range and stays,
  // while -4 becomes 1.
  ASSERT_TRUE(config.RunString("ssSetSuperSample(0) ssSetPosterRes(1000)", false));
  EXPECT_EQ(ScreenShot::g_superSample, 1);
  EXPECT_EQ(ScreenShot::g_posterRes, 8);
  ASSERT_TRUE(config.RunString("ssSetSuperSample(3) ssSetPosterRes(-4)", false));
  EXPECT_EQ(ScreenShot::g_superSample, 3);
  EXPECT_EQ(ScreenShot::g_posterRes, 1);
  // ssLogo and ssUI are switches: one call turns a setting that was on off. The second ssLogo
  // below turns the logo on again.
  ASSERT_TRUE(config.RunString("ssTGA() ssLogo() ssUI()", false));
  EXPECT_FALSE(ScreenShot::g_useCompression);
  EXPECT_FALSE(ScreenShot::s_bRenderLogo);
  EXPECT_FALSE(ScreenShot::s_bRenderUI);
  // ssJPG turns compression on and ssSetCompression(0) turns it off again, so the later call
  // decides.
  ASSERT_TRUE(config.RunString("ssJPG() ssLogo() ssSetCompression(0)", false));
  EXPECT_FALSE(ScreenShot::g_useCompression);
  EXPECT_TRUE(ScreenShot::s_bRenderLogo);
}

// Some options outrank others whatever their order: -ssTGA wins although -ssJPG comes after it,
// and -ssBW wins over -ssBoth.
TEST_F(ScreenShotTest, CommandLineOptions) {
  struct Case {
    std::vector<const char*> args;
    bool colour, bw, jpeg, logo;
  } cases[] = {
      {{}, true, false, true, true},
      {{"-ssBW"}, false, true, true, true},
      {{"-ssBoth"}, true, true, true, true},
      {{"-ssBoth", "-ssBW"}, false, true, true, true},
      {{"-ssTGA", "-ssJPG"}, true, false, false, true},
      {{"-ssNoLogo"}, true, false, true, false},
  };
  for (const Case& c : cases) {
    // The settings are static and the previous case has changed them, so each case starts again
    // from colour, logo and JPEG on and grey off.
    ScreenShot::s_bColour = ScreenShot::s_bRenderLogo = ScreenShot::g_useCompression = true;
    ScreenShot::s_bBlackAndWhite = false;
    // The first argument is the program's name, so the options start at index 1.
    std::vector<const char*> argv{"vr2"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    CmdLine::Setup(int(argv.size()), argv.data());
    EXPECT_TRUE(ScreenShot::Initialize());
    const std::string name = c.args.empty() ? "none" : c.args.front();
    EXPECT_EQ(ScreenShot::s_bColour, c.colour) << name;
    EXPECT_EQ(ScreenShot::s_bBlackAndWhite, c.bw) << name;
    EXPECT_EQ(ScreenShot::g_useCompression, c.jpeg) << name;
    EXPECT_EQ(ScreenShot::s_bRenderLogo, c.logo) << name;
  }
  // Leaves a command line without options behind, so the last case's -ssNoLogo does not reach
  // later tests.
  const char* none[] = {"vr2"};
  CmdLine::Setup(1, none);
}

// A poster factor of 2 renders 2 × 2 tiles of 1024 × 768 and joins them into one 2048 × 1536 file.
// Comparing with Scene shows up a tile that is swapped, shifted or upside down.
TEST_F(ScreenShotTest, PosterTilesMakeTheLargerPictureBandByBand) {
  tiles.w = 1024;
  tiles.h = 768;
  ScreenShot::g_useCompression = false;
  ScreenShot::g_posterRes = 2;
  ScreenShot::Capture();

  ASSERT_EQ(tiles.calls.size(), 4u);
  // Bottom row first, left to right: {left, right, bottom, top}.
  const std::array<float, 4> windows[] = {
      {0, 0.5f, 0, 0.5f}, {0.5f, 1, 0, 0.5f}, {0, 0.5f, 0.5f, 1}, {0.5f, 1, 0.5f, 1}};
  // Adds up the flags: the logo must appear once in the whole picture, not once in each tile.
  int logos = 0;
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(tiles.calls[i].window, windows[i]) << i;
    EXPECT_TRUE(tiles.calls[i].ui);
    logos += tiles.calls[i].logo;
  }
  EXPECT_EQ(logos, 1);
  EXPECT_TRUE(tiles.calls[1].logo);  // the bottom-right tile
  // However many tiles there are, the renderer is ended once for the capture.
  EXPECT_EQ(tiles.ends, 1);

  const Targa t = ReadTarga("ss00000.tga");
  ASSERT_EQ(t.width, 2048);
  ASSERT_EQ(t.height, 1536);
  // Mismatches are counted and checked once, as a check per pixel could print over three million
  // failures.
  long wrong = 0, nonZero = 0;
  for (long y = 0; y < t.height; ++y)
    for (long x = 0; x < t.width; ++x) wrong += t.At(x, y) != Scene(x, y);
  // Starts at byte 3 and steps by 4 to visit the fourth byte of each pixel, which must be 0.
  for (size_t i = 3; i < t.pixels.size(); i += 4) nonZero += t.pixels[i] != 0;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(nonZero, 0);
}

// Every picture pixel is the mean of its s × s block of rendered pixels (truncated), also
// where the window's sides are no multiple of s and the last partial block is left out.
TEST_F(ScreenShotTest, SuperSamplingAveragesBlocks) {
  // Each side of the result is (side / s) · s · poster in whole numbers. For 7 × 5 with s = 2 that
  // is 3 · 2 = 6 by 2 · 2 = 4; for 10 × 9 with s = 3 and poster 2 it is 3 · 6 = 18 both ways; for
  // 5 / 8 it is 0, so no file may appear.
  struct Case {
    int w, h, s, poster;
    int width, height;
  } cases[] = {{1024, 768, 2, 1, 1024, 768}, {7, 5, 2, 1, 6, 4}, {10, 9, 3, 2, 18, 18}, {5, 4, 8, 1, 0, 0}};
  ScreenShot::g_useCompression = false;
  for (const Case& c : cases) {
    const std::string label = std::to_string(c.w) + "x" + std::to_string(c.h) + "/" + std::to_string(c.s);
    // An empty folder makes every case write number 00000 again, the name read back below.
    for (const auto& entry : fs::directory_iterator(shots)) fs::remove(entry.path());
    tiles.calls.clear();
    tiles.w = c.w;
    tiles.h = c.h;
    ScreenShot::g_superSample = c.s;
    ScreenShot::g_posterRes = c.poster;
    ScreenShot::Capture();
    if (c.width == 0) {
      EXPECT_TRUE(Files().empty()) << label;  // smaller than one block
      continue;
    }
    // Supersampling adds tiles instead of enlarging them: s = 3 with poster 2 needs 6 per side, 36
    // in all.
    EXPECT_EQ(tiles.calls.size(), size_t(c.s * c.poster * c.s * c.poster)) << label;
    const Targa t = ReadTarga("ss00000.tga");
    ASSERT_EQ(t.width, c.width) << label;
    ASSERT_EQ(t.height, c.height) << label;
    // Tile k of a row covers rendered columns k·w onwards; its reduced columns k·(w/s) onwards.
    const long tw = c.w / c.s, th = c.h / c.s;
    long wrong = 0;
    for (long y = 0; y < t.height; ++y)
      for (long x = 0; x < t.width; ++x) {
        // Maps a picture pixel to the first rendered pixel of its block. With w = 7 and s = 2, tw
        // is 3, so x = 4 lies in tile 1 at column 1 and starts at 7 + 2 = 9. Rendered column 6,
        // the left-over of tile 0, is used by no pixel.
        const long rx = (x / tw) * c.w + (x % tw) * c.s, ry = (y / th) * c.h + (y % th) * c.s;
        std::array<int, 3> sum{};
        for (int dy = 0; dy < c.s; ++dy)
          for (int dx = 0; dx < c.s; ++dx)
            for (int i = 0; i < 3; ++i) sum[i] += Scene(rx + dx, ry + dy)[i];
        std::array<int, 3> want;
        // Whole-number division cuts the fraction off: a sum of 7 over a 2 × 2 block gives 1, not
        // 2.
        for (int i = 0; i < 3; ++i) want[i] = sum[i] / (c.s * c.s);
        wrong += t.At(x, y) != want;
      }
    EXPECT_EQ(wrong, 0) << label;
  }
}

// Weights of 0.30, 0.59 and 0.11 meet every case: 200, 100, 50 gives 60 + 59 + 5.5 = 124.5, cut to
// 124. Red 10 has to reach 3 and blue 9 has to stay below 1, so a slightly smaller red weight such
// as 0.299 would already fail. White and (1, 1, 1) check that nothing is lost when the three parts
// are added.
TEST_F(ScreenShotTest, GreyIsTheWeightedSumTruncated) {
  ScreenShot::g_useCompression = false;
  ScreenShot::s_bColour = false;
  ScreenShot::s_bBlackAndWhite = true;
  tiles.flat = true;
  struct Case {
    std::array<int, 3> colour;
    int grey;
  } cases[] = {{{200, 100, 50}, 124}, {{255, 255, 255}, 255}, {{10, 0, 0}, 3}, {{0, 0, 9}, 0}, {{1, 1, 1}, 1}};
  int number = 0;
  for (const Case& c : cases) {
    tiles.colour = c.colour;
    ScreenShot::Capture();
    char name[32];
    // The number goes up with each capture, so the _bw names must count as used even when no
    // colour file is asked for.
    std::snprintf(name, sizeof name, "ss%05d_bw.tga", number++);
    const Targa t = ReadTarga(name);
    ASSERT_GT(t.width, 0) << name;
    // The picture is flat, so any pixel would do; this one lies away from the edges.
    EXPECT_EQ(t.At(3, 2), (std::array<int, 3>{c.grey, c.grey, c.grey})) << name;
  }
}

// The log fixes the order: the menu is taken down and flushed, and after the picture it is looked
// up again, put back if it was active, and flushed. The fake's active flag does not change on
// deactivation, so both lookups of one capture give the same answer.
TEST_F(ScreenShotTest, MenusAreHiddenWhileCapturingAndOnlyActiveOnesComeBack) {
  std::vector<std::string> log;
  bool loaded = true, active = true;
  AppSystemInstall<bool(const char*, bool*)>(CallName::UI_NewUIScreenManager_FindScreen, [&](const char* name, bool* on) {
    log.push_back(std::string("find ") + name);
    *on = active;
    return loaded;
  });
  AppSystemInstall<void(const char*)>(CallName::UI_NewUIScreenManager_DeactivateScreen,
                                      [&](const char* name) { log.push_back(std::string("off ") + name); });
  AppSystemInstall<void(const char*)>(CallName::UI_NewUIScreenManager_ActivateScreen,
                                      [&](const char* name) { log.push_back(std::string("on ") + name); });
  AppSystemInstall<void()>(CallName::UI_NewUIScreenManager_Flush, [&] { log.push_back("flush"); });

  ScreenShot::Capture();
  EXPECT_EQ(log, (std::vector<std::string>{"find PauseScreen", "off PauseScreen", "flush", "find PauseScreen",
                                           "on PauseScreen", "flush"}));
  log.clear();
  // An inactive screen is still switched off, but must not be switched on afterwards, or the
  // capture would open a menu the player did not have open.
  active = false;
  ScreenShot::Capture();
  EXPECT_EQ(log, (std::vector<std::string>{"find PauseScreen", "off PauseScreen", "flush", "find PauseScreen",
                                           "flush"}));
  // Without a pause screen loaded the capture still completes.
  log.clear();
  loaded = false;
  ScreenShot::Capture();
  // With no screen loaded there is nothing to switch, so the flushes are left out as well.
  EXPECT_EQ(log, (std::vector<std::string>{"find PauseScreen", "find PauseScreen"}));
  EXPECT_EQ(Files(), (std::set<std::string>{"ss00000.jpg", "ss00001.jpg", "ss00002.jpg"}));
}

// Three ways to fail: the renderer refuses, the game's own tiles have no camera, or the file
// cannot be written.
TEST_F(ScreenShotTest, CapturesThatCannotBeMadeWriteNothing) {
  tiles.available = false;
  ScreenShot::Capture();
  EXPECT_TRUE(Files().empty());
  EXPECT_TRUE(tiles.calls.empty());

  // The game's tiles give up while no camera exists.
  ScreenShot::SetTiles(nullptr);
  ScreenShot::Capture();
  EXPECT_TRUE(Files().empty());

  // A folder that cannot take the file: nothing written, no temporary left.
  ScreenShot::SetTiles(&tiles);
  tiles.available = true;
  ScreenShot::g_useCompression = false;
  // "screen" now points one level up, where "blocked" is a plain file. The path below needs it as
  // a folder, so the file cannot be created.
  FilePath::RemoveAllAliases();
  const fs::path blocked = dir.path() / "blocked";
  std::ofstream(blocked) << "a file where the folder should be";
  FilePath::AddAlias("screen", "hd", 100, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite));
  EXPECT_FALSE(ScreenShot::captureToFile("screen:blocked\\ss00000.tga", false));
  // The obstacle must survive: the failed write may not remove it or turn it into a folder.
  EXPECT_TRUE(fs::is_regular_file(blocked));
}

// The logo: one textured quad at the interface's bottom right, blended, with the state and
// the texture's reference put back.
TEST_F(ScreenShotTest, LogoIsOneBlendedQuadAtTheBottomRight) {
  // These two answers are the state the logo has to put back. They differ from the factors it
  // draws with, so a missing restore shows up in the log.
  table.getSrcBlend = [] { return unsigned(oneBlend); };
  table.getDestBlend = [] { return unsigned(zeroBlend); };
  // Static because the slot is a plain function pointer: its lambda can capture nothing. The
  // vertices are copied so that they can be examined after the draw has returned.
  static std::vector<FatVertex> s_quad;
  static unsigned int s_mask;
  table.renderPrimitive = [](PrimitiveType type, int count, const FatVertex* vertices, unsigned int mask) {
    RndRecorder::current->calls.push_back({"renderPrimitive", {double(type), double(count)}});
    s_quad.assign(vertices, vertices + count);
    s_mask = mask;
  };
  ScreenShot::renderLogo(1.0f);
  EXPECT_TRUE(Calls("renderPrimitive").empty());  // no logo file: nothing drawn

  // The failed attempt above must not be remembered: once the file exists, the next call has to
  // find it and draw.
  WriteTarga("UI/logo.tga", 4, 4);
  ScreenShot::renderLogo(1.0f);
  ASSERT_EQ(Calls("renderPrimitive"), (std::vector<RndCall>{{"renderPrimitive", {double(quadList), 4}}}));
  EXPECT_TRUE(s_mask & vcUV0);
  // Positions are fractions of the screen, so starting each minimum at 1 and each maximum at 0
  // lets the vertices replace them.
  float left = 1, right = 0, bottom = 1, top = 0;
  for (const FatVertex& v : s_quad) {
    left = std::min(left, v.position[0]);
    right = std::max(right, v.position[0]);
    bottom = std::min(bottom, v.position[1]);
    top = std::max(top, v.position[1]);
  }
  // On an 800 × 600 interface the quad is 20 units square and 6 away from the right and bottom
  // edges: 800 - 6 = 794 and 794 - 20 = 774. The logo file is 4 × 4, so its own size does not set
  // the quad's.
  EXPECT_FLOAT_EQ(left, 774.0f / 800);
  EXPECT_FLOAT_EQ(right, 794.0f / 800);
  EXPECT_FLOAT_EQ(bottom, 6.0f / 600);
  EXPECT_FLOAT_EQ(top, 26.0f / 600);
  // First the blend for drawing, then the value the getter reported before.
  EXPECT_EQ(Calls("setSrcBlend"), (std::vector<RndCall>{{"setSrcBlend", {double(srcalphaBlend)}},
                                                        {"setSrcBlend", {double(oneBlend)}}}));
  EXPECT_EQ(Calls("setDestBlend"), (std::vector<RndCall>{{"setDestBlend", {double(invsrcalphaBlend)}},
                                                         {"setDestBlend", {double(zeroBlend)}}}));
  const std::vector<RndCall> caps = Calls("setCap");
  ASSERT_EQ(caps.size(), 4u);
  EXPECT_EQ(caps[0], (RndCall{"setCap", {double(texture0Cap), 1}}));
  EXPECT_EQ(caps[1], (RndCall{"setCap", {double(blendCap), 1}}));
  EXPECT_EQ(caps[3], (RndCall{"setCap", {double(texture0Cap), 0}}));
  // The registry keeps no reference of the capture's.
  EXPECT_EQ(TextureRegistry::instance()->size(), 0u);
}

}  // namespace
