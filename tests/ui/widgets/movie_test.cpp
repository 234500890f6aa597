// The movie element over a fake video interface, a fake sound manager and a fake clock: the
// window-shape correction, the fade, skipping, the end tests, frames copied upright into the
// texture, "-noMovies", what a play owns, and clips opened by the real decoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/cmdline.h"
#include "base/tktimer.h"
#include "game/view/gamerender.h"
#include "platform/movie/bink.h"
#include "platform/movie/video.h"
#include "render/core.h"
#include "render/rndtable.h"
#include "render/texregistry.h"
#include "render/texture.h"
#include "support/movie_clip.h"
#include "support/render/rndrecorder.h"
#include "support/report_capture.h"
#include "ui/render/soundview.h"
#include "ui/widgets/movie.h"
#include "ui/widgets/upcalls.h"
#include "widgets_fixture.h"

namespace widgetstest {
namespace {

using UI::Movie;

/// What the fake videos do, shared by the test and the videos it makes.
struct Script {
  // Forty frames keep the default clip clear of the end test for stuck clips with fewer than 30
  // frames.
  int width = 4, height = 2, frames = 40;
  /// Milliseconds per frame; 0: the video never gets past frame 0.
  int msPerFrame = 100;
  /// The last frame the video gets to (later times stay on it); 0: the last of the clip.
  int lastReached = 0;
  bool openFails = false;
  std::vector<void*> soundBuffers;  ///< the sound buffer of each CreateVideo
  // Raised and lowered by the fake video's constructor and destructor, so 0 means that no video
  // was leaked. Calls of Close are counted apart from it.
  int open = 0;                     ///< videos made and not destroyed
  int closes = 0;
};
// Points to the script of the running test. It has to stay set as long as a fake video exists,
// because even the destructor writes through it.
Script* g_script = nullptr;

class FakeVideo final : public DivXVideo {
 public:
  FakeVideo() { ++g_script->open; }
  ~FakeVideo() override { --g_script->open; }
  // Keeps the caller's buffer without owning it. GetFrame writes width * height * 4 bytes there,
  // so the movie has to provide that much and keep it alive.
  int Play(void* frameBuffer) override {
    m_buffer = static_cast<uint8_t*>(frameBuffer);
    return 0;
  }
  /// Pixel (x, y) of frame f is (blue x, green y, red f, alpha 255).
  int GetFrame(int milliseconds, int* frame) override {
    // Frames count from 1 once time runs: 250 ms at 100 ms per frame gives 250 / 100 + 1 = 3. With
    // 0 ms per frame the division is skipped and the frame stays 0.
    int f = g_script->msPerFrame == 0 ? 0 : milliseconds / g_script->msPerFrame + 1;
    const int last = g_script->lastReached != 0 ? g_script->lastReached : g_script->frames;
    f = std::min(f, last);
    *frame = f;
    for (int y = 0; y < g_script->height; ++y)
      for (int x = 0; x < g_script->width; ++x) {
        uint8_t* p = m_buffer + (y * g_script->width + x) * 4;
        // The position and the frame number are written into the colours, so an uploaded pixel
        // tells where it came from and when.
        p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = static_cast<uint8_t>(f), p[3] = 255;
      }
    return 0;
  }
  int Stop() override { return 0; }
  int Close() override {
    ++g_script->closes;
    return 0;
  }
  int GetFrameSize(int* w, int* h) override {
    *w = g_script->width, *h = g_script->height;
    return 0;
  }
  // Ten frames per second agree with the default of 100 ms per frame.
  int GetFPS(double* fps) override {
    *fps = 10.0;
    return 0;
  }
  int GetNumFrames(int* n) override {
    *n = g_script->frames;
    return 0;
  }

