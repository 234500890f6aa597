// The program played with the mouse on the X display: "-input" plays a script through the
// window's own events on the bundled skirmish and "-frames" reads the drawn frames back. The
// camera turns to look down on the local fleet; a click selects it, a band box selects it
// again, and the movement disc with two right clicks moves it. From the camera's starting
// distance the fleet is a few pixels of marks, so its move shows in the order's feedback line
// (its ships cover a pixel or two in the run's frames); close up, with the camera following the
// carrier, a frigate's move shows in its own hull's pixels and the carrier's engines in their sparks.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/run_paths.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The scripts that play with the fleet start once it has arrived: their frames, and those of the
// pictures checked, count from there.
constexpr int kArrival = vr2test::kFleetArrivalFrames;

std::string afterArrival(const std::string& script) { return vr2test::ScriptLater(script, kArrival); }

// Frames of the script below (pictures are written of the even ones).
constexpr int kFleetShown = kArrival + 18;   // the camera looks down on the fleet, nothing selected
constexpr int kClickDisc = kArrival + 36;    // the disc of the fleet selected by a click
constexpr int kNoSelection = kArrival + 56;  // a click on empty space emptied the selection: no disc
constexpr int kBandBox = kArrival + 64;      // the band box is being dragged
constexpr int kBandBoxDisc = kArrival + 80;  // the disc of the fleet selected by the band box
constexpr int kOrder = kArrival + 84;        // the right click at the destination
// The move's feedback line is drawn fully from here on: how much of it the first frames after
// the order show varies with the machine's load (6 to 20 pixels 16 frames after it).
constexpr int kFeedbackFrom = kArrival + 120;
constexpr int kLast = kArrival + 300;  // the cursor goes to the left edge
constexpr int kPanned = kArrival + 340;

// "<frame> <x> <y> <left> <right> [<key>...]", the cursor in normalised units, y up; played
// after the arrival.
constexpr const char* kScript =
    "1 0.5 0.5 0 0\n"
    "# The right button dragged upwards turns the camera to look down on the fleet.\n"
    "5 0.5 0.5 0 1\n7 0.5 0.45 0 1\n9 0.5 0.4 0 1\n11 0.5 0.35 0 1\n13 0.5 0.3 0 1\n15 0.5 0.3 0 0\n"
    "# A click on the fleet selects it; a right click beside it opens the disc out to the cursor;\n"
    "# Escape closes it.\n"
    "18 0.5 0.5 0 0\n20 0.5 0.5 1 0\n21 0.5 0.5 0 0\n"
    "24 0.56 0.5 0 1\n25 0.56 0.5 0 0\n"
    "38 0.56 0.5 0 0 27\n39 0.56 0.5 0 0\n"
    "# A click on empty space selects nothing, so a right click opens no disc.\n"
    "42 0.15 0.85 0 0\n43 0.15 0.85 1 0\n44 0.15 0.85 0 0\n"
    "46 0.56 0.5 0 1\n47 0.56 0.5 0 0\n"
    "# A band box over the fleet selects it; the disc opens again.\n"
    "58 0.4 0.6 0 0\n60 0.4 0.6 1 0\n62 0.5 0.5 1 0\n64 0.6 0.4 1 0\n66 0.6 0.4 0 0\n"
    "70 0.56 0.5 0 1\n71 0.56 0.5 0 0\n"
    "# A right click on the disc moves the fleet there.\n"
    "82 0.6 0.4 0 0\n84 0.6 0.4 0 1\n85 0.6 0.4 0 0\n"
    "# The cursor at the left edge pans the camera.\n"
    "300 0.6 0.4 0 0\n302 0 0.5 0 0\n340 0 0.5 0 0\n";

struct Rgb {
  int r, g, b;
};

// A picture written by -frames: 32-bit true colour, bottom row first; rows are kept top first.
struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  const Rgb& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

