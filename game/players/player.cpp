/*
 * Holds one player's state and moves its ships and squadrons between lists as they join, sleep,
 * wake or change owner. Work that belongs to higher layers goes through playersUpCalls(), and
 * changes others must hear of are published as game events. The two-argument constructor builds a
 * player ready for play; the load's constructor leaves it nearly blank, restore fills it from
 * kRows and postRestore works out what the save does not carry. AttackabilityChanges::note() is
 * called when a player is made, restored or destroyed and when its allies change.
 */
#include "game/players/player.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "app/gamesettings.h"
#include "app/savegame/savegamedata.h"
#include "app/unitcaps.h"
#include "core/debug.h"
#include "core/localizer.h"
#include "game/world/sob/attackability.h"
#include "game/players/buildrules.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/race.h"
#include "game/players/research.h"
#include "game/players/teamcolourregistry.h"
#include "game/players/upcalls.h"
#include "game/players/publishevent.h"
#include "game/world/sob/sob.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"

namespace {

// Not owned. While set, it goes before the universe's caps in getUnitCapsLeftForShip.
const UnitCaps* s_unitCapsForTests = nullptr;

// Player indices are below this (the alliance and vision masks have a bit each); the neutral
// player's is -1.
constexpr int32_t kMaxPlayerIndex = 16;

// The computer players' harvest bonus: 1433/1024, about 1.4.
constexpr Player::RU kHarvestBonus = Player::RU::fromRaw(1433);

}  // namespace

