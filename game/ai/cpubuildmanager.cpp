/*
 * Lets the computer player's Lua script run production: ask which ships can build and what, record
 * how much each type is wanted, and start or cancel work. Questions about builders walk
 * buildShips, the player's current build queue squadrons, and look at them through queueOf or the
 * stricter readyQueue. Nothing is built here directly; requests leave as orders. Demands sit in
 * two tables, one for ships and one for subsystems, which the script fills and the FindHighDemand
 * methods search with filters built on this manager. The constructor binds methods, type ids and
 * demand ranges when a Lua configuration exists.
 */
#include "game/ai/cpubuildmanager.h"

#include <cfloat>
#include <cstdio>
#include <string>

#include "app/appcalls.h"
#include "game/ai/cpuclassifier.h"
#include "game/ai/cpucommon.h"
#include "game/ai/cpuresourcemanager.h"
#include "game/ai/cpuhelper.h"
#include "game/ai/simproxy.h"
#include "game/defs/vr2identify.h"
#include "game/players/buildqueue.h"
#include "game/players/player.h"
#include "game/players/upcalls.h"
#include "game/session/order.h"
#include "game/session/senders.h"
#include "game/ships/ship.h"
#include "game/ships/shipbuildqueue.h"
#include "game/squadrons/squadron.h"
#include "game/world/sob/abilitytype.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"
#include "lua/luaconfig.h"
#include "model/text/debugrender.h"

namespace {

const char kBuildChannel[] = "CpuPlayer";
constexpr float kLine = 0.025f;

BuildQueue* queueOf(const Squadron* squadron) {
  // A null squadron or one without ships gives a null queue, so callers need to test only the
  // result. A queue that is not null therefore also proves that the squadron and its first ship
  // exist.
  Ship* ship = squadron != nullptr ? squadron->getFirstShip() : nullptr;
  return ship != nullptr ? ShipBuildQueue::of(ship) : nullptr;
}

const char* typeName(uint32_t id) {
  // The result goes straight into %s formats, so a missing table or an unknown id gives an empty
  // string instead of null.
  const std::string* name = Vr2Identify::Instance() != nullptr ? Vr2Identify::FindSobStaticName(id) : nullptr;
  return name != nullptr ? name->c_str() : "";
}

const char* shipName(const Ship* ship) {
  return ship != nullptr && ship->getStatic() != nullptr ? ship->getStatic()->getName().c_str() : "";
}

// Whether a ship is being attacked with less than half its health left.
bool tooHurtToBuild(const Ship& ship) {
  // A ship at 400 of 1000 health gives 0.4 and is refused while under attack. Exactly half still
  // passes, and so does any damage once the attack is over.
  return ship.isBeingAttacked() && ship.getCurrentHealth() / ship.getMaxHealth() < 0.5f;
}

void drawLine(float x, float y, const char* text) {
  DebugRender::Text2D line;
  line.colour = vector4(1.0f, 1.0f, 1.0f, 1.0f);
  line.x = x;
  line.y = y;
  line.setText(text);
  DebugRender::Draw(line, kBuildChannel);
}

// A job as "BJ(<type> : <percent of its cost left> left) ".
std::string jobText(const BuildJob& job) {
  const BuildJobType* type = job.m_jobTypeOwner;
  const int32_t cost = type != nullptr ? type->originalCost : 0;
  // Whole percent, rounded down: 250 left of 1000 gives 25, and 999 gives 99. A missing type or a
  // zero cost gives 0 instead of a division by zero.
  const int32_t left = cost > 0 ? job.m_costLeft.whole() * 100 / cost : 0;
  char text[DebugRender::kTextSize];
  std::snprintf(text, sizeof text, "BJ(%s : %d left) ", type != nullptr ? type->sobNameToBuild.c_str() : "",
                static_cast<int>(left));
  return text;
}

}  // namespace

CpuBuildManager::CpuBuildManager(CpuCommon& common) : CpuManager(common) {
  if (common.m_luaConfig != nullptr) BindToLua(*common.m_luaConfig);
}

CpuBuildManager::~CpuBuildManager() = default;

