#pragma once
// CpuResourceManager: a computer player's harvest, run without its script deciding each step.
// It keeps the map's resource blobs that hold resources, sends each collector to the best blob
// (free places first, then the safer and nearer), pulls collectors out of blobs that turn
// dangerous or crowded, asks the fleet command to defend the blobs in use, and chooses the
// build ship for a new collector or refinery. The script sets four tuning values and the dock
// family of resource paths, and reads counts. Each mobile refinery (drop-off ship) is moved
// beside the blob whose collectors need it most, the refineries of one blob spread around the
// collectors' centre, and pulled out to a defended place when it is losing a fight. Its blobs
// are the blob manager's; a blob index is a position in the manager's own list, and one
// outside it means no blob everywhere. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/vector.h"
#include "game/ai/countervalue.h"
#include "game/ai/cpumanagers.h"
#include "game/squadrons/squadronlist.h"
#include "lua/luabinding.h"

class LuaConfig;
class ResourceBlob;
class Squadron;

class CpuResourceManager : public CpuSavedManager {
 public:
  /// One collector's machine: 0 choose a blob, 1 ordered, 2 gathering.
  struct CollectorSM {
    uint32_t squadron = 0;
    int32_t state = 0;
    int32_t blob = -1;
    vector3 position;
  };
  /// One refinery's machine: 0 choose a blob, 1 moving to its drop-off position, 2 there,
  /// 3 retreating. Capacity is how many collectors it serves.
  struct RefinerySM {
    uint32_t squadron = 0;
    int32_t state = 0;
    int32_t blob = -1;
    vector3 target;
    uint32_t capacity = 0;
    bool active = true;
  };

  /// Binds the script functions and tunables into common's script state.
  explicit CpuResourceManager(CpuCommon& common);
  ~CpuResourceManager() override;
  const char* saveToken() override { return "CpuResourceManager"; }
  /// The chunk "CpuResourceManager": counts, tunables, then the machines and the blobs.
  bool save(SaveGameData* data, SaveType type) override;
  /// Replaces the machines and blobs with the saved ones; a count larger than the bytes left
  /// fails the load with a message, and resources that no longer exist are dropped.
  bool restore(SaveGameData* data) override;

  /// Takes every blob of the blob manager that holds a resource.
  virtual void PostInit();
  /// A collector or drop-off ship of the player gets a machine; other squadrons are not this
  /// manager's.
  virtual void newSquadron(Squadron* squadron);
  virtual void removeSquadron(Squadron* squadron);
  virtual void HouseKeeping();
  virtual void Update();
  /// Pulls every collector out and drops the blobs with a resource inside the sphere.
  virtual void removeBlobsInSphere(const vector3& centre, float radius);
  /// The build ship to build a new collector, or refinery, of the type; null when none.
  virtual Squadron* FindBestPlaceToBuildCollector(uint32_t typeId);
  virtual Squadron* FindBestPlaceToBuildRefinery(uint32_t typeId) { return FindBestPlaceToBuildCollector(typeId); }
  /// The overview lines from height top; the height where they ended.
  virtual float DebugOverview(float top) { return top; }
  virtual void Debug() {}

  // ---- the script's functions --------------------------------------------------------------
  int GetNumCollecting() const;
  int GetActiveCollectorSlots() const { return m_lastKnownAvailableSlots; }
  int GetActiveCollectorBlobs() const { return m_lastKnownActiveBlobCount; }
  int GetActiveBlobCount() const { return static_cast<int>(m_activeBlobs.size()); }
  int GetActiveBlobAt(int position) const;
  int CollectorsAtBlob(int blob) const;
  int CollectorCapacityOfRefineriesAtBlob(int blob) const;
  void SetResourceDockFamily(const char* family);
  bool IsSalvage(int blob) const;
  int GetNumberOfIdleRefineries() const;

