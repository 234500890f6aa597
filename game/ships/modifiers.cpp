#include "game/ships/modifiers.h"

#include <algorithm>
#include <cstddef>
#include <typeinfo>

#include "app/savegame/savegamedata.h"
#include "app/savegame/savestream.h"
#include "core/debug.h"
#include "game/ships/ship.h"
#include "game/ships/upcalls.h"
#include "game/world/itweak.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/selection.h"
#include "game/world/universe.h"
#include "base/tkstring.h"
#include "game/world/upcalls.h"

namespace {

// The query masks of the world's radius search.
constexpr uint32_t kOwn = 1, kAllied = 2, kEnemy = 4;
constexpr uint32_t kAwakeShips = 1;


// The step counts between two refreshes of a cache; the remainder is taken modulo it, so a
// tuning value of 0 counts as 1.
uint32_t ModifierTiming() {
  const ITweak* tweak = ITweak::i();
  const uint32_t timing = tweak != nullptr ? tweak->timingInfo.modifierTiming : 10u;
  return std::max(timing, 1u);
}

// A ship's face as a modifier source or target. The lists hold ships but for stand-ins, and
// an exact type match spares the cross-cast the phase would otherwise make per ship and step.
bool IsShip(const Sob* sob) { return sob != nullptr && typeid(*sob) == typeid(Ship); }

template <typename Face>
Face* ShipAs(Sob* sob) {
  if (IsShip(sob)) return static_cast<Ship*>(sob);
  return dynamic_cast<Face*>(sob);
}

// The ships lie apart in memory: the lines each pass reads of a ship are asked for this many
// ships ahead, so that they are there when the ship's turn comes.
constexpr std::ptrdiff_t kShipsAhead = 8;

void ApplyToShips(const ModifierEffect& effect, const Selection& targets, float activity) {
  for (Sob* sob : targets) {
    if (sob->getSobType() != SobType::Ship) continue;
    if (auto* target = ShipAs<ModifierTarget>(sob)) effect.applyEffectTo(*target, activity);
  }
}

}  // namespace

InfluenceType getInfluenceTypeFromString(const char* name) {
  static const char* const kNames[] = {
      nullptr,
      "THISSHIPONLY",
      "ALLSHIPSWITHINRADIUS",
      "OWNSHIPSWITHINRADIUS",
      "ENEMYSHIPSWITHINRADIUS",
      "ALLSHIPSWITHINRADIUSEXCLUDINGTHISSHIP",
      "OWNSHIPSWITHINRADIUSEXCLUDINGTHISSHIP",
      "ENEMYSHIPSWITHINRADIUSINCLUDINGSLEEPING",
  };
  if (name == nullptr) return IT_None;
  for (int32_t i = 1; i < static_cast<int32_t>(std::size(kNames)); ++i)
    if (lstrcmpi(name, kNames[i]) == 0) return static_cast<InfluenceType>(i);
  return IT_None;
}

ActivityRelation getActivityRelationFromString(const char* name) {
  if (name == nullptr) return AR_None;
  if (lstrcmpi(name, "NONE") == 0) return AR_Constant;
  if (lstrcmpi(name, "LINEAR") == 0) return AR_Linear;
  return AR_None;
}

// ---- effects ------------------------------------------------------------------------------------

void ModifierEffect::gather(Sob* ship, int playerIndex, const vector3& position, Selection& out) const {
  uint32_t relations = 0;
  switch (m_influence) {
    case IT_ThisShipOnly:
      out.clear();
      if (ship != nullptr) out.push_back(ship);
      return;
    case IT_AllShipsWithinRadius:
    case IT_AllShipsWithinRadiusExcludingThisShip: relations = kOwn | kAllied | kEnemy; break;
    case IT_OwnShipsWithinRadius:
    case IT_OwnShipsWithinRadiusExcludingThisShip: relations = kOwn | kAllied; break;
    case IT_EnemyShipsWithinRadius:
    case IT_EnemyShipsWithinRadiusIncludingSleeping: relations = kEnemy; break;
    default: dbFatalf("Unknown Influence type in Modifier Multipliers");
  }
  if (universe == nullptr) {
    out.clear();
    return;
  }
  universe->requestSobsWithinRadius(out, relations, kAwakeShips, position, m_sphereRadius, playerIndex, true);
  if (m_influence == IT_EnemyShipsWithinRadiusIncludingSleeping)
    universe->filterSobsWithinRadius(universe->getSleepingSobs(), out, relations, position,
                                     m_sphereRadius * m_sphereRadius, playerIndex, true);
  if (ship != nullptr && m_influence >= IT_AllShipsWithinRadiusExcludingThisShip) out.remove(ship);
}

void ModifierEffect::apply(Sob* ship, int playerIndex, const vector3& position, float activity,
                           Selection* cache) const {
  if (cache != nullptr) {
    const uint32_t frame = universe != nullptr ? universe->getFrameCount() : 0u;
    const uint32_t serial = ship != nullptr ? ship->getSobID().getNumberPartOfID() : 0u;
    // The serial spreads the refreshes of different objects over different steps.
    if ((frame + serial) % ModifierTiming() != 0) {
      ApplyToShips(*this, *cache, activity);
      return;
    }
    gather(ship, playerIndex, position, *cache);
    ApplyToShips(*this, *cache, activity);
    return;
  }
  Selection targets(UntrackedMask);
  gather(ship, playerIndex, position, targets);
  ApplyToShips(*this, targets, activity);
}

