#pragma once
// Every back-end test starts from a zeroed render-state record, every feature available,
// an empty error text and the OpenGL recorder in place of a context.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "render/rglcaps.h"
#include "render/rglerror.h"
#include "render/rglstate.h"
#include "render/rgltexture.h"
#include "render/rndtable.h"
#include "support/render/glrecorder.h"

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rglState = glState{};
    std::fill(std::begin(rglCan), std::end(rglCan), true);
    std::fill(std::begin(rglNotEmulated), std::end(rglNotEmulated), true);
    TakeError();
  }

  /// The error text, which reading clears.
  static std::string TakeError() {
    std::string text;
    rglGetError(text);
    return text;
  }

  static GLCall Call(const std::string& name, std::vector<double> args = {}) {
    return GLCall{name, std::move(args)};
  }

  GLRecorder rec;
};

/// Four texture units, started as at an attachment.
class RenderUnitsTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    rglState.numTextureUnits = 4;
    rglStartupTexture();
    rec.calls.clear();
  }
};
