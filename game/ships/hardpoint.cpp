/*
 * Carries hardpoints from their declaration in a ship's script to the running ship and its saved
 * game. The script function adds HardPointStatic records to the ship type; HardPointManager::init
 * makes a HardPoint for each record and fits the default subsystems. A HardPoint keeps its
 * subsystem as a SobID and resolves it on each query, so an id that finds no object reads as an
 * empty hardpoint. The manager owns the hardpoints, and each deletes its subsystem with itself.
 * After a load, restore must run before postRestore, which ties hardpoints to records by position.
 * The hooks at the end open all this to other systems.
 */
#include "game/ships/hardpoint.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "core/strings.h"
#include "game/defs/defstatics.h"
#include "game/defs/sctobjectload.h"
#include "game/defs/upcalls.h"
#include "game/defs/vr2identify.h"
#include "game/players/player.h"
#include "game/players/upcalls.h"
#include "game/ships/ship.h"
#include "game/ships/shipbuildqueue.h"
#include "game/ships/shipsubsystems.h"
#include "game/ships/shipstatic.h"
#include "game/ships/subsystem.h"
#include "game/ships/upcalls.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/staticmodel.h"
#include "lua.h"
#include "lua/sct.h"
#include "lua/sctclass.h"
#include "lua/sctglobals.h"
#include "model/hierarchy/hierarchystatic.h"

namespace {

struct Keyword {
  const char* word;
  int32_t value;
};

// Compares without regard to case by raising the keyword to capitals, so the words in the tables
// must be written in capitals. A null keyword counts as unknown.
int32_t Lookup(const char* keyword, const Keyword* table, size_t count, int32_t unknown) {
  if (keyword == nullptr) return unknown;
  std::string upper(keyword);
  // The step through unsigned char is needed because toupper is undefined for negative values
  // other than EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (size_t i = 0; i < count; ++i)
    if (upper == table[i].word) return table[i].value;
  return unknown;
}

constexpr Keyword kTypes[] = {{"WEAPON", SST_Weapon}, {"SYSTEM", SST_System}};
constexpr Keyword kFamilies[] = {
    {"PRODUCTION", SSF_Production}, {"SENSORS", SSF_Sensors}, {"GENERIC", SSF_Generic}, {"INNATE", SSF_Innate}};
constexpr Keyword kHealthTypes[] = {
    {"INDESTRUCTIBLE", HPH_Indestructible}, {"DAMAGEABLE", HPH_Damageable}, {"DESTROYABLE", HPH_Destroyable}};

// The definitions' look-up of a subsystem type keyword (the ".subs" field "type").
bool SubSystemTypeLookup(const char* keyword, const char*, int32_t* type) {
  *type = getSubSystemTypeFromString(keyword, "");
  // An unknown keyword still writes type, as SST_None; the false result is what tells the caller.
  return *type != SST_None;
}

// Before a ship definition runs again its hardpoint list starts empty.
void ResetHardPoints(SobStatic& s) {
  // Running the script again would otherwise add every hardpoint a second time. Statics other than
  // ship types pass through untouched.
  if (auto* ship = dynamic_cast<ShipStatic*>(&s)) ship->m_hardPointStaticInfo.clear();
}

// The model names a hardpoint's joints by a shared stem: stem "Gun" with suffix "_Rest" looks for
// the joint "Gun_Rest".
bool JointPosition(const HierarchyStatic& hierarchy, const char* jointName, const char* suffix, vector3& out) {
  const std::string name = std::string(jointName) + suffix;
  return hierarchy.getJointPosition(name.c_str(), out);
}

// The ship of a hardpoint query, for the build queues' hooks.
HardPointManager* ManagerOf(const Ship* ship) {
  // Drops the const so that one helper serves both the hooks that only ask and those that build.
  return ship != nullptr ? &const_cast<Ship*>(ship)->getHardPointManager() : nullptr;
}

}  // namespace

