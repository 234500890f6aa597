// The font system: fonts by name, immediate printing, labels, render state and clipping.
#include <cmath>

#include "support/report_capture.h"
#include "text_fixture.h"

namespace {

// Takes the font system from loading a font file to drawing its text, against a fake renderer and
// font files written for each case. A drawing test maps a name to a file, loads it, then either
// prints text directly or compiles it into a label and prints that by index. It then compares the
// vertices in `state` and the calls in `recorder`. Colour, style and justification stay in `fonts`
// from call to call, so they are set before the text they should affect. The calls made by loading
// are cleared first, which leaves the drawing calls to be counted alone.
class FontSystemTest : public TextTest {
 protected:
  /// A font "f" at 800 x 600 with glyphs of 8 x 16 pixels ('A', 'B', 'x', ' ' on page 0, 'C'
  /// on page 1), and a bold typeface.
  BitmapFont* loadFixture() {
    FontFileRecord file;
    std::vector<FixtureGlyph> glyphs = row(L"ABx ", 8, 16);
    // 'C' alone lies on page 1, so text mixing it with 'A' needs two textures; the label test
    // below counts on this.
    glyphs.push_back({L'C', 1, 0, 0, 8, 16});
    file.typefaces.push_back(face("Normal_800", glyphs, 2));
    file.typefaces.push_back(face("Bold_800", row(L"AB", 8, 16)));
    BitmapFont* font = loadNamed("f", write("f.qcf", file));
    clear();
    return font;
  }
};

TEST_F(FontSystemTest, StartsWithItsDefaults) {
  // Glyph sizes in pixels are divided by this resolution to get screen units, so an 8 pixel glyph
  // is 8 / 800 = 0.01 wide.
  EXPECT_EQ(fonts->resolutionWidth(), 800);
  EXPECT_EQ(fonts->resolutionHeight(), 600);
  EXPECT_EQ(fonts->colour(), vector4(1, 1, 1, 1));
  EXPECT_EQ(fonts->style(), FontSystem::Normal);
  EXPECT_EQ(fonts->justification(), 0);
  EXPECT_STREQ(FontSystem::s_defaultFilename, "data:UI\\Font\\default.qcf");
}

TEST_F(FontSystemTest, AGlyphQuadSpansItsScreenSizeWithTheTextureCornersInOrder) {
  loadFixture();
  fonts->print(0.5f, 0.5f, L"A");
  ASSERT_EQ(state.primitives.size(), 1u);
  const std::vector<FatVertex>& v = state.primitives[0];
  ASSERT_EQ(v.size(), 4u);
  const float w = 8.0f / 800, h = 16.0f / 600;
  // Each row is x, y, u, v. V runs against y: the corners at the print position take 16 / 64 and
  // those a glyph height further along y take 0. Swapping them would draw the glyph upside down.
  const float expected[4][4] = {{0.5f, 0.5f, 0.0f, 16.0f / 64},
                                {0.5f + w, 0.5f, 8.0f / 64, 16.0f / 64},
                                {0.5f + w, 0.5f + h, 8.0f / 64, 0.0f},
                                {0.5f, 0.5f + h, 0.0f, 0.0f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].position[0], expected[i][0]) << i;
    EXPECT_FLOAT_EQ(v[i].position[1], expected[i][1]) << i;
    EXPECT_FLOAT_EQ(v[i].position[3], 1.0f) << i;
    EXPECT_FLOAT_EQ(v[i].uv[0][0], expected[i][2]) << i;
    EXPECT_FLOAT_EQ(v[i].uv[0][1], expected[i][3]) << i;
  }
  EXPECT_NEAR(v[1].position[0] - v[0].position[0], 0.01f, 1e-6);
  EXPECT_NEAR(v[2].position[1] - v[1].position[1], 0.02667f, 1e-5);
  const auto draws = callsTo("renderPrimitive");
  EXPECT_EQ(draws[0].args, (std::vector<double>{quadList, 4, 0x1008}));
}

