/*
 * Keeps a spherical field in the collision world and decides which projectiles it stops. Set is
 * the single path by which the sphere changes, and it carries the change on to the bounds and the
 * collision proxy. Each step the field checks that its ship's manager still holds it, and dies
 * otherwise. Collisions record every verdict in one of two selections, which are saved with the
 * field, so a projectile met again gets the same answer without another random draw.
 */
#include "game/ships/defensefield.h"

#include "app/savegame/savecheck.h"
#include "app/savegame/savegamedata.h"
#include "game/players/alliance.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/gamerandom.h"
#include "game/ships/defensefieldmanager.h"
#include "game/ships/ship.h"
#include "game/ships/upcalls.h"
#include "game/world/universe.h"

namespace {

constexpr const char* kHitEffect = "defenseField_generic";
// A shooting ship's speech of a blocked shot comes on one step in this many.
constexpr uint32_t kSpeechPeriod = 10;

// A negative index means no player and is allied with nobody, so an unowned projectile counts as
// hostile. The check also keeps negative values out of the unsigned casts.
bool Allied(int32_t a, int32_t b) {
  if (a < 0 || b < 0) return false;
  if (a == b) return true;
  const Alliance* alliance = Alliance::instance();
  return alliance != nullptr && alliance->isAllied(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
}

// A draw of stream 7 scaled to [0, 100).
float PassRoll() {
  if (randomStreams == nullptr) return 0.0f;
  // Dividing by 2^32 maps the draw to a percentage: a draw of 2^30 gives 25, which a penetration
  // of 25 still lets through because the caller compares with <=.
  return 100.0f * (static_cast<float>(randomStreams->m_randySob.hashRandom()) / 4294967296.0f);
}

}  // namespace

DefenseField::DefenseField(const SobID& ship, const vector3& centre, float radius)
    : Sob(SobType::DefenseField, "DefenseField", true), m_ownerID(ship) {
  setLocalFlag(LocalNotSelectable, true);
  Set(centre, radius);
}

DefenseField::DefenseField(SaveGameData* data) : Sob(SobType::DefenseField, data) {}

bool DefenseField::install() {
  return SaveObjectRegistryInstall("DefenseField", [](SaveGameData* data) -> SaveObject* { return new DefenseField(data); });
}

// m_sphere must be written first, because UpdateCollisionProxies computes its box from it.
void DefenseField::Set(const vector3& centre, float radius) {
  m_sphere.center = centre;
  m_sphere.radius = radius;
  SetBoundingSphere(m_sphere);
  UpdateCollisionProxies();
}

void DefenseField::UpdateCollisionProxies() {
  Collision::Internal::Span::Proxy* proxy = getCollisionProxy();
  if (proxy == nullptr) return;
  Collision::AABB box;
  m_sphere.ComputeAABB(box);
  proxy->Update(box);
}

int DefenseField::update(float dt) {
  if (!isDead()) {
    Sob* sob = m_ownerID.getSobPtr();
    Ship* ship = sob != nullptr ? sob->getShipPtr() : nullptr;
    const DefenseFieldManager* manager = DefenseFieldManager::of(ship);
    // Comparing against the manager's current field also ends an old field whose ship lives on but
    // has raised a new one.
    if (manager == nullptr || manager->getField() != this) makeDead(Ordinary, 0);
  }
  return Sob::update(dt);
}

// Earlier verdicts and alliance are tested before the roll, so neither repeated contacts nor
// friendly shots consume a draw. Changing this order would shift the shared random stream for
// everything that draws later.
bool DefenseField::doCollision(const Shot& shot, Kind kind, const Collision::Point& point) {
  Sob* projectile = shot.projectile;
  if (projectile == nullptr) return false;
  if (m_ignoredSobs.contains(projectile)) return false;
  if (m_blockedSobs.contains(projectile)) return true;
  if (Allied(shot.player, m_playerIndex)) {
    m_ignoredSobs.push_back_no_find(projectile);
    return false;
  }
  if (PassRoll() <= shot.penetration) {
    m_ignoredSobs.push_back_no_find(projectile);
    return false;
  }
  // The search for duplicates can be skipped, as both selections were checked above.
  m_blockedSobs.push_back_no_find(projectile);
  if (kind != Kind::InstantHit) projectile->kill();
  vector3 direction = point.position - m_sphere.center;
  // A hit exactly at the centre has no direction to normalise, so a fixed +z is used.
  direction = direction.lengthSquared() > 0.0f ? direction.Normalize() : vector3(0.0f, 0.0f, 1.0f);
  shipsUpCalls().defenseFieldHitEffect(kHitEffect, point.position, direction);
  Ship* shooter = shot.shooter;
  const Player* shooterOwner = shooter != nullptr ? shooter->getPlayerOwner() : nullptr;
  const uint32_t step = universe != nullptr ? universe->getFrameCount() : 0;
  // Adding the ship's id staggers the speech between shooters: a ship whose id number is 7
  // qualifies on step 13, as 20 is divisible by 10, and next on step 23.
  if (m_playerIndex >= 0 && shooterOwner != nullptr && shooterOwner->getPlayerIndex() != m_playerIndex &&
      (step + shooter->getSobID().getNumberPartOfID()) % kSpeechPeriod == 0) {
    if (GameEventSys* bus = GameEventSys::Instance())
      bus->PublishEvent(GameEvent_SpecialSpeech(shooterOwner, shooter, nullptr, 1));
  }
  return true;
}

const SaveData DefenseField::kSaveRows[5] = {
    VR2_SAVE_ROW(DefenseField, m_ignoredSobs, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(DefenseField, m_blockedSobs, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(DefenseField, m_playerIndex, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DefenseField, m_ownerID, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(DefenseField, m_sphere, 1, 16, SK_Records, SDF_Deterministic),
};

// The field's own rows are written before the base object's, and restore reads them back in that
// same order.
bool DefenseField::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "DefenseField", kSaveRows, 5) && Sob::save(data, type);
}

bool DefenseField::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "DefenseField", kSaveRows, 5)) return false;
  // The field's player (or -1 for none) indexes the per-player alliance masks.
  if (!SaveCheckRange(data, "DefenseField", "m_playerIndex", "a defense field's player", m_playerIndex, -1, 15))
    return false;
  return Sob::restore(data);
}

// The loading constructor sets neither the selection flag nor the bounds, so both are
// re-established here from the restored sphere.
void DefenseField::postRestore() {
  Sob::postRestore();
  setLocalFlag(LocalNotSelectable, true);
  Set(m_sphere.center, m_sphere.radius);
}
