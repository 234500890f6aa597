#pragma once
// The common parts of the managers a computer player owns beside its classifier: the record
// each serves, and the empty save entry of a manager that keeps nothing across a save. The
// managers themselves have headers of their own. Each holds the shared record by reference
// and never outlives its computer player. Main thread only.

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

/// A saved manager writing and reading nothing (an empty entry).
class CpuSavedManager : public CpuManager, public Saveable {
 public:
  using CpuManager::CpuManager;
  bool save(SaveGameData*, SaveType) override { return true; }
  bool restore(SaveGameData*) override { return true; }
  bool isDeterministic() override { return false; }
};