void CpuBuildManager::BindToLua(LuaConfig& state) {
  LuaConfig* s = &state;
  // Const methods are bound through self and the others through this, so a method that gains or
  // loses const must change its pointer below too. The quoted names are what scripts call;
  // renaming a C++ method must leave them as they are.
  const CpuBuildManager* self = this;
  // The bindings are given this object's address, so the manager must not be moved or copied in
  // place of the original once they are made.
  auto& b = m_bindings;
  b.push_back(LuaBinding::Bind(s, "RemoveStalledBuildItems", this, &CpuBuildManager::RemoveStalledBuildItems, ""));
  b.push_back(LuaBinding::Bind(s, "IsBuildShipAvailable", self, &CpuBuildManager::IsBuildShipAvailable, ""));
  b.push_back(LuaBinding::Bind(s, "NumShipsBuilding", self, &CpuBuildManager::NumShipsBuilding, ""));
  b.push_back(LuaBinding::Bind(s, "NumShipsBuildingShips", self, &CpuBuildManager::NumShipsBuildingShips, ""));
  b.push_back(LuaBinding::Bind(s, "NumShipsBuildingSubSystems", self, &CpuBuildManager::NumShipsBuildingSubSystems, ""));
  b.push_back(LuaBinding::Bind(s, "Build", this, &CpuBuildManager::Build, ""));
  b.push_back(LuaBinding::Bind(s, "BuildSubSystem", this, &CpuBuildManager::BuildSubSystem, ""));
  b.push_back(LuaBinding::Bind(s, "CanBuild", self, &CpuBuildManager::CanBuild, ""));
  b.push_back(LuaBinding::Bind(s, "CanBuildEver", self, &CpuBuildManager::CanBuildEver, ""));
  b.push_back(LuaBinding::Bind(s, "CanBuildSubSystem", self, &CpuBuildManager::CanBuildSubSystem, ""));
  b.push_back(LuaBinding::Bind(s, "CanBuildSubSystemEver", self, &CpuBuildManager::CanBuildSubSystemEver, ""));
  b.push_back(LuaBinding::Bind(s, "CancelBuild", this, &CpuBuildManager::CancelBuild, ""));
  b.push_back(LuaBinding::Bind(s, "CarrierCount", self, &CpuBuildManager::CarrierCount, ""));
  b.push_back(LuaBinding::Bind(s, "CarrierAt", self, &CpuBuildManager::CarrierAt, ""));
  b.push_back(LuaBinding::Bind(s, "CarrierProductionSubSystem", self, &CpuBuildManager::CarrierProductionSubSystem, ""));
  b.push_back(LuaBinding::Bind(s, "RetireSubSystem", this, &CpuBuildManager::RetireSubSystem, ""));
  b.push_back(LuaBinding::Bind(s, "BuildShipCount", self, &CpuBuildManager::BuildShipCount, ""));
  b.push_back(LuaBinding::Bind(s, "BuildShipAt", self, &CpuBuildManager::BuildShipAt, ""));
  b.push_back(LuaBinding::Bind(s, "BuildShipType", self, &CpuBuildManager::BuildShipType, ""));
  b.push_back(LuaBinding::Bind(s, "BuildShipHasSubSystem", self, &CpuBuildManager::BuildShipHasSubSystem, ""));
  b.push_back(LuaBinding::Bind(s, "BuildShipCanBuild", self, &CpuBuildManager::BuildShipCanBuild, ""));
  b.push_back(LuaBinding::Bind(s, "BuildSubSystemOnShip", this, &CpuBuildManager::BuildSubSystemOnShip, ""));
  b.push_back(LuaBinding::Bind(s, "ShipDemandClear", this, &CpuBuildManager::ShipDemandClear, ""));
  b.push_back(LuaBinding::Bind(s, "ShipDemandSet", this, &CpuBuildManager::ShipDemandSet, ""));
  b.push_back(LuaBinding::Bind(s, "ShipDemandGet", self, &CpuBuildManager::ShipDemandGet, ""));
  b.push_back(LuaBinding::Bind(s, "ShipDemandAdd", this, &CpuBuildManager::ShipDemandAdd, ""));
  b.push_back(LuaBinding::Bind(s, "ShipDemandAddByClass", this, &CpuBuildManager::ShipDemandAddByClass, ""));
  b.push_back(LuaBinding::Bind(s, "ShipDemandSetByClass", this, &CpuBuildManager::ShipDemandSetByClass, ""));
  b.push_back(LuaBinding::Bind(s, "ShipDemandMaxByClass", self, &CpuBuildManager::ShipDemandMaxByClass, ""));
  b.push_back(LuaBinding::Bind(s, "FindHighDemandShip", this, &CpuBuildManager::FindHighDemandShip, ""));
  b.push_back(LuaBinding::Bind(s, "HighestPriorityShip", self, &CpuBuildManager::HighestPriorityShip, ""));
  b.push_back(LuaBinding::Bind(s, "SubSystemDemandClear", this, &CpuBuildManager::SubSystemDemandClear, ""));
  b.push_back(LuaBinding::Bind(s, "SubSystemDemandSet", this, &CpuBuildManager::SubSystemDemandSet, ""));
  b.push_back(LuaBinding::Bind(s, "SubSystemDemandGet", self, &CpuBuildManager::SubSystemDemandGet, ""));
  b.push_back(LuaBinding::Bind(s, "SubSystemDemandAdd", this, &CpuBuildManager::SubSystemDemandAdd, ""));
  b.push_back(LuaBinding::Bind(s, "FindHighDemandSubSystem", this, &CpuBuildManager::FindHighDemandSubSystem, ""));
  b.push_back(LuaBinding::Bind(s, "HighestPrioritySubSystem", self, &CpuBuildManager::HighestPrioritySubSystem, ""));
  b.push_back(LuaBinding::Bind(s, "GetUnitCapFamilyId", self, &CpuBuildManager::GetUnitCapFamilyId, ""));
  b.push_back(LuaBinding::Bind(s, "GetUnitCapForFamily", self, &CpuBuildManager::GetUnitCapForFamily, ""));
  b.push_back(LuaBinding::Bind(s, "GetUnitCapMaxForFamily", self, &CpuBuildManager::GetUnitCapMaxForFamily, ""));
  // Every named ship and subsystem type as a global holding its id.
  std::vector<uint32_t> ids;
  if (Vr2Identify::Instance() != nullptr) Vr2Identify::GetSobStaticIds(ids);
  for (uint32_t id : ids) {
    const std::string* name = Vr2Identify::FindSobStaticName(id);
    if (name == nullptr || name->empty()) continue;
    // A double holds any 32-bit id exactly, so a script can hand these globals back as type ids
    // without loss.
    state.SetNumber(name->c_str(), static_cast<double>(id));
    m_common.aiprintf("BM:Binding:(%s) Id(%d)", name->c_str(), static_cast<int>(id));
  }
  // The address of the range is handed over, not its value, so both tables must stay in place
  // while the configuration uses them.
  state.AddFloat(&m_shipDemand.m_range, "cp_shipDemandRange");
  state.AddFloat(&m_subSystemDemand.m_range, "cp_subSystemDemandRange");
}

