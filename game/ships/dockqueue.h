#pragma once
// Queues of squadrons waiting for a carrier's dock path. SquadronQueue keeps them first come,
// first served; DockQueue, one per path, adds each waiting squadron's offset in the line: the
// squadrons of one dock family line up one behind the other and each family present gets its
// own row, offset by the rows of the families the dock queue script lists before it.
//
// Squadrons live in a higher layer: the queues keep their ids and find them again through the
// layer's up-calls (game/ships/upcalls.h), so a squadron that died is dropped, never left
// dangling. The script's rows are read by the start-up row "dockQueue"; a missing or broken
// script, or one naming an undefined family, leaves no rows with a warning (every squadron then
// waits at offset 0 of its family). Main thread only, inside the world step.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/savegame/saveobject.h"
#include "core/math/vector.h"

class Squadron;

class SquadronQueue : public Saveable {
 public:
  SquadronQueue() = default;
  ~SquadronQueue() override = default;

  /// The chunk "SquadronQueue": the waiting squadrons' ids.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  /// Drops the ids that name no squadron of the loaded world; whether every id named one.
  bool checkRestoredSquadrons();
  const char* saveToken() override { return "SquadronQueue"; }
  bool isDeterministic() override { return true; }

  /// Appends the squadron at the back (again if it is already queued).
  virtual void addToQueue(Squadron* squadron);
  /// Removes every entry of the squadron.
  virtual void removeFromQueue(Squadron* squadron);
  bool isSquadInQueue(const Squadron* squadron) const;
  /// False for an empty queue.
  bool atFrontOfQueue(const Squadron* squadron) const;
  /// The ids in order, oldest first.
  const std::vector<uint32_t>& ids() const { return m_queue; }

 protected:
  std::vector<uint32_t> m_queue;

 private:
  static const SaveData kSaveRows[1];
};

class DockQueue : public SquadronQueue {
 public:
  /// One row of the dock queue script.
  struct QueueFamilies {
    int32_t family = 0;
    float height = 0.0f;   ///< the offset this row adds to the rows listed after it
    float spacing = 0.0f;  ///< between successive squadrons of the family
  };

  /// The chunk "DockQueue" (holding nothing), then the queue's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  /// Drops ids that name no squadron of the loaded world (with a trace), then rebuilds the
  /// offsets.
  void postRestore() override;
  const char* saveToken() override { return "DockQueue"; }

  /// Appends the squadron and recalculates every offset.
  void addToQueue(Squadron* squadron) override;
  void removeFromQueue(Squadron* squadron) override;
  /// The squadron's waiting offset; zero (and entered so) for one that has none.
  void getQueuePosition(const Squadron* squadron, vector3& out);
  bool isQueueEmpty() const { return m_queue.empty(); }
  /// The live waiting squadrons in order.
  std::vector<Squadron*> squadronsInQueue() const;
  /// Drops squadrons without ships and places the others (the tuning's height and spacing
  /// directions of "Docking").
  void recalcQueuePositions();

  /// The script's rows, shared by every queue.
  static std::vector<QueueFamilies>& queueFamilies();

 private:
  std::map<uint32_t, vector3> m_queuePositions;
};

/// The start-up row "dockQueue": reads "data:scripts/formations/dockqueue.lua"; always true
/// (a missing or broken script leaves no rows, with a warning).
bool dockQueueStartup();
/// Empties the rows; true.
bool dockQueueShutdown();
/// Reads the rows from the script at path (aliased); false with error set (and no rows) when
/// it is missing, does not run or names an undefined dock family.
bool dockQueueLoad(const char* path, std::string& error);
