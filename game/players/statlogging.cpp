/*
 * Keeps the single statistics object and passes its work on to a recorder, which gathers the
 * figures as a client of the game-event bus. Initialize or Restore must come first to create the
 * object, then RecordStart supplies or resumes the recorder, RecordFrame updates its clock and
 * RecordStop ends the recording. Saving and loading go through a one-row table whose callbacks
 * write and read the whole recorder. The text dump and the queries only read the recorder's player
 * records and, inside them, the records per type; names and classes of types come from
 * statFacts().
 */
#include "game/players/statlogging.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "app/savegame/savegamedata.h"
#include "core/localizer.h"
#include "core/logfile.h"
#include "game/players/gameeventsys.h"
#include "game/players/statfacts.h"
#include "game/players/statlogginginternal.h"
#include "game/world/universe.h"

namespace {

StatLogging* s_statLogging = nullptr;

using PlayerStat = StatLoggingInternal::PlayerStat;
using ShipStat = StatLoggingInternal::ShipStat;

// Fixed-point RUs carry 10 fraction bits, so 2560 becomes 2. The shift rounds downwards, not
// towards zero: -1536 becomes -2.
int32_t wholeRUs(int32_t raw) { return raw >> 10; }

}  // namespace

// The recorder sits behind a pointer, so its row names two callbacks instead of describing a plain
// field. The count 1 passed in save and restore has to match the rows here.
const SaveData StatLogging::kRows[1] = {
    {"m_internal", 1, 0, 0, SK_Callback, SDF_Deterministic, &StatLogging::saveInternal, &StatLogging::restoreInternal},
};

// Constructor and destructor are defined in this file because the header only forward-declares
// StatLoggingInternal, and the unique_ptr needs the complete type to destroy it.
StatLogging::StatLogging() = default;
StatLogging::~StatLogging() {
  // Detaches while the recorder is still whole; the unique_ptr destroys it only after this body.
  if (m_internal) m_internal->detach();
}

bool StatLogging::Initialize() {
  // Deleting null is harmless, so the first call needs no test. On a later call any pointer
  // obtained earlier from Instance becomes invalid.
  delete s_statLogging;
  s_statLogging = new StatLogging;
  return true;
}

bool StatLogging::Shutdown() {
  delete s_statLogging;
  // Cleared so that Instance answers null afterwards and a second Shutdown has nothing to delete.
  s_statLogging = nullptr;
  return true;
}

StatLogging* StatLogging::Instance() { return s_statLogging; }

// ---- recording -----------------------------------------------------------------------------------

void StatLogging::RecordStart(const Universe* world) {
  if (world == nullptr) return;
  GameEventSys* bus = GameEventSys::Instance();
  // A recorder that exists while the clock is past 0 is taken as restored or resumed and is kept.
  // At time exactly 0 the recorder belongs to an earlier game and is replaced, so old figures
  // can't leak into the new one.
  const bool fresh = !m_internal || world->getTotalTime() == 0.0f;
  if (fresh) {
    // Must precede the assignment below, which destroys the old recorder.
    if (m_internal) m_internal->detach();
    m_internal = std::make_unique<StatLoggingInternal>();
    m_internal->initialRecording(*world);
  } else {
    m_internal->observeAll(*world);
  }
  // Registration comes last, once the recorder has been set up for this world. The test keeps a
  // repeated RecordStart from registering the same recorder twice. Without a bus the recorder
  // still exists but receives no events from it.
  if (bus != nullptr && !bus->IsClientRegistered(m_internal.get())) bus->RegisterClient(m_internal.get());
}

void StatLogging::RecordStop(const Universe* world) {
  // The recorder is kept, so queries and dumps go on working. The game-over answer is false while
  // its slot is unfilled.
  if (m_internal) m_internal->recordStop(world, statFacts().isGameOver());
}

void StatLogging::RecordFrame(const Universe* world) {
  // The cast drops the fraction: 125.9 seconds are stored as 125.
  if (m_internal && world != nullptr) m_internal->m_totalDuration = static_cast<int32_t>(world->getTotalTime());
}

// ---- the save --------------------------------------------------------------------------------------

bool StatLogging::Save(SaveGameData* data, SaveType type) {
  // Without the singleton the chunk is still written (empty), so the load finds what it reads.
  if (s_statLogging != nullptr) return s_statLogging->save(data, type);
  // This temporary object has no recorder, so saveInternal writes the figures of a newly made one.
  StatLogging empty;
  return empty.save(data, type);
}