Picture readPicture(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Picture picture;
  if (bytes.size() < 18) return picture;
  const auto byte = [&](size_t i) { return static_cast<int>(static_cast<uint8_t>(bytes[i])); };
  const int width = byte(12) | byte(13) << 8, height = byte(14) | byte(15) << 8;
  const size_t start = 18 + size_t(byte(0));
  if (byte(16) != 32 || bytes.size() < start + size_t(width) * size_t(height) * 4) return picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(size_t(width) * size_t(height));
  const bool topFirst = (byte(17) & 0x20) != 0;
  for (int row = 0; row < height; ++row) {
    const int y = topFirst ? row : height - 1 - row;
    for (int x = 0; x < width; ++x) {
      const size_t i = start + (size_t(row) * size_t(width) + size_t(x)) * 4;
      picture.pixels[size_t(y) * size_t(width) + size_t(x)] = {byte(i + 2), byte(i + 1), byte(i)};
    }
  }
  return picture;
}

struct Counts {
  int disc = 0;      // the disc's blue within its radius around the fleet
  int feedback = 0;  // the move feedback's hue: red, green, blue as 0.6 : 0.8 : 1
  int marks = 0;     // green-led pixels near the fleet: its ships' dots and their marks
  int boxGreen = 0;  // the band box outline's green anywhere above the taskbar
};

// The taskbar's strip along the bottom, with its green build-queue button.
constexpr int kTaskbarHeight = 40;

// The fleet's own overlays, drawn while it is selected or under the mouse, share colours with
// what the checks look for: its name above it in the friendly blue-white of the move feedback,
// its command icon (a striped square, blue for a move) on its right, and its health bar under
// it in the health colour's green. The feedback count leaves out the name's band and the fleet's
// own few pixels (its hulls under the disc's translucent blue can take the feedback's hue), the
// disc count the icon's square (the disc reaches the cursor, well past the icon, and the order's
// line runs down to the right below the name); the health bar is told by its exact colour.
bool nameBand(int x, int y, float cx, float cy) { return std::abs(x - cx) < 64 && y > cy - 30 && y < cy - 8; }
bool iconSquare(int x, int y, float cx, float cy) { return x > cx + 8 && x < cx + 56 && std::abs(y - cy) < 20; }
bool healthBarGreen(const Rgb& px) {
  return std::abs(px.r - 51) <= 2 && std::abs(px.g - 230) <= 2 && std::abs(px.b - 51) <= 2;
}

Counts count(const Picture& p) {
  Counts c;
  const float cx = (p.width - 1) * 0.5f, cy = (p.height - 1) * 0.5f;
  for (int y = 0; y < p.height - kTaskbarHeight; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const Rgb& px = p.at(x, y);
      const float d = std::hypot(x - cx, y - cy);
      // The disc's blue is far from red; the sky's blue-white stars are not (64, 70, 82).
      const bool blueish = px.b >= 20 && px.b > 2 * px.r && px.b > px.g + 5;
      // The feedback's hue to within rounding: the stars' 0.7 : 0.8 : 1 is 3 off at a blue of 92.
      const bool feedback = px.b >= 40 && std::abs(px.r - 0.6f * px.b) <= 2 && std::abs(px.g - 0.8f * px.b) <= 2;
      const bool green = px.g > px.r + 40 && px.g > px.b + 40 && !healthBarGreen(px);
      if (blueish && d < 90 && !iconSquare(x, y, cx, cy)) ++c.disc;
      if (feedback && d >= 8 && !nameBand(x, y, cx, cy)) ++c.feedback;
      if (green) ++c.boxGreen;
      // The fleet's dots take the sensors' friendly colour (0.3, 0.9, 0.4): over the feedback
      // line's blue-white, where the fleet sits after its move, blue comes within 20 of green.
      const bool mark = px.g >= 100 && px.g > px.r + 40 && px.g > px.b + 10 && !healthBarGreen(px);
      if (mark && d < 12) ++c.marks;
    }
  }
  return c;
}

