/*
 * Lets text code draw without a real renderer: the table's functions record calls, change a
 * TextFakeState or answer from it, and tests check the results afterwards. These functions capture
 * nothing and find their data through the static current pointers, so SetUp sets the state's
 * pointer before anything can call them. SetUp then starts the core, the up-calls and the font
 * system, and TearDown ends them with the fonts before the core. Fixture fonts go from row and
 * face into records, through write into a file, and through loadNamed into the font system.
 */
#pragma once
// Text tests run on the recording fake of the rendering table with the state that text
// drawing reads back kept: matrix stacks and mode, capabilities, vertex colour, line width,
// blend factors, texture-unit mode and the viewport. Every primitive's vertices are kept too.
// Fixture fonts are written by fontc's writer into a temporary folder.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/math/matrix.h"
#include "fontfile.h"
#include "model/mesh/meshfactory.h"
#include "model/text/draw.h"
#include "model/text/fontsystem.h"
#include "model/text/textinstall.h"
#include "model/text/typeface.h"
#include "render/core.h"
#include "render/rndtable.h"
#include "render/texregistry.h"
#include "render/upcalls.h"
#include "support/render/rndrecorder.h"
#include "support/temp_dir.h"

// The defaults are what a test starts from. With the 800 x 600 viewport one pixel is 1/800 of the
// width and 1/600 of the height.
struct TextFakeState {
  std::map<unsigned int, bool> caps;
  MatrixMode mode = modelviewMatrix;
  // Both stacks start with one matrix and popMatrix never removes the last, so back() is always
  // valid.
  std::vector<matrix4> modelview{matrix4()};
  std::vector<matrix4> projection{matrix4()};
  vector4 colour{1.0f, 1.0f, 1.0f, 1.0f};
  float lineWidth = 1.0f;
  unsigned int src = oneBlend, dst = zeroBlend;
  TextureMode unitMode = replaceMode;
  int viewport[4] = {0, 0, 800, 600};
  unsigned long nextName = 1;
  /// The vertices of every primitive drawn, in order.
  std::vector<std::vector<FatVertex>> primitives;

  // Every mode other than projectionMatrix works on the modelview stack.
  std::vector<matrix4>& stack() { return mode == projectionMatrix ? projection : modelview; }
  /// The capabilities that are on.
  friend std::vector<unsigned int> onCaps(const TextFakeState& s) {
    // The map is ordered by capability, so the result is ascending and can be compared with a
    // fixed list.
    std::vector<unsigned int> on;
    for (const auto& [cap, value] : s.caps)
      if (value) on.push_back(cap);
    return on;
  }
  // Points at the running test's state, and is null between tests.
  static TextFakeState* current;
};

// Being inline, this definition can sit in a header that several test sources include and still be
// one variable.
inline TextFakeState* TextFakeState::current = nullptr;

/// One glyph of a fixture typeface: character, page, rectangle.
struct FixtureGlyph {
  wchar_t code;
  int32_t page;
  uint32_t x, y, w, h;
};

