#pragma once
// Debug drawing over the text fixture's recording table, with the state the back end changes
// and restores kept too (capabilities through ensureCaps and restoreCaps, depth function and
// writing), indexed draws kept with their vertices, and three fixture fonts whose glyphs differ
// in height so that a printed glyph tells its font: "default" 4 pixels, "a" 8 and "b" 12.

#include <cstring>

#include "model/text/debugrender.h"
#include "text_fixture.h"

struct DebugFakeState {
  ComparisonFunc depthFunc = lessFunc;
  bool depthWrite = true;
  /// Each indexed draw's vertices, by index.
  std::vector<std::vector<FatVertex>> indexed;
  static DebugFakeState* current;
};
inline DebugFakeState* DebugFakeState::current = nullptr;

class DebugRenderTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    DebugFakeState::current = &debugState;
    table.ensureCaps = [](const BooleanCap* list, CapChanges* changes) {
      RndRecorder::current->calls.push_back({"ensureCaps", {}});
      auto& caps = TextFakeState::current->caps;
      std::map<unsigned int, bool> wanted;
      for (const BooleanCap* p = list; p != nullptr && *p != allCaps; ++p) wanted[*p] = true;
      for (const auto& [cap, on] : wanted) caps.try_emplace(cap, false);
      int n = 0;
      for (auto& [cap, on] : caps) {
        const bool want = wanted.count(cap) != 0;
        if (on != want) {
          if (changes != nullptr) changes[n++] = CapChanges{cap, on};
          on = want;
        }
      }
      if (changes != nullptr) changes[n] = CapChanges{allCaps, false};
      return n == 0;
    };
    table.restoreCaps = [](CapChanges* changes) {
      RndRecorder::current->calls.push_back({"restoreCaps", {}});
      for (int i = 0; changes != nullptr && changes[i].cap != allCaps; ++i)
        TextFakeState::current->caps[changes[i].cap] = changes[i].value;
      return true;
    };
    table.getDepthFunc = [] { return DebugFakeState::current->depthFunc; };
    table.setDepthFunc = [](ComparisonFunc f) {
      RndRecorder::current->calls.push_back({"setDepthFunc", {double(f)}});
      DebugFakeState::current->depthFunc = f;
    };
    table.getDepthWrite = [] { return DebugFakeState::current->depthWrite; };
    table.setDepthWrite = [](bool on) {
      RndRecorder::current->calls.push_back({"setDepthWrite", {double(on)}});
      DebugFakeState::current->depthWrite = on;
    };
    table.renderIndexedPrimitive = [](PrimitiveType type, int count, const FatVertex* v, const int* indices,
                                      unsigned int mask) {
      RndRecorder::current->calls.push_back({"renderIndexedPrimitive", {double(type), double(count), double(mask)}});
      std::vector<FatVertex> drawn;
      for (int i = 0; i < count; ++i) drawn.push_back(v[indices[i]]);
      DebugFakeState::current->indexed.push_back(drawn);
    };
  }

  void TearDown() override {
    DebugRender::Unregister(DebugRender::s_pProxy);
    // Queued quads let go of their textures while the registry is still there.
    proxy.Clear(nullptr);
    DebugFakeState::current = nullptr;
    TextTest::TearDown();
  }

  /// Loads the three fixture fonts.
  void loadFonts() {
    const struct {
      const char* name;
      uint32_t height;
    } faces[] = {{"default", 4}, {"a", 8}, {"b", 12}};
    for (const auto& f : faces) {
      FontFileRecord file;
      file.typefaces.push_back(face("Normal_800", row(L"abdeghiuxy ", 4, f.height)));
      names[f.name] = write(std::string(f.name) + ".qcf", file);
    }
    fonts->setFontNameMap(&names);
    for (const auto& f : faces) ASSERT_TRUE(fonts->loadBitmapFont(f.name));
    clear();
  }

  /// The font of each glyph quad drawn, by its height.
  std::vector<std::string> glyphFonts() const {
    std::vector<std::string> out;
    const std::vector<std::vector<double>> all = draws();
    for (std::size_t i = 0; i < all.size() && i < state.primitives.size(); ++i) {
      if (all[i][2] != double(vcPosition2 | vcUV0)) continue;
      const std::vector<FatVertex>& quad = state.primitives[i];
      const int pixels = static_cast<int>(std::lround((quad[2].position[1] - quad[1].position[1]) * 600));
      out.push_back(pixels == 4 ? "default" : pixels == 8 ? "a" : pixels == 12 ? "b" : "?");
    }
    return out;
  }

  /// The draws of renderPrimitive as (primitive, count, mask).
  std::vector<std::vector<double>> draws() const {
    std::vector<std::vector<double>> out;
    for (const RndCall& call : recorder.calls)
      if (call.slot == "renderPrimitive") out.push_back(call.args);
    return out;
  }

  static DebugRender::Line2D line2D(float width, const vector4& colour = vector4(1, 1, 1, 1)) {
    return {0.1f, 0.1f, 0.9f, 0.9f, colour, width};
  }
  static DebugRender::Text2D text2D(const char* text, const char* font = "") {
    DebugRender::Text2D t;
    t.x = 0.25f;
    t.y = 0.5f;
    t.setText(text);
    t.colour = vector4(1, 1, 1, 1);
    t.font = font;
    return t;
  }

  DebugFakeState debugState;
  DebugRenderProxyImp proxy;
};
