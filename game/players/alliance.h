#pragma once
// Alliances between players: forming and breaking them, shared vision, and the gifts of RUs
// and squadrons between allies. What matters to the simulation lives in the players' ally and
// shared-vision masks and changes only when an alliance order executes (on every copy at the
// same frame) or a script calls in; the requests of the local interface send orders and change
// nothing themselves. The queue of alliance events and the ignore mask belong to the local
// player's diplomacy screen and are never read by the simulation.
//
// Orders come from peers: the executing side checks every index it is handed. Main thread only.

#include <cstdint>
#include <deque>

class Player;
class PlayerSquadronList;

/// The local player of this copy of the game (the game set-up's); -1 without one.
int32_t LocalPlayerIndex();
/// Makes LocalPlayerIndex answer index; kNoLocalOverride gives the set-up's again.
inline constexpr int32_t kNoLocalOverride = -2;
void setLocalPlayerIndexForTests(int32_t index);

/// What the local player's diplomacy screen hears of.
struct AllianceEvent {
  /// Kinds: 0 the other player asked for an alliance, 2 an alliance was formed, 3 the other
  /// player withdrew from a one-sided alliance, 4 an alliance was broken.
  int32_t kind = 0;
  int32_t from = 0;   ///< the player who acted
  int32_t to = 0;     ///< the local player
  int32_t frame = 0;  ///< the world's frame count
};

/// The action of an alliance order.
enum AllianceOrderAction : uint32_t {
  AOA_Form = 0,
  AOA_Break = 1,
  AOA_ShareVision = 2,
  AOA_StopVision = 3,
  AOA_Transfer = 4,
};

class Alliance {
 public:
  /// The service, made on first use with an empty queue and ignore mask.
  static Alliance* instance();
  /// Empties the queue and deletes the service (the world's destructor).
  static void release();

  // ---- executing orders (every copy) --------------------------------------------------------
  /// Runs action for the acting player from and the other player to; RUs and squadrons only
  /// for a transfer (squadrons may be null). Unknown actions do nothing.
  void processOrder(uint32_t action, uint32_t from, uint32_t to, uint32_t amount, const PlayerSquadronList* squadrons);
  /// a offers an alliance to b, or accepts b's offer.
  void setAlliance(uint32_t a, uint32_t b);
  /// a ends its alliance with b or declines b's offer.
  void breakAlliance(uint32_t a, uint32_t b);
  /// Drops the ships of b from the attack commands of a's awake ships.
  void removeAllyFromAttack(uint32_t a, uint32_t b);
  /// Gives b each listed squadron a owns, while b's unit caps allow; false when a is no valid
  /// player or the two are neither one player nor mutual allies.
  bool transferSquadrons(uint32_t a, uint32_t b, const PlayerSquadronList* squadrons);

  // ---- requests of the local interface (send orders) ----------------------------------------
  /// Sends the squadrons to the receiver (nothing to the local player or an invalid index).
  void transferSquadrons(uint32_t receiver, const PlayerSquadronList* squadrons);
  /// Sends at most the local player's whole RUs; answers the amount sent (0 when nothing
  /// was sent: to the local player, an invalid index, or an amount of 0 or less).
  int32_t transferRUs(uint32_t receiver, int32_t amount);

  // ---- queries -----------------------------------------------------------------------------
  /// Mutual allies; a player is its own ally; false for an invalid index.
  bool isAllied(uint32_t a, uint32_t b) const;
  /// Between the local player and p.
  bool isAllied(uint32_t p) const;
  /// Whether a sees what b's ships see.
  bool getSharedVision(uint32_t a, uint32_t b) const;
  void setSharedVision(uint32_t a, uint32_t b, bool on);
  bool isPlayerIgnored(uint32_t p) const;
  void ignorePlayer(uint32_t p, bool on);
  /// Moves the oldest event into out; false (out untouched) when there is none.
  bool popAllianceEvent(AllianceEvent& out);

  /// The bit of index in a mask of bits bits; 0 when the mask has no bit for it.
  static uint32_t bitOf(uint32_t index, uint32_t bits) { return index < bits ? (1u << index) : 0u; }

 private:
  Alliance() = default;
  void queueEvent(int32_t kind, uint32_t from, uint32_t to);
  void transfer(uint32_t from, uint32_t to, uint32_t amount, const PlayerSquadronList* squadrons);

  std::deque<AllianceEvent> m_events;
  uint32_t m_ignoreMask = 0;
};
