/*
 * Turns game events and resource changes into running figures per player and per unit type, and
 * stores them in a save. A new game starts with initialRecording, which builds a record for each
 * living player; a restored one fills its records in read and subscribes again through observeAll.
 * From then on OnEvent updates the records, handing ship losses and captures to helpers, while the
 * two resource callbacks keep the RU figures. recordStop settles the final player states. write
 * and read walk the same field tables, so both follow one byte layout.
 */
#include "game/players/statlogginginternal.h"

#include <algorithm>
#include <cstring>

#include "app/gamesettings.h"
#include "app/savegame/savegamedata.h"
#include "core/byteio.h"
#include "core/debug.h"
#include "game/players/buildrules.h"
#include "game/players/gameevents.h"
#include "game/players/research.h"
#include "game/players/statfacts.h"
#include "game/players/teamcolourregistry.h"
#include "game/world/universe.h"

namespace {

using PlayerStat = StatLoggingInternal::PlayerStat;
using ShipStat = StatLoggingInternal::ShipStat;
using PlayerRU = Player::RU;

// Game time in whole seconds, truncated toward zero.
int32_t gameSeconds() { return universe != nullptr ? static_cast<int32_t>(universe->getTotalTime()) : 0; }

int32_t researchAvailable(const Player& player) {
  const ResearchManager* research = player.getResearchManager();
  if (research == nullptr) return 0;
  return static_cast<int32_t>(research->getMasterResearchList().size()) -
         static_cast<int32_t>(research->getRestrictedResearch().size());
}

std::wstring cut(const std::wstring& text, size_t chars) { return text.substr(0, std::min(text.size(), chars)); }

// Adds to a fixed-point figure, wrapping as the player's own RUs do.
void addRaw(int32_t& figure, int32_t raw) {
  // The sum is taken unsigned because signed overflow is undefined in C++; 2147483647 plus 1 wraps
  // to -2147483648.
  figure = static_cast<int32_t>(static_cast<uint32_t>(figure) + static_cast<uint32_t>(raw));
}

}  // namespace

// ---- records -------------------------------------------------------------------------------------

const ShipStat* PlayerStat::findShip(uint32_t typeId) const {
  for (const ShipStat& s : ships)
    if (s.typeId == typeId) return &s;
  return nullptr;
}

// Appends a zeroed record on a miss, so callers can add to the result without a check. The
// reference points into the vector: a later call that appends a type may move the storage, so take
// it afresh afterwards.
ShipStat& PlayerStat::ship(uint32_t typeId) {
  for (ShipStat& s : ships)
    if (s.typeId == typeId) return s;
  ships.push_back(ShipStat{});
  ships.back().typeId = typeId;
  return ships.back();
}

const PlayerStat* StatLoggingInternal::findPlayer(int32_t index) const {
  for (const PlayerStat& p : m_players)
    if (p.index == index) return &p;
  return nullptr;
}

PlayerStat* StatLoggingInternal::findPlayer(int32_t index) {
  return const_cast<PlayerStat*>(static_cast<const StatLoggingInternal*>(this)->findPlayer(index));
}

// ---- recording -----------------------------------------------------------------------------------

void StatLoggingInternal::initialRecording(const Universe& world) {
  m_gameState = GS_Recording;
  std::wstring level;
  if (statFacts().levelName(&level)) m_levelName = cut(level, kLevelNameChars);
  const GameSettings* settings = GameSettings::Instance();
  m_localPlayerIndex = settings != nullptr ? settings->GetLocalPlayerIndex() : -1;
  // Ascending slots fix the order of m_players and so of the saved records. Without settings no
  // slot is ruled out as open or closed.
  for (uint32_t slot = 0; slot < world.playerCount(); ++slot) {
    if (settings != nullptr) {
      const PlayerSlotType type = settings->getPlayerType(slot);
      if (type == PST_Open || type == PST_Closed) continue;
    }
    Player* player = world.getPlayer(static_cast<int>(slot));
    if (player != nullptr && player->isAlive()) addPlayer(*player);
  }
}

