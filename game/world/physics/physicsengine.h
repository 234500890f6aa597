#pragma once
// The physics engine: the one registry of simulated bodies, stepped once per world step.
//
// The engine keeps the bodies in three lists (deterministic; other bodies listed for saving;
// the rest) and does not own them: their owners create, register, unregister and delete
// them. Main thread only, inside the world step; every copy of a game must step the bodies
// in the same order with the same arithmetic, so the lists are plain vectors in
// registration order and removal moves the last entry into the hole.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class SaveGameData;
enum SaveType : int32_t;

/// A simulated body.
class PhysicsObject {
 public:
  /// listed: whether the body is entered in the save game's object database.
  explicit PhysicsObject(bool listed) : m_listed(listed) {}
  virtual ~PhysicsObject() = default;
  PhysicsObject(const PhysicsObject&) = delete;
  PhysicsObject& operator=(const PhysicsObject&) = delete;

  /// Whether the body belongs to the synchronised simulation; true for every body kind.
  virtual bool isDeterministic() const { return true; }
  /// Advances the body by dt seconds.
  virtual void simulateTimeStep(float dt) = 0;

  /// Whether the body is entered in the save game's object database.
  bool isListed() const { return m_listed; }
  void setListed(bool listed) { m_listed = listed; }

  /// While false, the engine skips the body (latching clears it).
  bool m_simulationEnabled = true;

 private:
  bool m_listed;
};

class PhysicsEngine {
 public:
  /// The engine, created with three empty lists on first use.
  static PhysicsEngine& i();
  static PhysicsEngine& instance() { return i(); }
  /// Start-up of the game module "PhysicsEngine": creates the engine; true when it exists.
  static bool startup();
  /// Shut-down: destroys the engine (its lists, not the bodies); true.
  static bool shutdown();

  /// Appends the body to the deterministic list when it is deterministic, else to the
  /// listed or the unlisted one.
  void addPhysicsObject(PhysicsObject* body);
  /// Takes the body out of the list the same rule chooses, moving that list's last entry
  /// into its place; a body not in it is ignored.
  void removePhysicsObject(PhysicsObject* body);
  /// One step of dt seconds of every enabled body: the deterministic list, then the listed,
  /// then the unlisted, each first to last.
  void solve(float dt);
  /// Writes "Physics: " into buffer (size bytes with the terminator).
  void getStats(char* buffer, std::size_t size) const;

  const std::vector<PhysicsObject*>& deterministicObjects() const { return m_deterministicObjects; }
  const std::vector<PhysicsObject*>& nonDetermObjects() const { return m_nonDetermObjects; }
  const std::vector<PhysicsObject*>& unlistedObjects() const { return m_unlistedObjects; }

 private:
  std::vector<PhysicsObject*>& ListFor(PhysicsObject* body);

  std::vector<PhysicsObject*> m_deterministicObjects;
  std::vector<PhysicsObject*> m_nonDetermObjects;
  std::vector<PhysicsObject*> m_unlistedObjects;
};