// ---- build ships ------------------------------------------------------------------------------

std::vector<Squadron*> CpuBuildManager::buildShips() const {
  // Gathered anew on each call, in the list's order and without null entries, so the pointers are
  // meant for immediate use. Sleeping or disabled builders are still included; readyQueue is what
  // rejects them.
  std::vector<Squadron*> out;
  const PlayerSquadronList* list = m_common.m_player != nullptr ? m_common.m_player->getBuildQueueSquadrons() : nullptr;
  for (uint32_t i = 0; list != nullptr && i < list->size(); ++i)
    if (Squadron* s = list->at(i)) out.push_back(s);
  return out;
}

namespace {

// The tests a builder passes for either kind of job: awake, allowed to act on its own, able to
// build, with a queue not busy with that kind of job.
BuildQueue* readyQueue(const Squadron* squadron, BuildType kind) {
  if (squadron == nullptr || squadron->getShipCount() == 0) return nullptr;
  Ship* ship = squadron->getFirstShip();
  if (ship == nullptr || (ship->getDeterministicFlags() & Sob::FlagSleeping) != 0) return nullptr;
  if (!squadron->allowPassiveActions() || !ship->isCurrentlyAble(AB_Builder)) return nullptr;
  BuildQueue* queue = ShipBuildQueue::of(ship);
  // The queue is asked per kind, so a ship busy with a subsystem can still take a ship job, and
  // the reverse.
  return queue != nullptr && !queue->isBuilding(kind) ? queue : nullptr;
}

}  // namespace