// The second argument plays no part in the result; the script function below reports the ship's
// name itself.
int32_t getSubSystemTypeFromString(const char* keyword, const char*) {
  return Lookup(keyword, kTypes, std::size(kTypes), SST_None);
}

int32_t getSubSystemFamilyFromString(const char* keyword, const char*) {
  return Lookup(keyword, kFamilies, std::size(kFamilies), SSF_None);
}

// Unknown is -1 here because this set has no none value; the script function tests for a result
// below 0.
int32_t getHardPointHealthTypeFromString(const char* keyword) {
  return Lookup(keyword, kHealthTypes, std::size(kHealthTypes), -1);
}

// ---- HardPointStatic ------------------------------------------------------------------------------

bool HardPointStatic::doesSubSystemFit(uint32_t id) const {
  for (uint32_t fitting : fittingSubSystems)
    if (fitting == id) return true;
  return false;
}

// Resolves the name to an id and then to the subsystem's type. Both checks come before the first
// write, so a failure changes nothing in the record and only fills error.
bool HardPointStatic::setDefaultSubSystemId(const char* subSystemName, std::string* error) {
  uint32_t id = 0;
  // An empty name declares a hardpoint that starts without a subsystem: the id stays 0 and the
  // type keeps the script's keyword.
  if (subSystemName != nullptr && subSystemName[0] != '\0') {
    id = Vr2Identify::GetSobStaticId(subSystemName);
    if (id == 0) {
      *error = std::string("HardPointStatic:setDefaultSubSystemId: warning could not find subsystem (") +
               subSystemName + ")";
      return false;
    }
    const auto* sub = dynamic_cast<const SubSystemStatic*>(staticGetId(SobType::SubSystem, id, false));
    if (sub == nullptr) {
      *error = std::string("HardPointStatic::setDefaultSubSystemId: Error: Cannot find subsystem called ") +
               subSystemName;
      return false;
    }
    // The default subsystem's own type replaces the one the script's keyword gave.
    type = sub->m_type;
  }
  defaultSubSystemId = id;
  // The default counts as fitting without being listed again, so it can be rebuilt after it is
  // lost.
  fittingSubSystems.push_back(id);
  return true;
}

HardPointStaticInfo::~HardPointStaticInfo() { clear(); }

void HardPointStaticInfo::clear() {
  // The list owns its records. A HardPoint points at its record instead of copying it, so records
  // must outlive the hardpoints bound to them.
  for (HardPointStatic* h : hardPoints) delete h;
  hardPoints.clear();
}

// ---- the definition function ----------------------------------------------------------------------

bool loadHardPointCoordSys(const char* jointName, const HierarchyStatic& hierarchy, vector3& position,
                           matrix3& orientation, const char* shipName, std::string* error) {
  // The results go to locals first: position and orientation stay untouched unless all three
  // joints are found.
  vector3 p, d, r;
  char message[512];
  if (!JointPosition(hierarchy, jointName, "_Position", p)) {
    std::snprintf(message, sizeof message,
                  "Cannot find the %s_Position joint in the hardpoint on ship %s; check the joint names of the "
                  "ship's model",
                  jointName, shipName);
    *error = message;
    return false;
  }
  if (!JointPosition(hierarchy, jointName, "_Direction", d)) {
    std::snprintf(message, sizeof message,
                  "Cannot find the %s_Direction joint in the hardpoint! check the joint names of the ship's model",
                  jointName);
    *error = message;
    return false;
  }
  if (!JointPosition(hierarchy, jointName, "_Rest", r)) {
    std::snprintf(message, sizeof message,
                  "Cannot find the %s_Rest joint in the hardpoint! check the joint names of the ship's model",
                  jointName);
    *error = message;
    return false;
  }
  // Joints are points, so subtracting the position joint turns the other two into directions. Each
  // must lie away from the position joint to give one.
  d = d - p;
  d.Normalize();
  r = r - p;
  r.Normalize();
  // The third axis is square to both others, while d and r keep whatever angle the model gives
  // them. With the position at the origin, a direction joint at (0, 2, 0) and a rest joint at (0,
  // 0, 3), x is (1, 0, 0) and the rows form the identity.
  vector3 x = cross(d, r);
  x.Normalize();
  position = p;
  orientation.PutVector3InRow(0, x);
  orientation.PutVector3InRow(1, d);
  orientation.PutVector3InRow(2, r);
  return true;
}