 private:
  uint8_t* m_buffer = nullptr;
};

class FakeVideoInterface final : public VideoInterface {
 public:
  std::unique_ptr<DivXVideo> CreateVideo(const char*, void* buffer, int) override {
    // Noted before the failure check, so a refused open is recorded too, and an empty list means
    // that no video was asked for.
    g_script->soundBuffers.push_back(buffer);
    if (g_script->openFails) return nullptr;
    return std::make_unique<FakeVideo>();
  }
  bool Initialize() override { return true; }
  bool DeInitialize() override { return true; }
};

/// The sound manager's movie and ambient calls.
class MovieSound final : public UISoundView {
 public:
  // Installs itself and keeps the instance it replaces, which the destructor puts back.
  MovieSound() { m_previous = setInstance(this); }
  ~MovieSound() override { setInstance(m_previous); }
  // A copy would restore the previous instance a second time when it is destroyed, so copying is
  // ruled out.
  MovieSound(const MovieSound&) = delete;
  MovieSound& operator=(const MovieSound&) = delete;
  PatchID LoadPatch(const char* file) override { return trackFound ? 3 : kInvalidPatch; }
  long PlayPatch(PatchID) override { return -1; }
  void SetSoundVolume(long, float) override {}
  void EnableAmbientSound(bool on) override { ambient.push_back(on); }
  // The handle 21 links the fake's calls: ChannelGetPosition answers with position for it and with
  // -1 for other handles.
  long MusicPlayMovieTrack(PatchID) override { return 21; }
  void StopPatch(long handle, float fade) override { stopped.push_back({handle, fade}); }
  float ChannelGetPosition(long handle) override { return handle == 21 ? position : -1.0f; }

  bool trackFound = true;
  float position = 0.0f;
  std::vector<bool> ambient;
  std::vector<std::pair<long, float>> stopped;

 private:
  UISoundView* m_previous = nullptr;
};

// The fake clock in microseconds; At() turns milliseconds into it.
int64_t g_now = 0;

class MovieTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    // The script is a member of the fixture, so changes a test makes to it reach the fake videos
    // directly.
    g_script = &script;
    s_nextName = 1;
    table.genTextures = [](int count, unsigned long* names) {
      for (int i = 0; i < count; ++i) names[i] = s_nextName++;
    };
    table.getNumTextureUnits = [] { return 4u; };
    // Copies the uploaded pixels, since the pointer need not stay valid after the call. The size w
    // * h * 4 takes rows without padding and four bytes per pixel.
    table.setSubTextureData = [](TextureFormat, int, int x, int y, int, int w, int h, int, const void* data,
                                 unsigned int&) {
      const auto* bytes = static_cast<const uint8_t*>(data);
      uploads().push_back({x, y, w, h, std::vector<uint8_t>(bytes, bytes + static_cast<size_t>(w) * h * 4)});
    };
    Core::startup();
    Core::setTable(&table);
    uploads().clear();
    // Returns the interface that was there before; TearDown gives it back.
    m_previousVideo = VideoInterface::SetInstanceForTests(std::make_unique<FakeVideoInterface>());
    // Without this the timer would take its own overhead off, and limits such as 8,999 against
    // 9,000 ms would not be exact.
    Timer::s_overheadTicks = 0;
    // The same 1 that At() adds, so a play started now counts from 0 ms.
    g_now = 1;
    tkSetTimeSource([] { return g_now; });
    // Reset after the clock has been replaced, so that the timer starts on fake time.
    UI::movieTimer.reset();
    UI::moviesDisabled = false;
    m_previousWidth = g_windowWidth, m_previousHeight = g_windowHeight;
    // A 4 to 3 window, in which the movie's width needs no correction.
    g_windowWidth = 800, g_windowHeight = 600;
    // The file has to exist because Play looks for it before it asks for a video; the fake ignores
    // what is in it.
    dir.write("movies/intro.avi", "not read by the fake");
    WidgetsUpCalls nis;
    // The lambdas capture nothing, so the id that counts as playing and the list of started ones
    // are statics of the fixture, cleared here for each test.
    nis.nisPlaying = [](unsigned long id) { return id == playingNIS(); };
    nis.nisPlay = [](unsigned long id) { startedNIS().push_back(id); };
    setWidgetsUpCalls(nis);
    startedNIS().clear();
    playingNIS() = 0;
    ends() = 0;
  }
  void TearDown() override {
    setWidgetsUpCalls(WidgetsUpCalls{});
    // A command line without switches, so that "-noMovies" from one test does not reach the next.
    const char* argv[] = {"vr2"};
    CmdLine::Setup(1, argv);
    UI::moviesDisabled = false;
    g_windowWidth = m_previousWidth, g_windowHeight = m_previousHeight;
    tkSetTimeSource(nullptr);
    VideoInterface::SetInstanceForTests(std::move(m_previousVideo));
    // The table is a member of the fixture and dies after TearDown, so the renderer has to let go
    // of it here.
    Core::shutdown();
    // The movies are locals of the test bodies and gone by now; a fake video destroyed later would
    // write through a null pointer.
    g_script = nullptr;
    WidgetsTest::TearDown();
  }

