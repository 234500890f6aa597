// The subtitles over a fake subtitle screen, a subtitle file written by the test, a fake
// speech player and a frame timer of the test's own: durations, continuous subtitles, skips,
// fades, the narrow mode, the timer stack and the subtitle file's checks.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/hud/mainscreen.h"
#include "game/hud/subtitle.h"
#include "support/report_capture.h"
#include "ui/render/soundview.h"
#include "ui/screens/screens_fixture.h"

namespace {

// Runs the subtitle system against doubles that remember what they are told, with time moving in
// fixed steps. Start() writes a subtitle file, starts the system and pushes the step timer, and
// Run() then calls update() once per step. The system reaches the fake screen through the manager,
// and the tests read back which elements show and with what text and colour. The speech double
// decides whether a line plays and how long it lasts. The system is a single shared instance, so
// it is ended after each test, before the manager goes.
class FakeSubtitleScreen final : public screenstest::RecordingScreen, public UI::SubtitleScreenView {
 public:
  FakeSubtitleScreen() : RecordingScreen(NAME) {}
  struct Shown {
    std::wstring text;
    vector4 colour;
    float progress = 0.0f;
  };
  // Keeps a copy of the text. The entry in shown remains after HideText(), so visibility has to be
  // read from texts.
  void SetText(const char* element, const wchar_t* text, const vector4& colour, float progress) override {
    shown[element] = {text, colour, progress};
    texts.insert(element);
  }
  // Remembers the element's name alone; the texture plays no part in these tests.
  void SetIcon(const char* element, Texture*) override { icons.insert(element); }
  void HideText(const char* element) override { texts.erase(element); }
  void HideIcon(const char* element) override { icons.erase(element); }
  bool IsTextVisible(const char* element) override { return texts.count(element) != 0; }
  bool IsIconVisible(const char* element) override { return icons.count(element) != 0; }
  bool IsEmpty() override { return texts.empty() && icons.empty(); }
  void SetShutdownCallback(void (*callback)()) override { shutdown = callback; }

  std::map<std::string, Shown> shown;
  std::set<std::string> texts, icons;
  void (*shutdown)() = nullptr;
};

// Makes itself the current sound view for as long as it lives and puts the previous one back at
// the end. Copying is deleted, because a copy's destructor would restore the previous view too
// early.
class SpeechSound final : public UISoundView {
 public:
  SpeechSound() { m_previous = setInstance(this); }
  ~SpeechSound() override { setInstance(m_previous); }
  SpeechSound(const SpeechSound&) = delete;
  SpeechSound& operator=(const SpeechSound&) = delete;
  PatchID LoadPatch(const char*) override { return kInvalidPatch; }
  long PlayPatch(PatchID) override { return -1; }
  void SetSoundVolume(long, float) override {}
  // The file is recorded before the outcome is decided, so attempts that fail are listed too. A
  // successful call returns the handle 9, which the skip test expects to see stopped.
  long SpeechPlaySubtitled(const char* file) override {
    played.push_back(file);
    return plays ? 9 : -1;
  }
  void SpeechStop(long handle) override { stopped.push_back(handle); }
  float ChannelGetLength(long) override { return length; }

  bool plays = true;
  float length = 3.0f;
  std::vector<std::string> played;
  std::vector<long> stopped;