class ProgramPlay : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    unsetenv("VR2_OFFSCREEN");
    unsetenv("VR2_Root");
    fs::create_directories(m_copy.root() / "frames");
  }
  std::string program() const { return m_copy.program(); }
  Picture picture(int number) const {
    char name[32];
    std::snprintf(name, sizeof name, "frame%05d.tga", number);
    Picture picture = readPicture(m_root / "frames" / name);
    EXPECT_EQ(picture.width, kWidth) << name;
    return picture;
  }
  Counts frame(int number) const {
    const Picture p = picture(number);
    return p.width == kWidth ? count(p) : Counts{};
  }
  // Plays script on the bundled skirmish (or on what level names), writing the frames from
  // frame from on whose number is a multiple of every (a picture costs the program more than
  // its frame: only those a test reads are written); false (with the output) when the program
  // does not end well.
  void play(const std::string& script, int every, int from,
            const std::vector<std::string>& level = {"-load", "TwinRocks"}) {
    std::ofstream(m_root / "play.txt", std::ios::trunc) << script;
    // One program on the display at a time: two windows side by side take each other's mouse.
    // The built program's lock is the one every test that starts the program takes.
    const vr2test::LauncherPrefs shared(vr2test::ProgramPath());
    const std::string path = program();
    const vr2test::LauncherPrefs prefs(path.c_str());
    vr2test::ProgramSetting setting;
    setting.env = {{"ALSOFT_DRIVERS", "null"}};
    std::vector<std::string> args{"-w", std::to_string(kWidth), "-h", std::to_string(kHeight)};
    args.insert(args.end(), level.begin(), level.end());
    for (const std::string& arg : {std::string("-input"), (m_root / "play.txt").string(), std::string("-frames"),
                                   (m_root / "frames").string(), std::string("-every"), std::to_string(every),
                                   std::string("-from"), std::to_string(from)})
      args.push_back(arg);
    const vr2test::Child child = vr2test::StartProgram(path.c_str(), args, setting);
    ASSERT_GT(child.pid, 0);
    std::string output;
    const int status = vr2test::FinishProgram(child, output);
    // The script's end ends the program, which ends the match as a player's quit does.
    ASSERT_TRUE(WIFEXITED(status)) << output;
    ASSERT_EQ(WEXITSTATUS(status), 0) << output;
    ASSERT_NE(output.find("GameObj: the match ends at frame"), std::string::npos) << output;
  }

  // A copy of the program of its own keeps its profiles and preferences to itself.
  const vr2test::ProgramCopy m_copy{"program-play"};
  const fs::path& m_root = m_copy.root();
};

TEST_F(ProgramPlay, TheMouseSelectsByClickAndBandBoxAndMovesTheFleetWithTheDisc) {
  ASSERT_NO_FATAL_FAILURE(play(afterArrival(kScript), 2, kFleetShown));

  const Counts shown = frame(kFleetShown);
  EXPECT_GE(shown.marks, 3) << "the fleet is drawn at the screen's centre";
  EXPECT_LT(shown.disc, 20);
  EXPECT_GE(frame(kClickDisc).disc, 100) << "a click selected the fleet";
  EXPECT_LT(frame(kNoSelection).disc, 20) << "nothing selected, no disc";
  EXPECT_GE(frame(kBandBox).boxGreen, 200) << "the band box's outline";
  EXPECT_GE(frame(kBandBoxDisc).disc, 100) << "the band box selected the fleet";
  // The move is given once: no feedback before it (once the camera looks down), its line after.
  for (int f = kFleetShown; f <= kOrder; f += 2) EXPECT_LT(frame(f).feedback, 5) << "frame " << f << " before the order";
  for (int f = kFeedbackFrom; f <= kLast; f += 20) EXPECT_GE(frame(f).feedback, 15) << "frame " << f;
  EXPECT_LT(frame(kOrder + 2).disc, 20) << "the disc closes with the order";
  // Panning left takes the fleet away from the screen's centre.
  EXPECT_GE(frame(kLast).marks, 3);
  EXPECT_EQ(frame(kPanned).marks, 0);
}

