/*
 * Drives UIDirectRenderer against a recorded rendering table and checks its per-kind statistics
 * and the order of the table calls it makes. The fixture swaps the global gl for a recorder, so a
 * draw ends up as a named entry with its arguments in rec->calls, while text goes to a FakeFont
 * that the test creates on its own stack. The statistics are static and shared between renderers,
 * so the counting cases start with a new renderer and RenderBegin to get back to zero. Checks that
 * index rec->calls depend on every draw made before them in the same test.
 */
#include "ui/render/uidirectrenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/tktimer.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "render/core.h"
#include "render/rndtable.h"
#include "render/stateblockmanager.h"
#include "support/render/rndrecorder.h"
#include "support/temp_dir.h"
#include "support/ui/fake_ui.h"

namespace {

using vr2test::FakeFont;
using vr2test::FakeText;

int64_t FixedClock() { return 5000; }

/// The rendering table recorded, with a viewport of 800 x 600 at (10, 20) and the clock
/// standing still, so every drawing time is 0.
class RendererTest : public ::testing::Test {
 protected:
  // The table is copied before it is emptied, so TearDown can put it back whole. The viewport slot
  // is replaced after the recorder is built because the renderer needs real numbers written
  // through the four pointers. The slot is a plain function pointer and cannot capture the
  // fixture, so it reaches the recorder through RndRecorder::current.
  void SetUp() override {
    m_saved = gl;
    gl = rndTable{};
    // The scissor rectangle draws through the render core's table.
    Core::setTable(&gl);
    rec = std::make_unique<RndRecorder>(gl);
    gl.getViewport = [](int* x, int* y, int* w, int* h) {
      RndRecorder::current->calls.push_back({"getViewport", {}});
      *x = 10, *y = 20, *w = 800, *h = 600;
    };
    m_clock = tkSetTimeSource(&FixedClock);
  }
  // The render core lets go of the table first, and gl gets its saved contents back last, once the
  // recorder is gone.
  void TearDown() override {
    Core::setTable(nullptr);
    tkSetTimeSource(m_clock);
    rec.reset();
    gl = m_saved;
  }
  /// The recorded slot names, without the ones in skip.
  std::vector<std::string> Slots() const {
    std::vector<std::string> out;
    for (const RndCall& c : rec->calls) out.push_back(c.slot);
    return out;
  }
  // Gives the first call with that name, or null when there was none. The pointer leads into
  // rec->calls, so it is good only until the next recorded call or clear.
  const RndCall* Find(const std::string& slot) const {
    for (const RndCall& c : rec->calls)
      if (c.slot == slot) return &c;
    return nullptr;
  }

  std::unique_ptr<RndRecorder> rec;
  FatVertex quad[4];

