#pragma once
// Render states on the table recorder: a started state block manager attached to a recording
// table that is also the render core's, and helpers that parse text as a ".st" file.

#include <gtest/gtest.h>

#include <string>

#include "render/core.h"
#include "render/stateblock.h"
#include "render/stateblockmanager.h"
#include "render/stateparser.h"
#include "support/render/rndrecorder.h"

class StateBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Core::setTable(&table);
    Core::setNumTextureUnits(4);
    ASSERT_TRUE(StateBlockManager::startup());
    StateBlockManager::i()->attachGL(&table);
    rec.calls.clear();
  }
  void TearDown() override {
    StateBlockManager::shutdown();
    Core::setTable(nullptr);
  }

  /// Parses text for the block of name (a compound block when compound); the parse's answer.
  static bool Parse(const std::string& text, StateParseResult& out, const std::string& name = "",
                    bool compound = false) {
    return parseStateText("test.st", text.data(), text.size(), StateParseSearch{name, compound}, out);
  }
  /// The compound block of name in text; fails the test when there is none.
  static std::unique_ptr<CompoundStateBlock> Compound(const std::string& text, const std::string& name = "") {
    StateParseResult r;
    EXPECT_TRUE(Parse(text, r, name, true)) << r.error;
    EXPECT_TRUE(r.compound != nullptr);
    return std::move(r.compound);
  }
  /// The simple block of name in text; fails the test when there is none.
  static std::shared_ptr<StateCommandBlock> Simple(const std::string& text, const std::string& name) {
    StateParseResult r;
    EXPECT_TRUE(Parse(text, r, name, false)) << r.error;
    EXPECT_TRUE(r.block != nullptr);
    return r.block;
  }

  rndTable table{};
  RndRecorder rec{table};
};
