#pragma once
// Map volumes: named, invisible objects that levels and mission scripts place in the world —
// points (start positions, anchors), spheres and axis-aligned boxes — with the inside and
// segment tests the scripts and the hyperspace paths ask. They never move by themselves.
//
// A box keeps absolute bounds: moving it with setPosition does not move the box Inside tests.
// Each class saves its own chunk ("Point", "Sphere", "AxisAlignBox"), then "Volume", then the
// unmoveable layer's. A saved volume type other than 0 to 2 fails the restore. Main thread only.

#include <cstdint>
#include <string>

#include "game/world/sob/sobrigidbody.h"

class Universe;

class Volume : public SobUnmoveable {
 public:
  enum VolumeType : int32_t { TypePoint = 0, TypeSphere = 1, TypeAxisAlignBox = 2 };

  /// The hyperspace switch starts true.
  Volume(const char* name, VolumeType type, bool listed);
  /// A volume being loaded.
  explicit Volume(SaveGameData* data);
  const char* saveToken() override { return "Volume"; }
  /// The chunk "Volume", then the unmoveable layer's.
  bool save(SaveGameData* data, SaveType type) override;
  /// Fails the restore for a saved type other than 0 to 2.
  bool restore(SaveGameData* data) override;

  /// Whether v lies in the volume: within 0.001 per axis of a point, on or in a sphere,
  /// strictly inside a box (a point on a face is outside).
  bool Inside(const vector3& v) const;
  /// Whether the segment from a to b meets the volume: a start inside gives count 1 and a;
  /// otherwise the crossings of a sphere's or box's surface (count 0 to 2, the first in
  /// point); a point volume is met only by a segment that starts in it.
  bool Intersect(const vector3& a, const vector3& b, int& count, vector3& point) const;
  /// Whether ships may hyperspace into or within the volume. Changing the switch to false makes
  /// the volume an inhibitor of the hyperspace manager (jumps through it stop at its surface),
  /// back to true takes it out again; the same value changes nothing. A new volume lets jumps
  /// pass.
  void setHyperspaceable(bool on);

  VolumeType getVolumeType() const { return static_cast<VolumeType>(m_volumeType); }
  /// A sphere's radius (0 for the other kinds).
  float sphereRadius() const { return radius(); }
  /// A box's minimum and maximum corners (the position twice for the other kinds).
  void boxCorners(vector3& low, vector3& high) const { corners(low, high); }
  const std::string& getVolumeName() const { return m_volName; }
  bool isHyperspaceable() const { return m_hyperspaceable; }

 protected:
  /// The volume's own extent for Inside and Intersect: a sphere's radius.
  virtual float radius() const { return 0.0f; }
  /// A box's minimum and maximum corners; the position in this base.
  virtual void corners(vector3& low, vector3& high) const { low = high = getPosition(); }

 private:
  int32_t m_volumeType = TypePoint;
  std::string m_volName;
  bool m_hyperspaceable = true;

  static const SaveData kSaveRows[3];
};

namespace PointNamespace {

class Point : public Volume {
 public:
  Point(const char* name, const vector3& position, bool listed);
  explicit Point(SaveGameData* data) : Volume(data) {}
  const char* saveToken() override { return "Point"; }
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;

 private:
  float m_radius = 0.0f;

  static const SaveData kSaveRows[1];
};

}  // namespace PointNamespace

class Sphere : public Volume {
 public:
  Sphere(const char* name, const vector3& centre, float radius, bool listed);
  explicit Sphere(SaveGameData* data) : Volume(data) {}
  const char* saveToken() override { return "Sphere"; }
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;

 protected:
  float radius() const override { return m_radius; }

 private:
  float m_radius = 0.0f;

  static const SaveData kSaveRows[1];
};

class AxisAlignBox : public Volume {
 public:
  /// Each pair is ordered: the smaller value becomes the minimum. The position is the minimum
  /// corner.
  AxisAlignBox(const char* name, float x0, float x1, float y0, float y1, float z0, float z1, bool listed);
  explicit AxisAlignBox(SaveGameData* data) : Volume(data) {}
  const char* saveToken() override { return "AxisAlignBox"; }
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;

 protected:
  void corners(vector3& low, vector3& high) const override;

 private:
  float m_x0 = 0.0f, m_x1 = 0.0f, m_y0 = 0.0f, m_y1 = 0.0f, m_z0 = 0.0f, m_z1 = 0.0f;

  static const SaveData kSaveRows[6];
};

/// The first awake volume of the world whose name matches, case ignored; null when none.
Volume* FindAwakeVolume(const Universe& world, const char* name);

/// Enters the three volume kinds in the save object registry.
bool VolumesInstall();