// Arguments from the script: 1 the ship type, 2 the hardpoint's name, 3 the joint stem, 4 type, 5
// family, 6 health type, 7 the default subsystem (may be empty), and from 8 on the other
// subsystems that fit. Any bad argument ends the call through solFail.
int solStartShipHardPointConfig(lua_State*) {
  static const char* const kFunction = "solStartShipHardPointConfig";
  auto* ship = dynamic_cast<ShipStatic*>(solGetSobStatic(1, ST_ShipStatic, kFunction));
  if (ship == nullptr) solFail("%s: Invalid type for class pointer", kFunction);
  const std::string shipName = ship->getName();
  // The joints are read from the model, so the script must load the model before it declares
  // hardpoints.
  if (!ship->m_model || !ship->m_model->hierarchy)
    solFail("%s: ship %s has no model yet", kFunction, shipName.c_str());
  // Owned here until it joins the list: a failed check leaves through solFail.
  static std::unique_ptr<HardPointStatic> s_building;
  // The assignment also frees a record left over from an earlier call that failed.
  s_building = std::make_unique<HardPointStatic>();
  HardPointStatic& h = *s_building;

  if (!sctIsString(2)) solFail("%s: Invalid name", kFunction);
  // shipGetSubSystem finds the hardpoint by this name.
  h.name = sctGetString(2);
  if (!sctIsString(3)) solFail("%s: Invalid jointName", kFunction);
  std::string error;
  if (!loadHardPointCoordSys(sctGetString(3), *ship->m_model->hierarchy, h.position, h.orientation,
                             shipName.c_str(), &error))
    solFail("%s", error.c_str());
  if (!sctIsString(4)) solFail("%s: Invalid type for the hardpoint", kFunction);
  h.type = getSubSystemTypeFromString(sctGetString(4), shipName.c_str());
  if (h.type == SST_None)
    solFail("Unknown Subsystem type '%s' on ship/subsystem '%s'", sctGetString(4), shipName.c_str());
  if (!sctIsString(5)) solFail("%s: Invalid family for the hardpoint", kFunction);
  h.family = getSubSystemFamilyFromString(sctGetString(5), shipName.c_str());
  if (h.family == SSF_None)
    solFail("Unknown Subsystem family '%s' on ship/subsystem '%s'", sctGetString(5), shipName.c_str());
  if (!sctIsString(6)) solFail("%s: Invalid health type for the hardpoint", kFunction);
  h.healthType = getHardPointHealthTypeFromString(sctGetString(6));
  if (h.healthType < 0) solFail("Unknown HardpointType %s", sctGetString(6));
  if (!sctIsString(7)) solFail("%s: Invalid default subsystem for the hardpoint", kFunction);
  const std::string defaultName = sctGetString(7);
  // The fitting names are read before the default's type loads: that load runs a script of
  // its own, after which this call's arguments are no longer at hand.
  std::vector<std::string> fittings;
  // Stops at the first missing argument or the first empty string, so "A", "", "B" yields A alone.
  for (unsigned i = 8; !sctIsNoParam(i); ++i) {
    if (!sctIsString(i)) solFail("%s: Invalid name for fitting subsystems", kFunction);
    fittings.emplace_back(sctGetString(i));
    if (fittings.back().empty()) {
      fittings.pop_back();
      break;
    }
  }
  // Runs after the type keyword was read, because a default subsystem overrides that type.
  if (!h.setDefaultSubSystemId(defaultName.c_str(), &error)) solFail("%s", error.c_str());
  // Fitting subsystems need only a known id here. Naming the default again puts it in the list
  // twice, which doesSubSystemFit does not mind.
  for (const std::string& fitting : fittings) {
    const uint32_t id = Vr2Identify::GetSobStaticId(fitting);
    if (id == 0) solFail("%s: Unknown Subsystem (%s). Could not be identified", kFunction, fitting.c_str());
    h.addFittingSubSystem(id);
  }
  // The record joins the ship type only once every check has passed, so a failing declaration
  // leaves no half-filled entry. The list now owns it.
  ship->m_hardPointStaticInfo.hardPoints.push_back(s_building.release());
  return 0;
}

