#pragma once
// Ships with hardpoints: the ship tests' definitions with the hardpoint definition function
// and the subsystem keywords installed, ship models whose joint trees a test gives by name
// (read through the definitions' model loading), subsystem types with a model file, and the
// events the subsystems publish. Over the ship tests' fixture, or over one with a world that
// saves and loads.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/defs/upcalls.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/ships/hardpoint.h"
#include "game/ships/subsystem.h"
#include "game/world/sob/staticmodel.h"
#include "tests/game/ships/ship_fixture.h"
#include "tests/game/world/joint_tree_models.h"
#include "tests/model/hierarchy/hierarchy_fixture.h"

namespace shiptest {

template <class Base>
class HardPointTestOn : public Base, public GameEventSys::Listener {
 protected:
  void SetUp() override {
    Base::SetUp();
    HardPointManager::install();
    DefsUpCalls defs = defsUpCalls();
    HardPointManager::fillUpCalls(defs);
    defs.loadModel = &vr2test::LoadJointTreeModel;
    setDefsUpCalls(defs);
    ShipsUpCalls ships = shipsUpCalls();
    HardPointManager::fillUpCalls(ships);
    setShipsUpCalls(ships);
    GameEventSys::Instance()->RegisterClient(this);
  }
  void TearDown() override {
    if (GameEventSys::Instance() != nullptr) GameEventSys::Instance()->UnregisterClient(this);
    Base::TearDown();
    models().clear();
  }

  void OnEvent(const GameEventSys::Event& event) override {
    if (event.m_type == GE_SubSystemEvent) kinds.push_back(static_cast<const GameEvent_SubSystemEvent&>(event).m_kind);
  }

  /// The joint trees of ship types by name; a type without one loads no model.
  static std::map<std::string, std::vector<VodJoint>>& models() { return vr2test::JointTreeModels(); }
  /// The three joints of a hardpoint frame: direction and rest relative to the position.
  static void AddFrame(std::vector<VodJoint>& joints, const std::string& name, vector3 position,
                       vector3 direction = {0, 1, 0}, vector3 rest = {0, 0, 1}) {
    joints.push_back(Joint(name + "_Position", "Root", position));
    joints.push_back(Joint(name + "_Direction", name + "_Position", direction));
    joints.push_back(Joint(name + "_Rest", name + "_Position", rest));
  }
  /// A subsystem type with a model file; body follows "StartSubSystemConfig".
  void DefineSubSystem(const std::string& name, const std::string& body = "") {
    this->Define(SobType::SubSystem, name, "subs", "t = StartSubSystemConfig()\nt.type = 'System'\n" + body + "\n");
    this->Define(SobType::SubSystem, name, "vod", "");
  }
  SubSystemStatic* SubType(const std::string& name) {
    return dynamic_cast<SubSystemStatic*>(staticGet(SobType::SubSystem, name));
  }
  uint32_t Id(const std::string& name) { return Vr2Identify::GetSobStaticId(name); }

  std::vector<int32_t> kinds;
};

using HardPointTest = HardPointTestOn<ShipTest>;

}  // namespace shiptest