// The right button turns the camera to look down on the fleet, and the wheel, a step every other
// frame up to frame 81, brings it close to the fleet's hulls.
constexpr const char* kCloseUpSteps =
    "1 0.5 0.5 0 0\n"
    "# The right button dragged upwards turns the camera to look down on the fleet.\n"
    "5 0.5 0.5 0 1\n7 0.5 0.45 0 1\n9 0.5 0.4 0 1\n11 0.5 0.35 0 1\n13 0.5 0.3 0 1\n15 0.5 0.3 0 0\n"
    "# The wheel, a step every other frame, brings the camera close to the fleet's hulls.\n"
    "20 0.5 0.5 0 0 3\n21 0.5 0.5 0 0\n22 0.5 0.5 0 0 3\n23 0.5 0.5 0 0\n24 0.5 0.5 0 0 3\n25 0.5 0.5 0 0\n26 0.5 0.5 0 0 3\n27 0.5 0.5 0 0\n"
    "28 0.5 0.5 0 0 3\n29 0.5 0.5 0 0\n30 0.5 0.5 0 0 3\n31 0.5 0.5 0 0\n32 0.5 0.5 0 0 3\n33 0.5 0.5 0 0\n34 0.5 0.5 0 0 3\n35 0.5 0.5 0 0\n"
    "36 0.5 0.5 0 0 3\n37 0.5 0.5 0 0\n38 0.5 0.5 0 0 3\n39 0.5 0.5 0 0\n40 0.5 0.5 0 0 3\n41 0.5 0.5 0 0\n42 0.5 0.5 0 0 3\n43 0.5 0.5 0 0\n"
    "44 0.5 0.5 0 0 3\n45 0.5 0.5 0 0\n46 0.5 0.5 0 0 3\n47 0.5 0.5 0 0\n48 0.5 0.5 0 0 3\n49 0.5 0.5 0 0\n50 0.5 0.5 0 0 3\n51 0.5 0.5 0 0\n"
    "52 0.5 0.5 0 0 3\n53 0.5 0.5 0 0\n54 0.5 0.5 0 0 3\n55 0.5 0.5 0 0\n56 0.5 0.5 0 0 3\n57 0.5 0.5 0 0\n58 0.5 0.5 0 0 3\n59 0.5 0.5 0 0\n"
    "60 0.5 0.5 0 0 3\n61 0.5 0.5 0 0\n62 0.5 0.5 0 0 3\n63 0.5 0.5 0 0\n64 0.5 0.5 0 0 3\n65 0.5 0.5 0 0\n66 0.5 0.5 0 0 3\n67 0.5 0.5 0 0\n"
    "68 0.5 0.5 0 0 3\n69 0.5 0.5 0 0\n70 0.5 0.5 0 0 3\n71 0.5 0.5 0 0\n72 0.5 0.5 0 0 3\n73 0.5 0.5 0 0\n74 0.5 0.5 0 0 3\n75 0.5 0.5 0 0\n"
    "76 0.5 0.5 0 0 3\n77 0.5 0.5 0 0\n78 0.5 0.5 0 0 3\n79 0.5 0.5 0 0\n80 0.5 0.5 0 0 3\n81 0.5 0.5 0 0\n";

// A hull pixel lit in the local player's base colour: far bluer than the hull texture or the
// lights alone make it, and bright enough to be lit.
bool teamBlue(const Rgb& px) { return px.b >= 80 && px.b * 2 > px.r * 5 && px.b * 5 > px.g * 7; }

// Close up, the local fleet's hulls are drawn lit in its owner's base colour (the first slot's
// blue, over the blue-grey plates): pixels far bluer than the hull texture or the lights alone
// make them, bright enough to be lit, around the screen's centre where the camera looks. Until
// the state files spoke the back end's codes and the backdrop brought its lights, the hulls were
// black on the black sky.
TEST_F(ProgramPlay, CloseUpTheFleetsHullsAreLitInTheirTeamColour) {
  std::ostringstream closeUp;
  closeUp << kCloseUpSteps << "120 0.5 0.5 0 0\n";
  constexpr int kClose = 120;
  ASSERT_NO_FATAL_FAILURE(play(closeUp.str().c_str(), kClose, kClose));
  const Picture p = picture(kClose);
  ASSERT_EQ(p.width, kWidth);
  int team = 0, near = 0, bright = 0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const Rgb& px = p.at(x, y);
      if (!teamBlue(px)) continue;
      ++team;
      if (std::abs(x - p.width / 2) < 160 && std::abs(y - p.height / 2) < 160) ++near;
      if (px.b >= 160) ++bright;
    }
  }
  EXPECT_GE(team, 2000) << "the hulls cover much of the picture in the team's blue";
  EXPECT_GE(near, team * 3 / 4) << "where the camera looks";
  EXPECT_GE(bright, 500) << "faces turned to the key light";
}

