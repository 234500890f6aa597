/*
 * Answers whether a point or a segment meets a named volume, and saves and restores the three
 * kinds. Volume does the testing: it picks the test by the stored type and gets the extent from
 * the virtual radius and corners that Sphere and AxisAlignBox override. Saving runs from the most
 * derived class down to SobUnmoveable, and restoring follows the same order, stopping at the first
 * failure. VolumesInstall links each chunk name to the loading constructor, whose fields keep
 * their defaults until restore fills them.
 */
#include "game/world/sob/volume.h"

#include "app/savegame/savegamedata.h"
#include "app/savegame/saveobject.h"
#include "core/math/collision.h"
#include "core/strings.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"

namespace {

// A point volume holds what lies this close to it on every axis.
constexpr float kPointTolerance = 0.001f;

float Abs(float v) { return v < 0.0f ? -v : v; }

}  // namespace

// The row count is passed by hand in save and restore, so a new row means changing the 3 in both.
const SaveData Volume::kSaveRows[3] = {
    VR2_SAVE_ROW(Volume, m_volumeType, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Volume, m_volName, 1, 0, SK_Strings, SDF_Deterministic),
    VR2_SAVE_ROW(Volume, m_hyperspaceable, 1, 1, SK_Records, SDF_Deterministic),
};

// A null name becomes an empty string, as std::string must not be built from null.
Volume::Volume(const char* name, VolumeType type, bool listed)
    : SobUnmoveable(SobType::Volume, "Volume", listed), m_volumeType(type), m_volName(name != nullptr ? name : "") {}

Volume::Volume(SaveGameData* data) : SobUnmoveable(SobType::Volume, data) {}

bool Volume::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "Volume", kSaveRows, 3) && SobUnmoveable::save(data, type);
}

bool Volume::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "Volume", kSaveRows, 3)) return false;
  SaveNormaliseBool(m_hyperspaceable);
  // The tests below know three kinds; a save naming another is damaged.
  if (m_volumeType < TypePoint || m_volumeType > TypeAxisAlignBox) return data->fail("Inside: Unkown VolumeType");
  return SobUnmoveable::restore(data);
}

bool Volume::Inside(const vector3& v) const {
  const vector3& p = getPosition();
  switch (m_volumeType) {
    case TypePoint:
      // The tolerance forms a small cube, not a ball: an offset of 0.0009 on all three axes is
      // inside, although its distance is about 0.0016.
      return Abs(v.x - p.x) <= kPointTolerance && Abs(v.y - p.y) <= kPointTolerance && Abs(v.z - p.z) <= kPointTolerance;
    case TypeSphere: {
      const float dx = v.x - p.x, dy = v.y - p.y, dz = v.z - p.z;
      const float r = radius();
      // Comparing squares avoids a root. With radius 5, the offset (3, 4, 0) gives 25 <= 25 and
      // counts as inside.
      return ((dx * dx + dy * dy) + dz * dz) <= r * r;
    }
    case TypeAxisAlignBox: {
      vector3 low, high;
      corners(low, high);
      // Because the comparisons are strict, a box with equal bounds on an axis contains nothing.
      return low.x < v.x && v.x < high.x && low.y < v.y && v.y < high.y && low.z < v.z && v.z < high.z;
    }
    default:
      return false;
  }
}

bool Volume::Intersect(const vector3& a, const vector3& b, int& count, vector3& point) const {
  // A start inside is answered with a itself, not with the place where the segment leaves the
  // volume.
  if (Inside(a)) {
    count = 1;
    point = a;
    return true;
  }
  // Set here because a point volume reaches neither finder below and would otherwise leave the
  // caller's count unset.
  count = 0;
  // The segment takes an origin and an offset, not two end points.
  const Collision::Segment segment(a, b - a);
  vector3 hits[2];
  bool met = false;
  if (m_volumeType == TypeSphere) {
    met = Collision::FindIntersection(segment, Collision::Sphere(getPosition(), radius()), count, hits);
  } else if (m_volumeType == TypeAxisAlignBox) {
    vector3 low, high;
    corners(low, high);
    met = Collision::FindIntersection(segment, Collision::OBB(low, high), count, hits);
  }
  // Without a crossing point keeps the caller's value, so it is meaningful only when count is
  // above 0.
  if (met && count > 0) point = hits[0];
  return met;
}

bool Selection::IsSobInside::operator()(const Sob* sob) const {
  // The object's position alone decides; its size plays no part, and null is outside.
  return sob != nullptr && m_volume.Inside(sob->getPosition());
}

