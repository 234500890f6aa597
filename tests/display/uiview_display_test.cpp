// uiview on the real display: a two-screen map (a filled frame with two lines, and a bordered
// panel above it), screens of widgets with their texts, lists, a table and a text input, drawn
// into TGA pictures whose pixels have the colours the files give.

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "display_fixture.h"
#include "support/run_paths.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

/// The picture uiview writes for the folder of dir with the events of "events.txt" and the
/// screen options, read bottom row first (blue, green, red, alpha); empty when it failed.
class Shot {
 public:
  Shot(const vr2test::TempDir& dir, const std::string& screens) {
    const fs::path uiview = fs::path(vr2test::ProgramPath()).parent_path() / "uiview";
    const std::string command = uiview.string() + " --data " + dir.path().string() + " " + screens + " --events " +
                                (dir.path() / "events.txt").string() + " --shot " + (dir.path() / "shot.tga").string() +
                                " 2>/dev/null";
    if (std::system(command.c_str()) == 0) m_picture = dir.read("shot.tga");
  }
  bool whole() const { return m_picture.size() == 18u + 800u * 600u * 4u; }
  /// Red, green and blue at (x, y) of the virtual screen.
  std::array<int, 3> at(int x, int y) const {
    const size_t offset = 18 + (static_cast<size_t>(599 - y) * 800 + static_cast<size_t>(x)) * 4;
    return {static_cast<unsigned char>(m_picture[offset + 2]), static_cast<unsigned char>(m_picture[offset + 1]),
            static_cast<unsigned char>(m_picture[offset])};
  }

 private:
  std::string m_picture;
};

TEST_F(Display, UiviewDrawsATwoScreenMap) {
  const vr2test::TempDir dir;
  dir.write("ui/map.lua",
            "Screens = { { filename = \"data:ui\\\\back.lua\", name = \"Back\", activated = 1 },\n"
            "            { filename = \"data:ui\\\\panel.lua\", name = \"Panel\", activated = 1 } }\n");
  dir.write("ui/back.lua",
            "Back = { size = {0, 0, 800, 600},\n"
            "  [1] = { type = \"Frame\", position = {0, 0}, size = {400, 600}, backgroundColor = {200, 0, 0, 255} },\n"
            "  [2] = { type = \"Line\", p1 = {420, 550}, p2 = {780, 550}, lineWidth = 8, color = {0, 255, 0, 255},"
            " above = 1 },\n"
            "  [3] = { type = \"Line\", p1 = {420, 450}, p2 = {780, 450}, lineWidth = 8, color = {255, 255, 0, 255},"
            " above = 0 } }\n");
  dir.write("ui/panel.lua",
            "Panel = { size = {500, 100, 200, 200},\n"
            "  [1] = { type = \"Frame\", position = {0, 0}, size = {200, 200}, backgroundColor = {0, 0, 200, 255},\n"
            "          borderColor = {255, 255, 255, 255}, borderWidth = 6 } }\n");
  dir.write("events.txt", "move 600 200\npress 600 200\nrelease 600 200\nframe\n");
  const Shot shot(dir, "--map 'data:ui\\map.lua' --show Back --show Panel");
  ASSERT_TRUE(shot.whole());
  auto at = [&](int x, int y) {
    const std::array<int, 3> c = shot.at(x, y);
    return Pixel{c[0], c[1], c[2]};
  };
  ExpectNear(at(100, 100), {200, 0, 0});
  ExpectNear(at(600, 200), {0, 0, 200});
  ExpectNear(at(502, 200), {255, 255, 255});
  // A horizontal line's width lies above its y, or below it with "above" 0.
  ExpectNear(at(600, 546), {0, 255, 0});
  ExpectNear(at(600, 554), {0, 0, 0});
  ExpectNear(at(600, 454), {255, 255, 0});
  ExpectNear(at(600, 446), {0, 0, 0});
  ExpectNear(at(450, 300), {0, 0, 0});
}