void StatLoggingInternal::observeAll(const Universe& world) {
  for (uint32_t slot = 0; slot < world.playerCount(); ++slot)
    if (Player* player = world.getPlayer(static_cast<int>(slot))) player->AddObserver(this);
}

// Fills the record from the player's present condition, then subscribes to its resource changes.
// The starting RUs go into gatheredRUs but into none of the four source figures; 1000 of them are
// a raw 1024000. A player must be added once only, because findPlayer would return the first of
// two records with the same index.
void StatLoggingInternal::addPlayer(Player& player) {
  m_players.push_back(PlayerStat{});
  PlayerStat& p = m_players.back();
  p.index = player.getPlayerIndex();
  p.name = cut(player.getName(), kPlayerNameChars);
  p.raceID = static_cast<int32_t>(player.getRaceID());
  p.teamID = player.getAllies();
  if (const TeamColourRegistry* colours = TeamColourRegistry::Instance()) {
    const TeamColour& colour = colours->GetTeamColour(player.getTeamColourHandle());
    p.badge.texture = colour.getBadgeTextureName().substr(0, kBadgeTextureChars);
    p.badge.stripe = colour.getStripeColour();
    p.badge.base = colour.getBaseColour();
  }
  p.researchTotal = researchAvailable(player);
  // Starting RUs count as gathered.
  addRaw(p.gatheredRUs, PlayerRU::fromInt(player.getNumResourceUnits()).raw);
  // Squadrons the player already has are counted as active and as produced, the same steps OnEvent
  // takes for a squadron that was not transferred.
  if (const PlayerSquadronList* awake = player.getAwakeSquadrons()) {
    for (uint32_t i = 0; i < awake->size(); ++i) {
      const Squadron* squadron = awake->at(i);
      ShipStat& s = p.ship(statFacts().squadronTypeId(squadron));
      ++s.numSquadActive;
      s.squadsMax = std::max(s.squadsMax, s.numSquadActive);
      squadronProduced(p, squadron);
    }
  }
  player.AddObserver(this);
}

// Books one squadron as built. A squadron of 5 ships costing 500 raises numProduced by 5,
// shipsBuilt by 1 and the RU figures of both by 500. Active counts are left to the callers, since
// a transferred squadron is active without being booked as built.
void StatLoggingInternal::squadronProduced(PlayerStat& player, const Squadron* squadron) {
  const StatFacts& facts = statFacts();
  const int32_t cost = facts.squadronCost(squadron);
  ShipStat& s = player.ship(facts.squadronTypeId(squadron));
  s.numProduced += static_cast<int32_t>(facts.squadronShipCount(squadron));
  s.numProducedInRUs += cost;
  ++player.shipsBuilt;
  player.shipsBuiltInRUs += cost;
  if (facts.squadronCanBuild(squadron)) {
    ++player.buildShipsBuilt;
    player.buildShipsBuiltInRUs += cost;
  }
  if (facts.squadronCanHarvest(squadron)) {
    ++player.harvestersBuilt;
    player.harvestersBuiltInRUs += cost;
  }
}

// Leaves the recording state and the records alone, unlike recordStop, and walks every slot
// because observeAll also subscribes to players without a record.
void StatLoggingInternal::detach() {
  if (GameEventSys* bus = GameEventSys::Instance()) bus->UnregisterClient(this);
  if (universe == nullptr) return;
  for (uint32_t slot = 0; slot < universe->playerCount(); ++slot)
    if (Player* player = universe->getPlayer(static_cast<int>(slot))) player->RemoveObserver(this);
}

