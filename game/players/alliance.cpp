/*
 * Stores each player's side of a relation as bits in that player's own masks, and treats two
 * players as allied only while each has the other's bit. Executed orders enter through
 * processOrder, which changes the masks, publishes game events for both players and queues notices
 * when the other player is the local one. The request methods only send orders through
 * playersUpCalls, and the masks change when those orders come back through processOrder. The
 * service itself holds just the notice queue and the ignore mask.
 */
#include "game/players/alliance.h"

#include <algorithm>
#include <vector>

#include "app/gamesettings.h"
#include "core/debug.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/player.h"
#include "game/players/research.h"
#include "game/players/upcalls.h"
#include "game/world/universe.h"

namespace {

Alliance* s_alliance = nullptr;
// The "no override" value is -2 rather than -1, so that an override of -1 can stand for a game
// without a local player.
int32_t s_localOverride = kNoLocalOverride;

// The players' ally and shared-vision masks are 16 bits wide.
constexpr uint32_t kPlayerMaskBits = 16;
// The ignore mask is wider than the players' masks: index 20 can be ignored but has no ally or
// vision bit.
constexpr uint32_t kIgnoreMaskBits = 32;

// Without a universe the count is 0, so every index is invalid and PlayerAt answers null.
uint32_t PlayerCount() { return universe != nullptr ? universe->playerCount() : 0u; }
bool Valid(uint32_t index) { return index < PlayerCount(); }
Player* PlayerAt(uint32_t index) { return Valid(index) ? universe->getPlayer(static_cast<int>(index)) : nullptr; }

// Index 3 gives 8. Index 16 or above gives 0, so setting or clearing it changes nothing and HasBit
// answers false.
uint16_t Bit(uint32_t index) { return static_cast<uint16_t>(Alliance::bitOf(index, kPlayerMaskBits)); }
bool HasBit(uint16_t mask, uint32_t index) {
  const uint16_t bit = Bit(index);
  return bit != 0 && (mask & bit) != 0;
}

bool IsLocal(uint32_t index) {
  const int32_t local = LocalPlayerIndex();
  // The sign test comes first because -1 cast to unsigned would equal an index of 4294967295.
  return local >= 0 && static_cast<uint32_t>(local) == index;
}

// An event is told from the first player's side, so callers publish it twice with the players
// swapped. The kinds here are 0 asked, 1 formed, 2 broken, 3 RUs given and 4 squadrons given. They
// differ from AllianceEvent's kinds, where 2 means formed and 4 broken.
void Publish(Player* player, Player* other, int32_t kind, int32_t amount) {
  if (GameEventSys* bus = GameEventSys::Instance()) bus->PublishEvent(GameEvent_PlayerAlliance(player, other, kind, amount));
}

bool Mutual(const Player& a, const Player& b) {
  return HasBit(a.getAllies(), static_cast<uint32_t>(b.getPlayerIndex())) &&
         HasBit(b.getAllies(), static_cast<uint32_t>(a.getPlayerIndex()));
}

}  // namespace

int32_t LocalPlayerIndex() {
  if (s_localOverride != kNoLocalOverride) return s_localOverride;
  return GameSettings::Started() ? GameSettings::Instance()->GetLocalPlayerIndex() : -1;
}

void setLocalPlayerIndexForTests(int32_t index) { s_localOverride = index; }

Alliance* Alliance::instance() {
  if (s_alliance == nullptr) s_alliance = new Alliance();
  return s_alliance;
}

// Pointers from an earlier instance() call dangle after this. The next instance() call makes a new
// service that ignores nobody.
void Alliance::release() {
  if (s_alliance != nullptr) s_alliance->m_events.clear();
  delete s_alliance;
  s_alliance = nullptr;
}

void Alliance::processOrder(uint32_t action, uint32_t from, uint32_t to, uint32_t amount,
                            const PlayerSquadronList* squadrons) {
  switch (action) {
    case AOA_Form: setAlliance(from, to); break;
    case AOA_Break: breakAlliance(from, to); break;
    case AOA_ShareVision: setSharedVision(from, to, true); break;
    case AOA_StopVision: setSharedVision(from, to, false); break;
    case AOA_Transfer: transfer(from, to, amount, squadrons); break;
    default: break;
  }
}

void Alliance::queueEvent(int32_t kind, uint32_t from, uint32_t to) {
  const int32_t frame = universe != nullptr ? static_cast<int32_t>(universe->getFrameCount()) : 0;
  m_events.push_back({kind, static_cast<int32_t>(from), static_cast<int32_t>(to), frame});
}

