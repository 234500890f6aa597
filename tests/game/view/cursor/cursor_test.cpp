/*
 * Checks the mouse cursor: loading an image and its hotspot file per cursor type, drawing it as
 * one textured quad, and hiding or showing the system pointer. Files go to a temporary directory
 * reached through the "data:" alias. Drawing goes through the global render table, which the
 * fixture replaces with a recording one, and pointer requests go to a hook. Tests therefore judge
 * the cursor by the recorded calls, the captured quad and the list of pointer requests.
 */
#include "game/view/cursor/cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/streams/bytestream.h"
#include "model/model_fixture.h"
#include "render/image.h"
#include "support/temp_dir.h"
#include "support/report_capture.h"

namespace {

using CursorNamespace::Cursor;

std::vector<bool> s_pointer;  // what the cursor asked of the system pointer, in order
// The corners of the last quad drawn, copied during the draw call because the caller's vertex
// array need not outlive it.
std::vector<FatVertex> s_quad;

// Redirects the global state the cursor works with: path aliases, the system pointer hook and the
// render table. Each is put back or cleared in TearDown, so tests do not depend on their order.
class Cursors : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite)));
    s_pointer.clear();
    s_quad.clear();
    cursorSetShowMouseForTests([](bool show) { s_pointer.push_back(show); });
    // The cursor draws through the program's table: it records like the textures' own.
    m_saved = gl;
    gl = table;
    // The lambda has to fit a plain function pointer and so cannot capture; it reaches the
    // recorder through the static current pointer and the vertices through s_quad.
    gl.renderPrimitive = [](PrimitiveType type, int count, const FatVertex* vertices, unsigned int format) {
      RndRecorder::current->calls.push_back({"renderPrimitive", {double(type), double(count), double(format)}});
      s_quad.assign(vertices, vertices + count);
    };
  }
  void TearDown() override {
    // Must come first: shutting down asks for the system pointer to be shown, which has to reach
    // the hook and not the real pointer, and the recording table must still be in place while the
    // cursor goes away.
    cursorShutdown();
    cursorSetShowMouseForTests(nullptr);
    gl = m_saved;
    FilePath::RemoveAllAliases();
    ModelTest::TearDown();
  }

  // The names of the recorded calls in order, for tests that care about the sequence and not the
  // arguments.
  std::vector<std::string> Slots() const {
    std::vector<std::string> slots;
    for (const RndCall& call : recorder.calls) slots.push_back(call.slot);
    return slots;
  }

  /// An opaque picture of width × height under "data:".
  static void WriteTarga(const char* name, int width, int height) {
    std::vector<unsigned char> pixels(std::size_t(width) * height * 4, 0);
    ByteStreamProxy out = FilePath::OpenStream((std::string("data:") + name).c_str(), SM_Write);
    ASSERT_TRUE(out);
    ASSERT_TRUE(imageWriteTarga(*out, width, height, pixels.data()));
  }
  void WriteText(const std::string& name, const std::string& text) { dir.write(name, text); }

  vr2test::TempDir dir;
  rndTable m_saved{};
};

TEST_F(Cursors, HotspotFilesSetLaterLinesWinAndOtherLinesChangeNothing) {
  struct Case {
    const char* text;  // null: no file
    int x, y;
  };
  // Keys are case-sensitive, so "x = 6" is ignored. Spaces around key and value are optional,
  // "\r\n" endings are accepted, and a last line without a line break still counts. In the fourth
  // case X is first 3 and then 9, and the later line wins.
  const Case cases[] = {
      {"X = 5\nY = 7\n\n", 5, 7},
      {nullptr, 0, 0},
      {"", 0, 0},
      {"X=3\nnot a line\n\n  X = 9\n", 9, 0},
      {"Y = 4\r\n\r\nX = 2", 2, 4},
      {"Z = 1\nx = 6\n", 0, 0},
  };
  for (const Case& c : cases) {
    if (c.text != nullptr) WriteText("UI/hot.hotspot", c.text);
    int x = 0, y = 0;
    // The return value tells only whether the file could be opened: an empty file gives true with
    // both values still 0, a missing one gives false.
    EXPECT_EQ(Cursor::readHotspot(c.text != nullptr ? "data:UI/hot.hotspot" : "data:UI/none.hotspot", x, y),
              c.text != nullptr);
    EXPECT_EQ(x, c.x) << (c.text ? c.text : "(none)");
    EXPECT_EQ(y, c.y) << (c.text ? c.text : "(none)");
  }
}