// Close up, the carrier's modules are drawn on its hardpoints: the same close-up played again
// with the sensor mast's and the fabrication bay's types made invisible (their definitions laid
// loose beside the archives, with "visible" 0) loses a group of pixels, all within the carrier's
// hull on the screen, and nothing else changes.
TEST_F(ProgramPlay, CloseUpTheCarriersModulesAreDrawnOnItsHardpoints) {
  std::ostringstream closeUp;
  closeUp << kCloseUpSteps << "100 0.5 0.5 0 0\n";
  constexpr int kClose = 100;
  // Loose files win over the archives only with "-overrideBigFile"; both plays take it, so that
  // the definitions alone tell them apart.
  const std::vector<std::string> level{"-load", "TwinRocks", "-overrideBigFile"};
  ASSERT_NO_FATAL_FAILURE(play(closeUp.str().c_str(), kClose, kClose, level));
  const Picture shown = picture(kClose);
  ASSERT_EQ(shown.width, kWidth);
  // The program takes the first folder "data" holding the main archive on its way up: links to
  // the built archives make one of its own, and the loose definitions sit beside them.
  const fs::path data = m_root / "data";
  fs::create_directories(data);
  for (const fs::directory_entry& entry : fs::directory_iterator(vr2test::RunDataPath())) {
    if (!entry.is_regular_file()) continue;
    std::error_code error;
    fs::create_hard_link(entry.path(), data / entry.path().filename(), error);
    if (error) fs::copy_file(entry.path(), data / entry.path().filename());
  }
  for (const std::string name : {"Tarn_SensorArray", "Tarn_ProductionModule"}) {
    std::ifstream in(fs::path(vr2test::SourcePath()) / "data" / "SubSystem" / name / (name + ".subs"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty()) << name;
    fs::create_directories(data / "SubSystem" / name);
    std::ofstream(data / "SubSystem" / name / (name + ".subs")) << text << "NewSubSystemType.visible = 0\n";
  }
  ASSERT_NO_FATAL_FAILURE(play(closeUp.str().c_str(), kClose, kClose, level));
  const Picture hidden = picture(kClose);
  ASSERT_EQ(hidden.width, kWidth);
  int changed = 0, far = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Rgb& a = shown.at(x, y);
      const Rgb& b = hidden.at(x, y);
      if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 30) continue;
      ++changed;
      if (std::abs(x - kWidth / 2) > 160 || std::abs(y - kHeight / 2) > 160) ++far;
    }
  }
  // The mast seen from above and the bay's flank take some tens of pixels. A scripted play draws
  // the same pictures on every run, whatever the machine's load.
  EXPECT_GE(changed, 30) << "the modules' pixels";
  EXPECT_EQ(far, 0) << "pixels changed away from the carrier";
}

// The heads-up layers over the bundled skirmish: a ship under the mouse shows its health bar
// under it, and the taskbar along the bottom opens the build-queue menu with the carrier's row.
constexpr int kOverShip = kArrival + 30;    // the cursor rests on the carrier
constexpr int kAway = kArrival + 50;        // the cursor elsewhere, nothing selected
constexpr int kMenuClosed = kArrival + 60;  // the cursor on the taskbar's build-queue button
constexpr int kMenuOpen = kArrival + 90;    // after the click
constexpr const char* kHudScript =
    "1 0.5 0.5 0 0\n"
    "5 0.5 0.5 0 1\n7 0.5 0.45 0 1\n9 0.5 0.4 0 1\n11 0.5 0.35 0 1\n13 0.5 0.3 0 1\n15 0.5 0.3 0 0\n"
    "# The carrier, a few pixels left of the screen's centre, where the camera looks at the\n"
    "# middle of the whole fleet.\n"
    "18 0.495 0.503 0 0\n"
    "40 0.3 0.7 0 0\n"
    "# The taskbar's build-queue button, low on the right of the screen.\n"
    "56 0.769 0.042 0 0\n70 0.769 0.042 1 0\n71 0.769 0.042 0 0\n90 0.769 0.042 0 0\n";

struct HudCounts {
  int healthBar = 0;  // the health colour's green in a band under the screen's centre
  int taskbar = 0;    // the taskbar strip's dark blue along the bottom
  int menuRow = 0;    // the build-queue row's dark slate at the top right
};