// save and restore both walk this table, so a field without a row here is not saved.
// m_cpuHarvestBonus has none because postRestore sets it from the game settings; m_observers has
// none either. The name and the colour handle carry no SDF_Deterministic flag, unlike the other
// rows.
const SaveData Player::kRows[20] = {
    VR2_SAVE_ROW(Player, m_resourceUnits, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Player, m_playerIndex, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Player, m_ownedShips, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(Player, m_sleepingShips, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(Player, m_ownedSquadrons, 1, 0, SK_Callback, SDF_Deterministic, &Player::saveSquadronList,
                 &Player::restoreSquadronList),
    VR2_SAVE_ROW(Player, m_sleepingSquadrons, 1, 0, SK_Callback, SDF_Deterministic, &Player::saveSquadronList,
                 &Player::restoreSquadronList),
    VR2_SAVE_ROW(Player, m_connectionStatus, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Player, m_outOfSyncFrame, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Player, m_playerAlive, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Player, m_hyperspacing, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Player, m_allies, 1, 2, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Player, m_sharedVision, 1, 2, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Player, m_ActiveSubSystems, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
    {"m_BuildManager", 1, 0, VR2_SAVE_OFFSET(Player, m_buildManager), SK_Callback, SDF_Deterministic,
     [](void* field, SaveGameData* data, SaveType type) {
       return data->writeSaveable("BuildManager", static_cast<std::unique_ptr<BuildManager>*>(field)->get(), type);
     },
     [](void* field, SaveGameData* data) {
       // Reads into the manager the constructor made instead of making another, so the constructor
       // has to create it before restore runs.
       return data->readSaveable("BuildManager", static_cast<std::unique_ptr<BuildManager>*>(field)->get());
     }},
    {"m_ResearchManager", 1, 0, VR2_SAVE_OFFSET(Player, m_researchManager), SK_Callback, SDF_Deterministic,
     [](void* field, SaveGameData* data, SaveType type) {
       return data->writeSaveable("ResearchManager", static_cast<std::unique_ptr<ResearchManager>*>(field)->get(),
                                  type);
     },
     [](void* field, SaveGameData* data) {
       return data->readSaveable("ResearchManager", static_cast<std::unique_ptr<ResearchManager>*>(field)->get());
     }},
    VR2_SAVE_ROW(Player, m_bounty, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Player, m_raceID, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Player, m_name, 1, 0, SK_WStrings, 0),
    VR2_SAVE_ROW(Player, m_buildQueueSquadrons, 1, 0, SK_Callback, SDF_Deterministic, &Player::saveSquadronList,
                 &Player::restoreSquadronList),
    VR2_SAVE_ROW(Player, m_teamColourHandle, 1, 4, SK_Records, 0),
};

void Player::setUnitCapsForTests(const UnitCaps* caps) { s_unitCapsForTests = caps; }

void Player::makeSquadronLists() {
  // reset takes ownership of what the up-call returns. Without a maker the pointers stay null,
  // which is why the code below tests a list before using it.
  const PlayersUpCalls& calls = playersUpCalls();
  m_ownedSquadrons.reset(calls.makeSquadronList());
  m_sleepingSquadrons.reset(calls.makeSquadronList());
  m_buildQueueSquadrons.reset(calls.makeSquadronList());
}

bool Player::saveSquadronList(void* field, SaveGameData* data, SaveType type) {
  auto& list = *static_cast<std::unique_ptr<PlayerSquadronList>*>(field);
  // A missing list counts as success, so it does not fail the whole save; restoreSquadronList does
  // the same.
  return list == nullptr || data->writeSaveable("SquadronList", list.get(), type);
}

bool Player::restoreSquadronList(void* field, SaveGameData* data) {
  auto& list = *static_cast<std::unique_ptr<PlayerSquadronList>*>(field);
  return list == nullptr || data->readSaveable("SquadronList", list.get());
}

Player::Player(int32_t index, uint32_t raceID)
    : SaveObject(true),
      m_playerIndex(index),
      m_raceID(raceID),
      m_buildManager(std::make_unique<BuildManager>(this)),
      m_researchManager(std::make_unique<ResearchManager>(this)) {
  makeSquadronLists();
  // A new player may stand where a removed one stood, and its alliances are new.
  AttackabilityChanges::note();
  // Needs m_playerIndex, set in the initialiser list: index 3 starts with mask 8, the neutral
  // player with 0. A player is thus its own ally from the start.
  m_allies = ownBit();
  m_sharedVision = m_allies;
  // Shares the set-up of a loaded player. Called from a constructor, this virtual call runs
  // Player's own version.
  postRestore();
  if (m_playerIndex != -1) {
    const GameSettings* settings = GameSettings::Instance();
    double start = std::strtod(settings ? settings->getSetting("resstart", "0") : "0", nullptr);
    // Written as a negation so that NaN also falls back to the level's amount, like 0, a negative
    // number or text that is no number.
    if (!(start > 0.0)) start = playersUpCalls().levelStartingResources(m_playerIndex);
    // Outside the 32-bit range (or NaN) the starting amount would be meaningless: none.
    const double raw = start * 1024.0;
    // The raw value counts 1/1024 of an RU: 1000 RUs give 1024000. From 2097152 RUs up the raw
    // value reaches 2147483648 and the player starts with 0; infinity ends the same way.
    m_resourceUnits = RU::fromRaw(raw > -2147483648.0 && raw < 2147483648.0 ? static_cast<int32_t>(raw) : 0);
  }
  LoadScripts();
}

Player::Player(SaveGameData*)
    : SaveObject(true),
      m_buildManager(std::make_unique<BuildManager>(this)),
      m_researchManager(std::make_unique<ResearchManager>(this)) {
  // The lists must exist before restore, whose rows read into them. Until then the index is -1 and
  // both masks are 0.
  makeSquadronLists();
}

Player::~Player() { AttackabilityChanges::note(); }

uint16_t Player::ownBit() const {
  // Index 15 gives 32768, the top bit of the mask. The range test also keeps -1 away from the
  // shift, where a negative count is undefined.
  return m_playerIndex >= 0 && m_playerIndex < kMaxPlayerIndex ? static_cast<uint16_t>(1u << m_playerIndex) : 0;
}

bool Player::save(SaveGameData* data, SaveType type) { return saveDescribed(data, type, "Player", kRows, 20); }

bool Player::restore(SaveGameData* data) {
  // Noted before reading, so a restore that fails halfway, with some fields already replaced, is
  // noted too.
  AttackabilityChanges::note();
  if (!restoreDescribed(data, "Player", kRows, 20)) return false;
  // The flags come from the save as raw bytes, and a bool holding something other than 0 or 1 must
  // not be tested.
  SaveNormaliseBool(m_playerAlive);
  SaveNormaliseBool(m_hyperspacing);
  // The index places the player in the world's list and in every per-player table and mask.
  if (m_playerIndex < -1 || m_playerIndex >= kMaxPlayerIndex) {
    const int32_t index = m_playerIndex;
    // The bad index is kept for the message, and the field goes back to -1 so that what remains of
    // the player indexes no per-player table.
    m_playerIndex = -1;
    return data->failValue("Player", "m_playerIndex", "a player's index %d is not one", index);
  }
  // With the race table loaded (the program always has it), a player plays one of its races.
  const uint32_t races = Race::GetRaceCount();
  // Race ids count from 0, so with 2 races the ids 0 and 1 pass and 2 fails.
  if (races != 0 && m_raceID >= races)
    return data->failValue("Player", "m_raceID", "a player's race %u is none of the %u races", m_raceID, races);
  return true;
}

// Runs for new and loaded players alike, so it must not assume that fields came from a save. The
// neutral player gets a team colour here but no ships group and no harvest bonus.
void Player::postRestore() {
  m_researchManager->postRestore();
  if (m_playerIndex != -1) playersUpCalls().addShipsGroup(this);
  TeamColourRegistry* registry = TeamColourRegistry::Instance();
  // A handle from a save that the registry does not know gets a colour of its own.
  if (registry && !registry->IsValidHandle(m_teamColourHandle)) {
    TeamColour colour(m_playerIndex, false);
    const GameSettings* settings = GameSettings::Instance();
    // The index is tested before the cast, which would turn -1 into a huge player id.
    const GamePlayerInfo* slot =
        settings && m_playerIndex >= 0 ? settings->GetGPInfoFromPlayerID(static_cast<unsigned long>(m_playerIndex)) : nullptr;
    if (slot && settings->getOverrideColors()) {
      // Brings the settings' channels from 0 to 255 down to 0 to 1, so 51 becomes 0.2; the fourth
      // component is fixed at 1.
      const vector4 base(slot->teamColour[0] / 255.0f, slot->teamColour[1] / 255.0f, slot->teamColour[2] / 255.0f, 1.0f);
      const vector4 stripe(slot->stripeColour[0] / 255.0f, slot->stripeColour[1] / 255.0f, slot->stripeColour[2] / 255.0f,
                           1.0f);
      colour.setTeamColours(base, stripe);
      // The trail takes the base colour, not the stripe's.
      colour.setTrailColour(base);
      colour.setBadgeTexture(slot->badge.GetPath().c_str());
    }
    m_teamColourHandle = registry->AddTeamColour(colour);
  }
  if (m_playerIndex != -1) {
    const GameSettings* settings = GameSettings::Instance();
    const GamePlayerInfo* slot =
        settings && m_playerIndex >= 0 ? settings->GetGPInfoFromPlayerID(static_cast<unsigned long>(m_playerIndex)) : nullptr;
    // A computer player of difficulty 3 or more gets the bonus, one of 2 does not. For other slots
    // the flag keeps its initial false.
    if (slot && slot->slotType == PST_Computer) m_cpuHarvestBonus = slot->difficulty >= 3;
  }
}

int32_t Player::getNumberOfResearchSubSystems() const {
  // The max keeps a negative count from pulling the result below 1: 2 active subsystems give 3,
  // and -1 gives 1.
  return 1 + std::max(playersUpCalls().activeResearchSubSystems(this), 0);
}

int Player::update(float dt) {
  if (m_playerAlive) playersUpCalls().researchUpdate(this, dt);
  return 0;
}

void Player::KillPlayer() {
  const float time = universe != nullptr ? universe->getTotalTime() : 0.0f;
  dbTracef("Killing player %d (%s) at time %f", m_playerIndex, Localizer::LocString2String(m_name.c_str()).c_str(),
           static_cast<double>(time));
  // Cleared before the ships die, so code that runs during their deaths already sees a dead
  // player, and update advances no more research.
  m_playerAlive = false;
  // A dying ship may leave the selections while we walk: walk copies.
  for (Selection* ships : {&m_ownedShips, &m_sleepingShips}) {
    const std::vector<Sob*> copy(ships->begin(), ships->end());
    for (Sob* ship : copy) {
      // An earlier death in this walk may have taken this ship along; it is not killed twice.
      if (!ship->isDead()) ship->makeDead(Sob::Removed, 0);
    }
  }
  playersUpCalls().cancelAllResearch(this);
  // Comes last, so listeners find the ships dead and the research cancelled.
  publishGameEvent(GameEvent_PlayerKilled(this));
}

void Player::setName(const std::wstring& name) {
  // Stored before the event, so a listener that asks for the name gets the new one.
  m_name = name;
  publishGameEvent(NDGameEvent_PlayerNameChanged(this));
}

void Player::LoadScripts() {
  const Race::Info* race = Race::GetRaceAt(m_raceID);
  if (!race) return;
  char research[512];
  char build[512];
  // Both paths are cut at 511 characters instead of running past the buffers. For a race named
  // "Alpha" the file is "data:scripts\Building and Research\Alpha\research.lua".
  std::snprintf(research, sizeof research, "data:scripts\\Building and Research\\%s\\research.lua", race->name.c_str());
  std::snprintf(build, sizeof build, "data:scripts\\Building and Research\\%s\\build.lua", race->name.c_str());
  // The build rules load first; the research load is then given both paths.
  m_buildManager->LoadScripts(build);
  playersUpCalls().loadResearchScripts(this, research, build);
}

void Player::SubSystemActivated(Sob* subSystem) {
  // Listed before the check, so research that needs this subsystem can find it among the active
  // ones. SubSystemDeactivated likewise unlists first.
  m_ActiveSubSystems.push_back(subSystem);
  playersUpCalls().checkLockedResearch(this);
}

void Player::SubSystemDeactivated(Sob* subSystem) {
  m_ActiveSubSystems.remove(subSystem);
  playersUpCalls().checkPendingResearch(this);
}

void Player::increaseResourceUnits(RU amount, PlayerResourceType type) {
  // Harvest and salvage are scaled. 100 RUs are 102400 raw, which become 143300 raw, about 139.94
  // RUs. amount itself is replaced, so the observers hear the scaled figure.
  if (m_cpuHarvestBonus && type != PRT_Refund && type != PRT_Transfer) amount = amount * kHarvestBonus;
  m_resourceUnits += amount;
  // Walks a copy so that an observer may add or remove observers during the call. One removed
  // meanwhile is still told this time, so it must stay alive until the walk ends.
  for (Observer* observer : std::vector<Observer*>(m_observers)) observer->increaseResourceUnits(*this, amount, type);
}

void Player::decreaseResourceUnits(RU amount) {
  m_resourceUnits -= amount;
  for (Observer* observer : std::vector<Observer*>(m_observers)) observer->decreaseResourceUnits(*this, amount);
}

void Player::AddObserver(Observer* observer) const {
  // The list is mutable, so code that holds a const Player can watch it.
  if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end()) m_observers.push_back(observer);
}

void Player::RemoveObserver(Observer* observer) const {
  m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

void Player::rouseSingleShip(Sob* ship) {
  // The test keeps a ship that is not asleep here, another player's included, from being appended
  // to the awake ships. Remove and append go together, so a ship is never left in both lists.
  if (!m_sleepingShips.contains(ship)) return;
  m_sleepingShips.remove(ship);
  m_ownedShips.push_back(ship);
}

void Player::anesthetizeSingleShip(Sob* ship) {
  if (!m_ownedShips.contains(ship)) return;
  m_ownedShips.remove(ship);
  m_sleepingShips.push_back(ship);
}

void Player::addSquadron(Squadron* squadron) {
  if (m_sleepingSquadrons) m_sleepingSquadrons->push_back(squadron);
  // With no ship list the squadron still joins and the event is still published; the steps for
  // ships and build queue are skipped.
  const Selection* ships = playersUpCalls().squadronShips(squadron);
  if (ships != nullptr) {
    for (Sob* ship : *ships) {
      m_sleepingShips.push_back(ship);
      playersUpCalls().purgeFriendliesFromAttackingList(ship);
    }
    // The emptiness test must precede the look at the first ship.
    if (!ships->empty() && m_buildQueueSquadrons && playersUpCalls().hasBuildQueue((*ships)[0]))
      m_buildQueueSquadrons->push_back(squadron);
  }
  // The last argument is false for a new squadron and true for one handed over by
  // transferOneOfOurSquadronsTo.
  publishGameEvent(GameEvent_AddSquadronToPlayer(this, squadron, false));
}

void Player::addSquadronShip(Sob* ship) {
  const int32_t id = worldUpCalls().shipSquadronId(ship);
  // Id 0 means no squadron. Then, as without a universe or when the id is not found, the ship
  // counts as awake.
  Squadron* squadron = id != 0 && universe ? universe->findSquadron(static_cast<uint32_t>(id)) : nullptr;
  if (squadron != nullptr && m_sleepingSquadrons && m_sleepingSquadrons->contains(squadron))
    m_sleepingShips.push_back(ship);
  else
    m_ownedShips.push_back(ship);
  playersUpCalls().applyUpgrades(this, ship);
  publishGameEvent(GameEvent_AddShipToSquadron(this, ship->getShipPtr()));
}

void Player::rouseSquadronOnly(Squadron* squadron) {
  if (!m_sleepingSquadrons || !m_sleepingSquadrons->contains(squadron)) return;
  m_sleepingSquadrons->remove(squadron);
  // Just the source list is tested; the target relies on makeSquadronLists having filled both.
  m_ownedSquadrons->push_back(squadron);
}

void Player::anesthetizeSquadronOnly(Squadron* squadron) {
  if (!m_ownedSquadrons || !m_ownedSquadrons->contains(squadron)) return;
  m_ownedSquadrons->remove(squadron);
  m_sleepingSquadrons->push_back(squadron);
}

void Player::transferOneOfOurSquadronsTo(Squadron* squadron, Player* receiver) {
  if (squadron == nullptr || receiver == nullptr || receiver == this) return;
  // Both answers are taken before anything moves, as they choose the receiver's list after the
  // squadron has left this player's.
  const bool asleep = m_sleepingSquadrons && m_sleepingSquadrons->contains(squadron);
  const bool awake = m_ownedSquadrons && m_ownedSquadrons->contains(squadron);
  if (!asleep && !awake) return;
  // Sent while the squadron is still in this player's lists, so listeners see the state before the
  // move.
  publishGameEvent(GameEvent_RemoveSquadronFromPlayer(this, squadron));
  (asleep ? m_sleepingSquadrons : m_ownedSquadrons)->remove(squadron);
  if (PlayerSquadronList* list = asleep ? receiver->m_sleepingSquadrons.get() : receiver->m_ownedSquadrons.get())
    list->push_back(squadron);
  if (m_buildQueueSquadrons && m_buildQueueSquadrons->contains(squadron)) {
    m_buildQueueSquadrons->remove(squadron);
    if (receiver->m_buildQueueSquadrons) receiver->m_buildQueueSquadrons->push_back(squadron);
  }
  if (const Selection* ships = playersUpCalls().squadronShips(squadron)) {
    for (Sob* ship : *ships) {
      // Each ship follows its own state, not the squadron's, so an awake ship of a sleeping
      // squadron arrives awake. A ship in neither list is treated as awake.
      const bool shipAsleep = m_sleepingShips.contains(ship);
      (shipAsleep ? m_sleepingShips : m_ownedShips).remove(ship);
      (shipAsleep ? receiver->m_sleepingShips : receiver->m_ownedShips).push_back(ship);
    }
  }
  // The owner changes once the lists of both players agree; the event that announces the receiver
  // comes after that.
  playersUpCalls().setSquadronOwner(squadron, receiver);
  playersUpCalls().squadronChangedOwner(squadron);
  publishGameEvent(GameEvent_AddSquadronToPlayer(receiver, squadron, true));
}

void Player::setAllies(uint16_t allies) {
  m_allies = allies;
  AttackabilityChanges::note();
  for (Selection* ships : {&m_ownedShips, &m_sleepingShips}) {
    // The new mask is already in place here. These selections are walked directly, not as copies,
    // so the up-call must not add or remove ships of this player.
    for (Sob* ship : *ships) playersUpCalls().purgeFriendliesFromAttackingList(ship);
  }
}

void Player::getCurrentUnitsUsedByShip(int32_t family, int32_t shipType, int32_t& familyCount,
                                       int32_t& shipTypeCount) const {
  // Zeroed first because an unfilled up-call writes nothing, and the callers use the counts either
  // way.
  familyCount = 0;
  shipTypeCount = 0;
  playersUpCalls().countUnits(this, family, shipType, &familyCount, &shipTypeCount);
}

int32_t Player::getCurrentUnitsUsedByFamily(int32_t family) const {
  int32_t familyCount = 0;
  int32_t shipTypeCount = 0;
  // No ship type is asked for, hence -1, and the ship-type count is dropped.
  getCurrentUnitsUsedByShip(family, -1, familyCount, shipTypeCount);
  return familyCount;
}

int32_t Player::getUnitCapsLeftForShip(int32_t family, int32_t shipType) const {
  const UnitCaps* caps =
      s_unitCapsForTests != nullptr ? s_unitCapsForTests : universe != nullptr ? &universe->getUnitCaps() : nullptr;
  // Without caps from a test or a universe the answer is 0 left, not unlimited.
  if (!caps) return 0;
  const int64_t familyCap = caps->GetFamilyUnitCaps(static_cast<int>(m_raceID), family);
  const int64_t shipTypeCap = caps->GetShipTypeUnitCaps(static_cast<int>(m_raceID), shipType);
  int32_t familyCount = 0;
  int32_t shipTypeCount = 0;
  getCurrentUnitsUsedByShip(family, shipType, familyCount, shipTypeCount);
  // A family cap of 20 with 15 in use leaves 5, a ship-type cap of 6 with 4 in use leaves 2, so
  // the answer is 2. With 8 of that type in use the result is -2 and the next line makes it 0. The
  // 64-bit values keep the subtraction from overflowing.
  const int64_t left = std::min(familyCap - familyCount, shipTypeCap - shipTypeCount);
  return static_cast<int32_t>(std::max<int64_t>(left, 0));
}

SaveObject* Player::saveGameConstructPlayer(SaveGameData* data) { return new Player(data); }
