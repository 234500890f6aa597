#pragma once
// The drawing styles' tests' world: the effects fixture with a recording rendering table in
// FXGL::m_gl whose draws are kept with their vertices, a settable model-view matrix (the
// identity: the camera at the origin looking along +Z) and the camera state to match.

#include <memory>
#include <string>
#include <vector>

#include "fx/fxgl.h"
#include "render/rndtable.h"
#include "support/render/rndrecorder.h"
#include "tests/fx/fx_fixture.h"

namespace fxtest {

/// One draw call's primitive, vertices and components.
struct Draw {
  unsigned primitive;
  std::vector<FatVertex> vertices;
  unsigned components;
};

inline std::vector<Draw>& Draws() {
  static std::vector<Draw> draws;
  return draws;
}

inline matrix4& ModelView() {
  static matrix4 view;
  return view;
}

inline vector3 PositionOf(const FatVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }
inline vector4 ColourOf(const FatVertex& v) { return {v.colour[0], v.colour[1], v.colour[2], v.colour[3]}; }

class FXDrawTest : public FXTest {
 protected:
  void SetUp() override {
    FXTest::SetUp();
    Draws().clear();
    ModelView() = matrix4();
    m_recorder = std::make_unique<RndRecorder>(m_table);
    m_table.renderPrimitive = [](PrimitiveType primitive, int count, const FatVertex* vertices, unsigned components) {
      Draws().push_back({primitive, std::vector<FatVertex>(vertices, vertices + count), components});
      RndRecorder::current->calls.push_back(
          {"renderPrimitive", {static_cast<double>(primitive), static_cast<double>(count)}});
    };
    m_table.getMatrix = [](matrix4& out) { out = ModelView(); };
    m_previousGL = FXGL::m_gl;
    FXGL::m_gl = &m_table;
    FXGL::m_position = vector3::zero;
    FXGL::m_forward = vector3(0.0f, 0.0f, 1.0f);
  }
  void TearDown() override {
    FXGL::m_gl = m_previousGL;
    m_fx->ObjectDestroyAll(0);
    m_recorder.reset();
    FXTest::TearDown();
  }

  /// The recorded calls of one slot, in order.
  std::vector<RndCall> CallsNamed(const std::string& slot) const {
    std::vector<RndCall> found;
    for (const RndCall& call : m_recorder->calls) {
      if (call.slot == slot) found.push_back(call);
    }
    return found;
  }

  rndTable m_table{};
  std::unique_ptr<RndRecorder> m_recorder;
  rndTable* m_previousGL = nullptr;
};

}  // namespace fxtest