// Only players still in the game change state, so one already killed keeps PS_Killed and its time.
// A null world skips unsubscribing from the players but still settles their states.
void StatLoggingInternal::recordStop(const Universe* world, bool gameOver) {
  if (GameEventSys* bus = GameEventSys::Instance()) bus->UnregisterClient(this);
  m_gameState = gameOver ? GS_StoppedAtGameOver : GS_StoppedEarly;
  for (PlayerStat& p : m_players) {
    if (p.state == PS_InGame) {
      p.state = gameOver ? PS_InAtGameOver : PS_InWhenStopped;
      p.timeKilled = 0;
    }
    if (Player* player = world != nullptr ? world->getPlayer(p.index) : nullptr) player->RemoveObserver(this);
  }
}

// ---- events --------------------------------------------------------------------------------------

void StatLoggingInternal::OnEvent(const GameEventSys::Event& event) {
  const Player* player = event.m_player;
  // An event whose player has a negative index is dropped whole. One with no player goes on,
  // because kills, first combat and renames do not need p.
  if (player != nullptr && player->getPlayerIndex() < 0) return;
  PlayerStat* p = player != nullptr ? findPlayer(player->getPlayerIndex()) : nullptr;
  const StatFacts& facts = statFacts();
  switch (event.m_type) {
    case GE_BuildUnitStart:
    case GE_BuildUnitCancel: {
      // Both records carry the build data, each as its own class.
      const BuildData* build = event.m_type == GE_BuildUnitStart
                                   ? static_cast<const GameEvent_BuildUnitStart&>(event).m_buildData
                                   : static_cast<const GameEvent_BuildUnitCancel&>(event).m_buildData;
      if (p == nullptr || build == nullptr || build->m_TypeToBuild != BT_Ship) return;
      // A start adds one, a cancel takes one away, and so does a completion: three starts, one
      // cancel and one completion leave 1 queued.
      p->ship(build->m_typeid).numSquadQueued += event.m_type == GE_BuildUnitStart ? 1 : -1;
      return;
    }
    case GE_BuildUnitComplete: {
      if (p == nullptr) return;
      // The queued count is kept under the build's type, whether or not a squadron came of it.
      ShipStat& s = p->ship(static_cast<const GameEvent_BuildUnitComplete&>(event).m_typeid);
      --s.numSquadQueued;
      // Zero stands for not built yet, so the first nonzero time is kept and later completions
      // leave it alone.
      if (s.timeFirstBuilt == 0) s.timeFirstBuilt = gameSeconds();
      return;
    }
    case GE_BuildSubSystemComplete: {
      if (p == nullptr) return;
      const SubSystem* sub = static_cast<const GameEvent_BuildSubSystemComplete&>(event).m_subSystem;
      const int32_t cost = facts.subSystemCost(sub);
      ShipStat& s = p->ship(facts.subSystemTypeId(sub));
      ++s.numProduced;
      s.numProducedInRUs += cost;
      ++p->subsystemsBuilt;
      p->subsystemsBuiltInRUs += cost;
      if (s.timeFirstBuilt == 0) s.timeFirstBuilt = gameSeconds();
      return;
    }
    case GE_Research: {
      const auto& e = static_cast<const GameEvent_Research&>(event);
      if (p == nullptr || (e.m_kind != 2 && e.m_kind != 5)) return;
      p->researchTotal = researchAvailable(*player);
      ++p->researchCount;
      if (e.m_research != nullptr) p->researchRUValue += e.m_research->m_nCost;
      return;
    }
    case GE_PlayerKilled: {
      const Player* killed = static_cast<const GameEvent_PlayerKilled&>(event).m_killedPlayer;
      PlayerStat* k = killed != nullptr ? findPlayer(killed->getPlayerIndex()) : nullptr;
      // The state check keeps the first time of death if the event comes again, and leaves alone a
      // record that recordStop has closed.
      if (k != nullptr && k->state == PS_InGame) {
        k->state = PS_Killed;
        k->timeKilled = gameSeconds();
      }
      return;
    }
    case GE_ShipRemoved:
      shipLost(event);
      return;
    case GE_AddSquadronToPlayer: {
      const auto& e = static_cast<const GameEvent_AddSquadronToPlayer&>(event);
      if (p == nullptr) return;
      ShipStat& s = p->ship(facts.squadronTypeId(e.m_squadron));
      ++s.numSquadActive;
      // The maximum is a high-water mark: going from 2 to 3 active raises squadsMax to 3, and
      // falling back to 2 leaves it there.
      s.squadsMax = std::max(s.squadsMax, s.numSquadActive);
      if (!e.m_transferred) squadronProduced(*p, e.m_squadron);
      return;
    }
    case GE_RemoveSquadronFromPlayer: {
      const Squadron* squadron = static_cast<const GameEvent_RemoveSquadronFromPlayer&>(event).m_squadron;
      // A removal from a player without a record is noted too, so that a later capture is not
      // charged to an earlier owner. The stored pointer is only compared in shipCaptured, not
      // followed.
      m_lastRemovedSquadron = squadron;
      m_lastRemovedFrom = player != nullptr ? player->getPlayerIndex() : -1;
      if (p != nullptr) --p->ship(facts.squadronTypeId(squadron)).numSquadActive;
      return;
    }
    case GE_AddShipToSquadron:
      if (p != nullptr) p->ship(facts.shipTypeId(static_cast<const GameEvent_AddShipToSquadron&>(event).m_ship));
      return;
    case GE_ShipCaptured:
      shipCaptured(event);
      return;
    case GE_PlayerAlliance: {
      const auto& e = static_cast<const GameEvent_PlayerAlliance&>(event);
      // The event carries whole RUs, and fromInt turns them into the raw unit that tributeReceived
      // also uses, so 50 is added as 51200.
      if (p != nullptr && e.m_kind == 3 && e.m_amount > 0) addRaw(p->tributeDonated, PlayerRU::fromInt(e.m_amount).raw);
      return;
    }
    case GE_Combat:
      // A flag marks the first combat because the time alone cannot: combat within the first
      // second is recorded as 0.
      if (!m_combatSeen) {
        m_firstCombatTime = gameSeconds();
        m_combatSeen = true;
      }
      return;
    case GE_PlayerNameChanged: {
      const Player* renamed = static_cast<const NDGameEvent_PlayerNameChanged&>(event).m_renamedPlayer;
      if (PlayerStat* r = renamed != nullptr ? findPlayer(renamed->getPlayerIndex()) : nullptr)
        r->name = cut(renamed->getName(), kPlayerNameChars);
      return;
    }
    default:
      return;
  }
}