TEST_F(FontSystemTest, StartsAreSnappedAndJustified) {
  loadFixture();
  // "ABAB..." of 0.2 screen widths: 20 glyphs of 0.01.
  const std::wstring wide(20, L'A');
  // Justification 0 starts at x, 2 centres on it and 1 ends at it. The first case shows the
  // snapping: 0.50049 * 800 = 400.39, which becomes pixel 400, or 0.5. The wide text is 0.2
  // across, so centring starts it at 0.5 - 0.1 = 0.4 and ending at x starts it at 0.5 - 0.2 = 0.3.
  const struct {
    int justification;
    float x;
    const wchar_t* text;
    float start;
  } cases[] = {{0, 0.50049f, L"A", 400.0f / 800}, {2, 0.5f, wide.c_str(), 0.4f}, {1, 0.5f, wide.c_str(), 0.3f}};
  for (const auto& c : cases) {
    clear();
    fonts->setJustification(c.justification);
    fonts->print(c.x, 0.5f, c.text);
    ASSERT_FALSE(state.primitives.empty());
    EXPECT_NEAR(state.primitives[0][0].position[0], c.start, 1e-6) << c.justification;
  }
}

TEST_F(FontSystemTest, TheShadowIsDrawnFirstTakingTheTextsAlpha) {
  loadFixture();
  fonts->setColour(1, 0, 0, 0.5f);
  fonts->setShadowColour(0, 0, 1, 1);
  fonts->setDropShadow(true);
  fonts->setDropShadowOffset(0.125f, -0.25f);
  fonts->print(0.5f, 0.5f, L"A");
  const auto colours = callsTo("setVertexColour");
  ASSERT_GE(colours.size(), 2u);
  // The shadow was given alpha 1 but is drawn with the text's 0.5, so both fade together.
  EXPECT_EQ(colours[0].args, (std::vector<double>{0, 0, 1, 0.5}));
  EXPECT_EQ(colours[2].args, (std::vector<double>{1, 0, 0, 0.5}));
  ASSERT_EQ(state.primitives.size(), 2u);
  // The offset is added to the print position: 0.5 + 0.125 = 0.625 and 0.5 - 0.25 = 0.25. Both
  // fall on whole pixels, 500 and 150, so snapping does not move them.
  EXPECT_FLOAT_EQ(state.primitives[0][0].position[0], 0.625f);
  EXPECT_FLOAT_EQ(state.primitives[0][0].position[1], 0.25f);
  EXPECT_FLOAT_EQ(state.primitives[1][0].position[0], 0.5f);
  // The renderer's colour is back as it was.
  EXPECT_EQ(state.colour, vector4(1, 1, 1, 1));
}

TEST_F(FontSystemTest, PrintsAtMost2048CharactersInBatchesTheRendererTakes) {
  loadFixture();
  fonts->print(0.0f, 0.5f, std::wstring(2100, L'A').c_str());
  std::size_t vertices = 0;
  for (const auto& primitive : state.primitives) {
    // A batch must stay below 2048 vertices and hold whole quads, so the 8192 vertices of 2048
    // characters need at least five batches. The last 52 of the 2100 characters are dropped.
    EXPECT_LT(primitive.size(), 2048u);
    EXPECT_EQ(primitive.size() % 4, 0u);
    vertices += primitive.size();
  }
  EXPECT_EQ(vertices, 2048u * 4);
}

TEST_F(FontSystemTest, TheEightBitFormWidensEachByteUnsigned) {
  FontFileRecord file;
  file.typefaces.push_back(face("Normal_800", {{L'A', 0, 0, 0, 8, 16}, {wchar_t(0xE9), 0, 8, 0, 4, 16}}));
  loadNamed("f", write("f.qcf", file));
  clear();
  // Where char is signed, the byte 0xE9 is -23, and widening it directly would look up a different
  // character from the one in the font.
  fonts->print(0.0f, 0.0f, "A\xE9");
  ASSERT_EQ(state.primitives.size(), 1u);
  ASSERT_EQ(state.primitives[0].size(), 8u);
  // Vertices 4 and 5 are the first two corners of the second quad. Their distance of 4 pixels
  // identifies the narrow glyph, since 'A' is 8 wide.
  EXPECT_FLOAT_EQ(state.primitives[0][5].position[0] - state.primitives[0][4].position[0], 4.0f / 800);
}