// Widgets from a screen file, with the bundled font in the folder: a clicked radio button
// shows its pressed colour and its neighbour stays up, the progress bar fills half, and the
// text button's and the label's texts leave light pixels on their backgrounds.
TEST_F(Display, UiviewDrawsWidgetsWithTheirTexts) {
  const vr2test::TempDir dir;
  dir.write("ui/w.lua",
            "W = { size = {0, 0, 800, 600},\n"
            "  [1] = { type = 'TextButton', name = 'tb', position = {20, 100}, size = {160, 40},"
            " backgroundColor = {0, 0, 200, 255}, Text = { color = {255, 255, 255, 255} }, text = 'Go there now' },\n"
            "  [2] = { type = 'TextLabel', name = 'l', position = {20, 180}, size = {300, 30},"
            " backgroundColor = {60, 60, 60, 255}, Text = { color = {255, 255, 255, 255} }, text = 'Hello world' },\n"
            "  [3] = { type = 'ProgressBar', name = 'p', position = {20, 260}, size = {200, 20},"
            " backgroundColor = {0, 0, 255, 255}, progress = 50, progressColor = {255, 255, 0, 255} },\n"
            "  [4] = { type = 'RadioButton', name = 'r1', position = {400, 20}, size = {60, 30},"
            " backgroundColor = {90, 90, 90, 255}, pressedColor = {255, 128, 0, 255} },\n"
            "  [5] = { type = 'RadioButton', name = 'r2', position = {400, 60}, size = {60, 30},"
            " backgroundColor = {90, 90, 90, 255}, pressedColor = {255, 128, 0, 255} } }\n");
  fs::create_directories(dir.path() / "UI" / "Font");
  fs::copy_file(fs::path(vr2test::DataTreePath()) / "UI" / "Font" / "default.qcf",
                dir.path() / "UI" / "Font" / "default.qcf");
  dir.write("events.txt", "press 430 35\nrelease 430 35\nframe\n");
  const Shot shot(dir, "--screen 'data:ui\\w.lua' --name W --show W");
  ASSERT_TRUE(shot.whole());
  auto at = [&](int x, int y) {
    const std::array<int, 3> c = shot.at(x, y);
    return Pixel{c[0], c[1], c[2]};
  };
  auto light = [&](int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const Pixel p = at(x, y);
        count += p.r > 180 && p.g > 180 && p.b > 180;
      }
    return count;
  };
  ExpectNear(at(430, 35), {255, 128, 0});
  ExpectNear(at(430, 75), {90, 90, 90});
  ExpectNear(at(60, 270), {255, 255, 0});
  ExpectNear(at(180, 270), {0, 0, 255});
  EXPECT_GT(light(20, 100, 180, 140), 20);
  EXPECT_GT(light(20, 180, 320, 210), 20);
  EXPECT_EQ(light(20, 212, 320, 250), 0);
}