bool StatLogging::Restore(SaveGameData* data) {
  // The load may run before Initialize; the object is made here so that the saved figures have an
  // owner.
  if (s_statLogging == nullptr) s_statLogging = new StatLogging;
  return s_statLogging->restore(data);
}

bool StatLogging::save(SaveGameData* data, SaveType type) {
  return data->saveChunks("StatLogging", this, kRows, 1, type);
}

bool StatLogging::restore(SaveGameData* data) {
  // The previous figures are dropped before reading starts. If the chunk turns out damaged, an
  // empty recorder remains, not the figures of the game played before.
  if (m_internal) m_internal->detach();
  m_internal = std::make_unique<StatLoggingInternal>();
  return data->readChunks("StatLogging", this, kRows, 1);
}

bool StatLogging::saveInternal(void* field, SaveGameData* data, SaveType) {
  // The untyped pointer is taken as the Saveable base first and only then cast down to
  // StatLogging, so whoever passes it must have started from a Saveable pointer. restoreInternal
  // relies on the same.
  const auto* self = static_cast<StatLogging*>(static_cast<Saveable*>(field));
  if (self->m_internal) return self->m_internal->write(data);
  // Nothing recorded yet: the figures of a recorder that has seen nothing.
  return StatLoggingInternal().write(data);
}

bool StatLogging::restoreInternal(void* field, SaveGameData* data) {
  auto* self = static_cast<StatLogging*>(static_cast<Saveable*>(field));
  // Reads into a separate recorder and moves it in only on success, so a half-read one never
  // reaches m_internal.
  auto internal = std::make_unique<StatLoggingInternal>();
  if (!internal->read(data)) {
    // A message set by the reader itself is more exact, so the general one is added only when no
    // failure is recorded yet.
    if (!data->failed()) data->fail("StatLogging: the statistics end early");
    return false;
  }
  self->m_internal = std::move(internal);
  return true;
}

// ---- the file --------------------------------------------------------------------------------------

namespace {

// The lines of the statistics file in a text, each ended by a line break.
class TextLines {
 public:
  // Offers the same printf and puts calls that writeFrames uses on LogFile, so one template serves
  // both. Only a reference is kept: the text must outlive this object.
  explicit TextLines(std::string& text) : m_text(text) {}
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    // Each formatted line is limited to 2047 characters plus the terminator; vsnprintf cuts what
    // goes beyond. The line break is added by puts, so formats carry none.
    char line[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    puts(line);
  }
  void puts(const char* text) {
    m_text += text;
    m_text += '\n';
  }

