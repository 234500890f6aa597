#pragma once
// What the command interface holds of the sensors view until the view is built: a manager that
// is never enabled and an empty blob array. The sensors view replaces both.

#include <cstdint>
#include <vector>

#include "core/math/vector.h"
#include "game/world/sob/selection.h"

class MainUIImpl;
class MainUI;

/// One blob of the sensors view: its members, centre and radius.
struct SensorsBlob {
  Selection members;
  vector3 centre;
  float radius = 0.0f;
};

/// The frame's blobs.
class SensorsBlobArray {
 public:
  void clear() { m_blobs.clear(); }
  /// Orders the blobs by distance from the camera (none exist yet).
  void sort() {}
  uint32_t size() const { return static_cast<uint32_t>(m_blobs.size()); }
  bool empty() const { return m_blobs.empty(); }
  const std::vector<SensorsBlob>& blobs() const { return m_blobs; }

 private:
  std::vector<SensorsBlob> m_blobs;
};

class SensorsManager {
 public:
  explicit SensorsManager(MainUI* owner) : m_owner(owner) {}
  /// The sensors view is on.
  bool isEnabled() const { return false; }
  void setMainUIImpl(MainUIImpl* impl) { m_impl = impl; }
  MainUIImpl* mainUIImpl() const { return m_impl; }
  MainUI* owner() const { return m_owner; }
  /// Whether the view is being switched on; the mission scripts read it.
  void setSwitchingOn(bool on) { m_switchingOn = on; }
  bool isSwitchingOn() const { return m_switchingOn; }

 private:
  MainUI* m_owner = nullptr;
  MainUIImpl* m_impl = nullptr;
  bool m_switchingOn = false;
};
