// The program played with the mouse on the X display: "-input" plays a script through the
// window's own events on the bundled skirmish and "-frames" reads the drawn frames back. The
// camera turns to look down on the local fleet; a click selects it, a band box selects it
// again, and the movement disc with two right clicks moves it. From the camera's starting
// distance the fleet is a few pixels of marks, so its move shows in the order's feedback line
// (its ships cover a pixel or two in the run's frames).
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
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/run_paths.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Frames of the script below (pictures are written of the even ones).
constexpr int kFleetShown = 18;      // the camera looks down on the fleet, nothing selected
constexpr int kClickDisc = 36;       // the disc of the fleet selected by a click
constexpr int kNoSelection = 56;     // a click on empty space emptied the selection: no disc
constexpr int kBandBox = 64;         // the band box is being dragged
constexpr int kBandBoxDisc = 80;     // the disc of the fleet selected by the band box
constexpr int kOrder = 84;           // the right click at the destination
// The move's feedback line is drawn fully from here on: how much of it the first frames after
// the order show varies with the machine's load (6 to 20 pixels at frame 100).
constexpr int kFeedbackFrom = 120;
constexpr int kLast = 300;        // the cursor goes to the left edge
constexpr int kPanned = 340;

// "<frame> <x> <y> <left> <right> [<key>...]", the cursor in normalised units, y up.
constexpr const char* kScript =
    "1 0.5 0.5 0 0\n"
    "# The right button dragged upwards turns the camera to look down on the fleet.\n"
    "5 0.5 0.5 0 1\n7 0.5 0.45 0 1\n9 0.5 0.4 0 1\n11 0.5 0.35 0 1\n13 0.5 0.3 0 1\n15 0.5 0.3 0 0\n"
    "# A click on the fleet selects it; a right click opens the disc; Escape closes it.\n"
    "18 0.5 0.5 0 0\n20 0.5 0.5 1 0\n21 0.5 0.5 0 0\n"
    "24 0.52 0.5 0 1\n25 0.52 0.5 0 0\n"
    "38 0.52 0.5 0 0 27\n39 0.52 0.5 0 0\n"
    "# A click on empty space selects nothing, so a right click opens no disc.\n"
    "42 0.15 0.85 0 0\n43 0.15 0.85 1 0\n44 0.15 0.85 0 0\n"
    "46 0.52 0.5 0 1\n47 0.52 0.5 0 0\n"
    "# A band box over the fleet selects it; the disc opens again.\n"
    "58 0.4 0.6 0 0\n60 0.4 0.6 1 0\n62 0.5 0.5 1 0\n64 0.6 0.4 1 0\n66 0.6 0.4 0 0\n"
    "70 0.52 0.5 0 1\n71 0.52 0.5 0 0\n"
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
  int marks = 0;     // strongly coloured pixels near the fleet: its ships and their marks
  int boxGreen = 0;  // the band box outline's green anywhere
};

Counts count(const Picture& p) {
  Counts c;
  const float cx = (p.width - 1) * 0.5f, cy = (p.height - 1) * 0.5f;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const Rgb& px = p.at(x, y);
      const float d = std::hypot(x - cx, y - cy);
      const bool blueish = px.b >= 20 && px.b > px.r + 15 && px.b > px.g + 5;
      const bool feedback = px.b >= 40 && std::abs(px.r - 0.6f * px.b) <= 6 && std::abs(px.g - 0.8f * px.b) <= 6;
      const bool green = px.g > px.r + 40 && px.g > px.b + 40;
      if (blueish && d < 90) ++c.disc;
      if (feedback) ++c.feedback;
      if (green) ++c.boxGreen;
      if (green && d < 12) ++c.marks;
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
    std::ofstream(m_copy.root() / "play.txt") << kScript;
  }
  std::string program() const { return m_copy.program(); }
  Counts frame(int number) const {
    char name[32];
    std::snprintf(name, sizeof name, "frame%05d.tga", number);
    const Picture picture = readPicture(m_root / "frames" / name);
    EXPECT_EQ(picture.width, kWidth) << name;
    return picture.width == kWidth ? count(picture) : Counts{};
  }

  // A copy of the program of its own keeps its profiles and preferences to itself.
  const vr2test::ProgramCopy m_copy{"program-play"};
  const fs::path& m_root = m_copy.root();
};

TEST_F(ProgramPlay, TheMouseSelectsByClickAndBandBoxAndMovesTheFleetWithTheDisc) {
  const std::string path = program();
  const vr2test::LauncherPrefs prefs(path.c_str());
  vr2test::ProgramSetting setting;
  setting.env = {{"ALSOFT_DRIVERS", "null"}};
  const vr2test::Child child =
      vr2test::StartProgram(path.c_str(),
                            {"-w", std::to_string(kWidth), "-h", std::to_string(kHeight), "-load", "TwinRocks", "-input",
                             (m_root / "play.txt").string(), "-frames", (m_root / "frames").string(), "-every", "2"},
                            setting);
  ASSERT_GT(child.pid, 0);
  std::string output;
  const int status = vr2test::FinishProgram(child, output);
  // The script's end ends the program, which ends the match as a player's quit does.
  ASSERT_TRUE(WIFEXITED(status)) << output;
  ASSERT_EQ(WEXITSTATUS(status), 0) << output;
  ASSERT_NE(output.find("GameObj: the match ends at frame"), std::string::npos) << output;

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

}  // namespace