HudCounts countHud(const Picture& p) {
  HudCounts c;
  const int cx = p.width / 2, cy = p.height / 2;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const Rgb& px = p.at(x, y);
      if (px.g > 180 && px.r < 110 && px.b < 110 && std::abs(x - cx) < 30 && y > cy + 3 && y < cy + 20) ++c.healthBar;
      const bool dark = px.r <= 25 && px.b >= px.r + 8 && px.b <= 45;
      if (dark && y >= p.height - 30) ++c.taskbar;
      if (dark && px.g >= 18 && x >= 440 && y >= 45 && y < 100) ++c.menuRow;
    }
  }
  return c;
}

TEST_F(ProgramPlay, AShipUnderTheMouseShowsItsHealthAndTheTaskbarOpensTheBuildQueue) {
  ASSERT_NO_FATAL_FAILURE(play(afterArrival(kHudScript), 10, kOverShip));
  const auto hud = [&](int number) {
    const Picture p = picture(number);
    return p.width == kWidth ? countHud(p) : HudCounts{};
  };
  const HudCounts over = hud(kOverShip), away = hud(kAway), closed = hud(kMenuClosed), open = hud(kMenuOpen);
  EXPECT_GE(over.healthBar, 12) << "the carrier's health bar";
  EXPECT_LT(away.healthBar, 4) << "no ship under the mouse, none selected";
  EXPECT_GE(closed.taskbar, 5000) << "the taskbar along the bottom";
  EXPECT_LT(closed.menuRow, 200) << "the build-queue menu is closed";
  EXPECT_GE(open.menuRow, 3000) << "the build-queue menu shows the carrier's row";
}

// After the close-up's steps the carrier is focused: the camera follows it from then on, so what
// else moves on the screen moves in the world.
constexpr const char* kFocusCarrier =
    "# The home key makes the camera follow the player's home ship, the carrier (a click on its hull\n"
    "# would pick whatever stands at that pixel: a module on its hardpoints or a fighter launching).\n"
    "100 0.5 0.5 0 0 36\n101 0.5 0.5 0 0\n";

// The hull pixels of the team's colour left of the carrier (the frigate beside it) and right of
// that line (the carrier): their counts and mean positions, and how many of the carrier's are
// at the blue's very top.
struct Hulls {
  int frigate = 0, carrier = 0, carrierSaturated = 0;
  float frigateX = 0, frigateY = 0, carrierX = 0, carrierY = 0;
};

constexpr int kCarrierLeftEdge = 220;  // the focused carrier's hull starts some 15 px right of it

Hulls hulls(const Picture& p) {
  Hulls h;
  for (int y = 0; y < p.height - kTaskbarHeight; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (!teamBlue(p.at(x, y))) continue;
      if (x < kCarrierLeftEdge) {
        ++h.frigate;
        h.frigateX += float(x);
        h.frigateY += float(y);
      } else {
        ++h.carrier;
        if (p.at(x, y).b >= 250) ++h.carrierSaturated;
        h.carrierX += float(x);
        h.carrierY += float(y);
      }
    }
  }
  if (h.frigate > 0) h.frigateX /= float(h.frigate), h.frigateY /= float(h.frigate);
  if (h.carrier > 0) h.carrierX /= float(h.carrier), h.carrierY /= float(h.carrier);
  return h;
}