void Volume::setHyperspaceable(bool on) {
  // Repeating the current value makes no up-call, so the volume is not added or removed twice in a
  // row.
  if (on == m_hyperspaceable) return;
  // A volume ships may not jump into or within blocks jumps: it is an inhibitor.
  if (on)
    worldUpCalls().removeHyperspaceInhibitor(getSobID());
  else
    worldUpCalls().addHyperspaceInhibitor(getSobID());
  // Set after the up-call, during which isHyperspaceable still gives the old value.
  m_hyperspaceable = on;
}

namespace PointNamespace {

const SaveData Point::kSaveRows[1] = {VR2_SAVE_ROW(Point, m_radius, 1, 4, SK_Records, SDF_Deterministic)};

Point::Point(const char* name, const vector3& position, bool listed) : Volume(name, TypePoint, listed) {
  setPosition(position);
}

bool Point::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "Point", kSaveRows, 1) && Volume::save(data, type);
}

bool Point::restore(SaveGameData* data) { return restoreDescribed(data, "Point", kSaveRows, 1) && Volume::restore(data); }

}  // namespace PointNamespace

const SaveData Sphere::kSaveRows[1] = {VR2_SAVE_ROW(Sphere, m_radius, 1, 4, SK_Records, SDF_Deterministic)};

Sphere::Sphere(const char* name, const vector3& centre, float radius, bool listed)
    : Volume(name, TypeSphere, listed), m_radius(radius) {
  // The centre is the object's position, so moving a sphere with setPosition moves its tests too.
  setPosition(centre);
}

bool Sphere::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "Sphere", kSaveRows, 1) && Volume::save(data, type);
}

bool Sphere::restore(SaveGameData* data) { return restoreDescribed(data, "Sphere", kSaveRows, 1) && Volume::restore(data); }

const SaveData AxisAlignBox::kSaveRows[6] = {
    VR2_SAVE_ROW(AxisAlignBox, m_x0, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(AxisAlignBox, m_x1, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(AxisAlignBox, m_y0, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(AxisAlignBox, m_y1, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(AxisAlignBox, m_z0, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(AxisAlignBox, m_z1, 1, 4, SK_Records, SDF_Deterministic),
};

// Sorting each pair keeps the strict test in Inside usable: x0 = 5 and x1 = -5 are stored as -5
// and 5, whereas unsorted no x could lie between them.
AxisAlignBox::AxisAlignBox(const char* name, float x0, float x1, float y0, float y1, float z0, float z1, bool listed)
    : Volume(name, TypeAxisAlignBox, listed),
      m_x0(x0 < x1 ? x0 : x1),
      m_x1(x0 < x1 ? x1 : x0),
      m_y0(y0 < y1 ? y0 : y1),
      m_y1(y0 < y1 ? y1 : y0),
      m_z0(z0 < z1 ? z0 : z1),
      m_z1(z0 < z1 ? z1 : z0) {
  // The position is a corner of the box, not its centre, and by the strict test it lies outside.
  setPosition(vector3(m_x0, m_y0, m_z0));
}

// Reads the stored bounds rather than the position, which is why moving the object leaves the box
// where it was.
void AxisAlignBox::corners(vector3& low, vector3& high) const {
  low = vector3(m_x0, m_y0, m_z0);
  high = vector3(m_x1, m_y1, m_z1);
}

bool AxisAlignBox::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "AxisAlignBox", kSaveRows, 6) && Volume::save(data, type);
}

// The bounds are taken as saved, without sorting them again.
bool AxisAlignBox::restore(SaveGameData* data) {
  return restoreDescribed(data, "AxisAlignBox", kSaveRows, 6) && Volume::restore(data);
}

Volume* FindAwakeVolume(const Universe& world, const char* name) {
  if (name == nullptr) return nullptr;
  // Sleeping volumes are not searched. When several names match, the first in the list's order
  // wins.
  for (Sob* sob : world.getAwakeSobsOfType(SobType::Volume)) {
    auto* volume = dynamic_cast<Volume*>(sob);
    if (volume != nullptr && strimatch(volume->getVolumeName().c_str(), name)) return volume;
  }
  return nullptr;
}

bool VolumesInstall() {
  // The names are the strings that each class's saveToken returns. The chain stops at the first
  // failed entry, leaving the later kinds unregistered.
  return SaveObjectRegistryInstall("Point", [](SaveGameData* d) -> SaveObject* { return new PointNamespace::Point(d); }) &&
         SaveObjectRegistryInstall("Sphere", [](SaveGameData* d) -> SaveObject* { return new Sphere(d); }) &&
         SaveObjectRegistryInstall("AxisAlignBox", [](SaveGameData* d) -> SaveObject* { return new AxisAlignBox(d); });
}
