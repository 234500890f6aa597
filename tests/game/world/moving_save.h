#pragma once
// Saving and loading the moving objects' tests: ships, shots and markers saved under type
// names of the object registry, the load's factories, and images written and read through the
// object list, the object database and the physics engine's lists.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/appsystems.h"
#include "app/savegame/savegamedata.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/sob/latchmanager.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/worldmodules.h"
#include "moving_world.h"

namespace vr2test {

class SavedShip : public SobWithMesh {
 public:
  explicit SavedShip(const char* name) : SobWithMesh(SobType::Ship, name, nullptr) {}
  explicit SavedShip(SaveGameData* data) : SobWithMesh(SobType::Ship, data) {}
  const char* saveToken() override { return "Ship"; }
};

class SavedShot : public SobZeroMassBody {
 public:
  SavedShot() : SobZeroMassBody(SobType::WeaponFire, "Shot") {}
  explicit SavedShot(SaveGameData* data) : SobZeroMassBody(SobType::WeaponFire, data) {}
  const char* saveToken() override { return "Bullet"; }
};

class SavedMarker : public SobUnmoveable {
 public:
  SavedMarker() : SobUnmoveable(SobType::Volume, "Marker", true) {}
  explicit SavedMarker(SaveGameData* data) : SobUnmoveable(SobType::Volume, data) {}
  const char* saveToken() override { return "Point"; }
};

/// The space objects a load made, in the order of the image's object list.
inline std::vector<std::unique_ptr<Sob>>& restored() {
  static std::vector<std::unique_ptr<Sob>> s_restored;
  return s_restored;
}

template <class T>
SaveObject* MakeRestored(SaveGameData* data) {
  restored().push_back(std::make_unique<T>(data));
  return restored().back().get();
}

/// Moving objects with the world's factories of bodies and latch managers.
class MovingSaveWorld : public MovingWorld {
 protected:
  void SetUp() override {
    MovingWorld::SetUp();
    ASSERT_TRUE(WorldModulesInstall());
    SaveObjectRegistryInstall("Ship", &MakeRestored<SavedShip>);
    SaveObjectRegistryInstall("Bullet", &MakeRestored<SavedShot>);
    SaveObjectRegistryInstall("Point", &MakeRestored<SavedMarker>);
  }
  void TearDown() override {
    DeleteRestored();
    for (const char* name : {"Ship", "Bullet", "Point", "RigidBody", "ZeroMassBody", "PointMass", "LatchManager"})
      SaveObjectRegistryInstall(name, nullptr);
    AppSystemUninstallAll();
    SaveGameData::clearPostRestoreQueue();
    MovingWorld::TearDown();
  }

  /// Every object a load made, whether or not it succeeded: the space objects first (with the
  /// parts they took), then the bodies and managers no object took.
  static void DeleteRestored() {
    restored().clear();
    std::vector<SaveObject*> rest;
    for (auto it = SaveObject::s_listBegin(); it != SaveObject::s_listEnd(); ++it) {
      if (dynamic_cast<PhysicsObject*>(*it) != nullptr || dynamic_cast<LatchManager*>(*it) != nullptr) rest.push_back(*it);
    }
    for (SaveObject* object : rest) delete object;
    SaveGameData::clearPostRestoreQueue();
  }

  /// A fresh game: ids from the start and an empty physics engine.
  static void NewGame() {
    SobID::Shutdown();
    SobID::Initialize();
    PhysicsEngine::shutdown();
    PhysicsEngine::startup();
  }

  static std::vector<uint8_t> Save(SaveType type, SaveStreamWriteMode mode) {
    SaveGameData data(nullptr, SM_Write, SST_Memory, mode);
    data.beginSaving(type);
    EXPECT_TRUE(data.createIDMap(type));
    EXPECT_TRUE(data.saveObjectDatabase(type));
    EXPECT_TRUE(PhysicsEngine::saveStatics(&data, type));
    data.endSaving();
    EXPECT_FALSE(data.failed()) << data.failure();
    return data.stream()->bytes();
  }

  /// Loads the image into the current game; false with the image's failure.
  static bool Load(SaveGameData& data) {
    return data.restoreIDMap() && data.loadObjectDatabase() && PhysicsEngine::restoreStatics(&data) && !data.failed();
  }
};

}  // namespace vr2test
