#pragma once
// The managers a computer player owns beside its classifier, as the computer player and the
// record see them; the build and research managers have headers of their own. Each class here
// is also its own stand-in: every operation does nothing and
// every query answers its neutral value, so a computer player whose managers are not built yet
// runs its script and sends its own orders only. The real managers derive from these and are
// made through the makers of AiUpCalls. Each holds the shared record by reference and never
// outlives its computer player. Main thread only.

#include <cstdint>

#include "app/savegame/saveobject.h"
#include "core/math/vector.h"

class CpuCommon;
class SaveGameData;
class Squadron;

/// A manager's common part: the record it serves.
class CpuManager {
 public:
  explicit CpuManager(CpuCommon& common) : m_common(common) {}
  virtual ~CpuManager() = default;
  CpuManager(const CpuManager&) = delete;
  CpuManager& operator=(const CpuManager&) = delete;
  /// The debug page at the top height.
  virtual void DebugStats(float /*top*/) {}

 protected:
  CpuCommon& m_common;
};

/// A saved manager: the stand-ins write and read nothing (an empty entry).
class CpuSavedManager : public CpuManager, public Saveable {
 public:
  using CpuManager::CpuManager;
  bool save(SaveGameData*, SaveType) override { return true; }
  bool restore(SaveGameData*) override { return true; }
  bool isDeterministic() override { return false; }
};

class CpuResourceManager : public CpuSavedManager {
 public:
  using CpuSavedManager::CpuSavedManager;
  const char* saveToken() override { return "CpuResourceManager"; }
  virtual void newSquadron(Squadron* /*squadron*/) {}
  virtual void removeSquadron(Squadron* /*squadron*/) {}
  virtual void PostInit() {}
  virtual void HouseKeeping() {}
  /// Drops the resource blobs inside the sphere.
  virtual void removeBlobsInSphere(const vector3& /*centre*/, float /*radius*/) {}
  /// The build ship to build a new collector, or refinery, of the type; null when none.
  virtual Squadron* FindBestPlaceToBuildCollector(uint32_t /*typeId*/) { return nullptr; }
  virtual Squadron* FindBestPlaceToBuildRefinery(uint32_t /*typeId*/) { return nullptr; }
  virtual void Update() {}
  /// The overview lines from height top; the height where they ended.
  virtual float DebugOverview(float top) { return top; }
  virtual void Debug() {}
};