 private:
  rndTable m_saved{};
  TKTimeSource m_clock = nullptr;
};

// The list of kinds is static. A second renderer must find the seven entries already there and not
// append its own, or the indices of the enum would no longer match.
TEST_F(RendererTest, EmptyFrameListsSevenKindsAtZero) {
  UIDirectRenderer renderer;
  renderer.RenderBegin();
  renderer.RenderEnd();
  const std::vector<std::string> names = {"untex quad", "tex quad", "wchar text", "wchar text fancy",
                                          "char text",  "line",     "custom"};
  ASSERT_EQ(UIDirectRenderer::GetStat().size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(UIDirectRenderer::GetStat()[i].name, names[i]);
    EXPECT_EQ(UIDirectRenderer::GetStat()[i].count, 0);
    EXPECT_EQ(UIDirectRenderer::GetStat()[i].time, 0.0f);
  }
  UIDirectRenderer second;
  EXPECT_EQ(UIDirectRenderer::GetStat().size(), names.size());
}

TEST_F(RendererTest, EachOperationCountsItsKind) {
  FakeFont font;
  FakeText markup;
  // Several differently styled runs in one label still count as one text, since the count goes by
  // RenderText call and not by run.
  markup.wrapped = L"<b>bold</b> and <c=ff0000>red</c>";
  UIText style;
  static int customCalls = 0;
  // The callback receives the 3 stored beside it, so the two draws of the custom case add 3 + 3 =
  // 6 to customCalls.
  UICustom custom{[](unsigned long data) { customCalls += static_cast<int>(data); }, 3};
  struct Case {
    const char* what;
    std::function<void(UIDirectRenderer&)> draw;
    int kind;
  };
  const Case cases[] = {
      {"untextured quad", [&](UIDirectRenderer& r) { r.RenderQuad(quad); }, UIDirectRenderer::UntexQuad},
      {"textured quad", [&](UIDirectRenderer& r) { r.RenderQuad(quad, nullptr); }, UIDirectRenderer::TexQuad},
      {"shader quad", [&](UIDirectRenderer& r) { r.RenderQuad(quad, nullptr, UIRenderProxy::BlackAndWhite); },
       UIDirectRenderer::TexQuad},
      {"label with markup", [&](UIDirectRenderer& r) { r.RenderText(markup, 0); }, UIDirectRenderer::WCharText},
      {"narrow string", [&](UIDirectRenderer& r) { r.RenderText(0.5f, 0.5f, "hi", style); },
       UIDirectRenderer::CharText},
      {"line", [&](UIDirectRenderer& r) { r.RenderLine(quad); }, UIDirectRenderer::Line},
      {"custom", [&](UIDirectRenderer& r) { r.RenderCustom(&custom); }, UIDirectRenderer::Custom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UIDirectRenderer renderer;
    renderer.RenderBegin();
    c.draw(renderer);
    c.draw(renderer);
    // Walking through all kinds, and not just the expected one, also catches a draw that is
    // counted under a second kind.
    for (int kind = 0; kind < UIDirectRenderer::StatTypeCount; ++kind)
      EXPECT_EQ(UIDirectRenderer::GetStat()[kind].count, kind == c.kind ? 2 : 0) << kind;
  }
  EXPECT_EQ(customCalls, 6);
}

// No FakeFont exists in this test, so there is no font system to print with and the label must be
// left out of the statistics.
TEST_F(RendererTest, ALabelWithoutFontSystemCountsNothing) {
  UIDirectRenderer renderer;
  FakeText text;
  renderer.RenderText(text, 0);
  EXPECT_EQ(UIDirectRenderer::GetStat()[UIDirectRenderer::WCharText].count, 0);
}

TEST_F(RendererTest, ClippingReachesQuadsOnly) {
  FakeFont font;
  FakeText text;
  UIText style;
  UIDirectRenderer renderer;
  renderer.RenderBegin();
  // The order is left, top, right, bottom with y upwards, as fractions of the viewport. Here x =
  // 10 + 0.25 * 800 + 0.5 = 210.5, cut to 210, and y = 20 + 0.25 * 600 + 0.5 = 170.5, cut to 170.
  renderer.EnableClipping({0.25f, 0.75f, 0.75f, 0.25f});
  renderer.RenderLine(quad);
  renderer.RenderText(text, 0);
  renderer.RenderText(0.1f, 0.1f, "x", style);
  EXPECT_EQ(Find("scissor"), nullptr);
  renderer.RenderQuad(quad);
  EXPECT_EQ(Slots(), (std::vector<std::string>{"renderPrimitive", "getViewport", "scissor", "setCap",
                                                "renderPrimitive", "setCap"}));
  // x + left·width + 0.5, y + bottom·height + 0.5, width·(right − left) + 0.5, height·(top − bottom) + 0.5.
  EXPECT_EQ(Find("scissor")->args, (std::vector<double>{210, 170, 400, 300}));
  // Index 0 is the line drawn earlier and the text left no entry, so the quad's own calls start at
  // index 1. The same capability goes on before the quad and off after it, which keeps the clip
  // from reaching later draws.
  EXPECT_EQ(rec->calls[3].args, (std::vector<double>{59, 1}));
  EXPECT_EQ(rec->calls[5].args, (std::vector<double>{59, 0}));
  EXPECT_EQ(rec->calls[4].args, (std::vector<double>{quadList, 4, vcPosition3 | vcColour}));
  EXPECT_EQ(rec->calls[0].args, (std::vector<double>{lineList, 2, vcPosition3 | vcColour}));

  rec->calls.clear();
  // A new frame drops the clip rectangle: the next quad neither asks for the viewport nor sets a
  // scissor, and its pair of setCap calls concerns the texture.
  renderer.RenderBegin();
  renderer.RenderQuad(quad, nullptr);
  EXPECT_EQ(Slots(), (std::vector<std::string>{"setCap", "renderPrimitive", "setCap"}));
  EXPECT_EQ(rec->calls[0].args, (std::vector<double>{texture0Cap, 1}));
  EXPECT_EQ(rec->calls[1].args, (std::vector<double>{quadList, 4, vcPosition3 | vcColour | vcUV0}));
}

// Right of left or top below bottom: nothing may be drawn, and the sizes must not wrap around
// to a box wider than the screen.
TEST_F(RendererTest, AnInvertedClipGivesAnEmptyScissorBox) {
  UIDirectRenderer renderer;
  renderer.RenderBegin();
  // The width would be 800 * (0.25 - 0.75) = -400 and the height -300. Both must become 0, while
  // the corner is still worked out as usual: 10 + 600 = 610 and 20 + 450 = 470.
  renderer.EnableClipping({0.75f, 0.25f, 0.25f, 0.75f});
  renderer.RenderQuad(quad);
  ASSERT_NE(Find("scissor"), nullptr);
  EXPECT_EQ(Find("scissor")->args, (std::vector<double>{610, 470, 0, 0}));
}

TEST_F(RendererTest, ShaderQuadDrawsOncePerPassBetweenItsCommands) {
  vr2test::TempDir dir;
  FilePath::RemoveAllAliases();
  ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite)));
  dir.write("shaders/blackAndWhite.st",
            "simple a() { depthWrite false }\nsimple b() { depthWrite true }\n"
            "compound blackAndWhite() { addPass a\n addPass b }\n");
  Core::setTable(&gl);
  ASSERT_TRUE(StateBlockManager::startup());
  // The manager needs the recorded table too, otherwise the depth writes of the passes would not
  // show up in rec->calls.
  StateBlockManager::i()->attachGL(&gl);
  {
    // The inner scope ends the renderer's life before the state blocks are shut down.
    UIDirectRenderer renderer;
    rec->calls.clear();
    renderer.RenderQuad(quad, nullptr, UIRenderProxy::BlackAndWhite);
    std::vector<std::string> seen;
    for (const RndCall& c : rec->calls)
      if (c.slot == "setDepthWrite" || c.slot == "renderPrimitive")
        seen.push_back(c.slot + (c.slot == "setDepthWrite" ? std::to_string(int(c.args[0])) : ""));
    // Pass a sets depth writing to 0, draws, and puts it back to 1. Pass b sets 1, draws, and ends
    // on 1 again. The quad is therefore drawn twice, each time under its own pass state.
    EXPECT_EQ(seen, (std::vector<std::string>{"setDepthWrite0", "renderPrimitive", "setDepthWrite1",
                                               "setDepthWrite1", "renderPrimitive", "setDepthWrite1"}));
  }
  StateBlockManager::shutdown();
  Core::setTable(nullptr);
  FilePath::RemoveAllAliases();
}