class TextTest : public ::testing::Test {
 protected:
  // A derived fixture calls this first, since fonts and the table are ready only afterwards.
  void SetUp() override {
    TextFakeState::current = &state;
    table.genTextures = [](int count, unsigned long* names) {
      for (int i = 0; i < count; ++i) names[i] = TextFakeState::current->nextName++;
    };
    table.getNumTextureUnits = [] { return 4u; };
    // Returns the former mode, so a caller can put it back; setCap does the same with the former
    // value.
    table.setMatrixMode = [](MatrixMode mode) {
      RndRecorder::current->calls.push_back({"setMatrixMode", {double(mode)}});
      const MatrixMode former = TextFakeState::current->mode;
      TextFakeState::current->mode = mode;
      return former;
    };
    table.getMatrix = [](matrix4& out) { out = TextFakeState::current->stack().back(); };
    table.setMatrix = [](const matrix4& m) {
      // The record shows only that a matrix was set; its values are read from the stack.
      RndRecorder::current->calls.push_back({"setMatrix", {}});
      TextFakeState::current->stack().back() = m;
    };
    table.setIdentity = [] {
      RndRecorder::current->calls.push_back({"setIdentity", {}});
      TextFakeState::current->stack().back() = matrix4();
    };
    table.pushMatrix = [] {
      RndRecorder::current->calls.push_back({"pushMatrix", {}});
      auto& stack = TextFakeState::current->stack();
      stack.push_back(stack.back());
    };
    table.popMatrix = [] {
      RndRecorder::current->calls.push_back({"popMatrix", {}});
      auto& stack = TextFakeState::current->stack();
      // A pop of the last matrix is recorded but leaves the stack as it is.
      if (stack.size() > 1) stack.pop_back();
    };
    table.multOrthographic2D = [](float l, float r, float b, float t) {
      RndRecorder::current->calls.push_back({"multOrthographic2D", {l, r, b, t}});
      // Maps l..r and b..t to -1..1, with the shift in m[12] and m[13]. For l = 0 and r = 800 the
      // scale is 0.0025 and the shift -1, so x = 400 lands on 0 and x = 800 on 1.
      matrix4 ortho;
      ortho.m[0] = 2.0f / (r - l);
      ortho.m[5] = 2.0f / (t - b);
      ortho.m[10] = -1.0f;
      ortho.m[12] = -(r + l) / (r - l);
      ortho.m[13] = -(t + b) / (t - b);
      TextFakeState::current->stack().back() = ortho * TextFakeState::current->stack().back();
    };
    table.setCap = [](unsigned int cap, bool on) {
      RndRecorder::current->calls.push_back({"setCap", {double(cap), double(on)}});
      // A capability not seen before is entered as false, so everything starts off.
      const bool former = TextFakeState::current->caps[cap];
      TextFakeState::current->caps[cap] = on;
      return former;
    };
    table.getCap = [](BooleanCap cap) { return TextFakeState::current->caps[cap]; };
    // Like the other getters this leaves no record, so reading state back does not add to the
    // calls a test inspects.
    table.getVertexColour = [] { return TextFakeState::current->colour; };
    table.setVertexColour = [](const vector4& c) {
      RndRecorder::current->calls.push_back({"setVertexColour", {c.x, c.y, c.z, c.w}});
      TextFakeState::current->colour = c;
    };
    table.getLineWidth = [] { return TextFakeState::current->lineWidth; };
    table.setLineWidth = [](float w) {
      RndRecorder::current->calls.push_back({"setLineWidth", {w}});
      TextFakeState::current->lineWidth = w;
    };
    table.getSrcBlend = [] { return TextFakeState::current->src; };
    table.getDestBlend = [] { return TextFakeState::current->dst; };
    table.setSrcBlend = [](unsigned int f) {
      RndRecorder::current->calls.push_back({"setSrcBlend", {double(f)}});
      TextFakeState::current->src = f;
    };
    table.setDestBlend = [](unsigned int f) {
      RndRecorder::current->calls.push_back({"setDestBlend", {double(f)}});
      TextFakeState::current->dst = f;
    };
    table.getTextureUnitMode = [] { return TextFakeState::current->unitMode; };
    table.setTextureUnitMode = [](unsigned int m) {
      RndRecorder::current->calls.push_back({"setTextureUnitMode", {double(m)}});
      TextFakeState::current->unitMode = static_cast<TextureMode>(m);
    };
    table.getViewport = [](int* x, int* y, int* w, int* h) {
      const int* v = TextFakeState::current->viewport;
      *x = v[0];
      *y = v[1];
      *w = v[2];
      *h = v[3];
    };
    table.renderPrimitive = [](PrimitiveType type, int count, const FatVertex* vertices, unsigned int mask) {
      RndRecorder::current->calls.push_back({"renderPrimitive", {double(type), double(count), double(mask)}});
      // The vertices are copied, as the caller's array need not outlive the call. The type and
      // mask are only in the call record.
      TextFakeState::current->primitives.emplace_back(vertices, vertices + count);
    };
    Core::startup();
    Core::setTable(&table);
    RenderUpCalls calls;
    meshFillUpCalls(calls);
    textFillUpCalls(calls);
    setRenderUpCalls(calls);
    ASSERT_TRUE(FontSystem::Startup());
    fonts = FontSystem::instance();
    // Reset here and again in TearDown, so a window size set by one test does not reach the next.
    BitmapFont::setWindowSizeForTests(0, 0);
    // Drops what start-up recorded, so a test sees only its own calls.
    clear();
  }