bool CpuBuildManager::isValidBuilder(const Squadron* squadron, uint32_t typeId) const {
  const BuildQueue* queue = readyQueue(squadron, BT_Ship);
  return queue != nullptr && queue->canBuild(typeId);
}

bool CpuBuildManager::isValidSubSystemBuilder(const Squadron* squadron, uint32_t typeId) const {
  const BuildQueue* queue = readyQueue(squadron, BT_SubSystem);
  // A queue from readyQueue proves that the first ship exists, so it can be dereferenced here. The
  // damage test belongs to subsystems alone; isValidBuilder lets a badly hurt ship take a ship
  // job.
  return queue != nullptr && queue->canBuildSubSystem(typeId) && !tooHurtToBuild(*squadron->getFirstShip());
}

// Ship entries match on m_typeid and subsystem entries on their generic subsystem type, so
// subSystem must fit the kind of id passed. A match says that the player has the type in the build
// data, not that a builder is free or a unit cap has room.
bool CpuBuildManager::inBuildList(uint32_t typeId, bool subSystem) const {
  const Player* p = m_common.m_player;
  if (p == nullptr || p->getBuildManager() == nullptr) return false;
  for (const auto& item : p->getBuildManager()->getBuildData()) {
    if (subSystem ? item->m_TypeToBuild == BT_SubSystem && item->m_genericSubSystemType == typeId
                  : item->m_TypeToBuild == BT_Ship && item->m_typeid == typeId)
      return true;
  }
  return false;
}

bool CpuBuildManager::isCarrier(const Squadron* squadron) const {
  const Ship* ship = squadron != nullptr ? squadron->getFirstShip() : nullptr;
  // Exactly one production hardpoint makes a carrier here; a ship with none, or with two or more,
  // does not count.
  return ship != nullptr && cpuAbilityView().productionHardpoints(*ship) == 1;
}

// The trace comes first, so it is written even when a missing proxy, lead ship or player stops the
// order. The order carries jobType, while typeId only supplies the name in the trace; for
// subsystems the two come from different ids.
void CpuBuildManager::sendBuild(const Squadron& squadron, uint32_t jobType, const char* tag, uint32_t typeId) {
  m_common.aiprintf("%s: %s", tag, typeName(typeId));
  const Ship* lead = squadron.getLeadShip();
  if (m_common.m_simProxy == nullptr || lead == nullptr || m_common.m_player == nullptr) return;
  // The final true asks for a build; RemoveStalledBuildItems sends the same kind of order with
  // false to cancel.
  m_common.m_simProxy->SendOrder(
      BuildOrder(static_cast<unsigned long>(m_common.m_player->getPlayerIndex()), lead->getSobID(), jobType, true));
}

void CpuBuildManager::RemoveStalledBuildItems() {
  Player* p = m_common.m_player;
  if (p == nullptr || m_common.m_simProxy == nullptr) return;
  for (Squadron* squadron : buildShips()) {
    const BuildQueue* queue = queueOf(squadron);
    if (queue == nullptr || queue->getJobs().empty()) continue;
    // Only the job at the front is examined, and it is cancelled when its unit cap has no room
    // left. A capped job further back stays until a later call finds it at the front.
    const BuildJob& job = *queue->getJobs().front();
    const BuildJobType* type = job.m_jobTypeOwner;
    if (type == nullptr || !type->m_useUnitCaps) continue;
    if (p->getUnitCapsLeftForShip(type->m_UCFamilyIndex, type->m_UCShipTypeIndex) != 0) continue;
    // A cancel names the job, not its type.
    m_common.m_simProxy->SendOrder(BuildOrder(static_cast<unsigned long>(p->getPlayerIndex()),
                                              squadron->getFirstShip()->getSobID(), job.m_id, false));
  }
}