TEST_F(FontSystemTest, LabelsReuseDestroyedIndicesAndIgnoreBadOnes) {
  loadFixture();
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(fonts->labelCreate(), i);
  fonts->labelDestroy(3);
  EXPECT_EQ(fonts->labelCreate(), 3u);
  // The freed index 3 has been used up, so numbering goes on after the highest index, 4.
  EXPECT_EQ(fonts->labelCreate(), 5u);
  vr2test::ReportCapture reports;
  fonts->labelDestroy(1);
  fonts->labelDestroy(1);  // a second destroy must not hand the index out twice
  EXPECT_EQ(fonts->labelCreate(), 1u);
  // Had the double destroy filed index 1 twice, this call would answer 1 again and two owners
  // would share one label.
  EXPECT_EQ(fonts->labelCreate(), 6u);
  fonts->compile(99, 0, 0, vector4(0, 1, 1, 0), L"A");
  fonts->print(uint32_t(99));
  EXPECT_TRUE(state.primitives.empty());
  int traces = 0;
  for (const std::string& line : reports.lines()) traces += line.find("label") != std::string::npos;
  // The repeated destroy, and the compile and print of index 99, leave one line about labels
  // between them.
  EXPECT_EQ(traces, 1);
}

TEST_F(FontSystemTest, ALabelBindsEachPageOnceAndSetsEachColourOncePerPage) {
  loadFixture();
  const uint32_t label = fonts->labelCreate();
  fonts->setColour(1, 0, 0, 1);
  // The tag switches to green partway, so each page holds both colours: a red 'A' and two green
  // ones on page 0, and the same for 'C' on page 1.
  fonts->compileFancy(label, 0.1f, 0.5f, vector4(0, 1, 1, 0), L"AC<c=00ff00>ACAC");
  clear();
  fonts->print(label);
  const auto binds = callsTo("bindTexture");
  const auto colours = callsTo("setVertexColour");
  EXPECT_EQ(binds.size(), 2u);
  // Per page: red then green (ColourLess order: red 0 < 1 puts green first), then the kept colour.
  ASSERT_EQ(colours.size(), 5u);
  EXPECT_EQ(colours[0].args, (std::vector<double>{0, 1, 0, 1}));
  EXPECT_EQ(colours[1].args, (std::vector<double>{1, 0, 0, 1}));
  EXPECT_EQ(colours[2].args, (std::vector<double>{0, 1, 0, 1}));
  EXPECT_EQ(colours[3].args, (std::vector<double>{1, 0, 0, 1}));
  // Two pages times two colours make four primitives, although the text has six glyphs.
  EXPECT_EQ(state.primitives.size(), 4u);
  // The scissor test is on while drawing and back off after.
  EXPECT_FALSE(state.caps[scissorCap]);
}

TEST_F(FontSystemTest, ALongLabelListIsDrawnInBatchesOfWholeQuads) {
  loadFixture();
  const uint32_t label = fonts->labelCreate();
  // 600 glyphs make 2400 vertices, more than one batch can take, so the list has to be split, and
  // only between quads.
  fonts->compile(label, 0, 0.5f, vector4(0, 1, 1, 0), std::wstring(600, L'A').c_str());
  clear();
  fonts->print(label);
  std::size_t vertices = 0;
  for (const auto& primitive : state.primitives) {
    EXPECT_LT(primitive.size(), 2048u);
    EXPECT_EQ(primitive.size() % 4, 0u);
    vertices += primitive.size();
  }
  EXPECT_EQ(vertices, 2400u);
}

