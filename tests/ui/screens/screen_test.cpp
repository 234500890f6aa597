/*
 * Checks how screens are built from Lua sections: placement, input regions, scripts, sounds, and
 * the refusal of bad files or types. Most tests write a section to ui/s.lua in the temporary data
 * folder, let MenuFactory create the screen and then look at its state; some call Load on a screen
 * directly. Regions exist only while a screen is active, so the geometry tests activate it first.
 * Screens made by the factory are deleted by the test.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "screens_fixture.h"
#include "ui/render/uisound.h"
#include "ui/screens/menufactory.h"

namespace screenstest {
namespace {

// A screen loaded from a file holding its section; activated when active is set.
UI::NewUIScreen* LoadFrom(vr2test::TempDir& dir, const std::string& section, bool active = true) {
  // The same file is overwritten on each call, so a test can load several sections one after the
  // other.
  dir.write("ui/s.lua", "S = {" + section + "}\n");
  UI::NewUIScreen* screen = UI::MenuFactory::CreateMenu("data:ui\\s.lua", "S", "UIScreen", true);
  if (screen != nullptr && active) screen->SetActive(true);
  return screen;
}

// One section with the state expected after loading. An inside point with x = 0 means that the
// case has no points to probe, so a real inside point needs a nonzero x.
struct GeometryCase {
  const char* section;
  Vector_2i position;
  UI::Size size;
  int regions;  ///< regions built while active
  Vector_2i inside, outside;
};

// Lets the test framework name a failing case by its section instead of dumping the bytes of the
// struct.
void PrintTo(const GeometryCase& c, std::ostream* out) { *out << c.section; }

class ScreenGeometry : public ScreensTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(ScreenGeometry, LoadsPositionSizeAndRegions) {
  const GeometryCase& c = GetParam();
  UI::NewUIScreen* screen = LoadFrom(dir, c.section);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->m_position.x, c.position.x);
  EXPECT_EQ(screen->m_position.y, c.position.y);
  EXPECT_EQ(screen->m_size, c.size);
  int built = 0;
  // The four region slots are counted one by one, because an unused slot reads as null.
  for (size_t i = 0; i < 4; ++i) built += screen->GetRegion(i) != nullptr ? 1 : 0;
  EXPECT_EQ(built, c.regions);
  if (c.inside.x != 0) {
    EXPECT_TRUE(screen->RegionsContainPoint(c.inside));
    EXPECT_FALSE(screen->RegionsContainPoint(c.outside));
  }
  delete screen;
}

// The screen is 800 x 600. In the centred case the bottom alignment gives y = 600 - 50 = 550, and
// the outside point at x = 248 lies just one pixel left of the edge at 249.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenGeometry,
    ::testing::Values(
        // No rectangles: no input at all.
        GeometryCase{"size = {0, 0, 200, 100}, Regions = {}", {0, 0}, {200, 100}, 0, {}, {}},
        // Missing width and height read as 0, the size a fresh screen records: only a move.
        GeometryCase{"size = {10, 20}", {10, 20}, {0, 0}, 1, {}, {}},
        // Centred: truncate((800 - 301) / 2) = 249.
        GeometryCase{"size = {0, 0, 301, 50}, hAlign = \"Center\", vAlign = \"Bottom\", Regions = {{0, 0, -1, -1}}",
                     {249, 550}, {301, 50}, 1, {300, 560}, {248, 560}},
        // A negative width other than -1 is no rectangle.
        GeometryCase{"size = {0, 0, 100, 100}, Regions = {{0, 0, -5, 10}}", {0, 0}, {100, 100}, 0, {}, {}},
        // A click-through screen places no regions.
        GeometryCase{"size = {0, 0, 100, 100}, clickThrough = 1, Regions = {{0, 0, -1, -1}}", {0, 0}, {100, 100}, 0, {},
                     {}}));

// A single rectangle is stretched with the screen even when it was given fixed numbers. With two
// rectangles they keep their given sizes, so a point beyond 100 x 100 stays outside.
TEST_F(ScreensTest, WholeScreenRectangleAndSingleRectangleFollowResizesTwoDoNot) {
  struct Case {
    const char* regions;
    Vector_2i probe;  ///< inside only after the resize to 400 x 300, when the rectangles follow
    bool follows;
  } cases[] = {
      {"{{0, 0, -1, -1}}", {350, 250}, true},
      {"{{0, 0, 100, 100}}", {350, 250}, true},
      {"{{0, 0, 100, 100}, {0, 0, 50, 50}}", {350, 250}, false},
  };
  for (const Case& c : cases) {
    UI::NewUIScreen* screen = LoadFrom(dir, std::string("size = {0, 0, 100, 100}, Regions = ") + c.regions);
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->RegionsContainPoint(c.probe)) << c.regions;
    // This goes through the screen, which refits its regions at once. At 400 x 300 the probe (350,
    // 250) falls inside if they follow.
    screen->Resize(UI::Size{400, 300});
    EXPECT_EQ(screen->RegionsContainPoint(c.probe), c.follows) << c.regions;
    // The root grown by itself: Update takes the size over.
    screen->m_rootElement->Resize(600, 500);
    // Resizing the root directly bypasses the screen, so its size and regions are out of date
    // until this call compares them.
    screen->Update(0);
    EXPECT_EQ(screen->m_size, (UI::Size{600, 500}));
    EXPECT_EQ(screen->RegionsContainPoint(Vector_2i{550, 450}), c.follows) << c.regions;
    delete screen;
  }
}

TEST_F(ScreensTest, ScriptsSoundsAndActivation) {
  dir.write("ui/newui/uisound.lua", "open = { filename = \"sfx/open\" }\n");
  // The manager is restarted so that it reads the sound map written just above.
  UI::UISoundManager::Shutdown();
  UI::UISoundManager::Startup();
  // Loaded without activation, to separate what loading runs from what showing runs.
  UI::NewUIScreen* screen = LoadFrom(dir,
                                     "onLoad = \"loaded = (loaded or 0) + 1\", onShow = \"shown = (shown or 0) + 1\","
                                     "onHide = \"hidden = 1\", soundOnShow = \"open\"",
                                     false);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(Number("loaded"), 1.0);
  // The second call finds the screen active already, so neither the script nor the sound may run
  // again.
  screen->SetActive(true);
  screen->SetActive(true);
  EXPECT_EQ(Number("shown"), 1.0);
  EXPECT_EQ(sound.played, (std::vector<std::string>{"sfx/open"}));
  screen->SetActive(false);
  EXPECT_EQ(Number("hidden"), 1.0);
  delete screen;
}

TEST_F(ScreensTest, OnLoadRunsBeforeTheElementsExist) {
  // The child copies loadedAt while it is being loaded. If the elements were built before the
  // screen's script ran, the value would not be there yet.
  dir.write("ui/s.lua",
            "S = { onLoad = \"loadedAt = 1\", [1] = { type = \"Frame\", name = \"Child\", onLoad = \"childAfter = loadedAt\" } }\n");
  UI::NewUIScreen* screen = UI::MenuFactory::CreateMenu("data:ui\\s.lua", "S", "UIScreen", true);
  ASSERT_NE(screen, nullptr);
  EXPECT_NE(screen->FindNamedElement("Child"), nullptr);
  // The element's own load script saw the screen's script already run.
  EXPECT_EQ(Number("childAfter"), 1.0);
  delete screen;
}

TEST_F(ScreensTest, UnreadableFilesAndMissingSections) {
  // A file that does not run: constructor state, no file name.
  dir.write("ui/bad.lua", "S = {\n");
  // A screen made by hand starts with a 100 x 100 root, and a failed load has to leave that size
  // alone.
  UI::NewUIScreen broken("S");
  broken.Load("data:ui\\bad.lua", "S", false);
  EXPECT_EQ(broken.m_filename, "");
  EXPECT_EQ(broken.m_rootElement->GetWidth(), 100);
  EXPECT_EQ(broken.m_rootElement->GetHeight(), 100);
  // A missing section: the file name is kept.
  dir.write("ui/other.lua", "T = {}\n");
  UI::NewUIScreen empty("S");
  empty.Load("data:ui\\other.lua", "S", false);
  EXPECT_EQ(empty.m_filename, "data:ui\\other.lua");
  // Names leaving the data tree are refused.
  for (const char* name : {"data:..\\secret.lua", "/etc/passwd", "data:\\abs.lua", "data:ui\\..\\..\\x.lua"}) {
    UI::NewUIScreen outside("S");
    outside.Load(name, "S", false);
    EXPECT_EQ(outside.m_filename, "") << name;
    EXPECT_EQ(UI::MenuFactory::CreateMenu(name, "S", "UIScreen", false), nullptr) << name;
  }
}

TEST_F(ScreensTest, FactoryRefusesMissingFilesAndUnknownTypes) {
  dir.write("ui/s.lua", "S = {}\n");
  // An empty path and an unknown type both give null. An empty type, on the other hand, is
  // accepted and yields a screen.
  EXPECT_EQ(UI::MenuFactory::CreateMenu("", "S", "UIScreen", false), nullptr);
  EXPECT_EQ(UI::MenuFactory::CreateMenu("data:ui\\s.lua", "S", "NoSuchScreen", false), nullptr);
  for (const char* type : {"UIScreen", "", "UIDialog"}) {
    UI::NewUIScreen* screen = UI::MenuFactory::CreateMenu("data:ui\\s.lua", "S", type, false);
    ASSERT_NE(screen, nullptr) << type;
    EXPECT_EQ(screen->m_filename, "data:ui\\s.lua");
    delete screen;
  }
}

TEST_F(ScreensTest, ModifierBitsAreDistinct) {
  struct Case {
    int key;
    int32_t bits;
  } cases[] = {{16, 0x10}, {17, 0x01}, {18, 0x02}};
  for (const Case& c : cases) {
    // All keys are released before one is pressed, so each case sees the bit of a single key and
    // not a sum such as 0x10 + 0x01.
    input.down.fill(false);
    input.down[c.key] = true;
    EXPECT_EQ(UI::NewUIScreen::HeldModifiers(), c.bits) << c.key;
  }
  input.down.fill(false);
}

}  // namespace
}  // namespace screenstest
