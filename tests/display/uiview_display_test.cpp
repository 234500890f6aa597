// uiview on the real display: a two-screen map (a filled frame with a line, and a bordered
// panel above it) drawn into a TGA picture whose pixels have the colours the files give.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "display_fixture.h"
#include "support/run_paths.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST_F(Display, UiviewDrawsATwoScreenMap) {
  const vr2test::TempDir dir;
  dir.write("ui/map.lua",
            "Screens = { { filename = \"data:ui\\\\back.lua\", name = \"Back\", activated = 1 },\n"
            "            { filename = \"data:ui\\\\panel.lua\", name = \"Panel\", activated = 1 } }\n");
  dir.write("ui/back.lua",
            "Back = { size = {0, 0, 800, 600},\n"
            "  [1] = { type = \"Frame\", position = {0, 0}, size = {400, 600}, backgroundColor = {200, 0, 0, 255} },\n"
            "  [2] = { type = \"Line\", p1 = {420, 550}, p2 = {780, 550}, lineWidth = 8, color = {0, 255, 0, 255},"
            " above = 1 } }\n");
  dir.write("ui/panel.lua",
            "Panel = { size = {500, 100, 200, 200},\n"
            "  [1] = { type = \"Frame\", position = {0, 0}, size = {200, 200}, backgroundColor = {0, 0, 200, 255},\n"
            "          borderColor = {255, 255, 255, 255}, borderWidth = 6 } }\n");
  dir.write("events.txt", "move 600 200\npress 600 200\nrelease 600 200\nframe\n");
  const fs::path uiview = fs::path(vr2test::ProgramPath()).parent_path() / "uiview";
  const fs::path shot = dir.path() / "shot.tga";
  const std::string command = uiview.string() + " --data " + dir.path().string() +
                              " --map 'data:ui\\map.lua' --show Back --show Panel --events " +
                              (dir.path() / "events.txt").string() + " --shot " + shot.string() + " 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string picture = dir.read("shot.tga");
  ASSERT_EQ(picture.size(), 18u + 800u * 600u * 4u);
  // Bottom row first, blue green red alpha.
  auto at = [&](int x, int y) {
    const size_t offset = 18 + (static_cast<size_t>(599 - y) * 800 + static_cast<size_t>(x)) * 4;
    return Pixel{static_cast<unsigned char>(picture[offset + 2]), static_cast<unsigned char>(picture[offset + 1]),
                 static_cast<unsigned char>(picture[offset])};
  };
  ExpectNear(at(100, 100), {200, 0, 0});
  ExpectNear(at(600, 200), {0, 0, 200});
  ExpectNear(at(502, 200), {255, 255, 255});
  ExpectNear(at(600, 546), {0, 255, 0});
  ExpectNear(at(450, 300), {0, 0, 0});
}

}  // namespace