 private:
  UISoundView* m_previous = nullptr;
};

// Run() adds the same step that GetDelta() reports, so the test's loop and the system count the
// same time.
class StepTimer final : public TimerProxy {
 public:
  float GetDelta() const override { return step; }
  float step = 0.1f;
};

// The first number after the colour is the fade-in: theme 1 has 1 there and reaches full opacity
// after one second. Regions 4 and 5 name neither an icon nor a narrow element, which makes region
// 5 fit for testing narrow mode without an alternative.
const char* const kBundledSubtitleFile =
    "addTheme(0, {255, 128, 0}, 0, 0, 1, 'speaker#.tga', 0)\n"
    "addTheme(1, {255, 255, 255}, 1, 0, 0, 'speaker#.tga', 0)\n"
    "addTheme(13, {0, 255, 0}, 0, 0, 0, 'none#.tga', 0)\n"
    "addRegion(1, 'lblSpeech', 'imgSpeaker', 'lblSpeechNarrow')\n"
    "addRegion(4, 'lblCounter', '', '')\n"
    "addRegion(5, 'lblMessage', '', '')\n";

class SubtitleTest : public screenstest::ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    // Handed to the manager on the next line. The fixture keeps a plain pointer for its checks and
    // does not delete the screen.
    screen = new FakeSubtitleScreen();
    manager->AddScreen(screen);
    input = Add("SubtitleInputScreen");
    manager->Flush();
  }
  // Also runs after tests that ended the system themselves, so a second endSystem() must do no
  // harm.
  void TearDown() override {
    Subtitle::endSystem();
    ScreensTest::TearDown();
  }
  // The file is written first because startSystem() reads it. The step timer goes on top of the
  // system's default one, so the stack holds two.
  Subtitle& Start(const std::string& file = kBundledSubtitleFile) {
    dir.write("UI/subtitle.lua", file);
    Subtitle::startSystem();
    Subtitle& s = *Subtitle::instance();
    s.TimerPush(&timer);
    return s;
  }
  /// Updates until seconds of frames have passed.
  void Run(Subtitle& s, float seconds) {
    // The small tolerance absorbs float rounding. Without it, a sum of steps that ends just below
    // the wanted time would cost one update too many, and tests that count updates would fail.
    for (float t = 0.0f; t < seconds - 1e-4f; t += timer.step) s.update();
  }
  bool Shows(const char* element) const { return screen->texts.count(element) != 0; }

  FakeSubtitleScreen* screen = nullptr;
  screenstest::RecordingScreen* input = nullptr;
  StepTimer timer;
  // As a member it is installed before SetUp runs and stays until after TearDown, so it covers the
  // whole life of the subtitle system.
  SpeechSound speech;
};

TEST_F(SubtitleTest, ASubtitleStaysAtLeastTheShortestTime) {
  Subtitle& s = Start();
  s.add(0, nullptr, "Short", 0.5f, SubtitleRegionSpeech);
  ASSERT_NE(s.GetRegion(1)->CardFirst(), nullptr);
  EXPECT_FLOAT_EQ(s.GetRegion(1)->CardFirst()->duration, 1.2f);
  // The 0.5 seconds asked for were raised to 1.2. Eleven frames reach 1.1, when the text must
  // still show, and two more reach 1.3, when it must be gone.
  Run(s, 1.1f);
  EXPECT_TRUE(Shows("lblSpeech"));
  EXPECT_EQ(screen->shown["lblSpeech"].text, L"Short");
  EXPECT_TRUE(screen->m_active);
  EXPECT_FALSE(s.isdone(0, 1));
  Run(s, 0.2f);
  EXPECT_FALSE(Shows("lblSpeech"));
  EXPECT_TRUE(s.isdone(0, 1));
  s.update();  // an empty screen goes away
  EXPECT_FALSE(screen->m_active);
}

TEST_F(SubtitleTest, AContinuousSubtitleWaitsForTheConfirmation) {
  Subtitle& s = Start();
  // The shown text stops at "#", and the "+" right behind it makes the subtitle continuous. The
  // rest, " and more", is dropped.
  s.add(0, nullptr, "Listen#+ and more", 1.5f, SubtitleRegionSpeech);
  EXPECT_TRUE(s.GetRegion(1)->continuous);
  Run(s, 2.0f);
  // The card has run out but the text is still up. In this state the region does not count as
  // done, and the input screen is active to receive the confirmation.
  EXPECT_EQ(s.GetRegion(1)->CardFirst(), nullptr);
  EXPECT_TRUE(Shows("lblSpeech"));
  EXPECT_EQ(screen->shown["lblSpeech"].text, L"Listen");
  EXPECT_TRUE(input->m_active);
  EXPECT_FALSE(s.isdone(0, 1));
  msSubtitleOk(0);  // the main screen's confirmation key
  EXPECT_FALSE(Shows("lblSpeech"));
  EXPECT_FALSE(input->m_active);
  EXPECT_TRUE(s.isdone(0, 1));

  // A text ending at "#" or "\" without "+" is not continuous.
  for (const char* text : {"Plain#", "Cut\\here", "Plain"}) {
    s.add(0, nullptr, text, 1.5f, SubtitleRegionSpeech);
    EXPECT_FALSE(s.GetRegion(1)->continuous) << text;
  }
}