 private:
  std::string& m_text;
};

// The file's lines, to a log file or to a text.
template <class Lines>
void writeFrames(const StatLoggingInternal& r, Lines& log) {
  // Game totals come first, then one block per player, then one block per player and type. Blank
  // lines separate the blocks.
  log.printf("frame,%d", r.m_totalDuration);
  log.printf("first combat,%d", r.m_firstCombatTime);
  log.puts("");
  for (const PlayerStat& p : r.m_players) {
    // The converted name is a temporary that lives until the end of this statement, long enough
    // for the call.
    log.printf("player #%d (%s),Race(%d)", p.index, Localizer::LocString2String(p.name.c_str()).c_str(), p.raceID);
    log.puts("");
    log.printf("state, %d", p.state);
    log.printf("kills,%d", p.kills);
    log.printf("losses,%d", p.losses);
    log.printf("timeKilled,%d", p.timeKilled);
    // The eight spending, gathering and tribute figures are stored in fixed point and are
    // converted here. The other RU values below are already whole and are printed unchanged.
    log.printf("spentRUs,%d", wholeRUs(p.spentRUs));
    log.printf("gatheredRUs,%d", wholeRUs(p.gatheredRUs));
    log.printf("gatheredRUAsteroid,%d", wholeRUs(p.gatheredRUAsteroid));
    log.printf("gatheredRUDustCloud,%d", wholeRUs(p.gatheredRUDustCloud));
    log.printf("gatheredRUNebula,%d", wholeRUs(p.gatheredRUNebula));
    log.printf("gatheredRUSalvage,%d", wholeRUs(p.gatheredRUSalvage));
    log.printf("tributeReceived,%d", wholeRUs(p.tributeReceived));
    log.printf("tributeDonated,%d", wholeRUs(p.tributeDonated));
    log.printf("researchTotal,%d", p.researchTotal);
    log.printf("researchCount,%d", p.researchCount);
    log.printf("researchRUValue,%d", p.researchRUValue);
    log.printf("enemyShipsCaptured,%d", p.enemyShipsCaptured);
    log.printf("ownShipsCaptured,%d", p.ownShipsCaptured);
    log.printf("killsInRUs,%d", p.killsInRUs);
    log.printf("lossesInRUs,%d", p.lossesInRUs);
    log.printf("squadKillsInRUs,%d", p.squadKillsInRUs);
    log.printf("squadLossesInRUs,%d", p.squadLossesInRUs);
    log.printf("shipsBuilt,%d", p.shipsBuilt);
    log.printf("subsystemsBuilt,%d", p.subsystemsBuilt);
    log.printf("harvestersBuilt,%d", p.harvestersBuilt);
    log.printf("buildShipsBuilt,%d", p.buildShipsBuilt);
    log.printf("enemyShipsCapturedInRUs,%d", p.enemyShipsCapturedInRUs);
    log.printf("ownShipsCapturedInRUs,%d", p.ownShipsCapturedInRUs);
    log.printf("shipsBuiltInRUs,%d", p.shipsBuiltInRUs);
    log.printf("subsystemsBuiltInRUs,%d", p.subsystemsBuiltInRUs);
    log.printf("harvestersBuiltInRUs,%d", p.harvestersBuiltInRUs);
    log.printf("buildShipsBuiltInRUs,%d", p.buildShipsBuiltInRUs);
    log.puts("");
    log.puts("");
  }
  // A second pass, so that all player blocks precede the first type block; each type block
  // therefore repeats the player index.
  for (const PlayerStat& p : r.m_players) {
    for (const ShipStat& s : p.ships) {
      // An id without a registered name still gets its block, with empty parentheses.
      const std::string* type = statFacts().typeName(s.typeId);
      log.printf("player #%d,ship (%s)", p.index, type != nullptr ? type->c_str() : "");
      log.printf("numProduced,%d", s.numProduced);
      log.printf("numLost,%d", s.numLost);
      log.printf("timeFirstBuilt,%d", s.timeFirstBuilt);
      log.printf("capturedCount,%d", s.capturedCount);
      log.printf("numSquadActive,%d", s.numSquadActive);
      log.printf("numSquadQueued,%d", s.numSquadQueued);
      log.printf("squadsMax,%d", s.squadsMax);
      log.printf("numProducedInRUs,%d", s.numProducedInRUs);
      log.printf("numLostInRUs,%d", s.numLostInRUs);
      log.printf("capturedCountInRUs,%d", s.capturedCountInRUs);
      log.puts("");
      log.puts("");
    }
  }
}

}  // namespace

bool StatLogging::DumpFramesToDisk(const char* tag) const {
  if (!m_internal || tag == nullptr) return false;
  char name[1100];
  // The duration is padded to five digits: tag "end" at 754 seconds gives "GameStats-end-00754".
  // The extension is passed separately to Create.
  std::snprintf(name, sizeof name, "GameStats-%s-%05d", tag, m_internal->m_totalDuration);
  LogFile log;
  if (!log.Create(name, "csv")) return false;
  writeFrames(*m_internal, log);
  return true;
}

std::string StatLogging::FramesText() const {
  std::string text;
  if (m_internal) {
    TextLines lines(text);
    writeFrames(*m_internal, lines);
  }
  return text;
}

// ---- queries ---------------------------------------------------------------------------------------