TEST_F(Cursors, AnImageTakesItsHotspotFileOrTheTopLeftCorner) {
  WriteTarga("UI/Cursors/a.tga", 8, 8);
  WriteText("UI/Cursors/a.hotspot", "X = 5\nY = 7\n\n");
  WriteTarga("UI/Cursors/b.tga", 8, 8);
  Cursor cursor;
  // Names are passed without an extension; the picture is found under ".tga" and the hotspot under
  // ".hotspot" next to it.
  ASSERT_TRUE(cursor.addImage("data:UI/Cursors/a", 3));
  ASSERT_TRUE(cursor.addImage("data:UI/Cursors/b", 4));
  EXPECT_EQ(cursor.getImage(3)->hotspotX, 5);
  EXPECT_EQ(cursor.getImage(3)->hotspotY, 7);
  EXPECT_EQ(cursor.getImage(4)->hotspotX, 0);
  EXPECT_EQ(cursor.getImage(4)->hotspotY, 0);
}

TEST_F(Cursors, AMissingImageIsTracedAndItsTypeDrawsNothing) {
  vr2test::ReportCapture reports;
  Cursor cursor;
  EXPECT_FALSE(cursor.addImage("data:UI/Cursors/gone", 0));
  EXPECT_TRUE(reports.contains("data:UI/Cursors/gone.tga"));
  EXPECT_EQ(cursor.getImage(0), nullptr);
  // Forgets whatever loading recorded, so that an empty list afterwards speaks for draw alone.
  recorder.calls.clear();
  cursor.draw(0.5f, 0.5f);
  EXPECT_TRUE(Slots().empty());
}

TEST_F(Cursors, AHotspotInTheMiddleCentresTheImageOnTheMouse) {
  WriteTarga("UI/Cursors/mid.tga", 32, 32);
  WriteText("UI/Cursors/mid.hotspot", "X = 16\nY = 16\n");
  Cursor cursor;
  ASSERT_TRUE(cursor.addImage("data:UI/Cursors/mid", 0));
  // Copies the rectangle by value, so the size used below does not depend on what draw does to the
  // cursor's own one.
  const PrimRectangle size = *cursor.getMouseRectangle();
  cursor.draw(0.5f, 0.25f);
  ASSERT_EQ(s_quad.size(), 4u);
  float cx = 0, cy = 0;
  // A quarter of each corner adds up to the centre of the quad. The hotspot (16, 16) is the middle
  // of a 32 × 32 image, so that centre must fall on the mouse position.
  for (const FatVertex& v : s_quad) cx += v.position[0] / 4, cy += v.position[1] / 4;
  EXPECT_FLOAT_EQ(cx, 0.5f);
  EXPECT_FLOAT_EQ(cy, 0.25f);
  // Top left first, texture upright: (0, 1) at the top.
  EXPECT_FLOAT_EQ(s_quad[0].position[0], 0.5f - size.width / 2);
  // Screen y grows upwards here, so the top edge is at the mouse position plus half the height.
  EXPECT_FLOAT_EQ(s_quad[0].position[1], 0.25f + size.height / 2);
  EXPECT_EQ(s_quad[0].uv[0][1], 1.0f);
  EXPECT_EQ(s_quad[2].uv[0][0], 1.0f);
  EXPECT_EQ(s_quad[2].uv[0][1], 0.0f);
}

TEST_F(Cursors, DrawingSetsItsStateAndPutsItBack) {
  WriteTarga("UI/Cursors/n.tga", 4, 4);
  Cursor cursor;
  ASSERT_TRUE(cursor.addImage("data:UI/Cursors/n", 0));
  recorder.calls.clear();
  // An unusual colour is set beforehand, so that restoring it can be told apart from leaving white
  // behind.
  s_colour = vector4(0.2f, 0.3f, 0.4f, 0.5f);
  cursor.draw(0.1f, 0.2f);
  // Drawn in opaque white, then the colour before it is back.
  const std::vector<RndCall> colours = Calls("setVertexColour");
  ASSERT_EQ(colours.size(), 2u);
  EXPECT_EQ(colours[0].args, (std::vector<double>{1, 1, 1, 1}));
  EXPECT_EQ(s_colour.x, 0.2f);
  EXPECT_EQ(s_colour.w, 0.5f);
  std::vector<std::string> drawn;
  // How textures are bound is left out of the comparison; only the state changes around the quad
  // have to match exactly.
  for (const std::string& slot : Slots())
    if (slot != "setTextureTarget" && slot != "bindTexture" && slot != "setActiveTexture") drawn.push_back(slot);
  // The order matters: both blend factors are read before they are changed, the quad is drawn
  // between the two colour calls, and the capabilities, set first, are restored last.
  EXPECT_EQ(drawn, (std::vector<std::string>{"ensureCaps", "getSrcBlend", "getDestBlend", "setSrcBlend",
                                             "setDestBlend", "setTextureUnitMode", "setTextureUnit",
                                             "setVertexColour", "renderPrimitive",
                                             "setVertexColour", "setSrcBlend", "setDestBlend", "restoreCaps"}));
  const std::vector<RndCall> draws = Calls("renderPrimitive");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].args, (std::vector<double>{quadList, 4, vcPosition2 | vcUV0}));
  EXPECT_EQ(s_pointer, (std::vector<bool>{false}));
}