// The state block manager is not started here, so the shader has no block to look up and the quad
// takes the same three calls as a plain textured one.
TEST_F(RendererTest, ShaderQuadWithoutItsBlockDrawsTextured) {
  UIDirectRenderer renderer;
  renderer.RenderQuad(quad, nullptr, UIRenderProxy::BlackAndWhite);
  EXPECT_EQ(Slots(), (std::vector<std::string>{"setCap", "renderPrimitive", "setCap"}));
}

TEST_F(RendererTest, LabelTextSetsItsStyleBetweenSaveAndRestore) {
  FakeFont font;
  font.unloadable.insert("missing");
  FakeText text;
  text.dropShadow = true;
  // Colour bytes are scaled by 255, so the 51 arrives at the font as 51 / 255 = 0.2.
  text.color = {255, 0, 51, 255};
  UIDirectRenderer renderer;
  renderer.RenderText(text, 4);
  EXPECT_EQ(font.log, (std::vector<std::string>{"stateSaver 1", "setAll 1", "setFont body", "print label 4",
                                                 "setAll 0", "stateSaver 0"}));
  EXPECT_FLOAT_EQ(font.colour.z, 0.2f);
  EXPECT_TRUE(font.dropShadow);
  // The shadow lies one pixel to the right and one down. Offsets are fractions of an 800 x 600
  // screen with y upwards, hence the minus sign on y.
  EXPECT_FLOAT_EQ(font.shadowOffset.x, 1.0f / 800.0f);
  EXPECT_FLOAT_EQ(font.shadowOffset.y, -1.0f / 600.0f);
  EXPECT_EQ(font.justification, 0);

  font.log.clear();
  // A font that cannot be loaded leaves the one from the previous print, body, in place.
  text.font = "missing";
  renderer.RenderText(text, 4);
  EXPECT_EQ(font.font, "body");
}

}  // namespace