// The ships are seen moving: with the camera close and following the carrier, the frigate beside
// it stays in place until a move order with the disc sends it to the lower left, and its hull is
// then drawn there, far from where it stood, while the carrier stays where it was.
TEST_F(ProgramPlay, CloseUpAShipOrderedToMoveIsDrawnWhereItWent) {
  std::ostringstream script;
  script << kCloseUpSteps << kFocusCarrier
         << "# A click on the frigate, the disc beside it, and the move to the lower left.\n"
            "300 0.234 0.47 0 0\n302 0.234 0.47 1 0\n303 0.234 0.47 0 0\n"
            "308 0.28 0.47 0 1\n309 0.28 0.47 0 0\n"
            "340 0.1 0.2 0 0\n370 0.1 0.2 0 1\n371 0.1 0.2 0 0\n"
            "390 0.9 0.9 0 0\n1200 0.9 0.9 0 0\n";
  // The camera has settled on the carrier some frames before the first picture.
  constexpr int kFocused = kArrival + 200, kBeforeOrder = kArrival + 250, kArrived = kArrival + 1200;
  ASSERT_NO_FATAL_FAILURE(play(afterArrival(script.str()), 50, kFocused));
  const auto at = [&](int number) {
    const Picture p = picture(number);
    return p.width == kWidth ? hulls(p) : Hulls{};
  };
  const Hulls focused = at(kFocused), before = at(kBeforeOrder), arrived = at(kArrived);
  ASSERT_GE(focused.frigate, 500) << "the frigate beside the carrier";
  ASSERT_GE(arrived.frigate, 500) << "the frigate on the screen after its move";
  ASSERT_GE(focused.carrier, 10000) << "the carrier close up";
  // The key light shows the skin's plates and seams, darkened where the hull shadows itself:
  // without the skin (or read at one texel) some nine in ten hull pixels were one saturated blue.
  EXPECT_LT(focused.carrierSaturated * 2, focused.carrier) << "a flat, saturated hull without its skin";
  // Before the order, nothing moves on the screen.
  EXPECT_LT(std::hypot(before.frigateX - focused.frigateX, before.frigateY - focused.frigateY), 10.0f);
  // After it, the frigate went down and to the left, towards the disc's destination.
  EXPECT_LT(arrived.frigateX, before.frigateX - 40.0f);
  EXPECT_GT(arrived.frigateY, before.frigateY + 60.0f);
  // The camera still looks at the carrier: the frigate moved, not the view (the carrier's pixels
  // drift by some ten over the run).
  EXPECT_LT(std::hypot(arrived.carrierX - before.carrierX, arrived.carrierY - before.carrierY), 20.0f);
}

}  // namespace

// The engine burns' sparks over the black sky: the team's burn colour, a blue-green with no red,
// added faintly. Neither the hulls (their blue is far above their green), the stars (grey-white),
// nor the overlays come near it.
bool burnGlow(const Rgb& px) { return px.r <= 6 && px.g >= 12 && std::abs(px.g - px.b) <= 8; }

// Close up and following the carrier while it comes out of hyperspace through its exit effect,
// its engines burn: the camera is near enough for the sparks, drawn in the burn's colour at the
// far end of its hull (the top of the screen, by its pods). With the sparks not drawn, no pixel
// has that colour.
TEST_F(ProgramPlay, CloseUpAMovingShipsEnginesBurnBehindIt) {
  std::ostringstream script;
  // While the fleet arrives the carrier is picked by a click on its hull ahead of the hangar and
  // followed with the focus key (F).
  script << kCloseUpSteps
         << "100 0.586 0.73 0 0\n102 0.586 0.73 1 0\n103 0.586 0.73 0 0\n104 0.586 0.73 0 0 70\n105 0.586 0.73 0 0\n"
         << "200 0.58 0.5 0 0\n";
  ASSERT_NO_FATAL_FAILURE(play(script.str().c_str(), 50, 150));
  for (const int number : {150, 200}) {
    const Picture p = picture(number);
    ASSERT_EQ(p.width, kWidth);
    int behind = 0, elsewhere = 0;
    for (int y = 0; y < p.height - kTaskbarHeight; ++y) {
      for (int x = 0; x < p.width; ++x) {
        if (!burnGlow(p.at(x, y))) continue;
        if (x >= 220 && x < 420 && y < 120) ++behind;
        else ++elsewhere;
      }
    }
    EXPECT_GE(behind, 50) << "frame " << number << ": the burn behind the carrier's engines";
    EXPECT_GE(behind, 4 * elsewhere) << "frame " << number << ": mostly there";
  }
}

// The space key opens the sensors view and closes it again: the camera flies out and the
// backdrop and lens flares dim to 0.4 of their brightness while the view is up, and come back
// when it is left.
constexpr const char* kSensorsView =
    "1 0.5 0.5 0 0\n"
    "60 0.5 0.5 0 0 32\n61 0.5 0.5 0 0\n"
    "140 0.5 0.5 0 0 32\n141 0.5 0.5 0 0\n"
    "220 0.5 0.5 0 0\n";