  /// The blob the collector at position should work: an index, or -1.
  int32_t FindBestBlobToResourceFrom(const vector3& position) const;
  /// Whether blob a is safer than blob b for a collector at position.
  bool FirstResBlobSaferThanSecond(const ResourceBlob& a, const ResourceBlob& b, const vector3& position) const;
  /// The blob at index of the list; null outside it.
  ResourceBlob* blobAt(int32_t index) const;
  /// The blob a refinery should serve, preferring the blob of index preferred (-1: none): an
  /// index, or -1.
  int32_t FindBestBlobForRefinery(int32_t preferred, const Squadron& squadron) const;
  /// Where a refinery coming from `from` should stand at the blob, spread around the
  /// collectors' centre among the blob's refineries; false when none is found.
  bool FindBestDropOffPosition(Squadron& refinery, const vector3& from, ResourceBlob& blob, vector3& out) const;
  /// How many collectors the squadron serves, from its ships' resource dock paths.
  uint32_t RefineryCapacity(const Squadron& squadron) const;
  /// Inserts the machine before the first whose ship is not faster; a machine whose squadron is
  /// not valid is dropped.
  void insertRefinery(const RefinerySM& machine);
  uint32_t blobCount() const { return static_cast<uint32_t>(m_blobs.size()); }
  const std::vector<CollectorSM>& collectors() const { return m_collectorMachines; }
  const std::vector<RefinerySM>& refineries() const { return m_refineryMachines; }

  float cpNumCollectorsPerLatchPoint = 0.0f;
  float cpResourcersPerPath = 0.0f;
  float cpMinThreatAddedDistance = 0.0f;
  float cpMaxThreatAddedDistance = 0.0f;
  int32_t m_resourceFamilyIndex = 0;

 private:
  void BindToLua(LuaConfig& state);
  /// The squadron of an id when it lives, has a living first ship and is the player's.
  Squadron* validSquadron(uint32_t id) const;
  /// The blob whose resources hold the squadron's resource target: an index, or -1.
  int32_t blobOfCollector(const Squadron& squadron) const;
  /// Collector places at the blob by the tunable: resourcing points times collectors per point.
  int32_t placesAt(const ResourceBlob& blob) const;
  /// Whether an ally's ships work the blob and none of the player's do.
  bool usedByAlly(const ResourceBlob& blob) const;
  void updateCollector(CollectorSM& machine);
  void updateRefinery(RefinerySM& machine);
  /// Whether a refinery is losing a fight: attacked, below a fifth of its health, in a squadron
  /// blob that is losing.
  bool refineryInTrouble(const Squadron& squadron) const;
  /// Moves a refinery to its drop-off position at its blob, when one is found: state 1.
  bool moveToDropOff(RefinerySM& machine, Squadron& squadron);
  unsigned long playerIndex() const;
  static const SaveData* saveRows();
  static bool saveMachines(void* field, SaveGameData* data, SaveType type);
  static bool restoreMachines(void* field, SaveGameData* data);
  static constexpr int kSaveRows = 9;

  std::vector<LuaBinding::Obj> m_bindings;
  // Observing: a collector that dies leaves the list at once, before any pass reads it.
  SquadronList m_collectors;
  std::vector<RefinerySM> m_refineryMachines;  // fastest first
  std::vector<CollectorSM> m_collectorMachines;
  std::vector<ResourceBlob*> m_blobs;
  // Blobs read back from a save: the manager owns them.
  std::vector<std::unique_ptr<ResourceBlob>> m_restoredBlobs;
  std::vector<int32_t> m_activeBlobs;
  int32_t m_lastKnownAvailableSlots = 0;
  int32_t m_lastKnownActiveBlobCount = 0;
  bool m_canCollectSalvage = false;
};

/// The weight of a squadron blob at distance d from a resource blob: 1 nearer than max, 0 at
/// min or farther, falling straight between.
float CpuThreatWeight(float d, float max, float min);
/// Adds each of value's seven values times w, truncated, to to.
void CpuAddWeighted(CounterValue& to, const CounterValue& value, float w);
/// A tunable float as a count: its integer part, 0 for a negative value.
uint32_t CpuTunableCount(float value);