  struct Upload {
    int x, y, w, h;
    std::vector<uint8_t> pixels;
  };
  static std::vector<Upload>& uploads() {
    static std::vector<Upload> list;
    return list;
  }
  static std::vector<unsigned long>& startedNIS() {
    static std::vector<unsigned long> ids;
    return ids;
  }
  static unsigned long& playingNIS() {
    static unsigned long id = 0;
    return id;
  }
  static int& ends() {
    static int count = 0;
    return count;
  }
  static void CountEnd() { ++ends(); }

  std::unique_ptr<Movie> Load(const std::string& keys) {
    const std::string size = keys.find("size") == std::string::npos ? "size = {200, 100}, " : "";
    // A plain text search decides whether the default size and file are added, so a test replaces
    // them by naming the key. The four backslashes become two in the Lua text, which Lua reads as
    // one.
    const std::string video =
        keys.find("filenameV") == std::string::npos ? "filenameV = 'data:movies\\\\intro.avi', " : "";
    return std::unique_ptr<Movie>(Make<Movie>("Root = { " + size + video + keys + " }"));
  }
  /// Sets the movie clock to milliseconds since the last play.
  void At(int64_t milliseconds) { g_now = 1 + milliseconds * 1000; }
  /// The alpha of the movie's quad when drawn now, or -1 when nothing was drawn (a quad of
  /// alpha 0 never reaches the renderer).
  int DrawnAlpha(Movie& movie) {
    // Forgets earlier draws; otherwise a quad from the last call could be taken for one drawn now.
    Reset();
    movie.Draw2({0, 0}, {0, 0, 800, 600});
    const auto quads = proxy.Of("tex quad");
    if (quads.empty()) return -1;
    return static_cast<int>(std::lround(quads.back().v[0].colour[3] * 255.0f));
  }

  Script script;
  MovieSound movieSound;
  rndTable table{};
  // Takes the table by reference, so the table has to be declared before it.
  RndRecorder recorder{table};
  static inline unsigned long s_nextName = 1;

 private:
  std::unique_ptr<VideoInterface> m_previousVideo;
  unsigned int m_previousWidth = 0, m_previousHeight = 0;
};

TEST_F(MovieTest, TheWidthKeepsTheShapeOfA4To3WindowAroundItsCentre) {
  // In a 1280 by 800 window the width shrinks by (4/3) / (1280/800) = 0.8333. So 800 becomes 666,
  // and around the centre at 400 the left edge moves to 400 - 333 = 67. In the last row 300
  // becomes 250 around 250, which gives x 125.
  const struct {
    unsigned window[2];
    const char* keys;
    int x, width;
  } cases[] = {
      {{1280, 800}, "position = {0, 10}, size = {800, 600}", 67, 666},
      {{800, 600}, "position = {0, 10}, size = {800, 600}", 0, 800},
      {{1280, 800}, "position = {0, 10}, size = {800, 600}, fixedAspectRatio = 0", 0, 800},
      {{1280, 800}, "position = {100, 10}, size = {300, 200}, fixedAspectRatio = 1", 125, 250},
  };
  for (const auto& c : cases) {
    // Set before loading, because the corrected position and width are read right after it.
    g_windowWidth = c.window[0], g_windowHeight = c.window[1];
    auto movie = Load(c.keys);
    EXPECT_EQ(movie->GetPosition().x, c.x) << c.keys;
    EXPECT_EQ(movie->GetPosition().y, 10) << c.keys;
    EXPECT_EQ(movie->GetWidth(), c.width) << c.keys;
  }
}

