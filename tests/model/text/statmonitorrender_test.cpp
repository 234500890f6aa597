// The timing overlay over the recording table: the text block read back from the glyphs it
// prints, the frame, grid, graphs and current-frame line from the immediate primitives.
#include "model/text/statmonitorrender.h"

#include <cmath>

#include "text_fixture.h"

namespace {

// Every printable character, one pixel wide, in order on a 128-pixel page: a glyph's texture
// column tells its character.
const std::wstring kPrintable = [] {
  std::wstring s;
  for (wchar_t c = 32; c < 127; ++c) s += c;
  return s;
}();

struct Vertex {
  float x, y;
  vector4 colour;
};
struct RawPrimitive {
  double type;
  std::vector<Vertex> vertices;
};

class StatMonitorRenderTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    FontFileRecord file;
    file.typefaces.push_back(face("Normal_800", row(kPrintable, 1, 6), 1, 128));
    loadNamed("default", write("default.qcf", file));
    clear();
  }

  /// A channel of the monitor with its range, colour and parent.
  StatMonitorChannel& add(const char* name, float min, float max, const char* parent = nullptr) {
    monitor.startChannelTimer(name, min, max, parent != nullptr, parent);
    StatMonitorChannel& channel = *monitor.channels().back();
    channel.colour[0] = 0.5f;
    channel.colour[3] = 1.0f;
    return channel;
  }

  /// The texts printed, in order.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const std::vector<FatVertex>& quads : state.primitives) {
      std::string text;
      for (std::size_t i = 0; i + 3 < quads.size(); i += 4)
        text += static_cast<char>(32 + std::lround(quads[i].uv[0][0] * 128));
      out.push_back(text);
    }
    return out;
  }

  /// The immediate primitives with each vertex's colour.
  std::vector<RawPrimitive> raw() const {
    std::vector<RawPrimitive> out;
    vector4 colour;
    for (const RndCall& call : recorder.calls) {
      if (call.slot == "setVertexColour") colour = vector4(float(call.args[0]), float(call.args[1]), float(call.args[2]), float(call.args[3]));
      if (call.slot == "rawPrimitive" && call.args[0] != 0) out.push_back({call.args[1], {}});
      if (call.slot == "rawSvertex") out.back().vertices.push_back({float(call.args[0]), float(call.args[1]), colour});
    }
    return out;
  }

  StatMonitor monitor{"timings", 0.1f, 0.5f, 0.6f, 0.3f};
  StatMonitorRender overlay{table};
};

TEST_F(StatMonitorRenderTest, TheTextShowsThePreviousSampleWithChildrenIndentedUnderTheirParents) {
  StatMonitorChannel& fps = add("fps", 0, 50);
  StatMonitorChannel& frame = add("frame", 0, 20);
  StatMonitorChannel& ai = add("ai", 0, 10, "frame");
  StatMonitorChannel& path = add("path", 0, 10, "ai");
  StatMonitorChannel& idle = add("idle", 0, 10, "frame");
  idle.active = false;  // listed all the same: children are not checked
  StatMonitorChannel& off = add("off", 0, 10);
  off.active = false;
  add("offchild", 0, 10, "off");
  fps.history[299] = 16.6667f;
  frame.history[299] = 16.0f;
  ai.history[299] = 4.0f;
  path.history[299] = 1.0f;
  overlay.display(0.002f, 0.0f, monitor);
  EXPECT_EQ(texts(), (std::vector<std::string>{"fps [0.00 -> 50.00] (16.667ms)", "frame [0.00 -> 20.00] (16.000ms)",
                                               "  C: ai(4.000ms) - 25.00% of \"frame\"",
                                               "    C: path(1.000ms) - 25.00% of \"ai\"",
                                               "  C: idle(0.000ms) - 0.00% of \"frame\""}));
  // Rows go down one font height each, from one below the monitor's bottom.
  const float h = fonts->getFontHeight();
  ASSERT_EQ(state.primitives.size(), 5u);
  for (int row = 0; row < 5; ++row) {
    EXPECT_NEAR(state.primitives[row][0].position[1], 0.5f - float(row + 1) * h, 2e-3) << row;
    EXPECT_NEAR(state.primitives[row][0].position[0], 0.1f, 2e-3) << row;
  }

  // Later in the history the sample before the current one is shown.
  clear();
  fps.history[4] = 20.0f;
  for (int i = 0; i < 5; ++i) monitor.nextFrame();
  overlay.display(0.002f, 0.0f, monitor);
  ASSERT_FALSE(texts().empty());
  EXPECT_EQ(texts()[0], "fps [0.00 -> 50.00] (20.000ms)");
}

