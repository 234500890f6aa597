#pragma once
// The build queue of a production ship: the item types the facility offers now (recomputed in
// every step from its owner's build table, its buildable families, restrictions and free
// hardpoints), the ordered list of queued jobs, and the interface's mirror of those jobs.
//
// Each step spends the owner's resource units on the first ship job and the first subsystem
// job of the list, in integer fixed point, within the unit caps; a finished ship job becomes a
// squadron in the ship's hold, a finished subsystem job a subsystem on a free hardpoint. Jobs
// are added, cancelled and moved by executed orders on every copy of a game; the issuing copy
// changes the interface mirror at once ("local" and "interface only" calls) and takes the new
// job's id then, so that job ids come out the same on every copy.
//
// The ship and what lies above the players are reached through the layer's up-calls (upcalls.h);
// results go to the game-event bus. Look-ups that find nothing change nothing and answer false
// or null. Main thread only; part of the deterministic simulation.
//
// Saving: the queue writes the chunk "BuildQueue" for the ship's companion that holds it; its
// offered types and jobs are saved objects of their own ("BuildJobType", "BuildJob"). The
// interface mirror is not saved: a restored queue lists one interface job per job, and jobs
// whose orders had not executed when the game was saved are lost. A damaged image (a type or
// job named twice or by another queue, a reference to another kind of object) fails the load
// naming the chunk.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "game/players/buildrules.h"
#include "game/players/buildsave.h"
#include "base/tkfixed.h"

class BuildQueue;
class Player;
class Ship;

/// One item type the queue offers.
class BuildJobType : public OwnedSaveObject {
 public:
  using RU = FixedNameSpace::Fixed<10>;

  BuildJobType() : OwnedSaveObject(true) {}
  /// For a load: restore fills it.
  explicit BuildJobType(SaveGameData*) : OwnedSaveObject(true) {}
  bool save(SaveGameData* data, SaveType type) override;
  /// Fails the load when the item reference names no build item.
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "BuildJobType"; }

  BuildType buildType() const { return m_pBuildData->m_TypeToBuild; }

  uint32_t typeIdToBuild = 0;
  std::string sobNameToBuild;
  /// Whole RUs.
  int32_t originalCost = 0;
  /// RUs per second at build speed 1.
  RU costPerSecond;
  int32_t numShipsInBatch = 0;
  int32_t numShipsRemaining = 0;
  BuildData* m_pBuildData = nullptr;  ///< not owned
  bool m_useUnitCaps = false;
  int32_t m_UCFamilyIndex = 0;
  int32_t m_UCShipTypeIndex = 0;
  /// The queue that took the type in a load (not saved).
  const BuildQueue* m_loadedBy = nullptr;
};

/// One queued job.
class BuildJob : public OwnedSaveObject {
 public:
  using RU = FixedNameSpace::Fixed<10>;

  BuildJob() : OwnedSaveObject(true) {}
  /// For a load: restore fills it.
  explicit BuildJob(SaveGameData*) : OwnedSaveObject(true) {}
  bool save(SaveGameData* data, SaveType type) override;
  /// Fails the load unless the job's type is one the queue that took the job took as well.
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "BuildJob"; }

  RU m_costLeft;
  BuildJobType* m_jobTypeOwner = nullptr;  ///< not owned
  uint32_t m_id = 0;
  /// For the interface: the job's unit cap is full.
  bool m_unitCapsReached = false;
  /// The queue that took the job in a load (not saved).
  const BuildQueue* m_loadedBy = nullptr;
};

/// The interface's entry of one job, pending (no job yet) from the moment the local player
/// issues the order until the order executes.
class UIBuildJob {
 public:
  /// A pending entry.
  UIBuildJob(BuildJobType* type, uint32_t id) : m_id(id), m_type(type) {}
  /// The entry of an existing job.
  explicit UIBuildJob(BuildJob* job) : m_id(job->m_id), m_job(job), m_type(job->m_jobTypeOwner) {}

  /// The entry's job, of its type and id, linked to the entry; the caller (the queue) owns it.
  std::unique_ptr<BuildJob> initialiseJob();
  /// Whole RUs still to spend (rounded toward minus infinity); the type's cost while pending.
  int32_t getCostLeft() const;

  uint32_t m_id;
  BuildJob* m_job = nullptr;      ///< not owned
  BuildJobType* m_type;           ///< not owned
};

class BuildQueue {
 public:
  using RU = FixedNameSpace::Fixed<10>;

  /// The queue of ship (not owned; it outlives the queue).
  explicit BuildQueue(Ship* ship);
  /// Publishes a cancel, without refund, for each remaining job.
  ~BuildQueue();
  BuildQueue(const BuildQueue&) = delete;
  BuildQueue& operator=(const BuildQueue&) = delete;

  /// Installs the load's factories of "BuildJobType" and "BuildJob".
  static bool install();