TEST_F(FontSystemTest, SetFontKeepsTheStyleOfTheSameFontAndSelectsAnothersNormal) {
  FontFileRecord file;
  file.typefaces.push_back(face("Normal_800", row(L"A", 8, 16)));
  file.typefaces.push_back(face("Bold_800", row(L"A", 9, 16)));
  names["one"] = write("one.qcf", file);
  names["two"] = write("two.qcf", file);
  fonts->setFontNameMap(&names);
  ASSERT_TRUE(fonts->loadBitmapFont("one"));
  ASSERT_TRUE(fonts->loadBitmapFont("two"));
  ASSERT_TRUE(fonts->setStyle(FontSystem::Bold));
  Typeface* bold = fonts->currentTypeface();
  // Loading "two" left "one" current, so this asks for the font already in use. False here means
  // that nothing changed, and the bold typeface stays selected.
  EXPECT_FALSE(fonts->setFont("one"));
  EXPECT_EQ(fonts->currentTypeface(), bold);
  EXPECT_TRUE(fonts->setFont("two"));
  EXPECT_EQ(fonts->currentTypeface(), fonts->findFont("two")->getNormalTypeface());
  // An unknown name also answers false and keeps the current font.
  EXPECT_FALSE(fonts->setFont("three"));
  EXPECT_EQ(fonts->currentFont(), fonts->findFont("two"));
  // Neither file has an italic typeface, so the style is refused.
  EXPECT_FALSE(fonts->setStyle(FontSystem::Italic));
}

TEST_F(FontSystemTest, UnmappedNamesShareTheDefaultFileAndTraceOnce) {
  FontFileRecord file;
  file.typefaces.push_back(face("Normal_800", row(L"A", 8, 16)));
  names["default"] = write("default.qcf", file);
  fonts->setFontNameMap(&names);
  ASSERT_TRUE(fonts->loadBitmapFont("default"));
  vr2test::ReportCapture reports;
  // The name has no mapping, so the font already loaded as "default" is filed under it as well.
  // The second call finds it there and traces nothing.
  EXPECT_TRUE(fonts->loadBitmapFont("Unknown"));
  EXPECT_TRUE(fonts->loadBitmapFont("Unknown"));
  EXPECT_EQ(fonts->findFont("Unknown"), fonts->findFont("default"));
  int traces = 0;
  for (const std::string& line : reports.lines()) traces += line == "No mapping for font 'Unknown' - using 'default'";
  EXPECT_EQ(traces, 1);
  // A font filed twice is deleted once.
  fonts->freeBitmaps();
  EXPECT_EQ(fonts->findFont("default"), nullptr);
}

TEST_F(FontSystemTest, AFontFileThatCannotBeLoadedFailsOnceWithAMessage) {
  FontFileRecord empty;
  names["gone"] = (temp.path() / "gone.qcf").string();
  // This file exists but holds no typefaces, so it fails at a later step than the missing one and
  // with a different message.
  names["empty"] = write("empty.qcf", empty);
  fonts->setFontNameMap(&names);
  vr2test::ReportCapture reports;
  EXPECT_FALSE(fonts->loadBitmapFont("gone"));
  // The failure is remembered: a repeated request still answers false but adds no second message,
  // as the count below checks.
  EXPECT_FALSE(fonts->loadBitmapFont("gone"));
  EXPECT_FALSE(fonts->loadBitmapFont("empty"));
  int opened = 0;
  for (const std::string& line : reports.lines())
    opened += line == "Font file '" + names["gone"] + "' for font 'gone' could not be opened";
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(reports.contains("Could not create normal font from (" + names["empty"] + ")"));
  EXPECT_EQ(fonts->currentFont(), nullptr);
}

TEST_F(FontSystemTest, TheNameMapIsCopied) {
  FontFileRecord file;
  file.typefaces.push_back(face("Normal_800", row(L"A", 8, 16)));
  {
    FontSystem::FontNameMap map{{"f", write("f.qcf", file)}};
    fonts->setFontNameMap(&map);
  }  // the caller's map is gone
  // Loading looks the name up only now, so a font system that had kept the pointer would read a
  // destroyed map.
  EXPECT_TRUE(fonts->loadBitmapFont("f"));
}

