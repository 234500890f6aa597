/*
 * Fills a table of functions through which the statistics read ships, squadrons, subsystems and
 * types. Each entry is a lambda without captures that looks at the objects when it is called, so
 * the table keeps no state of its own. Null objects get a neutral answer (zero, false, null or no
 * visit). The entries that take a type id or look one up test Vr2Identify::Instance() first and
 * answer neutrally while it is null.
 */
#include <string>

#include "base/tkstring.h"
#include "game/defs/defstatics.h"
#include "game/defs/vr2identify.h"
#include "game/players/statfacts.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/ships/subsystem.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronsmodules.h"
#include "game/world/sob/abilitytype.h"
#include "game/world/sob/sobstatic.h"

namespace {

const Ship* firstShip(const Squadron* squadron) {
  // The empty test has to come before the index below. The result can also be null when the first
  // object is not a ship.
  if (squadron == nullptr || squadron->getShips().empty()) return nullptr;
  return squadron->getShips()[0]->getShipPtr();
}

int32_t buildCost(const Ship* ship) {
  return ship != nullptr && ship->getStatic() != nullptr ? ship->getStatic()->m_buildCost : 0;
}

template <class F>
bool anyShip(const Squadron* squadron, F&& f) {
  // Stops at the first ship that satisfies f; a null or empty squadron gives false.
  if (squadron == nullptr) return false;
  for (Sob* sob : squadron->getShips())
    if (const Ship* ship = sob->getShipPtr(); ship != nullptr && f(*ship)) return true;
  return false;
}

// The subsystem static of a known id, or null.
const SubSystemStatic* subSystemStatic(uint32_t id) {
  // This helper does not test Vr2Identify::Instance(), so its caller must. The type is compared
  // before the cast because an id can belong to something other than a subsystem.
  SobStatic* s = nullptr;
  if (!Vr2Identify::FindStatic(id, &s) || s == nullptr || s->getType() != SobType::SubSystem) return nullptr;
  return static_cast<const SubSystemStatic*>(s);
}

}  // namespace

void statFactsFill(StatFacts& facts) {
  facts.squadronTypeId = [](const Squadron* squadron) { return squadron != nullptr ? squadron->getShipTypeID() : 0u; };
  facts.squadronShipCount = [](const Squadron* squadron) {
    return squadron != nullptr ? static_cast<uint32_t>(squadron->getShips().size()) : 0u;
  };
  // The build cost of the type counts once for the whole squadron and is not multiplied by the
  // ships in it.
  facts.squadronCost = [](const Squadron* squadron) { return buildCost(firstShip(squadron)); };
  facts.squadronCanBuild = [](const Squadron* squadron) {
    return anyShip(squadron, [](const Ship& ship) { return ship.isCurrentlyAble(AB_Builder); });
  };
  facts.squadronCanHarvest = [](const Squadron* squadron) {
    return anyShip(squadron, [](const Ship& ship) { return ship.isCurrentlyAble(AB_Harvest); });
  };
  facts.squadronAllDead = [](const Squadron* squadron) {
    if (squadron == nullptr) return false;
    // A squadron with no ships left counts as all dead, since no living ship is found, whereas a
    // null squadron does not.
    for (Sob* sob : squadron->getShips())
      if (!sob->isDead()) return false;
    return true;
  };
  facts.shipTypeId = [](const Ship* ship) {
    return ship != nullptr && ship->getStatic() != nullptr ? ship->getStatic()->m_sobStaticId : 0u;
  };
  facts.shipSquadron = [](const Ship* ship) -> const Squadron* { return ship != nullptr ? ship->getSquadron() : nullptr; };
  facts.shipCost = [](const Ship* ship) -> uint32_t {
    if (ship == nullptr || ship->getStatic() == nullptr) return 0u;
    const ShipStatic& type = *ship->getStatic();
    // The type's cost covers a full squadron, so one ship bears its share, rounded down: cost 500
    // with size 3 gives 166. A size of zero is taken as 1 to avoid dividing by zero.
    const uint32_t size = type.m_nSquadronSize > 0 ? type.m_nSquadronSize : 1u;
    return static_cast<uint32_t>(type.m_buildCost) / size;
  };
  facts.shipIsCinematic = [](const Ship* ship) {
    return ship != nullptr && (ship->getDeterministicFlags() & Sob::FlagNISShip) != 0;
  };
  facts.subSystemTypeId = [](const SubSystem* sub) { return sub != nullptr ? sub->getStaticInfoId() : 0u; };
  facts.subSystemCost = [](const SubSystem* sub) {
    const SubSystemStatic* type = sub != nullptr ? sub->getSubSystemStatic() : nullptr;
    return type != nullptr ? type->m_costToBuild : 0;
  };
  facts.typeName = [](uint32_t id) { return Vr2Identify::Instance() != nullptr ? Vr2Identify::FindSobStaticName(id) : nullptr; };
  facts.typeIdOfName = [](const std::string& name) {
    return Vr2Identify::Instance() != nullptr ? Vr2Identify::GetSobStaticId(name) : 0u;
  };
  facts.typeHasStatic = [](uint32_t id) {
    SobStatic* s = nullptr;
    return Vr2Identify::Instance() != nullptr && Vr2Identify::FindStatic(id, &s) && s != nullptr;
  };
  facts.subSystemOfClass = [](uint32_t id, const std::string& className) {
    const SubSystemStatic* type = Vr2Identify::Instance() != nullptr ? subSystemStatic(id) : nullptr;
    // The comparison ignores case, and an id that is not a subsystem gives false.
    return type != nullptr && lstrcmpi(type->m_typeString.c_str(), className.c_str()) == 0;
  };
  facts.findStatic = [](const std::string& name, std::string* staticName, int32_t* cost, int32_t* squadronSize) {
    const SobStatic* s = staticFind(name, ~0u);
    // On failure the three outputs keep whatever the caller put in them. On success all three are
    // written, with cost 0 and size 1 for types that are neither ships nor subsystems.
    if (s == nullptr) return false;
    *staticName = s->getName();
    if (s->getType() == SobType::Ship) {
      const auto* ship = static_cast<const ShipStaticBase*>(s);
      *cost = ship->m_buildCost;
      *squadronSize = ship->m_nSquadronSize > 0 ? static_cast<int32_t>(ship->m_nSquadronSize) : 1;
    } else if (s->getType() == SobType::SubSystem) {
      *cost = static_cast<const SubSystemStatic*>(s)->m_costToBuild;
      *squadronSize = 1;
    } else {
      *cost = 0;
      *squadronSize = 1;
    }
    return true;
  };
  facts.liveShips = [](const Squadron* squadron,
                       void (*visit)(void* context, const char* type, float health, float maxHealth), void* context) {
    if (squadron == nullptr) return;
    for (Sob* sob : squadron->getShips()) {
      // Dead objects may still be listed in the squadron, so they are skipped here.
      if (sob->isDead()) continue;
      const SobStatic* type = sob->getStatic();
      visit(context, type != nullptr ? type->getName().c_str() : "", sob->getCurrentHealth(), sob->getMaxHealth());
    }
  };
}