bool CpuBuildManager::IsBuildShipAvailable() const {
  // An empty queue is the whole test. Sleep, passive orders and the builder ability are not looked
  // at, so true does not promise that Build will find a builder.
  for (const Squadron* squadron : buildShips())
    if (const BuildQueue* queue = queueOf(squadron); queue != nullptr && queue->getJobs().empty()) return true;
  return false;
}

int CpuBuildManager::NumShipsBuilding() const {
  int n = 0;
  for (const Squadron* squadron : buildShips())
    if (const BuildQueue* queue = queueOf(squadron); queue != nullptr && !queue->getJobs().empty()) ++n;
  return n;
}

int CpuBuildManager::NumShipsBuildingShips() const {
  // A queue holding both kinds is counted here and in NumShipsBuildingSubSystems, so the two
  // results can add up to more than NumShipsBuilding.
  int n = 0;
  for (const Squadron* squadron : buildShips())
    if (const BuildQueue* queue = queueOf(squadron); queue != nullptr && queue->isBuilding(BT_Ship)) ++n;
  return n;
}

int CpuBuildManager::NumShipsBuildingSubSystems() const {
  int n = 0;
  for (const Squadron* squadron : buildShips())
    if (const BuildQueue* queue = queueOf(squadron); queue != nullptr && queue->isBuilding(BT_SubSystem)) ++n;
  return n;
}

// The result tells whether the id was usable, not whether an order went out: id 0 is the one case
// that gives false.
bool CpuBuildManager::Build(uint32_t typeId) {
  if (typeId == 0) return false;
  Squadron* builder = nullptr;
  const CpuClassifier* classes = m_common.m_classifier;
  CpuResourceManager* resources = m_common.m_resourceManager;
  // For collectors and refineries the resource manager picks the builder, and null from it means
  // no order. Other types go to the first valid builder in list order, as do these two when the
  // classifier or the resource manager is missing.
  if (classes != nullptr && resources != nullptr && classes->isOfClass(typeId, CpuClassifier::eCollector)) {
    builder = resources->FindBestPlaceToBuildCollector(typeId);
  } else if (classes != nullptr && resources != nullptr && classes->isOfClass(typeId, CpuClassifier::eRefinery)) {
    builder = resources->FindBestPlaceToBuildRefinery(typeId);
  } else {
    for (Squadron* squadron : buildShips())
      if (isValidBuilder(squadron, typeId)) {
        builder = squadron;
        break;
      }
  }
  // Taken, though no builder is free: the script asks again later.
  if (builder == nullptr) return true;
  sendBuild(*builder, typeId, "Build", typeId);
  return true;
}

bool CpuBuildManager::BuildSubSystem(uint32_t typeId) {
  if (typeId == 0) return false;
  for (Squadron* squadron : buildShips()) {
    if (!isValidSubSystemBuilder(squadron, typeId)) continue;
    const BuildQueue* queue = queueOf(squadron);
    // The script passes a generic subsystem type, but the order needs the typeIdToBuild of the
    // matching item. That item is looked up in the chosen builder's own queue, because it is that
    // ship which gets the order.
    const BuildJobType* item = queue != nullptr ? queue->getBuildableItemByGenericSubSystemTypeId(typeId) : nullptr;
    if (item == nullptr) return false;
    sendBuild(*squadron, item->typeIdToBuild, "BuildSS", typeId);
    return true;
  }
  return true;
}

bool CpuBuildManager::BuildSubSystemOnShip(uint32_t squadronId, uint32_t typeId) {
  const Squadron* squadron = universe != nullptr ? universe->findSquadron(squadronId) : nullptr;
  const BuildQueue* queue = queueOf(squadron);
  // The script has picked the ship, so a busy queue or heavy damage is not tested here;
  // BuildShipCanBuild tests both. Finding an item also proves that squadron is not null, which the
  // dereference below relies on.
  const BuildJobType* item = queue != nullptr ? queue->getBuildableItemByGenericSubSystemTypeId(typeId) : nullptr;
  if (item == nullptr) return false;
  sendBuild(*squadron, item->typeIdToBuild, "BuildSSOnShip", typeId);
  return true;
}