// Sets only a's bit, so an alliance takes one call from each side. If player 1 calls for 2, player
// 1's mask gains 4 and nothing is formed yet. When player 2 calls for 1, its mask gains 2, the
// pair is mutual, and the rest of the method runs.
void Alliance::setAlliance(uint32_t a, uint32_t b) {
  if (a == b) return;
  Player* pa = PlayerAt(a);
  Player* pb = PlayerAt(b);
  if (pa == nullptr || pb == nullptr) return;
  pa->setAllies(static_cast<uint16_t>(pa->getAllies() | Bit(b)));
  if (IsLocal(b)) {
    if (isPlayerIgnored(a)) {
      playersUpCalls().sendAlliance(AOA_Break, b, a);
      return;
    }
    // If b already has a's bit, this call accepts b's offer, so no request is announced and the
    // formed events follow below.
    if (!HasBit(pb->getAllies(), a)) {
      queueEvent(0, a, b);
      Publish(pa, pb, 0, 0);
      Publish(pb, pa, 0, 0);
    }
  }
  // A repeated call between players already allied passes this test too, and publishes the formed
  // events again.
  if (!Mutual(*pa, *pb)) return;
  pa->setSharedVision(static_cast<uint16_t>(pa->getSharedVision() | Bit(b)));
  pb->setSharedVision(static_cast<uint16_t>(pb->getSharedVision() | Bit(a)));
  Publish(pa, pb, 1, 0);
  Publish(pb, pa, 1, 0);
  // Only the player being answered gets a queued notice; the one who acted is told through the
  // published event.
  if (IsLocal(b)) queueEvent(2, a, b);
  // Run both ways, since each call clears the attack targets of one side only.
  removeAllyFromAttack(a, b);
  removeAllyFromAttack(b, a);
}

void Alliance::breakAlliance(uint32_t a, uint32_t b) {
  if (a == b) return;
  Player* pa = PlayerAt(a);
  Player* pb = PlayerAt(b);
  if (pa == nullptr || pb == nullptr) return;
  // The notice must be chosen before the masks are cleared, because it depends on the old bits.
  // Mutual bits give 4, and b's bit alone, an offer that a declines, gives 3. If only a's bit was
  // set, a is taking back its own offer and nothing is queued.
  if (IsLocal(b)) {
    if (Mutual(*pa, *pb))
      queueEvent(4, a, b);
    else if (HasBit(pb->getAllies(), a))
      queueEvent(3, a, b);
  }
  // Clears both directions, so one player can end the alliance and its shared vision without the
  // other's consent.
  pa->setAllies(static_cast<uint16_t>(pa->getAllies() & ~Bit(b)));
  pb->setAllies(static_cast<uint16_t>(pb->getAllies() & ~Bit(a)));
  pa->setSharedVision(static_cast<uint16_t>(pa->getSharedVision() & ~Bit(b)));
  pb->setSharedVision(static_cast<uint16_t>(pb->getSharedVision() & ~Bit(a)));
  Publish(pa, pb, 2, 0);
  Publish(pb, pa, 2, 0);
}

void Alliance::removeAllyFromAttack(uint32_t a, uint32_t b) {
  Player* pa = PlayerAt(a);
  if (pa == nullptr || !Valid(b)) return;
  playersUpCalls().dropAttackTargetsOfPlayer(pa, static_cast<int32_t>(b));
}

void Alliance::transfer(uint32_t from, uint32_t to, uint32_t amount, const PlayerSquadronList* squadrons) {
  if (amount != 0 && from != to && isAllied(from, to)) {
    // No null test is needed: isAllied answers true for two different indices only when both
    // players exist.
    Player* giver = PlayerAt(from);
    Player* receiver = PlayerAt(to);
    // Raised to at least 0 because a negative balance cast to unsigned would pass as a huge one.
    const int32_t whole = std::max(giver->getNumResourceUnits(), 0);
    // The gift is cut to what the giver has now: a request for 500 with 300 in hand gives 300.
    const auto given = static_cast<int32_t>(std::min<uint32_t>(amount, static_cast<uint32_t>(whole)));
    const Player::RU units = Player::RU::fromRaw(given * 1024);
    giver->decreaseResourceUnits(units);
    receiver->increaseResourceUnits(units, PRT_Transfer);
    // Only the giver's event carries the amount.
    Publish(giver, receiver, 3, given);
    Publish(receiver, giver, 3, 0);
  }
  // Runs even when no RUs were given, since transferSquadrons makes its own checks of the players
  // and their alliance.
  if (squadrons != nullptr) transferSquadrons(from, to, squadrons);
}