// ---- HardPoint -------------------------------------------------------------------------------------

const SaveData HardPoint::kSaveRows[] = {
    VR2_SAVE_ROW(HardPoint, m_deployedSubSystem, 1, 4, SK_SobID, SDF_Deterministic),
};

HardPoint::HardPoint() : SaveObject(true) {}
// Used when a game loads: restore fills the subsystem's id, HardPointManager::restore sets the
// manager and postRestore the record.
HardPoint::HardPoint(SaveGameData*) : SaveObject(true) {}

// The subsystem goes with its hardpoint. An empty hardpoint gives null, which delete accepts.
HardPoint::~HardPoint() { delete getSubSystem(); }

void HardPoint::init() {
  if (m_static != nullptr && m_static->defaultSubSystemId != 0) createSubSystem(m_static->defaultSubSystemId);
}

// Only makes the subsystem; createSubSystem ties it to the hardpoint. Null when the id has no name
// or the name no mesh file.
SubSystem* HardPoint::addSubSystem(uint32_t id) {
  const std::string* name = Vr2Identify::FindSobStaticName(id);
  if (name == nullptr) return nullptr;
  std::string mesh;
  // The file name found is not used further; the look-up serves as a check before creation.
  if (!staticGetMeshFilename(SobType::SubSystem, *name, mesh, SobStatic::GetMeshExt())) {
    dbTracef("HardPoint::addSubSystem: couldn't find the mesh filename for %s", name->c_str());
    return nullptr;
  }
  return SubSystem::create(name->c_str(), m_manager != nullptr ? m_manager->getPlayerOwner() : nullptr);
}

// Tests neither the fit nor whether the hardpoint is free, so callers must pick a free one first.
// On an occupied hardpoint the new id would replace the old one, and the earlier subsystem would
// no longer be reached or deleted from here.
SubSystem* HardPoint::createSubSystem(uint32_t id) {
  if (id == 0) return nullptr;
  SubSystem* sub = addSubSystem(id);
  if (sub == nullptr) return nullptr;
  // The link runs both ways: the hardpoint keeps the id, the subsystem learns its hardpoint.
  m_deployedSubSystem = sub->getSobID();
  sub->setHardPoint(this);
  return sub;
}

// Null both when the id finds no object and when the object is not a subsystem. Don't keep the
// pointer across updates, since update may delete the subsystem.
SubSystem* HardPoint::getSubSystem() const {
  Sob* sob = m_deployedSubSystem.getSobPtr();
  return sob != nullptr ? sob->getSubSystemPtr() : nullptr;
}

Ship* HardPoint::getShip() const { return m_manager != nullptr ? m_manager->getShip() : nullptr; }

void HardPoint::destroySubSystem(bool collateral) {
  SubSystem* sub = getSubSystem();
  if (sub == nullptr) return;
  // The damage comes before the delete because its amount is read through the subsystem.
  if (collateral) {
    Ship* ship = getShip();
    const SubSystemStatic* type = sub->getSubSystemStatic();
    // The cast gives the null a type, which selects the overload taking a weapon fire.
    if (ship != nullptr && type != nullptr) ship->takeDamage(type->m_collateralDamage, static_cast<WeaponFire*>(nullptr));
  }
  delete sub;
  // Clearing the id marks the hardpoint as free for the next build.
  m_deployedSubSystem = SobID();
}