bool CpuBuildManager::CanBuild(uint32_t typeId) const {
  if (!inBuildList(typeId, false) || m_common.m_simProxy == nullptr) return false;
  const int32_t queued = m_common.m_simProxy->NumSquadronsQ(typeId);
  // Squadrons already queued use up cap room before they exist: 3 left with 2 queued leaves 1,
  // while 3 queued leaves 0 and the type is refused. A negative count from the proxy is taken as
  // no room.
  const int32_t room = queued < 0 ? 0 : m_common.m_simProxy->GetUCLeftForShip(typeId) - queued;
  if (room <= 0) return false;
  for (const Squadron* squadron : buildShips())
    if (isValidBuilder(squadron, typeId)) return true;
  return false;
}

bool CpuBuildManager::CanBuildEver(uint32_t typeId) const { return inBuildList(typeId, false); }

// Unlike CanBuild, this consults no unit cap: the type must be in the build data and at least one
// builder must pass.
bool CpuBuildManager::CanBuildSubSystem(uint32_t typeId) const {
  if (!inBuildList(typeId, true)) return false;
  for (const Squadron* squadron : buildShips())
    if (isValidSubSystemBuilder(squadron, typeId)) return true;
  return false;
}

bool CpuBuildManager::CanBuildSubSystemEver(uint32_t typeId) const { return inBuildList(typeId, true); }

bool CpuBuildManager::CancelBuild(uint32_t /*typeId*/) { return true; }

int CpuBuildManager::CarrierCount() const {
  int n = 0;
  for (const Squadron* squadron : buildShips())
    if (isCarrier(squadron)) ++n;
  return n;
}

uint32_t CpuBuildManager::CarrierAt(int position) const {
  int count = 0;
  for (const Squadron* squadron : buildShips()) {
    // Positions count from 1 here, while BuildShipAt counts from 0. For carrier, other, carrier
    // the count runs 1, 1, 2, so position 2 gives the third squadron's id. A position beyond the
    // last carrier gives 0.
    if (isCarrier(squadron)) ++count;
    if (count == position) return squadron->getID();
  }
  return 0;
}

uint32_t CpuBuildManager::CarrierProductionSubSystem(uint32_t squadronId) const {
  const Squadron* squadron = universe != nullptr ? universe->findSquadron(squadronId) : nullptr;
  const Ship* ship = squadron != nullptr ? squadron->getFirstShip() : nullptr;
  if (ship == nullptr) return 0;
  Selection subSystems;
  cpuAbilityView().subSystemsOf(*ship, subSystems);
  // The first subsystem found on a production hardpoint answers, as the hash of its type name.
  // RetireSubSystem compares against the same hash, so the id returned here can be passed to it.
  // With no such subsystem the answer is 0.
  for (uint32_t i = 0; i < subSystems.size(); ++i)
    if (const Sob* sub = subSystems[i]; sub != nullptr && cpuAbilityView().onProductionHardpoint(*sub))
      return Vr2Identify::Hash(cpuAbilityView().subSystemTypeName(*sub));
  return 0;
}

void CpuBuildManager::RetireSubSystem(uint32_t squadronId, uint32_t typeId) {
  const Squadron* squadron = universe != nullptr ? universe->findSquadron(squadronId) : nullptr;
  const Ship* ship = squadron != nullptr ? squadron->getFirstShip() : nullptr;
  if (ship == nullptr || m_common.m_player == nullptr) return;
  Selection subSystems;
  cpuAbilityView().subSystemsOf(*ship, subSystems);
  for (uint32_t i = 0; i < subSystems.size(); ++i) {
    Sob* sub = subSystems[i];
    if (sub == nullptr || Vr2Identify::Hash(cpuAbilityView().subSystemTypeName(*sub)) != typeId) continue;
    // The order takes a selection, so the match is wrapped in one of its own. Returning right
    // after sending retires a single subsystem even when the ship carries several of that type.
    Selection one;
    one.push_back(sub);
    sendRetireSubSystemsOrder(one, static_cast<unsigned long>(m_common.m_player->getPlayerIndex()));
    return;
  }
}

