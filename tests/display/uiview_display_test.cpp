// uiview on the real display: a two-screen map (a filled frame with two lines, and a bordered
// panel above it), screens of widgets with their texts, lists, a table and a text input, drawn
// into TGA pictures whose pixels have the colours the files give; and the bundled tree's demo
// map and in-game screens with every text and every element's colour showing.

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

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

// One shown element as uiview lists it.
struct Listed {
  int depth;
  std::string name;
  int x, y, width, height;
  int colour[4];
  int text;
};

std::vector<Listed> ReadList(const std::string& text) {
  std::vector<Listed> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    Listed e{};
    if (words >> e.depth >> e.name >> e.x >> e.y >> e.width >> e.height >> e.colour[0] >> e.colour[1] >> e.colour[2] >>
        e.colour[3] >> e.text)
      out.push_back(e);
  }
  return out;
}

// The bundled demo map and the in-game screens that show by themselves, drawn from the packed
// tree's loose folder with its style sheet and font: inside every element that shows a text
// some pixels stand out from the box's own colour, and every element with a colour of its own
// (the file's or its style's, blended over what lies behind) covers a good part of its box.
TEST_F(Display, UiviewDrawsTheBundledScreensWithTheirTextsAndColours) {
  struct Case {
    const char* options;
    const char* screen;
    const char* file;
  };
  const Case cases[] = {
      {"--map 'data:UI\\NewUI\\Demo\\DemoMap.lua' --show WidgetDemo", "WidgetDemo", "UI/NewUI/Demo/WidgetDemo.lua"},
      {"--screen 'data:UI\\NewUI\\ChatScreen.lua' --name ChatScreen --show ChatScreen", "ChatScreen",
       "UI/NewUI/ChatScreen.lua"},
      {"--screen 'data:UI\\NewUI\\Taskbar.lua' --name NewTaskbar --show NewTaskbar", "NewTaskbar",
       "UI/NewUI/Taskbar.lua"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    const vr2test::TempDir dir;
    dir.write("events.txt", "frame\n");
    const std::string list = (dir.path() / "list.txt").string();
    const fs::path uiview = fs::path(vr2test::ProgramPath()).parent_path() / "uiview";
    const std::string command = uiview.string() + " --data " + vr2test::DataTreePath() + " " + c.options +
                                " --events " + (dir.path() / "events.txt").string() + " --shot " +
                                (dir.path() / "shot.tga").string() + " --list " + list + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string picture = dir.read("shot.tga");
    ASSERT_EQ(picture.size(), 18u + 800u * 600u * 4u);
    auto at = [&](int x, int y) {
      const size_t offset = 18 + (static_cast<size_t>(599 - y) * 800 + static_cast<size_t>(x)) * 4;
      return std::array<int, 3>{static_cast<unsigned char>(picture[offset + 2]),
                                static_cast<unsigned char>(picture[offset + 1]),
                                static_cast<unsigned char>(picture[offset])};
    };
    auto near = [](const std::array<int, 3>& a, const std::array<int, 3>& b, int tolerance) {
      return std::abs(a[0] - b[0]) <= tolerance && std::abs(a[1] - b[1]) <= tolerance && std::abs(a[2] - b[2]) <= tolerance;
    };
    const std::vector<Listed> elements = ReadList(dir.read("list.txt"));
    ASSERT_GE(elements.size(), 5u);
    // The colour each element leaves in its box, by depth: its own over its parent's.
    std::vector<std::array<int, 3>> behind(1, {0, 0, 0});
    int texts = 0, coloured = 0;
    for (const Listed& e : elements) {
      behind.resize(static_cast<size_t>(e.depth) + 1);
      const std::array<int, 3> under = e.depth == 0 ? std::array<int, 3>{0, 0, 0} : behind[static_cast<size_t>(e.depth) - 1];
      std::array<int, 3> own = under;
      for (int k = 0; k < 3; ++k) own[k] = (e.colour[k] * e.colour[3] + under[k] * (255 - e.colour[3]) + 127) / 255;
      behind[static_cast<size_t>(e.depth)] = own;
      // The box inside any border, on the screen.
      const int x0 = std::max(e.x + 2, 0), y0 = std::max(e.y + 2, 0);
      const int x1 = std::min(e.x + e.width - 2, 800), y1 = std::min(e.y + e.height - 2, 600);
      if (x1 - x0 < 4 || y1 - y0 < 4) continue;
      int same = 0, all = 0;
      std::map<std::array<int, 3>, int> counts;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++all) {
          same += near(at(x, y), own, 4);
          ++counts[at(x, y)];
        }
      if (e.colour[3] > 0) {
        ++coloured;
        EXPECT_GE(same * 10, all * 3) << e.name << " at " << e.x << "," << e.y << " wants " << own[0] << " " << own[1]
                                      << " " << own[2];
      }
      if (e.text > 0) {
        ++texts;
        // The box's commonest colour is its face; the text's pixels stand out from it.
        std::array<int, 3> face = counts.begin()->first;
        for (const auto& [colour, count] : counts)
          if (count > counts[face]) face = colour;
        int standing = 0;
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x) standing += !near(at(x, y), face, 40);
        EXPECT_GE(standing, 8) << e.name << " shows no text at " << e.x << "," << e.y;
      }
    }
    EXPECT_GE(texts, 2);
    EXPECT_GE(coloured, 2);
    // Every element the file gives a text is shown with it; a drop-down's choices show only
    // while it is open.
    std::ifstream in(fs::path(vr2test::DataTreePath()) / c.file);
    const std::regex labelled("name = \"([A-Za-z0-9_]+)\"[^\\n]*text = \"");
    int described = 0;
    for (std::string line; std::getline(in, line);) {
      std::smatch match;
      if (!std::regex_search(line, match, labelled) || line.find("TextListBoxItem") != std::string::npos) continue;
      ++described;
      bool shown = false;
      for (const Listed& e : elements) shown |= e.name == match[1].str() && e.text > 0;
      EXPECT_TRUE(shown) << match[1].str() << " is not shown with its text";
    }
    EXPECT_GE(described, 2);
  }
}

}  // namespace