TEST_F(SubtitleTest, ASkipRemovesSpokenSubtitlesButTheCounterRuns) {
  // Writes the number of its updates into the region's own buffer, with the buffer's size as the
  // limit for swprintf.
  struct Counter : Subtitle_Region::Updater {
    void Update(Subtitle_Region& region) override {
      ++calls;
      std::swprintf(region.text.data(), region.text.size(), L"%d", calls);
    }
    int calls = 0;
  } counter;
  Subtitle& s = Start();
  s.addTimeCounter(&counter);
  s.add(0, "speech\\line1", "Spoken", 5.0f, SubtitleRegionSpeech);
  Run(s, 0.3f);
  EXPECT_TRUE(Shows("lblSpeech"));
  s.skip();
  EXPECT_EQ(speech.stopped, std::vector<long>{9});
  s.update();
  EXPECT_EQ(s.GetRegion(1)->CardFirst(), nullptr);
  EXPECT_FALSE(Shows("lblSpeech"));
  // Three frames ran before the skip and one after it, which makes 4. The next 0.3 seconds add
  // three more, so the count of 7 below shows that the skip did not halt the counter.
  EXPECT_EQ(counter.calls, 4);
  EXPECT_EQ(screen->shown["lblCounter"].text, L"4");
  Run(s, 0.3f);
  EXPECT_EQ(counter.calls, 7);
  EXPECT_TRUE(Shows("lblCounter"));
  // Takes the updater out while the local counter still exists; the system itself lives on until
  // TearDown. The element is hidden without another update.
  s.endTimeCounter();
  EXPECT_FALSE(Shows("lblCounter"));
  EXPECT_EQ(s.GetRegion(4)->updater, nullptr);
}

TEST_F(SubtitleTest, OpacityFollowsTheFadeIn) {
  Subtitle& s = Start();
  s.add(1, nullptr, "Fading", 4.0f, SubtitleRegionSpeech);
  // The times add up: 0.5 and 0.3 seconds give an opacity of 0.8, and the next 0.3 would give 1.1
  // but stops at 1.
  const struct {
    float after;
    float alpha;
  } cases[] = {{0.5f, 0.5f}, {0.3f, 0.8f}, {0.3f, 1.0f}, {0.5f, 1.0f}};
  for (const auto& c : cases) {
    Run(s, c.after);
    EXPECT_NEAR(screen->shown["lblSpeech"].colour.w, c.alpha, 1e-4f) << c.after;
  }
  EXPECT_FLOAT_EQ(screen->shown["lblSpeech"].colour.x, 1.0f);
  // The factor multiplies the opacity of the theme, which is 1 by now, so 0.5 remains.
  s.GetRegion(1)->SetTextAlphaFactor(0.5f);
  s.update();
  EXPECT_NEAR(screen->shown["lblSpeech"].colour.w, 0.5f, 1e-4f);
}

TEST_F(SubtitleTest, NarrowModeUsesTheAlternativeElement) {
  Subtitle& s = Start();
  s.add(0, nullptr, "Both ways", 5.0f, SubtitleRegionSpeech);
  s.update();
  EXPECT_TRUE(Shows("lblSpeech"));
  // A change of mode hides the old element at once, but the new one appears with the next update.
  s.SetMode(SubtitleNarrow);
  EXPECT_FALSE(Shows("lblSpeech"));
  s.update();
  EXPECT_TRUE(Shows("lblSpeechNarrow"));
  EXPECT_FALSE(Shows("lblSpeech"));
  s.SetMode(SubtitleWide);
  EXPECT_FALSE(Shows("lblSpeechNarrow"));
  s.update();
  EXPECT_TRUE(Shows("lblSpeech"));
  // A region without an alternative element keeps its text in narrow mode.
  s.add(0, nullptr, "Message", 5.0f, SubtitleRegionMessage);
  s.SetMode(SubtitleNarrow);
  s.update();
  EXPECT_TRUE(Shows("lblMessage"));
}

TEST_F(SubtitleTest, TheTimerStackKeepsTheDefaultTimer) {
  Subtitle& s = Start();
  ASSERT_EQ(s.TimerCount(), 2u);
  // Three pops meet two timers. The last one finds the default timer alone and has to leave it.
  s.TimerPop();
  s.TimerPop();
  s.TimerPop();
  EXPECT_EQ(s.TimerCount(), 1u);
  s.TimerPush(&timer);
  EXPECT_EQ(s.TimerCount(), 2u);
}