int CpuBuildManager::BuildShipCount() const { return static_cast<int>(buildShips().size()); }

uint32_t CpuBuildManager::BuildShipAt(int position) const {
  // The list is taken once, so that the range check and the index see the same squadrons. A
  // position outside it, negative ones included, gives id 0.
  const std::vector<Squadron*> ships = buildShips();
  return position >= 0 && static_cast<size_t>(position) < ships.size() ? ships[position]->getID() : 0;
}

uint32_t CpuBuildManager::BuildShipType(uint32_t squadronId) const {
  const Squadron* squadron = universe != nullptr ? universe->findSquadron(squadronId) : nullptr;
  return squadron != nullptr ? squadron->getShipTypeID() : 0;
}

bool CpuBuildManager::BuildShipHasSubSystem(uint32_t squadronId, uint32_t typeId) const {
  const Squadron* squadron = universe != nullptr ? universe->findSquadron(squadronId) : nullptr;
  const Ship* ship = squadron != nullptr ? squadron->getFirstShip() : nullptr;
  return ship != nullptr && playersUpCalls().subSystemsFitted(ship, typeId) > 0;
}

bool CpuBuildManager::BuildShipCanBuild(uint32_t squadronId, uint32_t typeId) const {
  const Squadron* squadron = universe != nullptr ? universe->findSquadron(squadronId) : nullptr;
  if (squadron == nullptr || squadron->getShipCount() == 0) return false;
  const Ship* ship = squadron->getFirstShip();
  const BuildQueue* queue = queueOf(squadron);
  // The null test must stay first: it also proves that ship is not null before the damage test
  // dereferences it. This asks less than readyQueue, since sleep, passive orders and the builder
  // ability are not checked.
  return queue != nullptr && !queue->isBuilding(BT_SubSystem) && queue->canBuildSubSystem(typeId) &&
         !tooHurtToBuild(*ship);
}

// ---- demands ------------------------------------------------------------------------------------

void CpuBuildManager::ShipDemandAddByClass(uint32_t classNumber, float value) {
  const CpuClassifier* classes = m_common.m_classifier;
  if (classes == nullptr) return;
  for (uint32_t i = 0; i < classes->classSize(classNumber); ++i) m_shipDemand.add(classes->classAt(classNumber, i), value);
}

void CpuBuildManager::ShipDemandSetByClass(uint32_t classNumber, float value) {
  const CpuClassifier* classes = m_common.m_classifier;
  if (classes == nullptr) return;
  for (uint32_t i = 0; i < classes->classSize(classNumber); ++i) m_shipDemand.set(classes->classAt(classNumber, i), value);
}

float CpuBuildManager::ShipDemandMaxByClass(uint32_t classNumber) const {
  // Starting from the lowest finite float lets a class whose demands are all negative still report
  // its largest. An empty class or a missing classifier returns -FLT_MAX itself.
  float best = -FLT_MAX;
  const CpuClassifier* classes = m_common.m_classifier;
  for (uint32_t i = 0; classes != nullptr && i < classes->classSize(classNumber); ++i) {
    const float demand = m_shipDemand.get(classes->classAt(classNumber, i));
    if (demand > best) best = demand;
  }
  return best;
}

double CpuBuildManager::FindHighDemandShip() {
  // Reset before the search, so the demand found by an earlier call cannot linger when no type
  // qualifies this time. FindHighDemandSubSystem does the same with its own table, filter and
  // member.
  m_highestShipDemand = kNoDemand;
  return static_cast<double>(m_shipDemand.findhighest(BuildFilter{*this}, m_common, m_highestShipDemand));
}

double CpuBuildManager::FindHighDemandSubSystem() {
  m_highestSubSystemDemand = kNoDemand;
  return static_cast<double>(m_subSystemDemand.findhighest(BuildSSFilter{*this}, m_common, m_highestSubSystemDemand));
}

// ---- unit caps ------------------------------------------------------------------------------------