// Books a removed ship to its owner and, where there is one, to its killer. Each ship counts in
// losses; the squadron counts separately in squadLosses, at its own cost, when the facts report
// all of it dead. Cinematic ships are passed over.
void StatLoggingInternal::shipLost(const GameEventSys::Event& event) {
  const auto& e = static_cast<const GameEvent_ShipRemoved&>(event);
  const StatFacts& facts = statFacts();
  if (event.m_player == nullptr || event.m_player->getPlayerIndex() < 0 || facts.shipIsCinematic(e.m_ship)) return;
  PlayerStat* owner = findPlayer(event.m_player->getPlayerIndex());
  if (owner == nullptr) return;
  const int32_t killerIndex = static_cast<int32_t>(e.m_killer);
  // Only reason 1 credits a killer, and a player who destroys its own ship gets neither kill nor
  // bounty. A killer without a record also stays null, which skips the payment below.
  PlayerStat* killer = e.m_reason == 1 && killerIndex != owner->index ? findPlayer(killerIndex) : nullptr;
  const uint32_t typeId = facts.shipTypeId(e.m_ship);
  const Squadron* squadron = facts.shipSquadron(e.m_ship);
  if (squadron != nullptr && facts.squadronAllDead(squadron)) {
    const int32_t squadronCost = facts.squadronCost(squadron);
    --owner->ship(typeId).numSquadActive;
    ++owner->squadLosses;
    owner->squadLossesInRUs += squadronCost;
    if (killer != nullptr) {
      ++killer->squadKills;
      killer->squadKillsInRUs += squadronCost;
    }
  }
  const int32_t cost = static_cast<int32_t>(facts.shipCost(e.m_ship));
  ++owner->losses;
  owner->lossesInRUs += cost;
  ShipStat& s = owner->ship(typeId);
  ++s.numLost;
  s.numLostInRUs += cost;
  if (killer == nullptr) return;
  ++killer->kills;
  killer->killsInRUs += cost;
  // The bounty is a simulation effect, computed in single precision as the game always has.
  const float bounty = event.m_player->getBounty();
  // The bounty is the owner's and the payment goes to the killer. A bounty of 0.25 on a ship
  // costing 350 gives 87.5, which the cast cuts to 87 RUs. As a refund it stays out of the
  // gathered figures.
  Player* paid = universe != nullptr ? universe->getPlayer(killerIndex) : nullptr;
  if (bounty > 0.0f && paid != nullptr) {
    const float reward = bounty * static_cast<float>(cost);
    paid->increaseResourceUnits(PlayerRU::fromInt(static_cast<int32_t>(reward)), PRT_Refund);
  }
}