namespace {

// Folds a missing recorder and a missing player into one null result, so the callers below need a
// single test.
const PlayerStat* findPlayer(const StatLoggingInternal* r, int32_t player) {
  return r != nullptr ? r->findPlayer(player) : nullptr;
}

// The member pointer picks the figure, letting one lookup serve every player query. A result of 0
// may mean either a real zero or no record.
int32_t field(const StatLoggingInternal* r, int32_t player, int32_t PlayerStat::*f) {
  const PlayerStat* p = findPlayer(r, player);
  return p != nullptr ? p->*f : 0;
}

// Looks only at the record of exactly this type, without the class summing that typeSum does.
int32_t typeField(const StatLoggingInternal* r, int32_t player, uint32_t type, int32_t ShipStat::*f) {
  const PlayerStat* p = findPlayer(r, player);
  const ShipStat* s = p != nullptr ? p->findShip(type) : nullptr;
  return s != nullptr ? s->*f : 0;
}

// A type with static data answers for itself; the name of a subsystem class (which has none)
// for every subsystem type of that class the player met.
int32_t typeSum(const StatLoggingInternal* r, int32_t player, uint32_t type, int32_t ShipStat::*f) {
  const PlayerStat* p = findPlayer(r, player);
  if (p == nullptr) return 0;
  const StatFacts& facts = statFacts();
  const std::string* name = facts.typeName(type);
  // The name is needed as the class to compare with below, so an id without one ends here with 0.
  if (name == nullptr) return 0;
  // A type with static data never falls through to the class sum, even when the player has no
  // record of it: the answer is then 0.
  if (facts.typeHasStatic(type)) {
    const ShipStat* s = p->findShip(type);
    return s != nullptr ? s->*f : 0;
  }
  // For a class name, with two matching subsystem types of 3 and 2 produced, ShipsCreated answers
  // 5.
  int32_t sum = 0;
  for (const ShipStat& s : p->ships)
    if (facts.subSystemOfClass(s.typeId, *name)) sum += s.*f;
  return sum;
}

}  // namespace

int32_t StatLogging::TotalDuration() const { return m_internal ? m_internal->m_totalDuration : 0; }
int32_t StatLogging::FirstCombatTime() const { return m_internal ? m_internal->m_firstCombatTime : 0; }
int32_t StatLogging::LocalPlayerIndex() const { return m_internal ? m_internal->m_localPlayerIndex : 0; }
std::wstring StatLogging::LevelName() const { return m_internal ? m_internal->m_levelName : std::wstring(); }
unsigned long StatLogging::PlayerCount() const { return m_internal ? m_internal->m_players.size() : 0; }
unsigned long StatLogging::PlayerAt(unsigned long i) const {
  // Player index 0 can also be a real answer, so callers should bound i by PlayerCount.
  if (!m_internal || i >= m_internal->m_players.size()) return 0;
  return static_cast<unsigned long>(m_internal->m_players[i].index);
}

// For counts, times, ids and values already held in whole RUs.
#define VR2_PLAYER_QUERY(Name, member) \
  int32_t StatLogging::Name(int32_t player) const { return field(m_internal.get(), player, &PlayerStat::member); }
// For fixed-point fields. Listing such a field under the plain macro would return a figure 1024
// times too large.
#define VR2_PLAYER_RU_QUERY(Name, member)                                          \
  int32_t StatLogging::Name(int32_t player) const {                                \
    return wholeRUs(field(m_internal.get(), player, &PlayerStat::member));         \
  }
