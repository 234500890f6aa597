#pragma once
// CpuBuildManager: what a computer player's script builds. The script keeps a demand per ship
// type and per subsystem type; the manager picks the highest demand that some build ship can
// serve now, chooses the builder (collectors and refineries where the resource manager wants
// them, anything else on the first able build ship) and sends the build order through the
// simulation proxy. It also answers the script's questions about build ships, carriers, unit
// caps and stalled jobs. It acts only when the script calls it; its demands are not saved.
//
// A build ship is a squadron of the player's build-queue list, in that list's order. The
// subsystem half works through the build queues' generic subsystem jobs and the players'
// fitting hooks: while no ship carries hardpoints, no subsystem is offered and the subsystem
// demands find nothing. Main thread only.

#include <cstdint>
#include <vector>

#include "game/ai/cpumanagers.h"
#include "game/ai/demandsys.h"
#include "lua/luabinding.h"

class LuaConfig;
class Squadron;

class CpuBuildManager : public CpuManager {
 public:
  /// The demand of a type without an entry.
  static constexpr float kNoDemand = DemandSys::kAbsent;

  /// Takes the player, proxy and script state from common and binds the script functions.
  explicit CpuBuildManager(CpuCommon& common);
  ~CpuBuildManager() override;

  /// The current demand for a type (the subsystem table for a subsystem).
  virtual float Demand(uint32_t typeId, bool subSystem) const {
    return subSystem ? m_subSystemDemand.get(typeId) : m_shipDemand.get(typeId);
  }
  void DebugStats(float top) override;
  /// The overview lines from height top; the height where they ended.
  virtual float DebugOverview(float top);

  // ---- the script's functions --------------------------------------------------------------
  void RemoveStalledBuildItems();
  bool IsBuildShipAvailable() const;
  int NumShipsBuilding() const;
  int NumShipsBuildingShips() const;
  int NumShipsBuildingSubSystems() const;
  bool Build(uint32_t typeId);
  bool BuildSubSystem(uint32_t typeId);
  bool CanBuild(uint32_t typeId) const;
  bool CanBuildEver(uint32_t typeId) const;
  bool CanBuildSubSystem(uint32_t typeId) const;
  bool CanBuildSubSystemEver(uint32_t typeId) const;
  bool CancelBuild(uint32_t typeId);
  int CarrierCount() const;
  /// Carriers count from 1: position 0 answers the first build ship when it is no carrier.
  uint32_t CarrierAt(int position) const;
  uint32_t CarrierProductionSubSystem(uint32_t squadronId) const;
  void RetireSubSystem(uint32_t squadronId, uint32_t typeId);
  int BuildShipCount() const;
  uint32_t BuildShipAt(int position) const;
  uint32_t BuildShipType(uint32_t squadronId) const;
  bool BuildShipHasSubSystem(uint32_t squadronId, uint32_t typeId) const;
  bool BuildShipCanBuild(uint32_t squadronId, uint32_t typeId) const;
  bool BuildSubSystemOnShip(uint32_t squadronId, uint32_t typeId);
  void ShipDemandClear() { m_shipDemand.clear(); }
  void ShipDemandSet(uint32_t typeId, float value) { m_shipDemand.set(typeId, value); }
  float ShipDemandGet(uint32_t typeId) const { return m_shipDemand.get(typeId); }
  void ShipDemandAdd(uint32_t typeId, float value) { m_shipDemand.add(typeId, value); }
  void ShipDemandAddByClass(uint32_t classNumber, float value);
  void ShipDemandSetByClass(uint32_t classNumber, float value);
  /// The largest demand of the class's members; the negated largest float for an empty class.
  float ShipDemandMaxByClass(uint32_t classNumber) const;
  double FindHighDemandShip();
  float HighestPriorityShip() const { return m_highestShipDemand; }
  void SubSystemDemandClear() { m_subSystemDemand.clear(); }
  void SubSystemDemandSet(uint32_t typeId, float value) { m_subSystemDemand.set(typeId, value); }
  float SubSystemDemandGet(uint32_t typeId) const { return m_subSystemDemand.get(typeId); }
  void SubSystemDemandAdd(uint32_t typeId, float value) { m_subSystemDemand.add(typeId, value); }
  double FindHighDemandSubSystem();
  float HighestPrioritySubSystem() const { return m_highestSubSystemDemand; }
  int GetUnitCapFamilyId(const char* family) const;
  int GetUnitCapForFamily(int family) const;
  int GetUnitCapMaxForFamily(int family) const;

  /// Whether squadron can take a job of the ship type, or of the generic subsystem type, now.
  bool isValidBuilder(const Squadron* squadron, uint32_t typeId) const;
  bool isValidSubSystemBuilder(const Squadron* squadron, uint32_t typeId) const;
  /// The build ships, in the player's order.
  std::vector<Squadron*> buildShips() const;

 private:
  void BindToLua(LuaConfig& state);
  bool inBuildList(uint32_t typeId, bool subSystem) const;
  bool isCarrier(const Squadron* squadron) const;
  /// Sends the build order of a job type with squadron's lead ship, logging "<tag>: <name>".
  void sendBuild(const Squadron& squadron, uint32_t jobType, const char* tag, uint32_t typeId);

  DemandSys m_shipDemand;
  DemandSys m_subSystemDemand;
  std::vector<LuaBinding::Obj> m_bindings;
  float m_highestShipDemand = kNoDemand;
  float m_highestSubSystemDemand = kNoDemand;
};

/// The searches' filters: what the build manager can start now.
struct BuildFilter {
  const CpuBuildManager& manager;
  bool operator()(uint32_t id) const { return manager.CanBuild(id); }
};
struct BuildSSFilter {
  const CpuBuildManager& manager;
  bool operator()(uint32_t id) const { return manager.CanBuildSubSystem(id); }
};