TEST_F(MovieTest, DescriptionKeysAndTheirDefaults) {
  auto plain = Load("");
  EXPECT_EQ(plain->m_filenameV, "data:movies\\intro.avi");
  EXPECT_EQ(plain->m_filenameA, "");
  // Without fade keys the movie stays fully opaque, however late it is asked.
  EXPECT_EQ(plain->ComputeFade(1e30f), 1.0f);
  auto faded = Load("filenameA = 'data:sound\\\\intro', fadeOutStart = 10, fadeOutEnd = 12, abortFadeOutLength = 2");
  EXPECT_EQ(faded->m_filenameA, "data:sound\\intro");
  EXPECT_EQ(faded->m_fadeOutStart, 10.0f);
  EXPECT_EQ(faded->m_fadeOutEnd, 12.0f);
  EXPECT_EQ(faded->m_abortFadeOutLength, 2.0f);
  LuaConfig state("");
  ASSERT_TRUE(state.RunString("Root = { size = {10, 10} }", false));
  state.PushTable("Root");
  // Goes through the factory by type name, the way a screen description creates its children.
  // PushTable and PopTable have to stay paired around it.
  std::unique_ptr<UI::InterfaceElement> byType(UI::InterfaceElement::NewCreate(state, "Movie"));
  state.PopTable();
  EXPECT_NE(dynamic_cast<Movie*>(byType.get()), nullptr);
}

TEST_F(MovieTest, TheFadeAndTheCinematicFollowTheClock) {
  auto movie = Load("fadeOutStart = 10, fadeOutEnd = 12");
  movie->Play(9);
  ASSERT_NE(movie->m_video, nullptr);
  const struct {
    // At 11 s the fade is (12 - 11) / (12 - 10) = 0.5, and 127.5 is cut to 127. The cinematic
    // starts at 9 s, one second before the fade begins. The last row turns the clock back: a movie
    // that has faded out stays undrawn.
    int64_t ms;
    int alpha;
    size_t cinematicsStarted;
  } cases[] = {{5000, 255, 0}, {8999, 255, 0}, {9000, 255, 1}, {10000, 255, 1},
               {11000, 127, 1}, {12000, -1, 1}, {11000, -1, 1}};
  for (const auto& c : cases) {
    At(c.ms);
    EXPECT_EQ(DrawnAlpha(*movie), c.alpha) << c.ms;
    EXPECT_EQ(startedNIS().size(), c.cinematicsStarted) << c.ms;
  }
  EXPECT_EQ(startedNIS(), std::vector<unsigned long>{9});
  // Past the end the value is held at 0 and does not turn negative; at 11.5 s it is 0.5 / 2 =
  // 0.25.
  EXPECT_EQ(movie->ComputeFade(12.5f), 0.0f);
  EXPECT_EQ(movie->ComputeFade(11.5f), 0.25f);
}

TEST_F(MovieTest, EscapeWithoutAFadeEndsAtTheNextUpdateAndLettersAreDropped) {
  // Records the keys that a child passes up, so the empty list below shows that the movie swallows
  // the letter.
  struct Parent : UI::InterfaceElement {
    Parent() : InterfaceElement(nullptr, "parent") {}
    void OnKeyPressed(unsigned char key, const UI::KeyModifier&) override { keys.push_back(key); }
    std::vector<unsigned char> keys;
  } parent;
  // Released from the unique_ptr because the movie is handed to the parent on the next line.
  Movie* movie = Load("").release();
  parent.AddChildR(movie);
  movie->SetCallback(CountEnd);
  movie->Play(Movie::kNoNIS);
  At(150);
  movie->OnUpdate(16);
  movie->OnKeyPressed('A', {});
  movie->OnUpdate(16);
  EXPECT_FALSE(movie->m_skipping);
  EXPECT_EQ(ends(), 0);
  EXPECT_TRUE(parent.keys.empty());
  movie->OnKeyPressed(27, {});
  EXPECT_TRUE(movie->m_skipping);
  At(5000);
  EXPECT_EQ(movie->GetElapsedTime(), 150u);  // frozen while skipping
  EXPECT_EQ(ends(), 0);
  // The key itself just marks the movie as skipping. Without an abort fade this update ends it,
  // runs the callback, hides and disables the movie and closes the video.
  movie->OnUpdate(16);
  EXPECT_EQ(ends(), 1);
  EXPECT_FALSE(movie->m_visible);
  EXPECT_FALSE(movie->m_enabled);
  EXPECT_EQ(script.closes, 1);
  movie->OnUpdate(16);
  EXPECT_EQ(ends(), 1);  // disabled: no second end
}