TEST_F(Cursors, HiddenItDrawsNothingAndHasNoRectangle) {
  WriteTarga("UI/Cursors/n.tga", 4, 4);
  Cursor cursor;
  ASSERT_TRUE(cursor.addImage("data:UI/Cursors/n", 0));
  // setVisible returns the previous state: true for the first call, false for the second, and
  // false again when the cursor is shown below.
  EXPECT_TRUE(cursor.setVisible(false));
  EXPECT_FALSE(cursor.setVisible(false));
  recorder.calls.clear();
  cursor.draw(0.5f, 0.5f);
  cursor.draw();
  EXPECT_TRUE(Calls("renderPrimitive").empty());
  EXPECT_EQ(cursor.getMouseRectangle(), nullptr);
  // The system pointer stays hidden all the same.
  EXPECT_EQ(s_pointer, (std::vector<bool>{false, false}));
  EXPECT_FALSE(cursor.setVisible(true));
  EXPECT_NE(cursor.getMouseRectangle(), nullptr);
}

TEST_F(Cursors, ATypeOutsideTheTableDrawsNothing) {
  WriteTarga("UI/Cursors/n.tga", 4, 4);
  Cursor cursor;
  // Type 0 has an image, so a bad type that fell back to it would produce a quad and fail the
  // test.
  ASSERT_TRUE(cursor.addImage("data:UI/Cursors/n", 0));
  // Covers a negative index, 28, for which there is no image name, and a value far beyond the
  // table.
  for (int type : {-1, 28, 1000}) {
    cursor.setType(type);
    recorder.calls.clear();
    cursor.draw(0.5f, 0.5f);
    EXPECT_TRUE(Calls("renderPrimitive").empty()) << type;
  }
  EXPECT_EQ(CursorNamespace::cursorImageName(28), nullptr);
  // Two types may share one picture: 12 uses the same name as 0.
  EXPECT_STREQ(CursorNamespace::cursorImageName(12), CursorNamespace::cursorImageName(0));
  EXPECT_STREQ(CursorNamespace::cursorImageName(18), "data:UI/Cursors/forceattack");
}

TEST_F(Cursors, StartUpWithoutImagesGoesOnAndShutDownShowsThePointer) {
  vr2test::ReportCapture reports;
  // Start-up reports the missing picture but still returns 1 and leaves a usable cursor of type 0.
  EXPECT_EQ(cursorStartup(), 1);
  ASSERT_NE(g_pCursor, nullptr);
  EXPECT_EQ(g_pCursor->getType(), 0);
  EXPECT_TRUE(reports.contains("data:UI/Cursors/normal.tga"));
  EXPECT_EQ(cursorShutdown(), 1);
  EXPECT_EQ(g_pCursor, nullptr);
  // One hide from start-up and one show from shutdown, although nothing was drawn.
  EXPECT_EQ(s_pointer, (std::vector<bool>{false, true}));
  // Also without a cursor at all.
  EXPECT_EQ(cursorShutdown(), 1);
  EXPECT_EQ(s_pointer.back(), true);
}

TEST_F(Cursors, StartUpLoadsEveryTypeOfTheTableThatHasAnImage) {
  WriteTarga("UI/Cursors/normal.tga", 4, 4);
  WriteTarga("UI/Cursors/Hand.tga", 4, 4);
  ASSERT_EQ(cursorStartup(), 1);
  // Two files serve three types: normal.tga fills 0 and 12, Hand.tga fills 14. Type 1 has no file
  // here and stays null without stopping the types after it.
  EXPECT_NE(g_pCursor->getImage(0), nullptr);
  EXPECT_NE(g_pCursor->getImage(12), nullptr);
  EXPECT_NE(g_pCursor->getImage(14), nullptr);
  EXPECT_EQ(g_pCursor->getImage(1), nullptr);
}

}  // namespace
