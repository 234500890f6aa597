#pragma once
// A game for the moving objects' tests: ids, the physics engine, the tuning values of the
// tree's data folder, mesh statics for ships and the world frame counter s_frame.

#include <gtest/gtest.h>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/world/itweak.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/sob/sobwithmeshstatic.h"
#include "test_sob.h"
#include "tests/game/world/static_creators.h"

namespace vr2test {

class MovingWorld : public SobIDGame {
 protected:
  void SetUp() override {
    SobIDGame::SetUp();
    PhysicsEngine::startup();
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "tree", 10, FilePathHD::Create(VR2_SOURCE_DIR "/data", SM_Read)));
    ASSERT_TRUE(ITweak::initialize());
    vr2test::setStaticCreate(SobType::Ship, create);
    frame() = 0;
    SobRigidBody::setFrameSourceForTests([] { return frame(); });
  }
  void TearDown() override {
    SobRigidBody::setFrameSourceForTests(nullptr);
    SobRigidBody::setSpinStreamForTests(nullptr);
    vr2test::setStaticCreate(SobType::Ship, nullptr);
    staticClose();
    ITweak::shutdown();
    FilePath::RemoveAllAliases();
    PhysicsEngine::shutdown();
    SobIDGame::TearDown();
  }
  static uint32_t& frame() {
    static uint32_t counter = 0;
    return counter;
  }

  /// The ships' static creator; plain mesh statics unless a test sets its own.
  SobStaticCreate create = [](const std::string& name, SobStatic* reuse) -> SobStatic* {
    return reuse ? reuse : new SobWithMeshStatic(name, SobType::Ship);
  };
};

}  // namespace vr2test
