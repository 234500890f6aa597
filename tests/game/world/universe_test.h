#pragma once
// A small world for the world's tests: a fresh universe with the space objects'
// hooks, objects with an identity orientation and a box, and fakes of the
// players' and command layers.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "game/world/interpolator.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "test_sob.h"
#include "tests/game/world/static_creators.h"

namespace vr2test {

/// An object with a box of half-size extent, an identity orientation, a
/// position that moves by its velocity each update, and an update action tests
/// can replace.
class WorldSob : public Sob {
 public:
  WorldSob(SobType type, const vector3 &position) : Sob(type, "TestSob"), m_position(position) { changedPosition(); }
  const vector3 &getPosition() const override { return m_position; }
  const vector3 &getOldPosition() const override { return m_oldPosition; }
  const matrix3 &getCoordSys() const override {
    static const matrix3 identity;
    return identity;
  }
  const vector3 &getVelocity() const override { return m_velocity; }
  bool isMoving() const override { return m_velocity != vector3(0.0f, 0.0f, 0.0f); }
  void setPosition(const vector3 &p) override {
    m_position = p;
    changedPosition();
  }
  void setVelocity(const vector3 &v) override { m_velocity = v; }
  int update(float dt) override {
    ++m_updates;
    if (m_onUpdate) return m_onUpdate(*this);
    m_oldPosition = m_position;
    setPosition(m_position + m_velocity * dt);
    return m_sobType == SobType::Missile ? 1 : 0;
  }
  const char *saveToken() override { return "Ship"; }

  int m_updates = 0;
  std::function<int(WorldSob &)> m_onUpdate;

 private:
  vector3 m_position;
  vector3 m_oldPosition;
  vector3 m_velocity;
};

/// The static data of every kind: a box of half-size 10 and a bounding sphere
/// of radius 10.
inline SobStatic *BoxStaticFor(SobType type, const std::string &name, SobStatic *reuse) {
  SobStatic *s = reuse ? reuse : new SobStatic(name, type);
  s->m_localBox = Collision::OBB(vector3(-10, -10, -10), vector3(10, 10, 10));
  s->m_bounds = Collision::Sphere(vector3(0, 0, 0), 10.0f);
  return s;
}
template <int T>
SobStatic *BoxStatic(const std::string &name, SobStatic *reuse) {
  return BoxStaticFor(static_cast<SobType>(T), name, reuse);
}
template <int... T>
void InstallBoxStatics(std::integer_sequence<int, T...>) {
  (vr2test::setStaticCreate(static_cast<SobType>(T), &BoxStatic<T>), ...);
}

class UniverseGame : public SobIDGame {
 protected:
  void SetUp() override {
    SobIDGame::SetUp();
    InstallBoxStatics(std::make_integer_sequence<int, NUMBER_SobTypes>());
    Interpolator::reset();
    universe = new Universe();
  }
  void TearDown() override {
    delete universe;
    universe = nullptr;
    setWorldUpCalls({});
    Universe::setRealTimeClockForTests(nullptr);
    Universe::setStepClockForTests(nullptr);
    SobIDGame::TearDown();
  }
  /// A new awake object of the world.
  WorldSob *Awake(SobType type, const vector3 &position = {}) {
    auto *sob = new WorldSob(type, position);
    universe->addAwakeSob(sob);
    return sob;
  }
};

}  // namespace vr2test
