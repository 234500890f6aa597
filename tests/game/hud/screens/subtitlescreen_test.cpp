// The subtitle screen and the speech recall loaded by the screen manager from a small screen
// file: the count of shown elements, the scrolling of a text taller than its label, the
// shut-down call, and the subtitles reaching both screens, with a texture for the speaker.

#include "game/hud/screens/subtitlescreen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "game/hud/screens/speechrecall.h"
#include "game/hud/subtitle.h"
#include "render/core.h"
#include "render/texregistry.h"
#include "render/texture.h"
#include "support/render/rndrecorder.h"
#include "support/run_paths.h"
#include "support/ui/fake_ui.h"
#include "ui/render/graphic.h"
#include "ui/screens/screens_fixture.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/text.h"
#include "ui/widgets/widgetsinstall.h"

namespace {

// Loads small layouts through the real screen manager, so the checks read elements found by name
// on live screens. The fixture registers the widgets and screen classes, starts rendering with a
// recorded function table, and gives the tests a pointer to each screen and one texture reference.
// Some tests call the subtitle screen directly. Another starts the subtitle system, which reaches
// both screens by itself as its timer advances, and the last one compares the bundled layouts with
// the bundled subtitle file. Teardown ends the subtitle system before the screens, and the screens
// before the texture and the rendering core.
const char* const kSubtitleScreens =
    "SubtitleScreen = { size = {0, 0, 800, 600},\n"
    "  [1] = { type = 'TextLabel', name = 'lblSpeech', visible = 0, position = {0, 0}, size = {400, 30} },\n"
    "  [2] = { type = 'Frame', name = 'imgSpeaker', visible = 0, position = {0, 40}, size = {32, 32} },\n"
    "  [3] = { type = 'TextLabel', name = 'lblSpeechNarrow', visible = 0, position = {0, 80}, size = {200, 30} } }\n"
    "SpeechRecall = { size = {0, 0, 400, 300},\n"
    "  [1] = { type = 'ListBox', name = 'listSpeech', size = {0, 0, 400, 300} },\n"
    "  [2] = { type = 'ListBoxItem', name = 'listItem', visible = 0, size = {0, 0, 400, 36},\n"
    "    [1] = { type = 'Frame', name = 'icon', size = {0, 0, 32, 32} },\n"
    "    [2] = { type = 'TextLabel', name = 'text', size = {40, 0, 360, 36} } } }\n";

// Theme 0 is red and asks for zero icon files, so a test that needs a speaker puts its own texture
// into the theme. The region names its text element, its icon element and the text element used in
// narrow mode, in that order.
const char* const kSubtitleFile =
    "addTheme(0, {255, 0, 0}, 0, 0, 1, 'speaker#.tga', 0)\n"
    "addRegion(1, 'lblSpeech', 'imgSpeaker', 'lblSpeechNarrow')\n";

// Gives the same tenth of a second to every update, whatever the real clock does, so a number of
// updates is a known time: twenty of them make 2.0 seconds.
class FrameTimer final : public TimerProxy {
 public:
  float GetDelta() const override { return 0.1f; }
};

// The shutdown callback is a plain function pointer and its lambda captures nothing, so the count
// lives in static storage. It outlives a single test, which is why SetUp sets it back to zero.
int& shutdowns() {
  static int s_count = 0;
  return s_count;
}

// Keeps plain pointers to the two screens, which the manager loads and unloads; the fixture does
// not delete them. The texture is different: icon is a counted reference that TearDown has to give
// back.
class SubtitleScreenTest : public screenstest::ScreensTest {
 protected:
  // Registration comes before loading, because the layouts name widget types and LoadScreen is
  // given the name of the screen class to make.
  void SetUp() override {
    ScreensTest::SetUp();
    widgetsInstall();
    UI::SubtitleScreen::Register();
    UI::SpeechRecall::Register();
    // Names start at 1, as OpenGL does not hand out 0 as a texture name. Each call starts again at
    // 1, so names differ within one call but not between calls.
    table.genTextures = [](int count, unsigned long* names) {
      for (int i = 0; i < count; ++i) names[i] = static_cast<unsigned long>(i + 1);
    };
    table.getNumTextureUnits = [] { return 4u; };
    Core::startup();
    Core::setTable(&table);
    // A fatal failure here leaves SetUp at once. GoogleTest then skips the test body but still
    // runs TearDown, which is why TearDown checks icon for null.
    ASSERT_TRUE(texregStartup());
    icon = TextureRegistry::instance()->createBlank("speaker", texture2DTarget, true, "def");
    ASSERT_NE(icon, nullptr);
    dir.write("UI/subtitles.lua", kSubtitleScreens);
    // The cast is part of the check: a screen of any other class becomes null and fails the
    // assertion further down.
    screen = dynamic_cast<UI::SubtitleScreen*>(
        manager->LoadScreen("data:UI\\subtitles.lua", "SubtitleScreen", "SubtitleScreen", true));
    recall = dynamic_cast<UI::SpeechRecall*>(
        manager->LoadScreen("data:UI\\subtitles.lua", "SpeechRecall", "SpeechRecall", true));
    manager->Flush();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(recall, nullptr);
    shutdowns() = 0;
  }
  // The subtitle system goes first, while the screens it shows text on still exist. It is also
  // ended after tests that never started it, so that call must be harmless without an instance.
  void TearDown() override {
    Subtitle::endSystem();
    ScreensTest::TearDown();  // the screens and the graphics let the texture go
    if (icon != nullptr) icon->release();
    texregShutdown();
    Core::shutdown();
  }
  // The name must belong to a text label of the subtitle screen, because the result of the cast is
  // dereferenced directly.
  UI::NewTextLabel& Label(const char* name) { return *dynamic_cast<UI::NewTextLabel*>(screen->FindNamedElement(name)); }
  // Returns the items in list order. If the list is not found the result is empty, so a caller
  // notices it by the size.
  std::vector<UI::ListBoxItem*> RecallLines() {
    auto* list = dynamic_cast<UI::NewListBox*>(recall->FindNamedElement("listSpeech"));
    std::vector<UI::ListBoxItem*> lines;
    for (int i = 0; list != nullptr && i < list->GetItemCount(); ++i) lines.push_back(list->GetListBoxItem(i));
    return lines;
  }