void HardPoint::update(float dt) {
  SubSystem* sub = getSubSystem();
  if (sub == nullptr) return;
  // A result other than 0 asks for the subsystem's removal. It is deleted here, after its own
  // update has returned, and the ship takes no collateral damage on this path.
  if (sub->update(dt) != 0) {
    delete sub;
    m_deployedSubSystem = SobID();
  }
}

// The rows of the ship's matrix are its axes in the world, so a local point is the sum of the axes
// weighted by its coordinates. For a ship at (100, 0, 0) whose third row is (1, 0, 0), a hardpoint
// at (0, 0, 10) lands at (110, 0, 0).
void HardPoint::getWorldCoords(vector3& position, matrix3& orientation) const {
  const Ship* ship = getShip();
  const vector3 p = m_static != nullptr ? m_static->position : vector3::zero;
  const matrix3 h = m_static != nullptr ? m_static->orientation : matrix3::ident;
  // Without a ship there is nothing to transform by, so the hardpoint's local frame is returned as
  // it is.
  if (ship == nullptr) {
    position = p;
    orientation = h;
    return;
  }
  const matrix3& m = ship->getCoordSys();
  const vector3 m0 = m.GetRow(0), m1 = m.GetRow(1), m2 = m.GetRow(2);
  position = ship->getPosition() + m0 * p.x + m1 * p.y + m2 * p.z;
  // Each hardpoint axis is re-expressed through the ship's axes in the same way, but without the
  // ship's position, because axes are directions.
  for (int i = 0; i < 3; ++i) orientation.PutVector3InRow(i, m0 * h(i, 0) + m1 * h(i, 1) + m2 * h(i, 2));
}

// Only the subsystem's id is saved. The record and the manager are set again after a load.
bool HardPoint::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "HardPoint", kSaveRows, std::size(kSaveRows));
}

bool HardPoint::restore(SaveGameData* data) {
  return restoreDescribed(data, "HardPoint", kSaveRows, std::size(kSaveRows));
}

// ---- HardPointManager -------------------------------------------------------------------------------

const SaveData HardPointManager::kSaveRows[] = {
    VR2_SAVE_ROW(HardPointManager, m_hardPoints, 1, 0, SK_PtrVector, SDF_Deterministic),
};

HardPointManager::~HardPointManager() { RemoveAllSimData(); }

// Can be called again: the old hardpoints and their subsystems go first. Without a ship or a type
// the list stays empty.
void HardPointManager::init() {
  RemoveAllSimData();
  const ShipStatic* type = m_ship != nullptr ? m_ship->getStatic() : nullptr;
  if (type == nullptr) return;
  // Keeps the order of the declarations, which postRestore relies on when it binds by position.
  for (const HardPointStatic* s : type->m_hardPointStaticInfo.hardPoints) {
    auto* h = new HardPoint();
    h->setStatic(s);
    h->setManager(this);
    m_hardPoints.push_back(h);
  }
  // A second pass, so that all hardpoints are listed before the first default subsystem is
  // created.
  for (HardPoint* h : m_hardPoints) h->init();
}

void HardPointManager::update(float dt) {
  // An update may delete a hardpoint's subsystem, but the list itself must not change during this
  // loop.
  for (HardPoint* h : m_hardPoints) h->update(dt);
}

// Takes the first free hardpoint, in order of declaration, that accepts the type. If creation
// fails there, null is returned and no later hardpoint is tried.
SubSystem* HardPointManager::buildSubSystem(uint32_t id) {
  for (HardPoint* h : m_hardPoints)
    if (h->getSubSystem() == nullptr && h->getStatic() != nullptr && h->getStatic()->doesSubSystemFit(id))
      return h->createSubSystem(id);
  return nullptr;
}