int CpuBuildManager::GetUnitCapFamilyId(const char* family) const {
  const int index = family != nullptr ? AppCall::UnitCapsFamilyIndex(family) : -1;
  // A null name or a negative index becomes 0, so the script does not get a negative id.
  return index < 0 ? 0 : index;
}

int CpuBuildManager::GetUnitCapForFamily(int family) const {
  return m_common.m_player != nullptr ? m_common.m_player->getCurrentUnitsUsedByFamily(family) : 0;
}

int CpuBuildManager::GetUnitCapMaxForFamily(int family) const {
  if (m_common.m_player == nullptr || universe == nullptr) return 0;
  // The maximum depends on the player's race as well as the family, which is why both a player and
  // a universe are needed; without either the answer is 0.
  return static_cast<int>(universe->getUnitCaps().GetFamilyUnitCaps(static_cast<int>(m_common.m_player->getRaceID()), family));
}

// ---- debugging ------------------------------------------------------------------------------------

void CpuBuildManager::DebugStats(float top) {
  float y = top;
  drawLine(0.1f, y, "CpuBuildManager");
  const std::vector<Squadron*> ships = buildShips();
  double channels = 0.0;
  if (m_common.m_luaConfig != nullptr) m_common.m_luaConfig->GetDouble("sg_allowedBuildChannels", channels);
  char text[DebugRender::kTextSize];
  std::snprintf(text, sizeof text, "BuildShips(%d) Building(%d) AllowedChannels(%.1f) ", static_cast<int>(ships.size()),
                NumShipsBuilding(), static_cast<float>(channels));
  y -= kLine;
  drawLine(0.1f, y, text);
  for (size_t i = 0; i < ships.size(); ++i) {
    std::string line = "Squad(" + std::to_string(i) + ")";
    if (const Ship* ship = ships[i]->getFirstShip()) {
      Selection subSystems;
      cpuAbilityView().subSystemsOf(*ship, subSystems);
      for (uint32_t k = 0; k < subSystems.size(); ++k) {
        const std::string name = subSystems[k] != nullptr ? cpuAbilityView().subSystemTypeName(*subSystems[k]) : "";
        // Names of one character or none are skipped and the others cut to four characters, which
        // keeps a ship's subsystems on one short line.
        if (name.size() > 1) line += " " + name.substr(0, 4);
      }
    }
    y -= kLine;
    drawLine(0.1f, y, line.c_str());
    if (const BuildQueue* queue = queueOf(ships[i])) {
      for (const auto& job : queue->getJobs()) {
        y -= kLine;
        drawLine(0.1f, y, jobText(*job).c_str());
      }
    }
  }
  // The demands of listed types, 19 lines to a column.
  int row = 0;
  float x = 0.1f;
  const float listTop = y - kLine;
  auto list = [&](const DemandSys& table, bool subSystem, const char* format) {
    for (const auto& [id, demand] : table.demands()) {
      if (!inBuildList(id, subSystem)) continue;
      // The 20th entry opens a new column: x goes from 0.1 to 0.6 and row returns to 0, level with
      // the first entry. Types outside the build data were skipped above and take up no row.
      if (row == 19) {
        row = 0;
        x += 0.5f;
      }
      std::snprintf(text, sizeof text, format, typeName(id), static_cast<double>(demand));
      drawLine(x, listTop - static_cast<float>(row) * kLine, text);
      ++row;
    }
  };
  list(m_shipDemand, false, "ShipDemand(%s): %.1f");
  list(m_subSystemDemand, true, "SubSysDemand(%s): %.1f");
}

float CpuBuildManager::DebugOverview(float top) {
  float y = top;
  for (const Squadron* squadron : buildShips()) {
    std::string text = "Squad(" + std::string(shipName(squadron->getLeadShip())) + ") ";
    if (const BuildQueue* queue = queueOf(squadron))
      for (const auto& job : queue->getJobs()) text += jobText(*job);
    drawLine(0.1f, y, text.c_str());
    y -= kLine;
  }
  // This is one line below the last one drawn, so a caller can continue from there; without
  // builders it is top unchanged.
  return y;
}