VR2_PLAYER_QUERY(TotalKills, kills)
VR2_PLAYER_QUERY(TotalLosses, losses)
VR2_PLAYER_QUERY(TotalSquadKills, squadKills)
VR2_PLAYER_QUERY(TotalSquadLosses, squadLosses)
VR2_PLAYER_QUERY(TotalKillsInRUs, killsInRUs)
VR2_PLAYER_QUERY(TotalLossesInRUs, lossesInRUs)
VR2_PLAYER_QUERY(TotalSquadKillsInRUs, squadKillsInRUs)
VR2_PLAYER_QUERY(TotalSquadLossesInRUs, squadLossesInRUs)
VR2_PLAYER_QUERY(TimeKilled, timeKilled)
VR2_PLAYER_QUERY(ResearchTotal, researchTotal)
VR2_PLAYER_QUERY(ResearchCount, researchCount)
VR2_PLAYER_QUERY(ResearchRUValue, researchRUValue)
VR2_PLAYER_QUERY(EnemyShipsCaptured, enemyShipsCaptured)
VR2_PLAYER_QUERY(OwnShipsCaptured, ownShipsCaptured)
VR2_PLAYER_QUERY(EnemyShipsCapturedInRUs, enemyShipsCapturedInRUs)
VR2_PLAYER_QUERY(OwnShipsCapturedInRUs, ownShipsCapturedInRUs)
VR2_PLAYER_QUERY(TotalShipsBuilt, shipsBuilt)
VR2_PLAYER_QUERY(SubsystemsBuilt, subsystemsBuilt)
VR2_PLAYER_QUERY(HarvestersBuilt, harvestersBuilt)
VR2_PLAYER_QUERY(BuildShipsBuilt, buildShipsBuilt)
VR2_PLAYER_QUERY(TotalShipsBuiltInRUs, shipsBuiltInRUs)
VR2_PLAYER_QUERY(SubsystemsBuiltInRUs, subsystemsBuiltInRUs)
VR2_PLAYER_QUERY(HarvestersBuiltInRUs, harvestersBuiltInRUs)
VR2_PLAYER_QUERY(BuildShipsBuiltInRUs, buildShipsBuiltInRUs)
VR2_PLAYER_QUERY(PlayerRaceID, raceID)
VR2_PLAYER_QUERY(PlayerTeamID, teamID)
VR2_PLAYER_RU_QUERY(SpentRUs, spentRUs)
VR2_PLAYER_RU_QUERY(GatheredRUs, gatheredRUs)
VR2_PLAYER_RU_QUERY(GatheredRUAsteroid, gatheredRUAsteroid)
VR2_PLAYER_RU_QUERY(GatheredRUDustCloud, gatheredRUDustCloud)
VR2_PLAYER_RU_QUERY(GatheredRUNebula, gatheredRUNebula)
VR2_PLAYER_RU_QUERY(GatheredRUSalvage, gatheredRUSalvage)
VR2_PLAYER_RU_QUERY(TributeReceived, tributeReceived)
VR2_PLAYER_RU_QUERY(TributeDonated, tributeDonated)
#undef VR2_PLAYER_QUERY
#undef VR2_PLAYER_RU_QUERY

std::wstring StatLogging::PlayerName(int32_t player) const {
  const PlayerStat* p = findPlayer(m_internal.get(), player);
  return p != nullptr ? p->name : std::wstring();
}

void StatLogging::PlayerBadgeInfo(int32_t player, vector4& base, vector4& stripe, std::string& texture) const {
  const PlayerStat* p = findPlayer(m_internal.get(), player);
  // The outputs stay as passed in, so a caller that needs defined values sets them beforehand.
  if (p == nullptr) return;
  base = p->badge.base;
  stripe = p->badge.stripe;
  texture = p->badge.texture;
}

unsigned long StatLogging::NumShipTypes(int32_t player) const {
  const PlayerStat* p = findPlayer(m_internal.get(), player);
  return p != nullptr ? p->ships.size() : 0;
}

uint32_t StatLogging::GetShipType(int32_t player, unsigned long i) const {
  const PlayerStat* p = findPlayer(m_internal.get(), player);
  // The bounds test comes before the access, so a missing player and an index past the end both
  // give 0.
  return p != nullptr && i < p->ships.size() ? p->ships[i].typeId : 0;
}

bool StatLogging::KnownType(uint32_t type) { return statFacts().typeName(type) != nullptr; }

// Queued and active squadrons use typeField, so asking with a subsystem class name does not add up
// its types, unlike the queries below.
int32_t StatLogging::SquadronsQueued(int32_t player, uint32_t type) const {
  return typeField(m_internal.get(), player, type, &ShipStat::numSquadQueued);
}
int32_t StatLogging::SquadronsActive(int32_t player, uint32_t type) const {
  return typeField(m_internal.get(), player, type, &ShipStat::numSquadActive);
}

// These queries go through typeSum and so accept either a type or a subsystem class name.
#define VR2_TYPE_QUERY(Name, member)                                       \
  int32_t StatLogging::Name(int32_t player, uint32_t type) const {         \
    return typeSum(m_internal.get(), player, type, &ShipStat::member);     \
  }
VR2_TYPE_QUERY(ShipsCreated, numProduced)
VR2_TYPE_QUERY(ShipsCreatedInRUs, numProducedInRUs)
VR2_TYPE_QUERY(ShipsLost, numLost)
VR2_TYPE_QUERY(ShipsLostInRUs, numLostInRUs)
VR2_TYPE_QUERY(ShipsFirstBuilt, timeFirstBuilt)
VR2_TYPE_QUERY(ShipsCaptured, capturedCount)
VR2_TYPE_QUERY(ShipsCapturedInRUs, capturedCountInRUs)
VR2_TYPE_QUERY(SquadronsMax, squadsMax)
#undef VR2_TYPE_QUERY