float ModifierMultiplier::factor(float activity) const {
  switch (m_relation) {
    case AR_Constant: return m_multHigh;
    case AR_Linear: return m_multLow + activity * (m_multHigh - m_multLow);
    default: dbFatalf("Unknown activity relation in Modifier Multipliers");
  }
}

void ModifierMultiplier::applyEffectTo(ModifierTarget& target, float activity) const {
  target.getMultipliers().addTemporaryMultiplier(m_type, factor(activity));
}

void ModifierAbility::applyEffectTo(ModifierTarget& target, float) const {
  target.setTemporaryAbility(m_ability, m_enable);
}

// ---- the applier ----------------------------------------------------------------------------------

void ModifierApplier::addEffect(std::unique_ptr<ModifierEffect> effect) {
  if (effect != nullptr) m_effects.push_back(std::move(effect));
}

void ModifierApplier::applyModifierEffects(Sob* ship, int playerIndex, const vector3& position, float activity,
                                           ModifierTargetCache* cache) const {
  for (size_t j = 0; j < m_effects.size(); ++j)
    m_effects[j]->apply(ship, playerIndex, position, activity, cache != nullptr ? cache->at(j) : nullptr);
}

// ---- the target cache -------------------------------------------------------------------------------

const SaveData ModifierTargetCache::kSaveRows[1] = {
    VR2_SAVE_ROW(ModifierTargetCache, m_cache, 1, 0, SK_Callback, SDF_Deterministic, &ModifierTargetCache::saveCache,
                 &ModifierTargetCache::loadCache),
};

ModifierTargetCache::ModifierTargetCache(size_t count) {
  m_cache.reserve(count);
  for (size_t i = 0; i < count; ++i) m_cache.push_back(std::make_unique<Selection>());
}

ModifierTargetCache::~ModifierTargetCache() = default;

bool ModifierTargetCache::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "ModifierTargetCache", kSaveRows, 1);
}

bool ModifierTargetCache::restore(SaveGameData* data) {
  return restoreDescribed(data, "ModifierTargetCache", kSaveRows, 1);
}

bool ModifierTargetCache::saveCache(void* field, SaveGameData* data, SaveType type) {
  auto& cache = *static_cast<std::vector<std::unique_ptr<Selection>>*>(field);
  SaveStream& s = *data->stream();
  s.Write(static_cast<unsigned int>(cache.size()));
  s.writeNewLine();
  for (const auto& selection : cache) {
    s.writeToken("ModifierCache");
    if (!data->writeSaveable("ModifierCache", selection.get(), type)) return false;
  }
  s.writeNewLine();
  return !data->failed();
}

bool ModifierTargetCache::loadCache(void* field, SaveGameData* data) {
  auto& cache = *static_cast<std::vector<std::unique_ptr<Selection>>*>(field);
  SaveStream& s = *data->stream();
  unsigned int count = 0;
  if (!s.Read(count)) return false;
  // Each selection is at least its token in the image.
  if (!s.canHold(count, 0, 14)) return data->fail("A modifier target cache of %u selections is longer than the save", count);
  cache.clear();
  for (unsigned int i = 0; i < count; ++i) {
    if (!data->seekToToken("ModifierCache")) continue;
    auto selection = std::make_unique<Selection>();
    if (!data->readSaveable("ModifierCache", selection.get())) return false;
    cache.push_back(std::move(selection));
  }
  return !data->failed();
}

// ---- the step's phase ----------------------------------------------------------------------------

void updateMultipliersAndAbilities(Universe& world) {
  MultiplierContainer::cleanAllTemporaryMultipliers();
  const Selection& ships = world.getAwakeSobsOfType(SobType::Ship);
  // Every mark is cleared before any ship applies, so that the effects of ships earlier in
  // the list reach the ships after them.
  // A ship's own calls are made by name: a virtual call would first read the source face's
  // table pointer, on a line of the ship neither pass needs otherwise.
  const auto end = ships.end();
  for (auto at = ships.begin(); at != end; ++at) {
    if (end - at > kShipsAhead) Ship::prefetchTemporaryAbilities(at[kShipsAhead]);
    Sob* sob = *at;
    if (IsShip(sob))
      static_cast<Ship*>(sob)->Ship::removeTemporaryAbilities();
    else if (auto* source = dynamic_cast<ModifierSource*>(sob))
      source->removeTemporaryAbilities();
  }
  for (auto at = ships.begin(); at != end; ++at) {
    if (end - at > kShipsAhead) Ship::prefetchModifierSource(at[kShipsAhead]);
    Sob* sob = *at;
    if (IsShip(sob))
      static_cast<Ship*>(sob)->Ship::applyMultipliersAndAbilities();
    else if (auto* source = dynamic_cast<ModifierSource*>(sob))
      source->applyMultipliersAndAbilities();
  }
  for (Sob* sob : world.getAwakeSobsOfType(SobType::SubSystem))
    if (auto* source = dynamic_cast<ModifierSource*>(sob)) source->applyMultipliersAndAbilities();
  shipsUpCalls().applyNebulaModifiers(world);
}

int modifierMultiplierType(const char* upperName) { return static_cast<int>(getMultiplierTypeFromString(upperName)); }

void modifiersFillUpCalls(WorldUpCalls& world) {
  world.stageMultipliersAndAbilities = &updateMultipliersAndAbilities;
  world.multiplierType = &modifierMultiplierType;
}