TEST_F(MovieTest, SkippingWithATrackFadesToBlackOverTheAbortLength) {
  auto movie = Load("filenameA = 'data:sound\\\\intro', abortFadeOutLength = 2");
  movie->SetCallback(CountEnd);
  // With a track the elapsed time comes from the sound: 3.0 s gives 3,000 ms although the fake
  // clock stands still.
  movieSound.position = 3.0f;
  movie->Play(Movie::kNoNIS);
  ASSERT_EQ(movie->m_soundHandle, 21);
  EXPECT_EQ(movie->GetElapsedTime(), 3000u);
  movie->OnKeyPressed(32, {});
  EXPECT_EQ(movie->m_skipStart, 3.0f);
  // The skip starts at 3 s and lasts 2 s. At 4 s half is left, 127 of 255; at 4.5 s a quarter, 63;
  // at 5 s nothing, and the movie ends.
  const struct {
    float position;
    int brightness;
    int ends;
  } cases[] = {{4.0f, 127, 0}, {4.5f, 63, 0}, {5.0f, 0, 1}};
  for (const auto& c : cases) {
    movieSound.position = c.position;
    movie->OnUpdate(16);
    EXPECT_EQ(movie->m_brightness, c.brightness) << c.position;
    EXPECT_EQ(ends(), c.ends) << c.position;
  }
  // The track stops with a short fade and the ambient sound comes back.
  EXPECT_EQ(movieSound.stopped, (std::vector<std::pair<long, float>>{{21, 0.3f}}));
  // The ambient sound is switched off once by Play and on again once at the end.
  EXPECT_EQ(movieSound.ambient, (std::vector<bool>{false, true}));
  EXPECT_EQ(movie->m_soundHandle, -1);
}

TEST_F(MovieTest, MoviesEndWhenTheirFramesStopComing) {
  // In the last row the first update at 300 ms shows frame 300 / 100 + 1 = 4. At 600 ms it would
  // be frame 7, which is held at the clip's fifth and last, so the second update ends the movie.
  const struct {
    const char* name;
    int frames, msPerFrame, lastReached;
    int64_t clockStep;
    int updatesToEnd;
  } cases[] = {
      // Stays at frame 0 with the clock at 0 and fewer than 30 frames: ends at once.
      {"stuck short clip", 20, 0, 0, 0, 1},
      // Reaches frame 3 and stays there: 1,000 ms of 300 ms updates pass, the fourth ends it.
      {"frozen decoder", 40, 100, 3, 300, 5},
      // The last frame is reached: ends.
      {"last frame", 5, 100, 0, 300, 2},
  };
  for (const auto& c : cases) {
    script.frames = c.frames, script.msPerFrame = c.msPerFrame, script.lastReached = c.lastReached;
    ends() = 0;
    auto movie = Load("");
    movie->SetCallback(CountEnd);
    // The case before has moved the clock on, so it goes back to 0 before this play starts.
    At(0);
    movie->Play(Movie::kNoNIS);
    int updates = 0;
    int64_t now = 0;
    // The limit of 50 stops a movie that does not end from hanging the test; the count below then
    // fails instead.
    while (ends() == 0 && updates < 50) {
      now += c.clockStep;
      At(now);
      // The update is told 300 ms in each case, while the clock the video is asked with moves by
      // clockStep. So the first row can stand still in clip time and still be updated.
      movie->OnUpdate(300);
      ++updates;
    }
    EXPECT_EQ(updates, c.updatesToEnd) << c.name;
    EXPECT_FALSE(movie->m_visible) << c.name;
  }
}

TEST_F(MovieTest, NewFramesAreCopiedUprightIntoTheTexture) {
  // A width of 3 is no power of two, so the texture is 4 wide and the picture fills 3/4 of it. The
  // height of 2 fits exactly.
  script.width = 3, script.height = 2;
  auto movie = Load("");
  movie->Play(Movie::kNoNIS);
  ASSERT_NE(movie->m_texture, nullptr);
  EXPECT_EQ(movie->m_texture->getWidth(), 4);
  EXPECT_EQ(movie->m_texture->getHeight(), 2);
  EXPECT_FLOAT_EQ(movie->m_uvRight, 0.75f);
  EXPECT_FLOAT_EQ(movie->m_uvTop, 1.0f);
  // 250 ms is frame 3, the value expected in the red bytes.
  At(250);
  movie->OnUpdate(16);
  ASSERT_EQ(uploads().size(), 1u);
  const Upload& up = uploads()[0];
  // Just the picture's 3 columns are copied, not the texture's full width of 4.
  EXPECT_EQ(up.w, 3);
  EXPECT_EQ(up.h, 2);
  // Texture row 0 is the picture's bottom row (y 1); bytes red, green, blue, alpha.
  const std::vector<uint8_t> expected = {3, 1, 0, 255, 3, 1, 1, 255, 3, 1, 2, 255,
                                         3, 0, 0, 255, 3, 0, 1, 255, 3, 0, 2, 255};
  EXPECT_EQ(up.pixels, expected);
  movie->OnUpdate(16);  // the same frame again: nothing copied
  EXPECT_EQ(uploads().size(), 1u);
  // 350 ms is frame 4, a new one, so it is copied.
  At(350);
  movie->OnUpdate(16);
  EXPECT_EQ(uploads().size(), 2u);
}

