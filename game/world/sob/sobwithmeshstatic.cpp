/*
 * Loads the animation data that mesh types of one model share, and derives the frames by which
 * their objects latch on. A load runs begin, execute, end: a pending model is created, filled,
 * then handed to the registry under a key, while the cache path takes the registered one by that
 * key instead. postStaticLoad reads the joints of the attached model, so it has to come after
 * either path. LatchPlacement then combines the stored frames with a target point.
 */
#include "game/world/sob/sobwithmeshstatic.h"

#include <cmath>
#include <string>

#include "core/debug.h"
#include "core/filepath.h"
#include "game/world/sob/latchplacement.h"
#include "game/world/sob/madstate.h"
#include "game/world/sob/staticmodel.h"
#include "game/world/sob/staticmodelregistry.h"
#include "model/anim/madheader.h"
#include "model/hierarchy/hierarchystatic.h"

namespace {

vector3 Direction(const vector3& from, const vector3& to) {
  vector3 d = to - from;
  d.Normalize();
  return d;
}

}  // namespace

// Defined here because the header only forward-declares the types its unique_ptr members delete,
// and deletion needs them complete.
SobWithMeshStaticModel::SobWithMeshStaticModel() = default;
SobWithMeshStaticModel::~SobWithMeshStaticModel() = default;

SobWithMeshStatic::SobWithMeshStatic(const std::string& name, SobType type) : SobRigidBodyStatic(name, type) {}
SobWithMeshStatic::~SobWithMeshStatic() = default;

bool SobWithMeshStatic::LoadModelBegin(SobType type, const char* name) {
  if (!SobStatic::LoadModelBegin(type, name)) return false;
  m_loadingModel = std::make_unique<Model>();
  m_loadingType = type;
  // A std::string must not be built from a null pointer, so a null name becomes empty.
  m_loadingName = name != nullptr ? name : "";
  return true;
}

bool SobWithMeshStatic::LoadModelExecute() {
  if (!SobStatic::LoadModelExecute()) {
    m_loadingModel.reset();
    return false;
  }
  if (m_loadingType == SobType::Ship || m_loadingType == SobType::Missile || m_loadingType == SobType::SubSystem) {
    std::string path;
    if (staticGetMeshFilename(m_loadingType, m_loadingName, path, "mad") && FilePath::FileExists(path.c_str())) {
      std::string error;
      // The import is given the base model's hierarchy, so the base's execute has to succeed
      // first. A missing file is no error and leaves animation null.
      m_loadingModel->animation.reset(MadHeader::import(path.c_str(), loadingModel()->hierarchy.get(), &error));
      if (!m_loadingModel->animation) {
        dbTracef("Load(%s): %s", m_loadingName.c_str(), error.c_str());
        m_loadingModel.reset();
        return false;
      }
    }
  }
  Collision::Sphere& bounds = loadingModel()->bounds;
  // With centre (3, 0, 4) and radius 10, the distance 5 makes the radius 15; the centre itself
  // stays as it was.
  bounds.radius += bounds.center.length();
  return true;
}

void SobWithMeshStatic::LoadModelEnd(const char* key) {
  SobStatic::LoadModelEnd(key);
  // Ownership leaves m_loadingModel here, so each call needs its own LoadModelBegin before it.
  m_meshModel = StaticModelRegistry::Instance()->SobWithMeshStatic_Register(key, m_loadingModel.release());
}

bool SobWithMeshStatic::LoadModelFromCache(const char* key) {
  if (!SobStatic::LoadModelFromCache(key)) return false;
  m_meshModel = StaticModelRegistry::Instance()->SobWithMeshStatic_Find(key);
  return true;
}

void SobWithMeshStatic::postStaticLoad() {
  SobStatic::postStaticLoad();
  static const struct {
    float SobWithMeshStatic::*brake;
    float SobWithMeshStatic::*accel;
    const char* format;
  } pairs[] = {
      {&SobWithMeshStatic::m_thrusterBrakeTime, &SobWithMeshStatic::m_thrusterAccelTime,
       "Error in Ship/Missile:'%s': The Thruster brake time needs to be smaller than the acceleration time!"},
      {&SobWithMeshStatic::m_mainEngineBrakeTime, &SobWithMeshStatic::m_mainEngineAccelTime,
       "Error in Ship/Missile:'%s': The mainEngine brake time needs to be smaller than the acceleration time!"},
      {&SobWithMeshStatic::m_rotationBrakeTime, &SobWithMeshStatic::m_rotationAccelTime,
       "Error in Ship/Missile:'%s': The Rotation brake time needs to be smaller than the acceleration time!"},
  };
  for (const auto& pair : pairs) {
    // Only a trace: the values stay as given and loading goes on. Equal times pass silently.
    if (this->*pair.brake > this->*pair.accel) dbTracef(pair.format, getName().c_str());
  }
  loadOrientation("LatchOrientation", m_latchOrientation, m_latchPosition);
  loadOrientation("SalvageOrientation", m_salvageOrientation, m_salvagePosition);
}

void SobWithMeshStatic::frameFromJoints(const vector3& position, const vector3& heading, const vector3& left,
                                        matrix3& out) {
  const vector3 h = Direction(position, heading);
  const vector3 l = Direction(position, left);
  vector3 up = cross(h, l);
  up.Normalize();
  // Left need not be square to heading, since this second cross product squares the frame. It must
  // not be parallel to it, though, or no up direction results.
  vector3 right = cross(up, h);
  right.Normalize();
  out.PutVector3InRow(0, right);
  out.PutVector3InRow(1, up);
  out.PutVector3InRow(2, h);
}

void LatchPlacement(const SobWithMeshStatic& type, const vector3& point, const matrix3& orientation, float lift,
                    bool salvage, vector3& position, matrix3& rotation) {
  // The frame applies first, then the point's orientation; the joint, a place on the object's
  // own model, is carried into the target's body space by that turn.
  rotation = orientation * (salvage ? type.m_salvageOrientation : type.m_latchOrientation);
  // Solved so that the joint, once turned, lands on the point raised by lift along row 1. With
  // identity matrices, point (10, 0, 0), lift 2 and joint (0, -1, 0), position is (10, 3, 0).
  // Orientation is read again after rotation was written, so the two must not be one matrix.
  position = point + orientation.GetRow(1) * lift - (salvage ? type.m_salvagePosition : type.m_latchPosition) * rotation;
}

void SobWithMeshStatic::loadOrientation(const char* name, matrix3& orientation, vector3& position) const {
  if (!m_model || !m_model->hierarchy) return;
  const HierarchyStatic& hierarchy = *m_model->hierarchy;
  vector3 at, heading, left;
  if (!hierarchy.getJointPosition(name, at)) return;
  position = at;
  if (!hierarchy.getJointPosition((std::string(name) + "Heading").c_str(), heading)) return;
  if (!hierarchy.getJointPosition((std::string(name) + "Left").c_str(), left)) return;
  frameFromJoints(at, heading, left, orientation);
  // Inverted once at load, so that LatchPlacement can multiply by it directly.
  orientation.invert();
}
