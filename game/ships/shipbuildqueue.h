#pragma once
// ShipBuildQueue: what makes a ship a production facility. A companion of its ship
// (ShipCompanionKind::BuildQueue), made when the ship's type has build-queue data; it owns the
// ship's BuildQueue, runs its step and drops its jobs when the ship changes hands.
//
// install() also fills the build queues' hooks from what this layer and the definitions know:
// type names and ids, costs and times, the ship's owner, abilities, build speed and buildable
// families, and the hold that turns a finished ship job into a squadron. Hardpoints, research
// and the interface install nothing here: their hooks stay empty, so subsystem jobs are not
// offered and research prerequisites are unmet. Main thread only, inside the world step.
//
// Saved as the object "BuildQueue" with the queue's chunk; a load whose chunk names no ship as
// the queue's facility fails naming the chunk.

#include "game/players/buildqueue.h"
#include "game/ships/ship.h"

struct PlayersUpCalls;

class ShipBuildQueue : public ShipCompanion {
 public:
  explicit ShipBuildQueue(Ship* ship) : m_queue(ship) {}
  /// For a load: restore fills it.
  explicit ShipBuildQueue(SaveGameData* data) : ShipCompanion(data), m_queue(nullptr) {}

  /// The queue of a new ship whose type has build-queue data; null for other types.
  static ShipCompanion* makeFor(Ship& ship);
  /// Installs the load's factories of queues, their types and jobs, and build items; uninstall
  /// removes them.
  static bool install();
  static void uninstall();
  /// Fills the players' up-calls the build queues ask of identities, types and ships.
  static void fillUpCalls(PlayersUpCalls& players);

  /// The ship's queue, or null when the ship is no production facility.
  static BuildQueue* of(const Ship* ship);

  BuildQueue& queue() { return m_queue; }

  void update(float dt) override { m_queue.update(dt); }
  void changeOwner(Player* previous, Player* next) override { m_queue.changePlayerOwner(previous, next); }

  bool save(SaveGameData* data, SaveType type) override { return m_queue.save(data, type); }
  bool restore(SaveGameData* data) override;
  void postRestore() override { m_queue.postRestore(); }
  const char* saveToken() override { return "BuildQueue"; }

 private:
  BuildQueue m_queue;
};