// The name may mean one subsystem type, or a type string shared by several. The types are
// collected first and built afterwards.
bool HardPointManager::buildSubSystemsNamed(const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  const uint32_t identity = Vr2Identify::GetSobStaticId(name);
  std::vector<uint32_t> types;
  SobStatic* found = nullptr;
  if (identity != 0 && Vr2Identify::FindStatic(identity, &found) && found != nullptr &&
      found->getType() == SobType::SubSystem) {
    types.push_back(identity);
  } else if (identity != 0) {
    // The name is known but is not itself a subsystem type, so every identified subsystem type
    // carrying it as its type string is taken.
    std::vector<uint32_t> ids;
    Vr2Identify::GetSobStaticIds(ids);
    for (uint32_t id : ids) {
      SobStatic* type = nullptr;
      if (!Vr2Identify::FindStatic(id, &type) || type == nullptr || type->getType() != SobType::SubSystem) continue;
      if (static_cast<const SubSystemStatic*>(type)->m_typeStringId == identity) types.push_back(id);
    }
  }
  if (types.empty()) {
    // Last resort: ask for the type by name. Its id is read from the type returned, because the
    // first look-up led to nothing usable.
    const auto* loaded = dynamic_cast<const SubSystemStatic*>(staticGet(SobType::SubSystem, name));
    if (loaded != nullptr) types.push_back(Vr2Identify::GetSobStaticId(loaded->getName()));
  }
  // Each type found gets one attempt, so two types sharing a string can fill two hardpoints.
  for (uint32_t id : types) buildSubSystem(id);
  // True means the name stood for some type, not that anything was built: a ship with no free
  // hardpoint still gives true.
  return !types.empty();
}

// The same test as buildSubSystem, without building.
bool HardPointManager::availableSpaceForSubSystem(uint32_t id) const {
  for (const HardPoint* h : m_hardPoints)
    if (h->getSubSystem() == nullptr && h->getStatic() != nullptr && h->getStatic()->doesSubSystemFit(id)) return true;
  return false;
}

Player* HardPointManager::getPlayerOwner() const { return m_ship != nullptr ? m_ship->getPlayerOwner() : nullptr; }

// Appends to out without emptying it, unlike getSubSystems. Positions in a fresh list shift as
// soon as a hardpoint is filled or freed.
void HardPointManager::getFreeHardpoints(std::vector<HardPoint*>& out) const {
  for (HardPoint* h : m_hardPoints)
    if (h->getSubSystem() == nullptr) out.push_back(h);
}

void HardPointManager::getSubSystems(std::vector<SubSystem*>& out) const {
  out.clear();
  for (const HardPoint* h : m_hardPoints)
    if (SubSystem* sub = h->getSubSystem()) out.push_back(sub);
}

// Also appends. The names are those of the subsystem types, not of the hardpoints.
void HardPointManager::getSubSystemNames(std::vector<std::string>& out) const {
  for (const HardPoint* h : m_hardPoints) {
    const SubSystem* sub = h->getSubSystem();
    const SubSystemStatic* type = sub != nullptr ? sub->getSubSystemStatic() : nullptr;
    if (type != nullptr) out.push_back(type->getName());
  }
}

bool HardPointManager::isSubSystemTypePresent(uint32_t genericId) const {
  return getNumberOfOccupiedHardPointsByGenericType(genericId) > 0;
}

// Counts by the generic type, which several subsystem types may share;
// getNumberOfOccupiedHardPoints below compares the exact type instead.
int32_t HardPointManager::getNumberOfOccupiedHardPointsByGenericType(uint32_t genericId) const {
  int32_t n = 0;
  for (const HardPoint* h : m_hardPoints)
    if (const SubSystem* sub = h->getSubSystem(); sub != nullptr && sub->getGenericType() == genericId) ++n;
  return n;
}

int32_t HardPointManager::getNumberOfOccupiedHardPoints(uint32_t id) const {
  int32_t n = 0;
  for (const HardPoint* h : m_hardPoints)
    if (const SubSystem* sub = h->getSubSystem(); sub != nullptr && sub->getStaticInfoId() == id) ++n;
  return n;
}

// Counts occupied hardpoints as well as free ones: this is the capacity for the type, not the
// space left.
int32_t HardPointManager::getNumberOfHardPoints(uint32_t id) const {
  int32_t n = 0;
  for (const HardPoint* h : m_hardPoints)
    if (h->getStatic() != nullptr && h->getStatic()->doesSubSystemFit(id)) ++n;
  return n;
}