// A list box whose clicked item shows its pressed colour, and a drop-down opened by a click,
// its list hanging below it as the top-level element.
TEST_F(Display, UiviewDrawsAListBoxAndAnOpenDropDown) {
  const vr2test::TempDir dir;
  const std::string bar =
      "ScrollBar = { UpButton = { size = {16, 16}, backgroundColor = {255, 255, 255, 255} },"
      " DownButton = { size = {16, 16}, backgroundColor = {255, 255, 255, 255} },"
      " TrackVertButton = { size = {16, 16}, backgroundColor = {255, 255, 255, 255} } }";
  const std::string item =
      "{ type = 'TextListBoxItem', size = {180, 20}, backgroundColor = {0, 120, 0, 255},"
      " pressedColor = {200, 0, 200, 255} }";
  const std::string choice = "{ type = 'TextListBoxItem', size = {180, 20}, backgroundColor = {0, 0, 160, 255} }";
  dir.write("ui/w.lua", "W = { size = {0, 0, 800, 600},\n"
                        "  [1] = { type = 'ListBox', name = 'list', position = {20, 300}, size = {200, 60}, " +
                            bar + ",\n    [1] = " + item + ", [2] = " + item + ", [3] = " + item + ", [4] = " + item +
                            " },\n"
                            "  [2] = { type = 'DropDownListBox', name = 'drop', position = {400, 300}, size = {200, 24},"
                            " backgroundColor = {90, 90, 90, 255},\n"
                            "    ListBox = { size = {200, 24}, " +
                            bar + ", [1] = " + choice + ", [2] = " + choice + ", [3] = " + choice + " } } }\n");
  dir.write("events.txt", "press 60 330\nrelease 60 330\nframe\npress 450 312\nrelease 450 312\nframe\n");
  const Shot shot(dir, "--screen 'data:ui\\w.lua' --name W --show W");
  ASSERT_TRUE(shot.whole());
  auto at = [&](int x, int y) {
    const std::array<int, 3> c = shot.at(x, y);
    return Pixel{c[0], c[1], c[2]};
  };
  ExpectNear(at(60, 310), {0, 120, 0});
  ExpectNear(at(60, 330), {200, 0, 200});
  ExpectNear(at(60, 350), {0, 120, 0});
  // The closed field, then its open list of three items below it.
  ExpectNear(at(450, 312), {90, 90, 90});
  ExpectNear(at(450, 334), {0, 0, 160});
  ExpectNear(at(450, 374), {0, 0, 160});
  ExpectNear(at(450, 390), {0, 0, 0});
}

TEST_F(Display, UiviewSelectsATableRowAndShowsAFocusedInputsCursor) {
  const vr2test::TempDir dir;
  dir.write("ui/w.lua",
            "W = { size = {0, 0, 800, 600},\n"
            "  [1] = { type = 'TextInput', name = 'in', position = {20, 20}, size = {200, 30},"
            " backgroundColor = {0, 0, 80, 255}, cursorColor = {255, 0, 0, 255}, cursorWidth = 4,"
            " cursorDelay = 100000 },\n"
            "  [2] = { type = 'Table', name = 't', position = {300, 100}, size = {300, 200},"
            " backgroundColor = {60, 60, 60, 255}, titleHeight = 20, defaultRowHeight = 30, showRowTitles = 0,"
            " selectedRowColor = {0, 200, 0, 255}, DefaultCell = { giveParentMouseInput = 1 },"
            " Columns = { { width = 140 }, { width = 140 } }, rows = 3 } }\n");
  fs::create_directories(dir.path() / "UI" / "Font");
  fs::copy_file(fs::path(vr2test::DataTreePath()) / "UI" / "Font" / "default.qcf",
                dir.path() / "UI" / "Font" / "default.qcf");
  // The second row is clicked, then the input takes the focus and its cursor starts blinking.
  dir.write("events.txt", "press 400 165\nrelease 400 165\npress 100 35\nrelease 100 35\nframe\n");
  const Shot shot(dir, "--screen 'data:ui\\w.lua' --name W --show W");
  ASSERT_TRUE(shot.whole());
  auto at = [&](int x, int y) {
    const std::array<int, 3> c = shot.at(x, y);
    return Pixel{c[0], c[1], c[2]};
  };
  // Rows start below the 20-high titles, 30 each: only the clicked one is green.
  ExpectNear(at(400, 110), {60, 60, 60});
  ExpectNear(at(400, 135), {60, 60, 60});
  ExpectNear(at(400, 165), {0, 200, 0});
  ExpectNear(at(400, 195), {60, 60, 60});
  // The cursor, 4 wide and a line high, stands at the start of the empty text.
  ExpectNear(at(18, 26), {0, 0, 0});
  ExpectNear(at(22, 26), {255, 0, 0});
  ExpectNear(at(26, 26), {0, 0, 80});
  ExpectNear(at(22, 46), {0, 0, 80});
}

}  // namespace