int brightPixels(const Picture& p) {
  int bright = 0;
  for (int y = 0; y < p.height - kTaskbarHeight; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const Rgb& px = p.at(x, y);
      if (px.r + px.g + px.b > 60) ++bright;
    }
  }
  return bright;
}

TEST_F(ProgramPlay, TheSpaceKeyFliesOutToTheSensorsViewAndBack) {
  ASSERT_NO_FATAL_FAILURE(play(kSensorsView, 20, 40));
  const int before = brightPixels(picture(40));
  const int up = brightPixels(picture(120));
  const int back = brightPixels(picture(220));
  EXPECT_GE(before, 200000) << "the nebula backdrop fills the main view";
  EXPECT_LT(up, before / 2) << "the backdrop is dimmed in the sensors view";
  EXPECT_GE(back, before * 9 / 10) << "and bright again once the view is left";
}

// A fight under the sensors view: on the staged level whose two fleets start 1,600 apart, the
// fleets meet as soon as they have arrived out of hyperspace (every frame steps the match at least
// once) while the space key has opened the sensors view. Each pass of the view's battle sweep over
// the fight puts a battle ping on the enemies, whose ring pulses in the battle's colour: red
// (1, 0.25, 0.2) while the fight goes badly for the player, green (0.3, 1, 0.4) while it goes
// well, both at 0.9 over the dark view. Pixels of exactly those rings come in bursts with the
// sweep; without the sensors view (no pings) the same fight shows fewer than 20 of them in any frame.
// Ctrl+E selects the player's fleet; the space key opens the sensors view, and the wheel brings its
// camera in to its nearest, where the rings around the fight's few ships span some tens of pixels
// (from the distance the view opens at, a ring is some 40 pixels across and shows 20 to 40 of them).
constexpr const char* kFightScript =
    "1 0.5 0.5 0 0\n"
    "10 0.5 0.5 0 0 17 69\n12 0.5 0.5 0 0\n"
    "30 0.5 0.5 0 0 32\n31 0.5 0.5 0 0\n"
    "40 0.5 0.5 0 0 3\n41 0.5 0.5 0 0\n42 0.5 0.5 0 0 3\n43 0.5 0.5 0 0\n44 0.5 0.5 0 0 3\n45 0.5 0.5 0 0\n"
    "46 0.5 0.5 0 0 3\n47 0.5 0.5 0 0\n48 0.5 0.5 0 0 3\n49 0.5 0.5 0 0\n50 0.5 0.5 0 0 3\n51 0.5 0.5 0 0\n"
    "52 0.5 0.5 0 0 3\n53 0.5 0.5 0 0\n54 0.5 0.5 0 0 3\n55 0.5 0.5 0 0\n56 0.5 0.5 0 0 3\n57 0.5 0.5 0 0\n"
    "58 0.5 0.5 0 0 3\n59 0.5 0.5 0 0\n"
    "230 0.5 0.5 0 0\n";

int battleRingPixels(const Picture& p) {
  int ring = 0;
  for (int y = 0; y < p.height - kTaskbarHeight; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const Rgb& px = p.at(x, y);
      const bool bad = px.r >= 200 && px.g >= 45 && px.g <= 80 && px.b >= 35 && px.b <= 70 && px.r > 3 * px.g;
      const bool good = px.g >= 200 && px.r >= 60 && px.r <= 100 && px.b >= 85 && px.b <= 120;
      if (bad || good) ++ring;
    }
  }
  return ring;
}

TEST_F(ProgramPlay, AFightUnderTheSensorsViewPulsesItsBattlePings) {
  vr2test::LayDataTreeWithLevel(m_root, vr2test::kCloseLevelName, vr2test::kCloseLevel);
  ASSERT_NO_FATAL_FAILURE(play(kFightScript, 5, 35, {"-load", vr2test::kCloseLevelName, "-superTurbo"}));
  std::vector<int> pulses;
  for (int number = 35; number <= 230; number += 5) {
    const Picture p = picture(number);
    ASSERT_EQ(p.width, kWidth);
    if (battleRingPixels(p) >= 50) pulses.push_back(number);
  }
  EXPECT_GE(pulses.size(), 3u) << "battle rings in frames " << testing::PrintToString(pulses);
}