TEST_F(MovieTest, WithNoMoviesNothingPlaysAndTheCallbackRunsAtOnce) {
  const char* argv[] = {"vr2", "-noMovies"};
  // Has to come before Play, after which moviesDisabled is set.
  CmdLine::Setup(2, argv);
  auto movie = Load("");
  movie->SetCallback(CountEnd);
  movie->Play(Movie::kNoNIS);
  EXPECT_TRUE(UI::moviesDisabled);
  // The callback runs inside Play, so whoever waits for the end of the movie is not left waiting.
  // The update that follows does not run it again.
  EXPECT_EQ(ends(), 1);
  EXPECT_EQ(movie->m_video, nullptr);
  EXPECT_TRUE(script.soundBuffers.empty());
  movie->OnUpdate(16);
  EXPECT_EQ(ends(), 1);
  EXPECT_EQ(DrawnAlpha(*movie), -1);
}

TEST_F(MovieTest, AMovieWithoutVideoOrCallbackHidesWithAWarning) {
  vr2test::ReportCapture reports;
  auto movie = Load("");
  // Updated without a Play before it. There is nothing to show and nobody to tell, so the movie
  // hides itself and warns; the second movie has a callback and ends through it.
  movie->OnUpdate(16);
  EXPECT_FALSE(movie->m_visible);
  EXPECT_FALSE(movie->m_enabled);
  EXPECT_TRUE(reports.contains("no video and no end callback"));
  auto withCallback = Load("");
  withCallback->SetCallback(CountEnd);
  withCallback->OnUpdate(16);
  EXPECT_EQ(ends(), 1);
}

TEST_F(MovieTest, FilesThatAreMissingOrCannotBeOpenedLeaveTheMovieNotPlaying) {
  vr2test::ReportCapture reports;
  auto missing = Load("filenameV = 'data:movies\\\\none.avi'");
  missing->Play(Movie::kNoNIS);
  EXPECT_EQ(missing->m_video, nullptr);
  EXPECT_TRUE(reports.contains("Unabled to find"));
  // The file is looked for before the video interface is asked, so no CreateVideo call was made.
  EXPECT_TRUE(script.soundBuffers.empty());

  movieSound.trackFound = false;
  auto noTrack = Load("filenameA = 'data:sound\\\\none'");
  noTrack->Play(Movie::kNoNIS);
  EXPECT_EQ(noTrack->m_video, nullptr);
  EXPECT_TRUE(reports.contains("Movie::Play : Unable to find sound file data:sound\\none"));
  // The ambient sound is not left off.
  EXPECT_EQ(movieSound.ambient, (std::vector<bool>{false, true}));

  // Here the file exists but the interface returns no video. Play leaves neither video nor
  // texture, and the next update ends the movie through its callback.
  script.openFails = true;
  auto broken = Load("");
  broken->SetCallback(CountEnd);
  broken->Play(Movie::kNoNIS);
  EXPECT_EQ(broken->m_video, nullptr);
  EXPECT_EQ(broken->m_texture, nullptr);
  broken->OnUpdate(16);
  EXPECT_EQ(ends(), 1);
}