  void TearDown() override {
    // The drawing instance goes first, while the font system and the core are still up.
    Draw_releaseInstance();
    FontSystem::Shutdown();
    Core::shutdown();
    // The table goes with the fixture; no later test may draw through it.
    Core::setTable(nullptr);
    setRenderUpCalls({});
    BitmapFont::setWindowSizeForTests(0, 0);
    // The table's functions go through this pointer, so it is cleared only after the shutdowns.
    TextFakeState::current = nullptr;
  }

  // Forgets the records only; matrices, capabilities, colours and the other state stay as they
  // are.
  void clear() {
    recorder.calls.clear();
    state.primitives.clear();
  }

  /// The calls to slot, in order.
  std::vector<RndCall> callsTo(const std::string& slot) const {
    std::vector<RndCall> out;
    for (const RndCall& call : recorder.calls)
      if (call.slot == slot) out.push_back(call);
    return out;
  }

public:
  /// A typeface record of one 64 x 64 alpha page per distinct page index, holding glyphs.
  static FontTypefaceRecord face(const std::string& name, const std::vector<FixtureGlyph>& glyphs, int pages = 1,
                                 uint32_t pageSize = 64) {
    FontTypefaceRecord record;
    record.name = name;
    // The number of pages comes from the argument, not from the glyphs, so a glyph on page 2 needs
    // pages to be at least 3.
    for (int p = 0; p < pages; ++p) {
      FontPageRecord page;
      page.width = page.height = pageSize;
      page.pixels.assign(std::size_t(pageSize) * pageSize, 0xFF);
      record.pages.push_back(page);
    }
    for (const FixtureGlyph& g : glyphs) {
      FontGlyphRecord glyph;
      // The record holds 16-bit codes, so a wider character would be cut.
      glyph.code = static_cast<uint16_t>(g.code);
      glyph.page = g.page;
      glyph.x = g.x;
      glyph.y = g.y;
      glyph.width = g.w;
      glyph.height = g.h;
      record.glyphs.push_back(glyph);
    }
    return record;
  }

  /// Glyphs of the given characters, each w x h pixels, side by side on page 0.
  static std::vector<FixtureGlyph> row(const std::wstring& characters, uint32_t w, uint32_t h) {
    std::vector<FixtureGlyph> glyphs;
    uint32_t x = 0;
    for (wchar_t c : characters) {
      glyphs.push_back({c, 0, x, 0, w, h});
      // Nothing here limits x to the page. The caller picks a page size that holds the row: eight
      // glyphs of 8 pixels fill the default 64.
      x += w;
    }
    return glyphs;
  }

protected:
  /// Writes font below the temporary folder; its real path.
  std::string write(const std::string& file, const FontFileRecord& font) {
    const std::string path = (temp.path() / file).string();
    std::string error;
    // A failed write is reported without ending the test, and the path is returned all the same.
    EXPECT_TRUE(fontWriteFile(font, path.c_str(), error)) << error;
    return path;
  }

  /// Loads a font from file under name through the name map (setting the map frees the fonts
  /// loaded before); the font.
  BitmapFont* loadNamed(const std::string& name, const std::string& path) {
    names[name] = path;
    // Frees the fonts loaded before, so pointers from earlier loadNamed calls must not be used
    // after this.
    fonts->setFontNameMap(&names);
    EXPECT_TRUE(fonts->loadBitmapFont(name.c_str()));
    return fonts->findFont(name);
  }

  // Declared before the recorder, which is built on it, and so destroyed after it.
  rndTable table{};
  RndRecorder recorder{table};
  TextFakeState state;
  FontSystem* fonts = nullptr;
  // The font system is given this map's address; as a member it lasts until after TearDown has
  // shut that system down.
  FontSystem::FontNameMap names;
  vr2test::TempDir temp;
};
