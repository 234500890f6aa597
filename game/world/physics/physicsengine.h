#pragma once
// The physics engine: the one registry of simulated bodies, stepped once per world step.
//
// The engine keeps the bodies in three lists (deterministic; other bodies listed for saving;
// the rest) and does not own them: their owners create, register, unregister and delete
// them. Main thread only, inside the world step; every copy of a game must step the bodies
// in the same order with the same arithmetic, so the lists are plain vectors in
// registration order and removal moves the last entry into the hole.
//
// Saved games hold the engine's lists and every body as an object of the object database. A
// load makes the bodies through the object registry (the world installs the factories); the
// space objects that own them take them back through their saved references.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/savegame/saveobject.h"

struct SaveData;

/// A simulated body. Saved games list it as an object; the chunk "PhysicsObject" follows the
/// chunk of its kind.
class PhysicsObject : public SaveObject {
 public:
  /// listed: whether the body is entered in the save game's object database.
  explicit PhysicsObject(bool listed) : SaveObject(listed) {}

  /// Whether the body belongs to the synchronised simulation; true for every body kind.
  bool isDeterministic() override { return true; }
  /// Writes and reads the chunk "PhysicsObject".
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "PhysicsObject"; }
  /// Advances the body by dt seconds.
  virtual void simulateTimeStep(float dt) = 0;

  /// Whether the body is entered in the save game's object database.
  bool isListed() const { return isRegistered(); }

 protected:
  /// Memory other than the body itself that the body's step reads first (a controller), or
  /// null; the engine only asks the cache for it a few bodies ahead, so a stale value costs
  /// nothing but the wait it would have hidden.
  const void* m_stepReadsFirst = nullptr;
  /// The same for what leads the step to it (the list entry holding it), or null.
  const void* m_stepReadsBefore = nullptr;

  friend class PhysicsEngine;

 private:
  /// Where the engine last put the body in its list; the engine checks it before use, so a
  /// stale value only sends a removal back to the search.
  uint32_t m_engineSlot = UINT32_MAX;

 public:
  /// While false, the engine skips the body (latching clears it). Last, so that a derived
  /// body's first small field shares its cache line.
  bool m_simulationEnabled = true;

 private:
  static const SaveData kSaveRows[1];
};

class PhysicsEngine : public Saveable {
 public:
  /// The engine, created with three empty lists on first use.
  static PhysicsEngine& i();
  static PhysicsEngine& instance() { return i(); }
  /// Start-up of the game module "PhysicsEngine": creates the engine; true when it exists.
  static bool startup();
  /// Shut-down: destroys the engine (its lists, not the bodies); true.
  static bool shutdown();
  /// The module's save and restore: the engine's own (creating it when needed).
  static bool saveStatics(SaveGameData* data, SaveType type);
  static bool restoreStatics(SaveGameData* data);

  /// Appends the body to the deterministic list when it is deterministic, else to the
  /// listed or the unlisted one.
  void addPhysicsObject(PhysicsObject* body);
  /// Takes the body out of the list the same rule chooses, moving that list's last entry
  /// into its place; a body not in it is ignored. A body listed twice loses its first entry.
  void removePhysicsObject(PhysicsObject* body);
  /// One step of dt seconds of every enabled body: the deterministic list, then the listed,
  /// then the unlisted, each first to last.
  void solve(float dt);
  /// Lists every unlisted deterministic body for the running save only, so that a save holds
  /// them all; called while a save's object list is built.
  void AddMissingSaveObjects();
  /// Writes "Physics: " into buffer (size bytes with the terminator).
  void getStats(char* buffer, std::size_t size) const;

  /// The chunk "PhysicsEngine": the deterministic list, then (normal saves only) the listed
  /// one. A restore takes the lists as saved (the restored bodies are already made); it
  /// fails, the lists emptied, when an entry is not a body, sits in a list the adding rule
  /// would not choose, or appears twice.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "PhysicsEngine"; }

  const std::vector<PhysicsObject*>& deterministicObjects() const { return m_deterministicObjects; }
  const std::vector<PhysicsObject*>& nonDetermObjects() const { return m_nonDetermObjects; }
  const std::vector<PhysicsObject*>& unlistedObjects() const { return m_unlistedObjects; }

 private:
  std::vector<PhysicsObject*>& ListFor(PhysicsObject* body);
  // A restore keeps the lists only when every entry is a body that the adding rule puts in
  // that list and none appears twice: nothing may step an object of another class, a body
  // its owner could not take out again, or a body twice.
  bool checkRestoredLists(SaveGameData* data);

  std::vector<PhysicsObject*> m_deterministicObjects;
  std::vector<PhysicsObject*> m_nonDetermObjects;
  std::vector<PhysicsObject*> m_unlistedObjects;
  // Set once a body was added while already in its list: from then on only a search finds
  // the entry a removal takes (the first), not the body's own note of its place.
  bool m_mayHoldTwice = false;

  static const SaveData kSaveRows[2];
};