TEST_F(SubtitleTest, APlayedSpeechSetsTheDuration) {
  Subtitle& s = Start();
  // A line that plays takes the 3.0 seconds of its sound instead of the 2.0 asked for. One that
  // fails to play keeps 2.0, and so does an empty file name, which is not even tried, as the list
  // of played files shows.
  const struct {
    bool plays;
    const char* file;
    float duration;
  } cases[] = {{true, "speech\\a", 3.0f}, {false, "speech\\b", 2.0f}, {true, "", 2.0f}};
  for (const auto& c : cases) {
    speech.plays = c.plays;
    s.add(0, c.file, "Words", 2.0f, SubtitleRegionSpeech);
    ASSERT_NE(s.GetRegion(1)->CardFirst(), nullptr);
    EXPECT_FLOAT_EQ(s.GetRegion(1)->CardFirst()->duration, c.duration) << c.file;
  }
  EXPECT_EQ(speech.played, (std::vector<std::string>{"speech\\a", "speech\\b"}));
}

TEST_F(SubtitleTest, LongTextsAreCutToTheRegion) {
  Subtitle& s = Start();
  s.add(0, nullptr, std::string(4000, 'a').c_str(), 2.0f, SubtitleRegionSpeech);
  const Subtitle_Region& region = *s.GetRegion(1);
  // The text fills the buffer except for the last place, which holds the terminating null.
  EXPECT_EQ(std::wcslen(region.text.data()), Subtitle_Region::kTextCapacity - 1);
}

TEST_F(SubtitleTest, TheFileIsCheckedAndABadCallFailsIt) {
  const struct {
    const char* bad;
    const char* message;
  } cases[] = {
      {"addTheme(16, {1, 2, 3}, 0, 0, 0, 'x#.tga', 0)", "theme 16"},
      {"addTheme(-1, {1, 2, 3}, 0, 0, 0, 'x#.tga', 0)", "theme -1"},
      {"addTheme(2, {1, 2, 3}, 0, 0, 0, 'x#.tga', 11)", "11 icons"},
      {"addTheme(2, {1, 2, 3}, 0, 0, 0, '../x#.tga', 1)", "leaves the data"},
      {"addRegion(7, 'a', 'b', 'c')", "region 7"},
      {"addRegion(2, 'a', 'b')", "addRegion"},
  };
  for (const auto& c : cases) {
    vr2test::ReportCapture reports;
    // The bad call stands between two good ones. Region 1 keeps its definition and region 5 does
    // not get one, so the script stops at the error without undoing what came before.
    Subtitle& s = Start(std::string("addRegion(1, 'lblSpeech', '', '')\n") + c.bad + "\naddRegion(5, 'm', '', '')\n");
    EXPECT_TRUE(s.GetRegion(1)->active) << c.bad;
    EXPECT_FALSE(s.GetRegion(5)->defined) << c.bad;
    EXPECT_TRUE(reports.contains(c.message)) << c.bad;
    EXPECT_TRUE(reports.contains("Can't load subtitle config file!")) << c.bad;
    // Ends the instance inside the loop, so that the next round starts the system with its own
    // file.
    Subtitle::endSystem();
  }
  vr2test::ReportCapture reports;
  // An empty file is valid: it defines no region and reports no error.
  Subtitle& s = Start("");
  for (int r = 0; r < Subtitle::kRegions; ++r) EXPECT_FALSE(s.GetRegion(r)->defined) << r;
  EXPECT_FALSE(reports.contains("Can't load subtitle config file!"));
}

TEST_F(SubtitleTest, ResetEmptiesEveryRegionAndTheSystemEnds) {
  Subtitle& s = Start();
  s.add(0, nullptr, "One", 5.0f, SubtitleRegionSpeech);
  s.add(0, nullptr, "Two", 5.0f, SubtitleRegionMessage);
  s.update();
  s.reset();
  EXPECT_EQ(s.GetRegion(1)->CardFirst(), nullptr);
  EXPECT_EQ(s.GetRegion(5)->CardFirst(), nullptr);
  // Read straight after reset(), with no update between, so the reset itself has to hide the
  // elements.
  EXPECT_TRUE(screen->IsEmpty());
  // Starting a system that is already running also reports success.
  EXPECT_EQ(Subtitle::startSystem(), 1);
  EXPECT_EQ(Subtitle::endSystem(), 1);
  EXPECT_EQ(Subtitle::instance(), nullptr);
}

}  // namespace
