#pragma once
// A small space object for the world's tests: a kind, an id, a settable position, and
// membership of selections.

#include <gtest/gtest.h>

#include "game/world/sob/sob.h"

namespace vr2test {

class TestSob : public Sob {
 public:
  explicit TestSob(SobType type = SobType::Ship, const vector3& position = {}) : Sob(type, "TestSob"), m_position(position) {
    m_boundingSphere.center = position;
  }
  const vector3& getPosition() const override { return m_position; }
  void setPosition(const vector3& p) { m_position = p; }
  /// Saved games list it as a ship.
  const char* saveToken() override { return "Ship"; }

 private:
  vector3 m_position;
};

/// Every test starts a fresh game's id module and ends it.
class SobIDGame : public ::testing::Test {
 protected:
  void SetUp() override { SobID::Initialize(); }
  void TearDown() override { SobID::Shutdown(); }
};

}  // namespace vr2test