// The family is the one declared for the hardpoint, so no subsystem is needed to match it.
int32_t HardPointManager::getNumberOfFreeFamilyHardpoints(int32_t family) const {
  int32_t n = 0;
  for (const HardPoint* h : m_hardPoints)
    if (h->getStatic() != nullptr && h->getStatic()->family == family && h->getSubSystem() == nullptr) ++n;
  return n;
}

int32_t HardPointManager::getNumberOfFamilyHardpoints(int32_t family) const {
  int32_t n = 0;
  for (const HardPoint* h : m_hardPoints)
    if (h->getStatic() != nullptr && h->getStatic()->family == family) ++n;
  return n;
}

void HardPointManager::RemoveAllSimData() {
  std::vector<HardPoint*> hardPoints;
  // The member list is emptied before anything is deleted, so a query made during the deletions
  // finds no hardpoints instead of ones half gone.
  hardPoints.swap(m_hardPoints);
  for (HardPoint* h : hardPoints) delete h;
}

bool HardPointManager::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "HardPointManager", kSaveRows, std::size(kSaveRows));
}

bool HardPointManager::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "HardPointManager", kSaveRows, std::size(kSaveRows))) return false;
  // Null entries keep their places: hardpoint i binds to the type's i-th declaration.
  for (HardPoint*& h : m_hardPoints) {
    if (h == nullptr) continue;
    // A saved pointer may name any kind of object, so the kind is checked before the entry is used
    // as a hardpoint.
    if (SaveObjectAs<HardPoint>(static_cast<void*>(h)) == nullptr) {
      const char* kind = SaveObjectKind(h);
      // Drops the pointers without deleting them. Otherwise the destructor would delete an object
      // of another kind as a HardPoint.
      m_hardPoints.clear();
      return data->fail("the chunk HardPointManager lists a %s as a hardpoint", kind);
    }
    h->setManager(this);
  }
  return true;
}

// Binds by position in the saved list, counting null entries, and removes the nulls afterwards.
// From a list of A, null, C, the hardpoint C gets record 2 and the list becomes A, C. Removing the
// nulls first would give C record 1.
void HardPointManager::postRestore() {
  const ShipStatic* type = m_ship != nullptr ? m_ship->getStatic() : nullptr;
  const std::vector<HardPointStatic*>* statics = type != nullptr ? &type->m_hardPointStaticInfo.hardPoints : nullptr;
  std::vector<HardPoint*> bound;
  for (size_t i = 0; i < m_hardPoints.size(); ++i) {
    HardPoint* h = m_hardPoints[i];
    if (h == nullptr) continue;
    // A saved list longer than the type's declarations leaves the extra hardpoints without a
    // record, which the queries above allow for.
    h->setStatic(statics != nullptr && i < statics->size() ? (*statics)[i] : nullptr);
    bound.push_back(h);
  }
  m_hardPoints.swap(bound);
}

// ---- installation ------------------------------------------------------------------------------------

void HardPointManager::fillUpCalls(ShipsUpCalls& ships) {
  ships.updateHardPoints = [](Ship& ship, float dt) { ship.getHardPointManager().update(dt); };
}

void HardPointManager::fillUpCalls(DefsUpCalls& defs) { defs.subSystemType = &SubSystemTypeLookup; }

