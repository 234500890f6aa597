#pragma once
// CpuResearchManager: what a computer player's script researches. As with building, the
// script keeps a demand per research item and asks for the item of highest demand that can
// start now; the manager starts and cancels research through the simulation proxy, which also
// keeps it from starting a second research while one runs. It acts only when the script calls
// it; its demands are not saved. Main thread only.

#include <cstdint>
#include <vector>

#include "game/ai/cpumanagers.h"
#include "game/ai/demandsys.h"
#include "lua/luabinding.h"

class LuaConfig;

class CpuResearchManager : public CpuManager {
 public:
  /// Binds the script functions into common's script state.
  explicit CpuResearchManager(CpuCommon& common);
  ~CpuResearchManager() override;

  void DebugStats(float top) override;
  /// The lines of the research in progress from height top; the height where they ended.
  virtual float DebugOverview(float top);

  // ---- the script's functions --------------------------------------------------------------
  /// Starts the research when the proxy allows it now; false otherwise.
  bool Research(uint32_t researchId);
  /// Cancels the research of the id through the proxy; always true.
  virtual bool CancelResearch(uint32_t researchId);
  int NumResearchSubSystems() const;
  /// The item's name; null (nil for the script) for 0 or an unknown id.
  const char* GetResearchName(uint32_t researchId) const;
  int GetResearchCount() const;
  void ResearchDemandClear() { m_demand.clear(); }
  void ResearchDemandSet(uint32_t researchId, float value) { m_demand.set(researchId, value); }
  float ResearchDemandGet(uint32_t researchId) const { return m_demand.get(researchId); }
  void ResearchDemandAdd(uint32_t researchId, float value) { m_demand.add(researchId, value); }
  double FindHighDemandResearch();

  /// Whether the item can be researched now.
  bool CanResearch(uint32_t researchId) const;

 private:
  void BindToLua(LuaConfig& state);
  /// The research lines "<prefix>(<position>) : (<name> - <percent> left)" from y; the next y.
  float drawActive(const char* prefix, float y) const;

  DemandSys m_demand;
  std::vector<LuaBinding::Obj> m_bindings;
};

/// The research search's filter: what can start now.
struct ResearchFilter {
  const CpuResearchManager& manager;
  bool operator()(uint32_t id) const { return manager.CanResearch(id); }
};