TEST_F(MovieTest, APlayOwnsItsBuffersAndTextureAndACloneSharesOnlyTheTexture) {
  TextureRegistry* registry = TextureRegistry::instance();
  auto movie = Load("");
  movie->Play(Movie::kNoNIS);
  Texture* first = movie->m_texture;
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(script.soundBuffers.size(), 1u);
  // The video works directly in the movie's own sound buffer, so the buffer must stay in place as
  // long as the video lives.
  EXPECT_EQ(script.soundBuffers[0], movie->m_soundBuffer.data());
  EXPECT_EQ(movie->m_soundBuffer.size(), 5120u);
  EXPECT_EQ(registry->referenceCount(first), 1);
  {
    // The clone takes its own reference to the texture but no video, buffers or file name, so
    // destroying it cannot end the original's play. Its reference is given back at the end of the
    // block.
    std::unique_ptr<UI::InterfaceElement> copy(movie->clone());
    auto* clone = dynamic_cast<Movie*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->m_texture, first);
    EXPECT_EQ(registry->referenceCount(first), 2);
    EXPECT_EQ(clone->m_video, nullptr);
    EXPECT_TRUE(clone->m_frameBuffer.empty());
    EXPECT_TRUE(clone->m_soundBuffer.empty());
    EXPECT_EQ(clone->m_filenameV, "");
    EXPECT_EQ(script.open, 1);
  }
  EXPECT_EQ(registry->referenceCount(first), 1);
  const size_t textures = registry->size();
  // A second play replaces the video and the texture of the first. The registry's size stays the
  // same, so the old texture was let go; first is not used after this point.
  movie->Play(Movie::kNoNIS);
  EXPECT_EQ(script.open, 1);  // the first video is destroyed
  EXPECT_EQ(registry->size(), textures);
  ASSERT_EQ(script.soundBuffers.size(), 2u);
  EXPECT_EQ(script.soundBuffers[1], movie->m_soundBuffer.data());
  // Stop destroys the video and gives back the last reference to the texture, which leaves the
  // registry one entry smaller.
  movie->Stop();
  EXPECT_EQ(movie->m_texture, nullptr);
  EXPECT_EQ(script.open, 0);
  EXPECT_EQ(registry->size(), textures - 1);
}

// The real decoder through the program's own factory.
class DecodedMovieTest : public MovieTest {
 protected:
  void SetUp() override {
    MovieTest::SetUp();
    // Takes the fake out and keeps it. With no instance set, the program's own factory makes the
    // real interface when one is needed.
    m_fake = VideoInterface::SetInstanceForTests(nullptr);
    ASSERT_TRUE(BinkCFM_Init());
  }
  void TearDown() override {
    // The real interface goes before the decoder is shut down. Then the fake is put back, so that
    // the base's TearDown finds the state its SetUp left.
    VideoInterface::ExitInterface();
    BinkCFM_DeInit();
    VideoInterface::SetInstanceForTests(std::move(m_fake));
    MovieTest::TearDown();
  }
  std::unique_ptr<VideoInterface> m_fake;
};

TEST_F(DecodedMovieTest, AClipOpensAndBrokenClipsFailThePlay) {
  MovieClip clip;
  clip.width = 64, clip.height = 48, clip.frames = 30, clip.rateNum = 10;
  // Overwrites the placeholder written by the base's SetUp with a clip that can be decoded.
  ASSERT_TRUE(writeMovieClip((dir.path() / "movies" / "intro.avi").string(), clip));
  auto movie = Load("");
  movie->Play(Movie::kNoNIS);
  ASSERT_NE(movie->m_video, nullptr);
  EXPECT_EQ(movie->m_texture->getWidth(), 64);
  // The height of 48 is rounded up to 64, so the picture reaches up to 48 / 64 = 0.75 of the
  // texture; the width of 64 fits already.
  EXPECT_EQ(movie->m_texture->getHeight(), 64);
  EXPECT_FLOAT_EQ(movie->m_uvTop, 0.75f);
  movie->Stop();

  const std::string whole = dir.read("movies/intro.avi");
  vr2test::ReportCapture reports;
  // One clip is cut off after 40 bytes, the other is 300 bytes of plain text. Both must fail in
  // Play and still reach the callback at the next update.
  for (const std::string& bytes : {whole.substr(0, 40), std::string(300, 'x')}) {
    dir.write("movies/broken.avi", bytes);
    ends() = 0;
    auto broken = Load("filenameV = 'data:movies\\\\broken.avi'");
    broken->SetCallback(CountEnd);
    broken->Play(Movie::kNoNIS);
    EXPECT_EQ(broken->m_video, nullptr);
    broken->OnUpdate(16);
    EXPECT_EQ(ends(), 1);
  }
  EXPECT_TRUE(reports.contains("is not a movie that can be played"));
}

}  // namespace
}  // namespace widgetstest
