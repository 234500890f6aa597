#pragma once
// Models made of bare joint trees, for the definition scripts' "LoadModel": a fixture points
// the definitions' model loader at LoadJointTreeModel and files each type's joints under its
// name; a type without a tree loads no model. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/world/sob/sobstatic.h"
#include "game/world/sob/staticmodel.h"
#include "tests/model/hierarchy/hierarchy_fixture.h"

namespace vr2test {

/// The joint trees of object types by name.
inline std::map<std::string, std::vector<VodJoint>>& JointTreeModels() {
  static std::map<std::string, std::vector<VodJoint>> trees;
  return trees;
}

/// Gives s the model of its joint tree; false when its name has none.
inline bool LoadJointTreeModel(SobStatic& s, const char*) {
  auto it = JointTreeModels().find(s.getName());
  if (it == JointTreeModels().end()) return false;
  auto model = std::make_shared<SobStatic::Model>();
  model->hierarchy = ImportTree(it->second).hierarchy;
  s.m_model = model;
  return true;
}

}  // namespace vr2test