// The event's player is the capturer and m_other the captured ship. The capturer is credited at
// once; the loser can be named only by matching the ship's squadron with the last removal OnEvent
// noted. That pair is then cleared, so one removal answers for one capture.
void StatLoggingInternal::shipCaptured(const GameEventSys::Event& event) {
  const auto& e = static_cast<const GameEvent_ShipCaptured&>(event);
  if (event.m_player == nullptr || e.m_ship == nullptr || e.m_other == nullptr) return;
  const StatFacts& facts = statFacts();
  const Ship* captured = e.m_other;
  const Squadron* squadron = facts.shipSquadron(captured);
  const int32_t cost = squadron != nullptr ? facts.squadronCost(squadron) : 0;
  if (PlayerStat* capturer = findPlayer(event.m_player->getPlayerIndex())) {
    ++capturer->enemyShipsCaptured;
    capturer->enemyShipsCapturedInRUs += cost;
  }
  // The ship's owner is the capturer by now: the one that lost it gave its squadron away just
  // before.
  if (squadron == nullptr || squadron != m_lastRemovedSquadron || m_lastRemovedFrom < 0) return;
  PlayerStat* loser = findPlayer(m_lastRemovedFrom);
  m_lastRemovedSquadron = nullptr;
  m_lastRemovedFrom = -1;
  if (loser == nullptr) return;
  ++loser->ownShipsCaptured;
  loser->ownShipsCapturedInRUs += cost;
  ShipStat& s = loser->ship(facts.shipTypeId(captured));
  ++s.capturedCount;
  s.capturedCountInRUs += cost;
}

// Type 1 is tribute and stays out of gatheredRUs. Types 2 to 5 go into that total and into one
// source figure: 250 RUs of type 3 add a raw 256000 to both gatheredRUs and gatheredRUDustCloud.
void StatLoggingInternal::increaseResourceUnits(const Player& player, PlayerRU amount, PlayerResourceType type) {
  PlayerStat* p = findPlayer(player.getPlayerIndex());
  if (p == nullptr) return;
  int32_t* source = nullptr;
  switch (static_cast<int32_t>(type)) {
    case 1:
      addRaw(p->tributeReceived, amount.raw);
      return;
    case 2: source = &p->gatheredRUAsteroid; break;
    case 3: source = &p->gatheredRUDustCloud; break;
    case 4: source = &p->gatheredRUSalvage; break;
    case 5: source = &p->gatheredRUNebula; break;
    default: return;  // refunds are not gathered
  }
  addRaw(p->gatheredRUs, amount.raw);
  addRaw(*source, amount.raw);
}