  /// Writes the chunk "BuildQueue".
  bool save(SaveGameData* data, SaveType type);
  /// Reads the chunk "BuildQueue" into an empty queue and takes the types and jobs it names;
  /// the ship reference is taken as read (the caller checks that it names a ship). False, with
  /// the load failed naming the chunk, for a type or job that is another kind of object or
  /// taken already.
  bool restore(SaveGameData* data);
  /// Completes a restored queue: the interface's pause flags and one interface job per job.
  void postRestore();

  void defaultSettings();
  /// One step of dt seconds.
  void update(float dt);
  /// The ship changed hands: every job is dropped without refund; the cancel events name the
  /// previous owner, whose jobs they were.
  void changePlayerOwner(Player* previous, Player* next);

  /// Adds a job of the type id, or (local) an interface job whose order is yet to execute.
  /// False only when a local add of a subsystem already in the interface list is refused.
  /// out, when given, receives the interface job or null.
  bool addJobToBuildQueue(uint32_t typeId, bool unused, bool local, UIBuildJob** out, bool keepCounter);
  /// Removes the interface jobs of the id and, unless interfaceOnly, cancels the job with the
  /// refund ratio; true when the job was found or interfaceOnly is set.
  bool cancelBuildJob(uint32_t jobId, bool interfaceOnly);
  /// Moves the job of the id ahead of the jobs of other types (behind those of its own type),
  /// in the interface list and, unless interfaceOnly, in the job list.
  void moveJobToTop(uint32_t jobId, bool interfaceOnly);
  BuildJob* getBuildJob(uint32_t jobId) const;
  bool isBuilding(BuildType type) const;

  /// Recomputes the offered types.
  void UpdateWhatJobsCanBeDone();
  void ForceUpdateOfWhatJobsCanBeDone() { UpdateWhatJobsCanBeDone(); }
  /// Offers the item unless its type is offered already or unusable.
  void addNewItemTypeToBuildQueue(BuildData* data);
  /// Cancels the type's jobs (with refund and events), drops its interface jobs and the type.
  void removeJobType(BuildJobType* type);
  void restrictBuildableItem(uint32_t typeId);
  void unRestrictBuildableItem(uint32_t typeId);

  BuildJobType* getBuildableItemByName(uint32_t typeId) const;
  bool canBuild(uint32_t typeId) const { return getBuildableItemByName(typeId) != nullptr; }
  BuildJobType* getBuildableItemByGenericSubSystemTypeId(uint32_t genericType) const;
  bool canBuildSubSystem(uint32_t genericType) const { return getBuildableItemByGenericSubSystemTypeId(genericType) != nullptr; }
  BuildJobType* getBuildableItemByBuildJobId(uint32_t jobId) const;
  bool CanBuildDisplayFamily(int32_t displayFamily, bool ships, bool subSystems) const;
  /// Returns whether the offer or the interface list changed since the last call, and clears it.
  bool UIJobTypesChangedSinceLastView();
  /// Builds a subsystem of the type at once on the first free hardpoint not reserved by a
  /// queued job that fits it, without cost, time, job or event; false when none does.
  bool instantlyBuildSubSystem(uint32_t typeId);

  Ship* getShipOwner() const { return m_shipOwner; }
  /// Drops a facility reference a load found to name no ship.
  void forgetShip() { m_shipOwner = nullptr; }
  const std::vector<std::unique_ptr<BuildJobType>>& getJobTypes() const { return m_jobTypes; }
  const std::vector<std::unique_ptr<BuildJob>>& getJobs() const { return m_jobsMasterList; }
  const std::vector<std::unique_ptr<UIBuildJob>>& getUIJobs() const { return m_uiJobs; }
  const std::vector<uint32_t>& getRestrictedList() const { return m_restrictedList; }
  uint32_t getTotalJobs() const { return m_totalJobs; }

  /// Indexed by BuildType: jobs of a paused build type do not progress (the pause order
  /// toggles it); the interface's flags change when the order is issued.
  bool m_QueuePaused[2] = {false, false};
  bool m_uiQueuePaused[2] = {false, false};

 private:
  Player* owner() const;
  /// Free hardpoints reserved by the queued subsystem jobs, in hardpoint order.
  std::vector<bool> reservedHardpoints() const;
  /// The first free hardpoint not in reserved that fits the type, or -1.
  int32_t freeFittingHardpoint(const std::vector<bool>& reserved, uint32_t typeId) const;
  bool capFull(const BuildJobType& type) const;
  /// The job joins the list and its type's counters; BuildUnitStart is published.
  void startJob(std::unique_ptr<BuildJob> job);
  void removeUIJobsOf(const BuildJob* job);
  void UpdateQueueForUnitCaps();

  std::vector<uint32_t> m_restrictedList;
  std::vector<std::unique_ptr<BuildJobType>> m_jobTypes;
  std::vector<std::unique_ptr<BuildJob>> m_jobsMasterList;
  Ship* m_shipOwner;
  bool m_uiChanged = true;
  uint32_t m_totalJobs = 0;
  bool m_couldBuildSomethingInLastFrame[2] = {true, true};
  std::vector<std::unique_ptr<UIBuildJob>> m_uiJobs;
  std::deque<uint32_t> m_pendingJobIds;
};