  vr2test::FakeFont font;
  rndTable table{};
  // Must be declared after table, since members are built in declaration order and the constructor
  // receives it.
  RndRecorder recorder{table};
  UI::SubtitleScreen* screen = nullptr;
  UI::SpeechRecall* recall = nullptr;
  Texture* icon = nullptr;  ///< the test's reference
  const vector4 white{1.0f, 1.0f, 1.0f, 1.0f};
};

// The count is of distinct elements, not of calls. Showing the text twice leaves it at 1, the icon
// makes it 2, and hiding the text twice takes away one. Hiding an unknown name changes nothing.
TEST_F(SubtitleScreenTest, TheScreenCountsTheElementsItShowsUntilAllAreHiddenAgain) {
  const struct {
    const char* step;
    int count;
  } steps[] = {
      {"text", 1}, {"text", 1}, {"icon", 2}, {"hide text", 1}, {"hide text", 1}, {"hide missing", 1}, {"hide icon", 0},
  };
  EXPECT_TRUE(screen->IsEmpty());
  for (const auto& s : steps) {
    const std::string step = s.step;
    if (step == "text") screen->SetText("lblSpeech", L"Hello", white, 0.0f);
    if (step == "icon") screen->SetIcon("imgSpeaker", icon);
    if (step == "hide text") screen->HideText("lblSpeech");
    if (step == "hide missing") screen->HideText("noSuchElement");
    if (step == "hide icon") screen->HideIcon("imgSpeaker");
    EXPECT_EQ(screen->VisibleCount(), s.count) << step;
    EXPECT_EQ(screen->IsEmpty(), s.count == 0) << step;
  }
  // The colour turns into bytes by multiplying by 255 and cutting off the fraction: 0.5 gives
  // 127.5 and so 127, 0.25 gives 63.75 and so 63. Rounding to nearest would give 128 and 64.
  screen->SetText("lblSpeech", L"Hello", {1.0f, 0.5f, 0.0f, 0.25f}, 0.0f);
  EXPECT_TRUE(screen->IsTextVisible("lblSpeech"));
  EXPECT_FALSE(screen->IsIconVisible("imgSpeaker"));
  EXPECT_EQ(Label("lblSpeech").m_text.m_string, L"Hello");
  EXPECT_EQ(Label("lblSpeech").m_text.GetColor(), (Color_4b{255, 127, 0, 63}));
}

// The label is 30 pixels high, two lines of the fake font; four lines are twice that.
TEST_F(SubtitleScreenTest, ATextTallerThanItsLabelScrollsWithTheProgressAndOneThatFitsNever) {
  const struct {
    const wchar_t* text;
    float progress;
    int offset;
  } cases[] = {
      {L"one\ntwo\nthree\nfour", 0.0f, 0},   {L"one\ntwo\nthree\nfour", 0.25f, 0},
      {L"one\ntwo\nthree\nfour", 0.5f, -15}, {L"one\ntwo\nthree\nfour", 0.75f, -30},
      {L"one\ntwo\nthree\nfour", 1.5f, -30}, {L"one\ntwo\nthree\nfour", -1.0f, 0},
      {L"one line", 0.9f, 0},
  };
  // Only 30 of the 60 pixels can be scrolled away, so -30 is the last offset, with lines three and
  // four in view. The text stands still up to a progress of 0.25, is halfway at 0.5 and has
  // arrived at 0.75. Values outside 0 to 1 are held at the ends.
  for (const auto& c : cases) {
    screen->SetText("lblSpeech", c.text, white, c.progress);
    EXPECT_EQ(Label("lblSpeech").m_text.m_offset.y, c.offset) << c.progress;
  }
}

TEST_F(SubtitleScreenTest, TheSameTextColourAndProgressAskForNoNewLayout) {
  UI::NewText& text = Label("lblSpeech").m_text;
  screen->SetText("lblSpeech", L"one\ntwo\nthree\nfour", white, 0.5f);
  // Has the label's size from the layout. Drawing clears the dirty flag, so a flag set afterwards
  // comes from the SetText call that follows.
  const Rect_i box(0, 0, 400, 30);
  text.Draw(box, box);
  EXPECT_FALSE(text.m_dirty);
  screen->SetText("lblSpeech", L"one\ntwo\nthree\nfour", white, 0.5f);
  EXPECT_FALSE(text.m_dirty);
  screen->SetText("lblSpeech", L"one\ntwo\nthree\nfour", white, 0.75f);  // scrolled on
  EXPECT_TRUE(text.m_dirty);
  text.Draw(box, box);
  // The progress is the 0.75 of the call before, so the new colour alone has to set the flag.
  screen->SetText("lblSpeech", L"one\ntwo\nthree\nfour", {1.0f, 0.0f, 0.0f, 1.0f}, 0.75f);
  EXPECT_TRUE(text.m_dirty);
}

TEST_F(SubtitleScreenTest, UnloadingTheScreenCallsItsShutdownCallback) {
  screen->SetShutdownCallback([] { ++shutdowns(); });
  manager->UnloadScreen(screen);
  // The count is read after the flush, and a value of exactly 1 also rules out a second call.
  manager->Flush();
  EXPECT_EQ(shutdowns(), 1);
}

// The subtitles show on the real screen, open it and close it when their card ends, and each
// subtitle adds a line to the speech recall: with the speaker's texture flipped upright, or
// without one keeping the template's graphic.
TEST_F(SubtitleScreenTest, SubtitlesShowOnTheScreenAndAddTheirLinesToTheSpeechRecall) {
  // The file has to be in place before startSystem(), which reads it.
  dir.write("UI/subtitle.lua", kSubtitleFile);
  Subtitle::startSystem();
  Subtitle& s = *Subtitle::instance();
  FrameTimer timer;
  s.TimerPush(&timer);
  icon->reference();  // the theme's, released at the end
  // Slot and count are set together, because the theme from the file has no icons.
  s.GetTheme(0)->icons[0] = icon;
  s.GetTheme(0)->iconCount = 1;
  // The shown text ends before the "#", and "#+" makes the subtitle continuous, so it would
  // outlast its 1.2 seconds until ResetContinuous() is called.
  s.add(0, nullptr, "First words#+", 1.2f, SubtitleRegionSpeech);
  ASSERT_TRUE(s.GetRegion(1)->active);
  ASSERT_NE(s.GetRegion(1)->CardFirst(), nullptr);
  s.update();
  EXPECT_TRUE(screen->m_active);
  EXPECT_TRUE(screen->IsTextVisible("lblSpeech"));
  EXPECT_TRUE(screen->IsIconVisible("imgSpeaker"));
  EXPECT_EQ(Label("lblSpeech").m_text.m_string, L"First words");
  EXPECT_EQ(Label("lblSpeech").m_text.GetColor(), (Color_4b{255, 0, 0, 255}));
  s.SetMode(SubtitleNarrow);
  s.update();
  EXPECT_FALSE(screen->IsTextVisible("lblSpeech"));
  EXPECT_TRUE(screen->IsTextVisible("lblSpeechNarrow"));
  // Without this the text would stay up after its card had ended. The 2.0 seconds that follow are
  // enough for the card to run out and for the empty screen to close.
  s.ResetContinuous();
  for (int i = 0; i < 20; ++i) s.update();
  EXPECT_TRUE(screen->IsEmpty());
  EXPECT_FALSE(screen->m_active);

  // The slot is empty for this one call, so the second line is made without a speaker. The pointer
  // goes back afterwards, as the theme still has a reference to release.
  s.GetTheme(0)->icons[0] = nullptr;
  s.add(0, nullptr, "Second", 1.2f, SubtitleRegionSpeech);
  s.GetTheme(0)->icons[0] = icon;
  const std::vector<UI::ListBoxItem*> lines = RecallLines();
  ASSERT_EQ(lines.size(), 2u);
  const struct {
    const wchar_t* text;
    Texture* graphic;
  } expected[] = {{L"First words", icon}, {L"Second", nullptr}};
  for (size_t i = 0; i < lines.size(); ++i) {
    auto* text = dynamic_cast<UI::NewTextLabel*>(lines[i]->FindNamedElement("text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_text.m_string, expected[i].text);
    EXPECT_TRUE(lines[i]->m_visible);
    // The template's icon frame has no graphic in this layout, so a line that keeps it reports
    // null.
    const auto& graphic = lines[i]->FindNamedElement("icon")->GetBackgroundGraphic();
    EXPECT_EQ(graphic != nullptr ? graphic->GetTextureProxy().GetTexture() : nullptr, expected[i].graphic);
    if (graphic == nullptr) continue;
    float left = 0, top = 0, right = 0, bottom = 0;
    graphic->GetUV(left, top, right, bottom);
    // Top is 1 and bottom is 0 while left and right keep their order: the picture is turned upside
    // down but not mirrored.
    EXPECT_EQ((std::vector<float>{left, top, right, bottom}), (std::vector<float>{0.0f, 1.0f, 1.0f, 0.0f}));
  }
}

// Returns the raw bytes of a file in the data tree, or an empty string if it can't be opened.
std::string ReadBundledScreen(const std::string& name) {
  std::ifstream in(std::string(vr2test::DataTreePath()) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every element the bundled subtitle file names for its regions is on the bundled subtitle
// screen, starting hidden, and the speech recall holds what it fills.
TEST_F(SubtitleScreenTest, TheBundledScreensHoldEveryElementTheSubtitlesName) {
  const std::string regions = ReadBundledScreen("UI/subtitle.lua");
  ASSERT_FALSE(regions.empty());
  std::vector<std::string> names;
  // Matches a call with three double-quoted names and captures each name. Empty ones are skipped,
  // so addRegion(4, "lblCounter", "", "") adds one name.
  const std::regex addRegion(R"re(addRegion\(\d+,\s*"([^"]*)",\s*"([^"]*)",\s*"([^"]*)"\))re");
  for (std::sregex_iterator m(regions.begin(), regions.end(), addRegion), end; m != end; ++m)
    for (size_t i = 1; i <= 3; ++i)
      if ((*m)[i].length() != 0) names.push_back((*m)[i].str());
  // Guards the loop further down, which would pass without checking anything if the pattern
  // matched nothing.
  EXPECT_GE(names.size(), 7u);
  // Copied into the test's own data directory, because Load() reads through a "data:" path.
  for (const char* file : {"SubtitleScreen.lua", "SpeechRecall.lua"})
    dir.write(std::string("bundled/") + file, ReadBundledScreen(std::string("UI/NewUI/") + file));
  UI::NewUIScreen bundled("SubtitleScreen");
  bundled.Load("data:bundled\\SubtitleScreen.lua", "SubtitleScreen", false);
  for (const std::string& name : names) {
    UI::InterfaceElement* element = bundled.FindNamedElement(name.c_str());
    ASSERT_NE(element, nullptr) << name;
    EXPECT_FALSE(element->m_visible) << name;
  }
  UI::NewUIScreen recallFile("SpeechRecall");
  recallFile.Load("data:bundled\\SpeechRecall.lua", "SpeechRecall", false);
  EXPECT_NE(dynamic_cast<UI::NewListBox*>(recallFile.FindNamedElement("listSpeech")), nullptr);
  // The text and icon are looked up inside the item, since the recall fills them in separately for
  // each line.
  auto* item = dynamic_cast<UI::ListBoxItem*>(recallFile.FindNamedElement("listItem"));
  ASSERT_NE(item, nullptr);
  EXPECT_NE(dynamic_cast<UI::NewTextLabel*>(item->FindNamedElement("text")), nullptr);
  EXPECT_NE(item->FindNamedElement("icon"), nullptr);
}

}  // namespace