void StatLoggingInternal::decreaseResourceUnits(const Player& player, PlayerRU amount) {
  if (PlayerStat* p = findPlayer(player.getPlayerIndex())) addRaw(p->spentRUs, amount.raw);
}

// ---- the save ------------------------------------------------------------------------------------

namespace {

// Sizes of the fixed fields of the chunk, in bytes.
constexpr unsigned kLevelNameBytes = 260;     // 65 wide characters of 4 bytes
constexpr unsigned kBadgeTextureBytes = 260;
constexpr unsigned kPlayerNameBytes = 64;     // 32 units of 16 bits
constexpr unsigned kShipNameBytes = 1024;
// The least a player record and a ship record take, for bounding counts read from a save.
constexpr unsigned kPlayerRecordBytes = 26 * 4 + kBadgeTextureBytes + 32 + 10 * 4 + kPlayerNameBytes + 4;
constexpr unsigned kShipRecordBytes = kShipNameBytes + 11 * 4;

// The 4-byte fields of a player record in their saved order, before and after the badge.
using Field = int32_t PlayerStat::*;
// The order of these entries is the order of the words in the save, for write and read alike.
// Moving or inserting one makes existing saves load into the wrong fields.
constexpr Field kBeforeBadge[] = {
    &PlayerStat::index,           &PlayerStat::state,           &PlayerStat::timeKilled,
    &PlayerStat::kills,           &PlayerStat::losses,          &PlayerStat::squadKills,
    &PlayerStat::squadLosses,     &PlayerStat::spentRUs,        &PlayerStat::gatheredRUs,
    &PlayerStat::gatheredRUAsteroid, &PlayerStat::gatheredRUDustCloud, &PlayerStat::gatheredRUNebula,
    &PlayerStat::gatheredRUSalvage, &PlayerStat::tributeDonated, &PlayerStat::tributeReceived,
    &PlayerStat::researchTotal,   &PlayerStat::researchCount,   &PlayerStat::researchRUValue,
    &PlayerStat::enemyShipsCaptured, &PlayerStat::ownShipsCaptured, &PlayerStat::shipsBuilt,
    &PlayerStat::subsystemsBuilt, &PlayerStat::harvestersBuilt, &PlayerStat::buildShipsBuilt,
    &PlayerStat::raceID,          &PlayerStat::teamID};
constexpr Field kAfterBadge[] = {
    &PlayerStat::killsInRUs,      &PlayerStat::lossesInRUs,     &PlayerStat::squadKillsInRUs,
    &PlayerStat::squadLossesInRUs, &PlayerStat::enemyShipsCapturedInRUs, &PlayerStat::ownShipsCapturedInRUs,
    &PlayerStat::shipsBuiltInRUs, &PlayerStat::subsystemsBuiltInRUs, &PlayerStat::harvestersBuiltInRUs,
    &PlayerStat::buildShipsBuiltInRUs};
// The same 26 and 10 are written into kPlayerRecordBytes, which comes to 504; this stops the build
// when a table changes length without them.
static_assert(std::size(kBeforeBadge) == 26 && std::size(kAfterBadge) == 10);
// The ship record after its name and id.
using ShipField = int32_t ShipStat::*;
constexpr ShipField kShipFields[] = {&ShipStat::numProduced,     &ShipStat::numLost,          &ShipStat::timeFirstBuilt,
                                     &ShipStat::capturedCount,   &ShipStat::numSquadActive,   &ShipStat::numSquadQueued,
                                     &ShipStat::squadsMax,       &ShipStat::numProducedInRUs, &ShipStat::numLostInRUs,
                                     &ShipStat::capturedCountInRUs};

bool writeWord(SaveStream& s, uint32_t value) {
  uint8_t bytes[4];
  ByteWriter(bytes, 4).U32BE(value);
  return s.writeEntry(bytes, 4);
}

bool readWord(SaveStream& s, uint32_t& value) {
  uint8_t bytes[4];
  if (!s.readEntry(bytes, 4)) return false;
  value = ByteReader(bytes, 4).U32BE();
  return true;
}

bool readInt(SaveStream& s, int32_t& value) {
  uint32_t word = 0;
  if (!readWord(s, word)) return false;
  value = static_cast<int32_t>(word);
  return true;
}

void putColour(ByteWriter& w, const vector4& c) {
  w.F32BE(c.x);
  w.F32BE(c.y);
  w.F32BE(c.z);
  w.F32BE(c.w);
}

vector4 getColour(ByteReader& r) {
  vector4 c;
  c.x = r.F32BE();
  c.y = r.F32BE();
  c.z = r.F32BE();
  c.w = r.F32BE();
  return c;
}

}  // namespace