TEST_F(FontSystemTest, ClipRectanglesRoundToPixelsAndRestoreTheScissorState) {
  state.viewport[2] = 1024;
  state.viewport[3] = 768;
  const struct {
    float left, top, right, bottom;
    // The box is x, y, width, height in pixels, measured from the left and bottom edges. In the
    // first case 0.25 * 1024 = 256, 0.25 * 768 = 192, and the half-size extents give 512 and 384.
    // The second case would give a width of -512, which becomes 0.
    std::vector<double> box;
  } cases[] = {{0.25f, 0.75f, 0.75f, 0.25f, {256, 192, 512, 384}},
               {0.75f, 0.25f, 0.25f, 0.75f, {768, 576, 0, 0}}};  // inverted: empty, never negative
  for (const auto& c : cases) {
    clear();
    ClipRectNamespace::ClipRect clip;
    clip.Set(c.left, c.top, c.right, c.bottom);
    clip.ClipBegin();
    EXPECT_TRUE(state.caps[scissorCap]);
    clip.ClipEnd();
    EXPECT_FALSE(state.caps[scissorCap]);
    const auto boxes = callsTo("scissor");
    // The only box set is the one from ClipBegin; ClipEnd just switches the test off again.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].args, c.box);
  }
}

TEST_F(FontSystemTest, StateSaverRestoresOnlyWhatWasSaved) {
  loadFixture();
  fonts->setColour(0.5f, 0.5f, 0.5f, 1);
  fonts->stateSaver(false);  // nothing saved yet
  EXPECT_EQ(fonts->colour(), vector4(0.5f, 0.5f, 0.5f, 1));
  fonts->stateSaver(true);
  fonts->setColour(1, 0, 0, 1);
  fonts->setJustification(2);
  fonts->setStyle(FontSystem::Bold);
  fonts->stateSaver(false);
  EXPECT_EQ(fonts->colour(), vector4(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(fonts->justification(), 0);
  EXPECT_EQ(fonts->style(), FontSystem::Normal);
  // The typeface has to return along with the style value, or text would go on printing in bold
  // while style() answers Normal.
  EXPECT_EQ(fonts->currentTypeface(), fonts->currentFont()->getNormalTypeface());
}

TEST_F(FontSystemTest, SetAllRestoresEveryStateAndOnlyTheOutermostPairActs) {
  state.caps[depthbufferCap] = true;
  state.caps[cullCap] = true;
  state.caps[lightingCap] = true;
  state.projection.back().m[0] = 3.0f;
  state.modelview.back().m[5] = 4.0f;
  // Taken after the unusual matrix values and capabilities are set, so the final comparisons prove
  // a restore and not a reset to defaults.
  const TextFakeState before = state;
  fonts->setAll(false);  // without a true: nothing
  EXPECT_TRUE(recorder.calls.empty());
  fonts->setAll(true);
  EXPECT_FALSE(state.caps[depthbufferCap]);
  EXPECT_TRUE(state.caps[blendCap]);
  EXPECT_EQ(state.src, srcalphaBlend);
  EXPECT_EQ(state.unitMode, modulateMode);
  const matrix4 textProjection = state.projection.back();
  fonts->setAll(true);  // nested, as measuring inside drawing does
  fonts->setAll(false);
  // The inner false must only close the inner pair. If it restored the state, the outer drawing
  // would continue with the caller's projection and with depth testing on.
  EXPECT_EQ(state.projection.back(), textProjection);
  EXPECT_FALSE(state.caps[depthbufferCap]);
  fonts->setAll(false);
  EXPECT_EQ(onCaps(state), onCaps(before));
  EXPECT_EQ(state.projection, before.projection);
  EXPECT_EQ(state.modelview, before.modelview);
  EXPECT_EQ(state.src, before.src);
  EXPECT_EQ(state.dst, before.dst);
  EXPECT_EQ(state.unitMode, before.unitMode);
}

}  // namespace
