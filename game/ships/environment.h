#pragma once
// What nebulae, dust clouds, clouds and pebbles share: the local player and owners, the cloud
// events, the two random streams' draws, the billboard's start, spotting, the type's model,
// the proxy box around the bounding sphere, the saved map of named groups and the creation of
// the kinds' statics. Internal to the environment objects. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "core/math/collision.h"
#include "game/defs/sctobjectload.h"
#include "game/ships/staticcreate.h"

class BillboardRender;
class HierarchyStatic;
class Ship;
class Sob;
class SobStatic;

namespace environment {

inline constexpr float kDegreesToRadians = 0.017453292f;

/// The local player's index; -1 without game settings.
int LocalPlayerIndex();
/// The index of the object's owner; -1 without one.
int OwnerIndex(const Sob* sob);
/// A cloud event of kind for the ship's owner.
void PublishCloudEvent(Ship* ship, int32_t kind);
/// The first ship attacking ship that belongs to the local player gets a cloud event of kind;
/// false when there is none.
bool NotifyLocalAttacker(Ship* ship, int32_t kind);
/// A draw of the render stream (visual only), or of the deterministic object stream, in [0, 1).
float RenderDraw();
float SobDraw();
/// The billboard's rotation from degrees, then a random spin up to the tuning's "maxSpinSpeed"
/// and a random phase (two draws of the render stream).
void StartBillboard(BillboardRender& billboard, float rotationDegrees);
void SpotForEveryPlayer(Sob& sob);
/// The joint tree of the type's model, or null.
const HierarchyStatic* ModelHierarchy(const Sob& sob);
bool SensorsViewOn();
/// The object's volumes become the axis-aligned box around its bounding sphere, and its
/// collision proxy follows.
void CoverBoundingSphere(const Collision::Sphere& sphere, Collision::OBB& obb, Collision::AABB& aabb);

/// A manager's groups under key: the count, then per group in name order its name and the
/// group as a saved object.
template <class Group>
bool SaveGroupMap(const std::map<std::string, Group*>& groups, const char* key, SaveGameData* data) {
  SaveStream& s = *data->stream();
  s.Write(static_cast<unsigned>(groups.size()));
  for (const auto& [name, group] : groups) {
    s.Write(name.c_str());
    Group* ref = group;
    if (!data->writeSaveObjPtr(key, &ref)) return false;
  }
  return !data->failed();
}

/// Reads a map written by SaveGroupMap; every entry must name a group of kind. The map is
/// emptied first (its groups are the load's objects, not deleted here).
template <class Group>
bool RestoreGroupMap(std::map<std::string, Group*>& groups, const char* key, const char* kind, SaveGameData* data) {
  SaveStream& s = *data->stream();
  groups.clear();
  unsigned count = 0;
  if (!s.Read(count)) return false;
  if (!s.canHold(count, 8)) return data->fail("%s holds %u entries", key, count);
  for (unsigned i = 0; i < count; ++i) {
    std::string name;
    void* object = nullptr;
    if (!s.Read(&name) || !data->readSaveObjPtr(key, &object)) return false;
    if (object == nullptr || std::string(SaveObjectKind(object)) != kind)
      return data->fail("%s entry %u is not a %s", key, i, kind);
    groups[name] = static_cast<Group*>(object);
  }
  return true;
}

}  // namespace environment