void HardPointManager::fillUpCalls(PlayersUpCalls& players) {
  // Active subsystems whose type marks them as research subsystems speed the research.
  players.activeResearchSubSystems = [](const Player* player) {
    int32_t count = 0;
    for (Sob* sob : player->getActiveSubSystems()) {
      const SubSystem* sub = sob != nullptr ? sob->getSubSystemPtr() : nullptr;
      const SubSystemStatic* type = sub != nullptr ? sub->getSubSystemStatic() : nullptr;
      if (type != nullptr && type->m_isResearch) ++count;
    }
    return count;
  };
  players.subSystemTypePresent = [](const Ship* ship, uint32_t typeId) {
    return ManagerOf(ship)->isSubSystemTypePresent(typeId);
  };
  players.availableSpaceForSubSystem = [](const Ship* ship, uint32_t typeId) {
    return ManagerOf(ship)->availableSpaceForSubSystem(typeId);
  };
  players.subSystemsFitted = [](const Ship* ship, uint32_t genericType) {
    return ManagerOf(ship)->getNumberOfOccupiedHardPointsByGenericType(genericType);
  };
  players.freeHardpointCount = [](const Ship* ship) {
    std::vector<HardPoint*> free;
    ManagerOf(ship)->getFreeHardpoints(free);
    return static_cast<int32_t>(free.size());
  };
  // The index counts free hardpoints only. With four hardpoints of which 0 and 2 are occupied,
  // index 1 means hardpoint 3.
  players.hardpointFits = [](const Ship* ship, int32_t index, uint32_t typeId) {
    std::vector<HardPoint*> free;
    ManagerOf(ship)->getFreeHardpoints(free);
    return index >= 0 && static_cast<size_t>(index) < free.size() && free[static_cast<size_t>(index)]->getStatic() &&
           free[static_cast<size_t>(index)]->getStatic()->doesSubSystemFit(typeId);
  };
  players.buildSubSystem = [](Ship* ship, uint32_t typeId) { return ManagerOf(ship)->buildSubSystem(typeId); };
  // Uses the same index as hardpointFits and does not test the fit itself. Each success shortens
  // the free list, so an index taken earlier may then mean another hardpoint.
  players.createSubSystemOn = [](Ship* ship, int32_t index, uint32_t typeId) {
    std::vector<HardPoint*> free;
    ManagerOf(ship)->getFreeHardpoints(free);
    if (index < 0 || static_cast<size_t>(index) >= free.size()) return false;
    return free[static_cast<size_t>(index)]->createSubSystem(typeId) != nullptr;
  };
  // typeId may be an exact subsystem type or a generic one; either match counts.
  players.subSystemTypeActive = [](const Player* player, uint32_t typeId) {
    for (Sob* sob : player->getActiveSubSystems())
      if (const SubSystem* sub = sob != nullptr ? sob->getSubSystemPtr() : nullptr; sub != nullptr &&
          (sub->getStaticInfoId() == typeId || sub->getGenericType() == typeId))
        return true;
    return false;
  };
}

// ---- the ship's subsystem queries ----------------------------------------------------------------

SubSystem* shipGetSubSystem(const Ship& ship, const char* hardPointName) {
  // The first hardpoint of that name decides. Null can mean that the hardpoint is empty or that
  // none has the name.
  for (HardPoint* hardPoint : ship.getHardPointManager().getHardPoints())
    if (hardPoint->getStatic() != nullptr && strimatch(hardPoint->getStatic()->name.c_str(), hardPointName))
      return hardPoint->getSubSystem();
  return nullptr;
}

bool shipInstantlyBuildSubSystem(Ship& ship, uint32_t typeId) {
  if (typeId == 0) return false;
  // A subsystem of this type already in place counts as success, so repeating the call adds no
  // second one.
  if (ship.getHardPointManager().getNumberOfOccupiedHardPoints(typeId) > 0) return true;
  BuildQueue* queue = ShipBuildQueue::of(&ship);
  return queue != nullptr && queue->instantlyBuildSubSystem(typeId);
}

// Must run before ship scripts call the function and before a saved game with hardpoints is
// loaded.
void HardPointManager::install() {
  solSetFunction("StartShipHardPointConfig", &solStartShipHardPointConfig);
  solAddDefinitionReset(&ResetHardPoints);
  // These two rows let a load construct hardpoints and subsystems by the name of their kind.
  SaveObjectRegistryInstall("HardPoint", [](SaveGameData* data) -> SaveObject* { return new HardPoint(data); });
  SaveObjectRegistryInstall("SubSystem", &SubSystem::saveGameConstruct);
}
