#pragma once
// The hyperspace manager: carries squadrons through hyperspace. A squadron that jumps leaves
// the playing field (its ships stop, are no longer drawn or selectable), travels in a straight
// line at a constant speed while hidden and comes out when its transit time has run out, or
// earlier where its path crosses an inhibitor: a ship of a player it is not allied with whose
// inhibitor ability is usable now, or a map volume that blocks jumps. A squadron can also
// leave the map and wait off it until hyperspaceOnMap brings it back. The manager also keeps
// the inhibitors, prices jumps and starts and stops the ships' hyperspace effects.
//
// The world owns one (its member "m_HyperspaceManager"), steps it in its hyperspace stage and
// lets it refresh the hidden ships' interpolation once per drawn frame; fillUpCalls puts it
// there. Groups are stepped in entry order, inhibitors tested in id order; velocities are
// saved as computed. Effects, pings and the render list touch no simulation state: they go
// through the tier's up-calls (SquadronsUpCalls), filled by the view, the selector and the
// sensors view. Main thread only.
//
// A restored group whose squadron reference does not name a squadron is dropped with a trace;
// a jump whose destination is where the squadron stands gets no velocity.

#include <cstdint>
#include <list>
#include <set>

#include "app/savegame/saveobject.h"
#include "core/math/vector.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobid.h"

class Player;
class Squadron;
class Universe;
struct SquadronsUpCalls;
struct WorldUpCalls;

/// What the manager asks of a squadron's command while it travels: the hyperspace commands
/// implement it. A current command that is not one gives transit time 0 and ignores the calls.
class HyperspaceCommandCalls {
 public:
  virtual ~HyperspaceCommandCalls() = default;
  /// The jump's transit time in seconds.
  virtual float getTransitTime() const = 0;
  /// The squadron arrived.
  virtual void exitHyperspace() = 0;
  /// The squadron was stopped early.
  virtual void dropOutOfHyperspace() = 0;
};

class HyperspaceManager : public Saveable {
 public:
  /// The inhibitors in id order.
  struct ByID {
    bool operator()(const SobID& a, const SobID& b) const { return a.getID() < b.getID(); }
  };
  using InhibitorSet = std::set<SobID, ByID>;

  /// One squadron in flight; observes its squadron's ships.
  class HyperspaceGroup : public Selection::Observer {
   public:
    /// Registers with the squadron (when there is one).
    HyperspaceGroup(Squadron* squadron, float timeLeft, bool offMap, const vector3& velocity);
    /// Unregisters from its squadron.
    ~HyperspaceGroup() override;
    HyperspaceGroup(const HyperspaceGroup&) = delete;
    HyperspaceGroup& operator=(const HyperspaceGroup&) = delete;
    void Notify_Insertion(Sob*) override {}
    /// The squadron's last ship left: the group lets go of it; the next update drops the group.
    void Notify_Removal(Sob* sob) override;

    /// Transit time still to go, seconds.
    float timeLeft;
    /// A group that left the map never arrives by itself.
    bool offMap;
    /// Cleared when its last ship leaves the squadron.
    Squadron* squadron;
    /// Displacement per simulation step; zero off the map.
    vector3 velocity;
  };

  /// Empty; takes the id of the subsystem type "HyperspaceSensor".
  HyperspaceManager();
  /// Deletes every group (each unregistering from its squadron).
  ~HyperspaceManager() override;
  HyperspaceManager(const HyperspaceManager&) = delete;
  HyperspaceManager& operator=(const HyperspaceManager&) = delete;

  /// The world's manager, or null (no world, or none made).
  static HyperspaceManager* instance();

  // ---- inhibitors ----------------------------------------------------------------------------
  /// Adds the id to the set (once).
  void addInhibitor(const SobID& id);
  void removeInhibitor(const SobID& id);
  const InhibitorSet& getInhibitors() const { return m_inhibitors; }

  /// Whether the move from start by step meets no inhibitor against player; otherwise false
  /// and stop, the nearest blocking point (start itself when it lies within an inhibitor
  /// ship's range). Ids of objects that died leave the set on the way.
  bool canHyperspace(const vector3& start, const vector3& step, vector3& stop, const Player* player);
  /// False when hyperspace is switched off for the owner; else whether the squadron stands
  /// outside every inhibitor's reach.
  bool canHyperspace(const Squadron& squadron);

  // ---- jumps -----------------------------------------------------------------------------------
  /// Starts a jump: the squadron leaves the field and travels towards its current command's
  /// destination, covering it in its transit time (off the map: it waits instead).
  void hyperspaceSquadron(Squadron* squadron, float transitTime, bool offMap);
  /// An on-map jump with the current command's transit time (0 when it is not a hyperspace
  /// command); true.
  bool hyperspaceSquadron(Squadron* squadron);
  void hyperspaceOffMap(Squadron* squadron);
  /// Ends every group of the squadron and brings it out.
  void hyperspaceOnMap(Squadron* squadron);
  /// Ends a jump early: the squadron's groups go, its ships take gate-abort damage, status 3.
  void dropOutOfHyperspace(Squadron* squadron);
  /// Ends a jump normally: the ships come back at rest, status 2.
  void bringSquadronOutOfHyperspace(Squadron* squadron);

  /// One simulation step of every group, in entry order.
  void update(float dt);
  /// Once per drawn frame: the hidden ships' interpolation records.
  void interpolateHyperspacingShips();
  /// The summed hyperspace cost of the ships in ships for the distance from from to to.
  static float costOfHyperspacingShips(const Selection& ships, const vector3& from, const vector3& to);

  // ---- effects ---------------------------------------------------------------------------------
  static void playHyperspaceEffectsFor(Squadron* squadron, bool entering);
  static void stopHyperspaceEffectsFor(Squadron* squadron);

  const std::list<HyperspaceGroup*>& groups() const { return m_shipsInHyperspace; }
  uint32_t getHyperspaceSensorType() const { return m_hyperspaceSensorType; }

  // ---- saving ------------------------------------------------------------------------------------
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  /// Registers the restored groups with their squadrons.
  void postRestore() override;
  const char* saveToken() override { return "HyperspaceManager"; }
  bool isDeterministic() override { return true; }

  /// Makes the world's manager, steps it and refreshes its ships in the world's slots; the
  /// inhibitor registration; the squadrons' hyperspace readiness and effect time; the parade's
  /// hyperspace arrival.
  static void fillUpCalls(WorldUpCalls& world, SquadronsUpCalls& squadrons);

 private:
  /// Deletes every group of the squadron.
  void removeGroupsOf(const Squadron* squadron);
  /// The "hyperspaceOut" / "hyperspaceIn" ping when the local player has an active sensor.
  void ping(const Squadron& squadron, const char* kind) const;

  static bool saveGroups(void* field, SaveGameData* data, SaveType type);
  static bool restoreGroups(void* field, SaveGameData* data);
  static bool saveInhibitors(void* field, SaveGameData* data, SaveType type);
  static bool restoreInhibitors(void* field, SaveGameData* data);
  friend struct HyperspaceManagerRows;

  std::list<HyperspaceGroup*> m_shipsInHyperspace;
  InhibitorSet m_inhibitors;
  uint32_t m_hyperspaceSensorType = 0;
};