bool StatLoggingInternal::write(SaveGameData* data) const {
  SaveStream& s = *data->stream();
  // The buffer starts zeroed, and a name of at most 64 characters fills 256 of its 260 bytes, so a
  // zero character always follows. A 5-character name uses 20 bytes.
  uint8_t level[kLevelNameBytes] = {};
  ByteWriter lw(level, sizeof level);
  for (wchar_t c : m_levelName) lw.U32BE(static_cast<uint32_t>(c));
  s.writeEntry(level, sizeof level);
  writeWord(s, static_cast<uint32_t>(m_localPlayerIndex));
  writeWord(s, static_cast<uint32_t>(m_gameState));
  writeWord(s, static_cast<uint32_t>(m_totalDuration));
  writeWord(s, static_cast<uint32_t>(m_players.size()));
  for (const PlayerStat& p : m_players) {
    for (Field f : kBeforeBadge) writeWord(s, static_cast<uint32_t>(p.*f));
    uint8_t badge[kBadgeTextureBytes + 32] = {};
    std::memcpy(badge, p.badge.texture.data(), std::min<size_t>(p.badge.texture.size(), kBadgeTextureChars));
    ByteWriter bw(badge + kBadgeTextureBytes, 32);
    putColour(bw, p.badge.stripe);
    putColour(bw, p.badge.base);
    s.writeEntry(badge, sizeof badge);
    for (Field f : kAfterBadge) writeWord(s, static_cast<uint32_t>(p.*f));
    // A full 32-character name fills all 64 bytes with no zero after it, which is why read stops
    // at the count as well as at a zero.
    uint8_t name[kPlayerNameBytes] = {};
    ByteWriter nw(name, sizeof name);
    for (wchar_t c : p.name) nw.U16BE(static_cast<uint16_t>(c));
    s.writeEntry(name, sizeof name);
    writeWord(s, static_cast<uint32_t>(p.ships.size()));
    for (const ShipStat& ship : p.ships) {
      // Copying at most 1023 bytes leaves the terminating zero that read insists on. A type
      // without a known name is written with an empty one, and read then takes the stored id.
      char typeName[kShipNameBytes] = {};
      if (const std::string* n = statFacts().typeName(ship.typeId))
        std::memcpy(typeName, n->data(), std::min<size_t>(n->size(), kShipNameBytes - 1));
      s.writeEntry(typeName, sizeof typeName);
      writeWord(s, ship.typeId);
      for (ShipField f : kShipFields) writeWord(s, static_cast<uint32_t>(ship.*f));
    }
  }
  return !data->failed();
}