// True means the transfer was permitted, not that a squadron moved: an empty list or a receiver
// without room also answers true.
bool Alliance::transferSquadrons(uint32_t a, uint32_t b, const PlayerSquadronList* squadrons) {
  Player* giver = PlayerAt(a);
  Player* receiver = PlayerAt(b);
  if (giver == nullptr || receiver == nullptr) return false;
  if (a != b && !isAllied(a, b)) return false;
  if (squadrons == nullptr) return true;
  const PlayersUpCalls& calls = playersUpCalls();
  // The list may be one the transfer changes (a player's own): the squadrons are taken first.
  std::vector<Squadron*> listed;
  for (uint32_t i = 0; i < squadrons->size(); ++i) listed.push_back(squadrons->at(i));
  bool moved = false;
  for (Squadron* squadron : listed) {
    int32_t family = 0;
    int32_t shipType = 0;
    // Squadrons that the giver does not own now are skipped, whatever the list claims.
    if (calls.squadronOwner(squadron) != giver || !calls.squadronUnitCaps(squadron, &family, &shipType)) continue;
    // Room is asked for per squadron, so one that does not fit is passed over while later ones of
    // another type can still move.
    if (receiver->getUnitCapsLeftForShip(family, shipType) <= 0) continue;
    giver->transferOneOfOurSquadronsTo(squadron, receiver);
    moved = true;
  }
  // The research trees are checked once after all the moves, and not at all when nothing changed
  // hands.
  if (!moved) return true;
  giver->getResearchManager()->CheckResearchTree();
  receiver->getResearchManager()->CheckResearchTree();
  Publish(giver, receiver, 4, 0);
  Publish(receiver, giver, 4, 0);
  return true;
}

void Alliance::transferSquadrons(uint32_t receiver, const PlayerSquadronList* squadrons) {
  if (IsLocal(receiver) || !Valid(receiver)) return;
  const int32_t local = LocalPlayerIndex();
  if (local < 0) return;
  // The amount of 0 makes transfer skip its RU part. Whether the two are allied is not tested here
  // but when the order executes.
  playersUpCalls().sendAllianceTransfer(static_cast<uint32_t>(local), receiver, 0, squadrons);
}

int32_t Alliance::transferRUs(uint32_t receiver, int32_t amount) {
  if (IsLocal(receiver) || !Valid(receiver) || amount <= 0) return 0;
  // Without a local player, -1 becomes a huge index, which PlayerAt answers with null.
  const Player* local = PlayerAt(static_cast<uint32_t>(LocalPlayerIndex()));
  if (local == nullptr) return 0;
  // This is the amount requested, not a promise: transfer cuts it again to the balance at
  // execution and gives nothing if the two are not allied.
  const int32_t sent = std::min(amount, local->getNumResourceUnits());
  if (sent <= 0) return 0;
  playersUpCalls().sendAllianceTransfer(static_cast<uint32_t>(local->getPlayerIndex()), receiver,
                                        static_cast<uint32_t>(sent), nullptr);
  return sent;
}

bool Alliance::isAllied(uint32_t a, uint32_t b) const {
  const Player* pa = PlayerAt(a);
  // Tested before a == b, so that an invalid index is not its own ally.
  if (pa == nullptr) return false;
  if (a == b) return true;
  const Player* pb = PlayerAt(b);
  return pb != nullptr && Mutual(*pa, *pb);
}

bool Alliance::isAllied(uint32_t p) const {
  const int32_t local = LocalPlayerIndex();
  return local >= 0 && isAllied(static_cast<uint32_t>(local), p);
}

// One direction only, read from a's mask whether or not the two are allied. Unlike isAllied, it
// has no special case for a == b.
bool Alliance::getSharedVision(uint32_t a, uint32_t b) const {
  const Player* pa = PlayerAt(a);
  return pa != nullptr && Valid(b) && HasBit(pa->getSharedVision(), b);
}

// Changes a's mask alone, needs no alliance and publishes no event.
void Alliance::setSharedVision(uint32_t a, uint32_t b, bool on) {
  Player* pa = PlayerAt(a);
  if (pa == nullptr || !Valid(b)) return;
  const uint16_t mask = pa->getSharedVision();
  pa->setSharedVision(static_cast<uint16_t>(on ? (mask | Bit(b)) : (mask & ~Bit(b))));
}

// An index of 32 or above has no bit, so it never counts as ignored and ignorePlayer leaves the
// mask unchanged for it.
bool Alliance::isPlayerIgnored(uint32_t p) const { return (m_ignoreMask & bitOf(p, kIgnoreMaskBits)) != 0; }

void Alliance::ignorePlayer(uint32_t p, bool on) {
  const uint32_t bit = bitOf(p, kIgnoreMaskBits);
  m_ignoreMask = on ? (m_ignoreMask | bit) : (m_ignoreMask & ~bit);
}

bool Alliance::popAllianceEvent(AllianceEvent& out) {
  if (m_events.empty()) return false;
  out = m_events.front();
  m_events.pop_front();
  return true;
}