TEST_F(StatMonitorRenderTest, FrameGridGraphsAndTheCurrentLineAreDrawnInTheirColours) {
  StatMonitorChannel& frame = add("frame", 10, 30);
  StatMonitorChannel& ai = add("ai", 0, 10, "frame");
  StatMonitorChannel& off = add("off", 0, 10);
  off.active = false;
  for (uint32_t i = 0; i < STATMONITOR_HISTORY; ++i) {
    frame.history[i] = 20.0f;
    ai.history[i] = 15.0f;
  }
  for (int i = 0; i < 7; ++i) monitor.nextFrame();
  overlay.display(0.002f, 0.05f, monitor);
  const std::vector<RawPrimitive> drawn = raw();
  ASSERT_EQ(drawn.size(), 4u);
  const vector4 frameColour(0.75f, 0.75f, 0.75f, 0), grey(0.25f, 0.25f, 0.25f, 0);

  ASSERT_EQ(drawn[0].vertices.size(), 4u);
  const float edges[4][2] = {{0.1f, 0.5f}, {0.7f, 0.5f}, {0.1f, 0.5f}, {0.1f, 0.8f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(drawn[0].vertices[i].x, edges[i][0], 1e-6);
    EXPECT_NEAR(drawn[0].vertices[i].y, edges[i][1], 1e-6);
    EXPECT_EQ(drawn[0].vertices[i].colour, frameColour);
  }
  ASSERT_EQ(drawn[1].vertices.size(), 20u);
  for (int i = 1; i <= 10; ++i) {
    EXPECT_NEAR(drawn[1].vertices[2 * (i - 1)].x, 0.102f, 1e-6);
    EXPECT_NEAR(drawn[1].vertices[2 * (i - 1)].y, 0.5f + float(i) * 0.03f, 1e-6);
    EXPECT_NEAR(drawn[1].vertices[2 * (i - 1) + 1].x, 0.7f, 1e-6);
    EXPECT_EQ(drawn[1].vertices[2 * (i - 1)].colour, grey);
  }

  // Points: one a sample for each active channel; the child against its parent's minimum and
  // time (15 between 10 and 20 is half way), the parent against its own range (20 of 10-30).
  ASSERT_EQ(drawn[2].type, double(pointList));
  ASSERT_EQ(drawn[2].vertices.size(), 2 * STATMONITOR_HISTORY);
  EXPECT_NEAR(drawn[2].vertices[3].x, 0.1f + 3 * 0.002f, 1e-6);
  EXPECT_NEAR(drawn[2].vertices[3].y, 0.5f + 0.5f * 0.3f, 1e-6);
  EXPECT_NEAR(drawn[2].vertices[STATMONITOR_HISTORY + 3].y, 0.5f + 0.5f * 0.3f, 1e-6);
  EXPECT_EQ(drawn[2].vertices[0].colour, vector4(0.5f, 0, 0, 1));

  ASSERT_EQ(drawn[3].vertices.size(), 2u);
  EXPECT_NEAR(drawn[3].vertices[0].x, 0.1f + 0.002f * 8, 1e-6);
  EXPECT_NEAR(drawn[3].vertices[0].y, 0.55f, 1e-6);
  EXPECT_NEAR(drawn[3].vertices[1].x, 0.1f + 0.002f * 8, 1e-6);
  EXPECT_NEAR(drawn[3].vertices[1].y, 0.8f, 1e-6);
  EXPECT_EQ(drawn[3].vertices[0].colour, grey);
}

TEST_F(StatMonitorRenderTest, EmptyRangesDrawAtTheBottomAndLoopingParentsEnd) {
  StatMonitorChannel& flat = add("flat", 5, 5);
  flat.history[0] = 5.0f;
  StatMonitorChannel& parent = add("parent", 2, 9);
  StatMonitorChannel& child = add("child", 0, 9, "parent");
  parent.history[1] = 2.0f;  // the parent's time at its minimum
  child.history[1] = 3.0f;
  overlay.displayGraphs(monitor, 0.002f, 0.0f);
  const std::vector<RawPrimitive> drawn = raw();
  ASSERT_FALSE(drawn.empty());
  for (const Vertex& v : drawn[0].vertices) {
    EXPECT_TRUE(std::isfinite(v.y));
  }
  EXPECT_EQ(drawn[0].vertices[0].y, 0.5f);
  EXPECT_EQ(drawn[0].vertices[2 * STATMONITOR_HISTORY + 1].y, 0.5f);

  // Two channels that are each other's parent: the text stops instead of recursing for ever.
  clear();
  StatMonitor loop{"loop", 0, 0.5f, 0.5f, 0.5f};
  loop.startChannelTimer("a", 0, 1, false, nullptr);
  loop.startChannelTimer("b", 0, 1, true, "a");
  StatMonitorChannel& a = *loop.channels()[0];
  StatMonitorChannel& b = *loop.channels()[1];
  a.hasParent = true;
  a.parent = &b;
  int row = 0;
  overlay.renderChildrenChannels(loop, 0, 2, 0, 0.5f, row, a, *fonts);
  EXPECT_LE(row, 4);
  EXPECT_GE(row, 2);
}

TEST_F(StatMonitorRenderTest, TheRenderersStateIsLeftAsItWas) {
  add("fps", 0, 50);
  state.colour = vector4(0.1f, 0.2f, 0.3f, 0.4f);
  state.caps[lightingCap] = true;
  overlay.display(0.002f, 0.0f, monitor);
  EXPECT_EQ(state.colour, vector4(0.1f, 0.2f, 0.3f, 0.4f));
  EXPECT_TRUE(state.caps[lightingCap]);
  std::vector<double> sizes;
  for (const RndCall& call : callsTo("setPointSize")) sizes.push_back(call.args[0]);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.front(), 1.0);
  // Lighting was off while the lines and points were drawn.
  bool litWhileDrawing = false;
  bool lit = true;
  for (const RndCall& call : recorder.calls) {
    if (call.slot == "setCap" && call.args[0] == double(lightingCap)) lit = call.args[1] != 0;
    if (call.slot == "rawSvertex" && lit) litWhileDrawing = true;
  }
  EXPECT_FALSE(litWhileDrawing);
}

}  // namespace