// Must mirror write entry for entry. A failure returns at once and leaves the recorder partly
// filled, so the caller has to discard it.
bool StatLoggingInternal::read(SaveGameData* data) {
  SaveStream& s = *data->stream();
  uint8_t level[kLevelNameBytes];
  if (!s.readEntry(level, sizeof level)) return false;
  ByteReader lr(level, sizeof level);
  m_levelName.clear();
  for (unsigned i = 0; i < kLevelNameChars; ++i) {
    const uint32_t c = lr.U32BE();
    if (c == 0) break;
    m_levelName.push_back(static_cast<wchar_t>(c));
  }
  uint32_t players = 0;
  if (!readInt(s, m_localPlayerIndex) || !readInt(s, m_gameState) || !readInt(s, m_totalDuration) ||
      !readWord(s, players))
    return false;
  if (m_gameState != GS_New && m_gameState != GS_Recording && m_gameState != GS_StoppedEarly &&
      m_gameState != GS_StoppedAtGameOver)
    return data->fail("StatLogging: the recording state %d is not one", m_gameState);
  // Bounding the count before assign keeps a damaged number from asking for a huge allocation.
  // With 5000 bytes left, 9 records of 504 bytes take 4536 and fit, while a count of 10 is
  // refused.
  if (!s.canHold(players, kPlayerRecordBytes))
    return data->fail("StatLogging: %u player records are more than the bytes left", players);
  m_players.assign(players, PlayerStat{});
  for (PlayerStat& p : m_players) {
    for (Field f : kBeforeBadge)
      if (!readInt(s, p.*f)) return false;
    uint8_t badge[kBadgeTextureBytes + 32];
    if (!s.readEntry(badge, sizeof badge)) return false;
    p.badge.texture.assign(reinterpret_cast<const char*>(badge), strnlen(reinterpret_cast<const char*>(badge), kBadgeTextureChars));
    ByteReader br(badge + kBadgeTextureBytes, 32);
    p.badge.stripe = getColour(br);
    p.badge.base = getColour(br);
    for (Field f : kAfterBadge)
      if (!readInt(s, p.*f)) return false;
    // Only the players of the match are recorded, each once under its index (the records
    // after this one are not read yet: the first one found is this one or an earlier one).
    if (p.index < 0 || p.index >= 16 || findPlayer(p.index) != &p)
      return data->fail("StatLogging: a player record has the index %d", p.index);
    if (p.state != PS_InGame && p.state != PS_InWhenStopped && p.state != PS_Killed && p.state != PS_InAtGameOver)
      return data->fail("StatLogging: player %d has the state %d", p.index, p.state);
    uint8_t name[kPlayerNameBytes];
    if (!s.readEntry(name, sizeof name)) return false;
    ByteReader nr(name, sizeof name);
    for (unsigned i = 0; i < kPlayerNameChars; ++i) {
      const uint16_t c = nr.U16BE();
      if (c == 0) break;
      p.name.push_back(static_cast<wchar_t>(c));
    }
    uint32_t ships = 0;
    if (!readWord(s, ships)) return false;
    if (!s.canHold(ships, kShipRecordBytes))
      return data->fail("StatLogging: player %d has %u type records, more than the bytes left", p.index, ships);
    p.ships.assign(ships, ShipStat{});
    for (ShipStat& ship : p.ships) {
      char typeName[kShipNameBytes];
      if (!s.readEntry(typeName, sizeof typeName)) return false;
      // The buffer is used as a C string below, so a name with no zero in its 1024 bytes would be
      // read past its end.
      if (std::memchr(typeName, 0, sizeof typeName) == nullptr)
        return data->fail("StatLogging: a type name of player %d has no end", p.index);
      uint32_t stored = 0;
      if (!readWord(s, stored)) return false;
      for (ShipField f : kShipFields)
        if (!readInt(s, ship.*f)) return false;
      // The id comes from the name, which registers it again in this run.
      ship.typeId = typeName[0] != '\0' ? statFacts().typeIdOfName(typeName) : stored;
      // A mismatch is only traced, and loading goes on with the id made from the name. With an
      // empty name the two cannot differ.
      if (ship.typeId != stored) dbTracef("should never happen, problem in hash creation");
    }
  }
  return !data->failed();
}
