// Weapon-fire types and their ".wf" files, the weapon-fire base, its hit decision and scars,
// and the spawn from weapons and weapon results.

#include "game/weapons/weaponfire.h"

#include "game/ships/defensefield.h"
#include "game/ships/ship.h"
#include "game/ships/subsystem.h"

#include <cstddef>
#include <cstdio>

#include "core/debug.h"
#include "app/savegame/savecheck.h"
#include "app/savegame/savegamedata.h"
#include "core/filepath.h"
#include "game/defs/sctobjectload.h"
#include "game/players/gamerandom.h"
#include "game/players/player.h"
#include "game/weapons/upcalls.h"
#include "game/weapons/weaponfireevent.h"
#include "game/weapons/weapontargetinfo.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/sob/sobwithmeshstatic.h"
#include "game/world/sob/visibility.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "lua/luaconfig.h"
#include "lua/sct.h"
#include "game/weapons/projectiles.h"
#include "game/weapons/weaponresult.h"

namespace {

// Serves both the fire type's bounds and the sphere that changedPosition sets around each live
// fire, so the two stay equal.
constexpr float kFireRadius = 5.0f;

// Indexed by EffectTypes, so the order must follow that enum. A kind added there without a prefix
// here would leave a null pointer, which LoadWeaponFire would turn into a std::string.
const char* const kPrefixes[WeaponFireStatic::EffectTypeCount] = {"fire",  "bullet",      "hit",        "anticipate",
                                                                   "miss", "nopenetrate", "blowthrough"};

// A burst has no target.
WeaponFire* createAimlessSphereBurst(const std::string& fireName, Sob* owner, const WeaponTargetInfo&,
                                     const vector3& position, const matrix3& orientation) {
  return createSphereBurst(fireName, owner, position, orientation);
}

// The kinds' own makers by WeaponFireType (missiles and mines are made elsewhere).
constexpr WeaponFireMaker kOwnMakers[5] = {&createBullet, &createInstantHit, nullptr, &createAimlessSphereBurst,
                                           nullptr};
// A writable copy of kOwnMakers, indexed by WeaponFireType. The constant table stays untouched so
// that wfRestoreWeaponFireMakersForTests has something to copy back.
WeaponFireMaker s_makers[5] = {kOwnMakers[0], kOwnMakers[1], kOwnMakers[2], kOwnMakers[3], kOwnMakers[4]};
WeaponResultApplier s_applier = &ApplyWeaponResult;

// The next number of the weapons' stream.
uint32_t Draw() {
  // Another source of numbers would break the agreement between copies of a game, so a missing
  // stream set stops the program.
  if (randomStreams == nullptr) dbFatalf("weapon fire: no random streams");
  return randomStreams->stream(RS_Weapon).hashRandom();
}
// Maps a 32-bit draw to 0 up to just under 1, since the divisor is 2^32: 2147483648 gives 0.5. The
// result is a double because the largest draws would round to exactly 1 as a float.
double Fraction(uint32_t r) { return r / 4294967296.0; }

// Missiles and mines are fatal here. For the other kinds the result may be null, when a test has
// put null in the slot, and both spawn functions check for that before they use it.
WeaponFireMaker MakerOf(WeaponFireType type) {
  if (type == WeaponFireType::Missile || type == WeaponFireType::Mine)
    dbFatalf("Unknown WeaponFireType in wfSpawnWeaponFire");
  return s_makers[static_cast<int>(type)];
}

// The life and motion of a new fire by kind; an inaccurate bullet's direction is disturbed.
void Launch(WeaponFire& fire, WeaponFireType type, const WeaponStatic& w, const vector3& direction, bool disturb) {
  const WeaponFireParameters& p = w.fireParameters;
  switch (type) {
    case WeaponFireType::Bullet: {
      // Life is the flight time over the range plus a tenth, so a bullet outlasts its nominal
      // range slightly: range 4400 at speed 1100 gives 4 * 1.1 = 4.4.
      fire.m_expireTime = p.weaponFireRange / p.weaponFireSpeed * 1.1f;
      // The error is added to each component and the sum is not normalised, so a disturbed bullet
      // also changes speed a little: (0, 0, 1) plus (0.01, -0.02, 0.02) flies along (0.01, -0.02,
      // 1.02). An undisturbed shot takes nothing from the random stream.
      const vector3 d = disturb ? direction + wfDrawAimError() : direction;
      fire.setVelocity(d * p.weaponFireSpeed);
      break;
    }
    case WeaponFireType::InstantHit:
      fire.m_expireTime = p.weaponFireLifetime;
      fire.setVelocity(vector3::zero);
      break;
    default:  // a sphere burst takes its radius from the weapon type in initialize
      fire.m_expireTime = p.weaponFireLifetime;
      break;
  }
}

}  // namespace

// ---- weapon-fire types ------------------------------------------------------------------------

WeaponFireStatic::WeaponFireStatic(const std::string& name) : SobStatic(name, SobType::WeaponFire) {
  m_bounds = Collision::Sphere(vector3::zero, kFireRadius);
}

// A fresh type is held by the unique_ptr until its file has loaded, so a failure frees it, while
// success releases it to the caller. An existing object of another class is refused before
// anything is read. When an existing type fails to load, null is returned but the object itself is
// not deleted.
SobStatic* WeaponFireStatic::Create(const std::string& name, SobStatic* existing) {
  std::unique_ptr<WeaponFireStatic> fresh;
  auto* target = dynamic_cast<WeaponFireStatic*>(existing);
  if (existing != nullptr && target == nullptr) return nullptr;
  if (target == nullptr) {
    fresh = std::make_unique<WeaponFireStatic>(name);
    target = fresh.get();
  }
  if (!target->LoadWeaponFire(name)) {
    dbTracef("WEAPON FIRE ERROR: Could not load weapon fire %s", name.c_str());
    return nullptr;
  }
  return fresh != nullptr ? fresh.release() : target;
}

bool WeaponFireStatic::LoadWeaponFire(const std::string& name) {
  char path[FILEPATH_SIZE];
  if (!solDefinitionPath(path, SobType::WeaponFire, name.c_str(), "wf")) return false;
  m_definitionTimeStamp = staticFileStamp(path);
  // The script state is set only around this run and must be reset before any return below. The
  // same file is then loaded a second time as a LuaConfig, from which the keys are read.
  sctSetState(SCT_STATE_WEAPON_FIRE_LOAD);
  sctScriptRun(path, false);
  sctResetState();
  LuaConfig config("");
  if (!config.LoadFile(path)) return false;

  const WeaponsUpCalls& calls = weaponsUpCalls();
  for (int kind = 0; kind < EffectTypeCount; ++kind) {
    // Values are written into the type's present effects. When a type is refilled, an fx or sound
    // key that has gone from the file therefore leaves the earlier value in place.
    Effect& e = m_effects[kind];
    const std::string prefix = kPrefixes[kind];
    char fx[256];
    // The effect key has no underscore between prefix and name, unlike the others: "bulletfx" but
    // "bullet_sfx" and "bullet_nlips".
    if (config.GetString((prefix + "fx").c_str(), fx, sizeof fx)) {
      e.fx = fx;
      calls.loadEffectType(fx);
    }
    std::string sound;
    if (config.GetString((prefix + "_sfx").c_str(), sound) && !sound.empty()) {
      e.sound = "data:sound/sfx/etg/" + sound;
      Universe::loadPatch(e.sound.c_str());
    }
    // The muzzle effect has no level of detail, scale clamp or far mode.
    if (kind == Fire) continue;
    config.GetFloat((prefix + "_nlips").c_str(), e.nlips);
    float clamp[2];
    // The clamp is taken only when both numbers are there; otherwise the minimum and maximum stay
    // as they were.
    if (config.GetFloatArray((prefix + "_clamp").c_str(), clamp, 2) == 2) {
      e.clamp[0] = clamp[0];
      e.clamp[1] = clamp[1];
    }
    config.GetBool((prefix + "_sm").c_str(), e.farMode);
  }
  config.GetString("deathtype", m_deathType);
  if (config.GetString("scartype", m_scarType)) calls.scarTypeGet(m_scarType.c_str());
  return true;
}

void WeaponFireStatic::scarSob(Sob* victim, const vector3& direction, const vector3& point, const vector3& normal,
                               float damage) const {
  // Scarring runs inside the hit tests, never nested, so one list serves every call.
  static std::vector<Sob*> connected;
  connected.clear();
  findConnectedSobs(victim, connected);
  const WeaponHit hit{point, direction, normal, damage, this};
  // Without a universe the hit is stamped with time 0.
  const float time = universe != nullptr ? universe->getTotalTime() : 0.0f;
  for (Sob* sob : connected) weaponsUpCalls().onWeaponHit(sob, m_scarType.c_str(), hit, time);
}

void findConnectedSobs(Sob* sob, std::vector<Sob*>& out) {
  if (sob == nullptr) return;
  out.push_back(sob);
}

// ---- the weapon-fire base --------------------------------------------------------------------------

WeaponFire::WeaponFire(const char* fireName, Sob* owner) : SobZeroMassBody(SobType::WeaponFire, fireName, false) {
  // Only the owner's id is kept, not a pointer, so the owner may die while the fire is in flight.
  // The player index is copied now for the same reason, and stays -1 when the owner has no mesh or
  // no player.
  if (owner != nullptr) {
    m_pOwner = owner->getSobID();
    if (SobWithMesh* mesh = owner->getSobMeshPtr())
      if (Player* player = mesh->getPlayerOwner()) m_playerIndex = player->getPlayerIndex();
  }
  Visibility* visibility = getVisibility();
  for (unsigned player = 0; player < visibility->getPlayerCount(); ++player) visibility->visualSpot(player);
}

WeaponFire::~WeaponFire() {
  // Effect handle 0 means that no effect was started.
  if (m_effect != 0) weaponsUpCalls().deleteEffect(this, m_effect);
}

WeaponFire::WeaponFire(SaveGameData* data) : SobZeroMassBody(SobType::WeaponFire, data) {}

// The order of the rows is the order in the save. The weapon type pointer and the effect handle
// have no row, as they mean nothing in another run; postRestore looks the type up again from
// m_weaponName.
const SaveData WeaponFire::kSaveRows[8] = {
    VR2_SAVE_ROW(WeaponFire, m_weaponName, 1, 0, SK_Strings, SDF_Deterministic),
    VR2_SAVE_ROW(WeaponFire, m_type, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(WeaponFire, m_playerIndex, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(WeaponFire, m_pOwner, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(WeaponFire, m_weaponOwnerID, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(WeaponFire, m_accurate, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(WeaponFire, m_expireTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(WeaponFire, m_globalDamageMultiplier, 1, 4, SK_Records, SDF_Deterministic),
};
static_assert(sizeof(WeaponFireType) == 4 && sizeof(float) == 4, "saved as 32-bit fields");

bool WeaponFire::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "WeaponFire", kSaveRows, 8) && SobZeroMassBody::save(data, type);
}

// Reads in the order save writes: the described fields, then the body. The fields arrive as raw
// bytes, so the flag, the kind and the player index are put right or checked before the body is
// read and before other code uses them.
bool WeaponFire::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "WeaponFire", kSaveRows, 8)) return false;
  SaveNormaliseBool(m_accurate);
  // Compared as a signed number so that a negative value is caught as well as one past Mine, the
  // last kind.
  const auto kind = static_cast<int32_t>(m_type);
  if (kind < 0 || kind > static_cast<int32_t>(WeaponFireType::Mine)) {
    data->fail("WeaponFire: m_type is no kind of weapon fire");
    return false;
  }
  // The shooter's player (or -1 for none) takes the hit's kill and alliance checks.
  if (!SaveCheckRange(data, "WeaponFire", "m_playerIndex", "a shot's player", m_playerIndex, -1, 15)) return false;
  if (!SobZeroMassBody::restore(data)) return false;
  // Shots are fired unlisted; only a save lists them, for its own use.
  unlistWithBodyAfterLoad();
  return true;
}

void WeaponFire::postRestore() {
  SobZeroMassBody::postRestore();
  m_weaponStatic = WeaponStatic::Create(m_weaponName, nullptr, false);
}

void WeaponFire::initialize(const WeaponStatic* weaponStatic) {
  // A null type is allowed: the name becomes empty, and the hit and result code below tests the
  // pointer before using it.
  m_weaponStatic = weaponStatic;
  m_weaponName = weaponStatic != nullptr ? weaponStatic->getName() : std::string();
}

bool WeaponFire::hitsSob(Sob* victim, const vector3& point, const vector3& normal) {
  if (victim == nullptr) return false;
  // The tests are ordered so that a draw is taken only when needed. An accurate shot, or one whose
  // weapon type always hits this attack family, takes none; an extra draw would shift every later
  // number of the stream.
  bool hit = m_accurate || (m_weaponStatic != nullptr && m_weaponStatic->getAlwaysHit(victim->getStatic()->m_attackFamily));
  if (!hit && victim->getSobType() == SobType::Ship) {
    const auto* type = static_cast<const SobWithMeshStatic*>(victim->getStatic());
    // A type without top speed counts as at rest (its ratio would not be a number).
    const float top = type->m_mainEngineMaxSpeed;
    const float q = top > 0.0f ? victim->getVelocity().length() / top : 0.0f;
    // The faster a ship moves for its type, the likelier an inaccurate shot misses. Below 5% of
    // top speed it hits without a draw; at 15% it hits when the fraction exceeds 0.4, so 6 times
    // in 10; from 30% up it misses. A victim that is not a ship is missed by any inaccurate shot
    // that gets this far.
    hit = q < 0.05f || q < 0.05f + 0.25f * static_cast<float>(Fraction(Draw()));
  }
  if (!hit) return false;
  // The results are applied first because the scar takes their summed damage. A hit that did no
  // damage still scars.
  const float damage = m_weaponStatic != nullptr ? applyResults(m_weaponStatic->m_hitResults, victim, point, normal) : 0.0f;
  if (weaponsUpCalls().isNewScarEnabled()) getFireStatic()->scarSob(victim, getCoordSys().GetCol(2), point, normal, damage);
  return true;
}

float WeaponFire::applyResults(const std::vector<WeaponResult>& results, Sob* victim, const vector3& point,
                               const vector3& normal) {
  if (m_weaponStatic == nullptr) return 0.0f;
  const bool zeroSpeed = m_weaponStatic->fireParameters.weaponFireSpeed == 0.0f;
  float damage = 0.0f;
  // The results run in list order and their damages are summed. They go through s_applier, so a
  // test can watch or replace them.
  for (const WeaponResult& result : results) damage += s_applier(*this, victim, point, normal, result, zeroSpeed);
  return damage;
}

void WeaponFire::applyMissResults(const vector3& point, const vector3& normal) {
  // The victim is null, so an applier must cope with having none. The summed damage is dropped.
  if (m_weaponStatic != nullptr) applyResults(m_weaponStatic->m_missResults, nullptr, point, normal);
}

bool WeaponFire::ShouldIgnore(Sob* sob) const {
  // Null counts as ignored, so the caller can pass on a look-up's result without testing it first.
  if (sob == nullptr) return true;
  if (sob->getSobType() == SobType::DustCloud) return true;
  return sob == m_pOwner.getAliveSobPtr();
}

int WeaponFire::update(float dt) {
  m_expireTime -= dt;
  SobZeroMassBody::update(dt);
  return 0;
}

void WeaponFire::changedPosition() {
  // The sphere is moved before the proxies are updated, so that the collision proxies follow the
  // new position rather than the last one.
  SetBoundingSphere(Collision::Sphere(getPosition(), kFireRadius));
  UpdateCollisionProxies();
}

bool WeaponFire::stoppedByDefenseField(Sob* field, const Collision::Point& point, bool killed) {
  // The type test must come before the static_cast below, which checks nothing itself.
  if (field == nullptr || field->getSobType() != SobType::DefenseField) return false;
  DefenseField::Shot shot;
  shot.projectile = this;
  shot.player = m_playerIndex;
  shot.penetration = m_weaponStatic != nullptr ? m_weaponStatic->penetration : 0.0f;
  Sob* owner = getOwner();
  // A gun on a subsystem counts as fired by the ship that carries it. An owner that is gone or has
  // no ship leaves the shooter null, while the player still comes from the index stored at the
  // spawn.
  if (owner != nullptr && owner->getSobType() == SobType::SubSystem)
    if (SubSystem* sub = owner->getSubSystemPtr()) owner = sub->getShip();
  shot.shooter = owner != nullptr ? owner->getShipPtr() : nullptr;
  return static_cast<DefenseField*>(field)->doCollision(
      shot, killed ? DefenseField::Kind::Bullet : DefenseField::Kind::InstantHit, point);
}

Sob* WeaponFire::getOwnerShip() const {
  Sob* owner = getOwner();
  return owner != nullptr && owner->getSobType() == SobType::Ship ? owner : nullptr;
}

void WeaponFire::computeNlips(const vector3& cameraPosition, const vector3& cameraDirection) {
  // The distance is the depth along the view direction, not the straight line to the fire. Depth
  // 200 with a factor of 0.5 gives 100; anything behind the camera gives 0.
  const float distance = dot(cameraDirection, getInterpolatedGeometricCenter() - cameraPosition);
  setCurrentNlips(distance < 0.0f ? 0.0f : distance * getFireStatic()->getNlips(WeaponFireStatic::Bullet));
}

vector3 wfDrawAimError() {
  vector3 error;
  // Each axis draws its size first and its sign second, and this order must stay for copies of a
  // game to agree. A fraction of 0.5 followed by an odd number gives -0.015. No component is ever
  // 0, so an inaccurate bullet is always disturbed on all three axes.
  for (float* c : {&error.x, &error.y, &error.z}) {
    *c = 0.01f + 0.01f * static_cast<float>(Fraction(Draw()));
    if ((Draw() & 1u) != 0) *c = -*c;
  }
  return error;
}

// ---- spawning ----------------------------------------------------------------------------------------

void wfSetWeaponFireMakerForTests(WeaponFireType type, WeaponFireMaker maker) {
  const int index = static_cast<int>(type);
  // A kind outside the table is ignored.
  if (index >= 0 && index < 5) s_makers[index] = maker;
}

void wfRestoreWeaponFireMakersForTests() {
  for (int i = 0; i < 5; ++i) s_makers[i] = kOwnMakers[i];
}

void wfSetResultApplierForTests(WeaponResultApplier applier) {
  s_applier = applier != nullptr ? applier : &ApplyWeaponResult;
}

WeaponFire* wfSpawnWeaponFire(Sob* owner, const WeaponFireShooter& weapon, const char* fireEventName,
                              WeaponFireType type, const std::string& fireName, const vector3& position,
                              const matrix3& orientation, const WeaponStatic* weaponStatic,
                              const WeaponTargetInfo* target, Sob* targetObject) {
  // The maker and the weapon type are settled before the first draw, so a spawn that fails here or
  // in the maker has taken no number for accuracy or aim.
  const WeaponFireMaker maker = MakerOf(type);
  if (maker == nullptr || weaponStatic == nullptr) return nullptr;
  WeaponFire* fire = maker(fireName, owner, target != nullptr ? *target : WeaponTargetInfo::zero, position, orientation);
  if (fire == nullptr) return nullptr;

  bool accurate = true;
  // With no target object the shot counts as accurate and nothing is drawn. Otherwise one draw
  // decides: accuracy 0.75 passes three shots in four, and 1 passes all, as the fraction stays
  // below 1. An inaccurate bullet then takes six more draws in Launch; other kinds only carry the
  // flag to hitsSob.
  if (targetObject != nullptr)
    accurate = Fraction(Draw()) <= weapon.getAccuracy(targetObject->getStatic()->m_attackFamily);
  fire->setAccurate(accurate);
  fire->m_globalDamageMultiplier = weapon.getDamageMultiplier();
  Launch(*fire, type, *weaponStatic, orientation.GetRow(2), !accurate);
  fire->m_type = type;
  fire->m_weaponOwnerID = weapon.getWeaponIndex();
  // Called after Launch and after the kind and owner index are set, so a kind's own initialize
  // sees them and can override the life or motion given there.
  fire->initialize(weaponStatic);

  const WeaponsUpCalls& calls = weaponsUpCalls();
  // Effects and events come last because they are handed the finished fire, or its type. The
  // muzzle effect gets the undisturbed direction, even for an inaccurate bullet.
  calls.fireEffect(*fire->getFireStatic(), owner, position, orientation.GetRow(2));
  calls.fireEvent(fire, 1.0f, owner, fireEventName != nullptr ? fireEventName : "");
  if (type != WeaponFireType::InstantHit) fire->setEffect(calls.bulletEffect(*fire));
  // Of the weapon fire, only a beam tells the mission scripts' watches that it fired.
  if (type == WeaponFireType::InstantHit) wfMarkWeaponFireEvent(owner, targetObject, weaponStatic);
  return fire;
}

WeaponFire* wfSpawnWeaponFireWithoutWeapon(const WeaponStatic* weaponStatic, const vector3& position,
                                           const vector3& direction, const matrix3& orientation, int32_t playerIndex) {
  if (weaponStatic == nullptr) return nullptr;
  const WeaponFireType type = weaponStatic->weaponFireType;
  const WeaponFireMaker maker = MakerOf(type);
  if (maker == nullptr) return nullptr;
  WeaponFire* fire = maker(weaponStatic->weaponFireName, nullptr, WeaponTargetInfo::zero, position, orientation);
  if (fire == nullptr) return nullptr;
  // With a null owner the constructor finds no player, so the caller's index is stored here. The
  // damage multiplier stays 1 and the weapon index -1.
  fire->m_playerIndex = playerIndex;
  fire->setAccurate(true);
  // The flight direction is given apart from the orientation and is never disturbed. There is no
  // muzzle effect or fire event, as no weapon fires.
  Launch(*fire, type, *weaponStatic, direction, false);
  fire->m_type = type;
  fire->initialize(weaponStatic);
  fire->setEffect(weaponsUpCalls().bulletEffect(*fire));
  return fire;
}

void weaponFireFillUpCalls(WorldUpCalls& world) {
  // A fire without a player has index -1, which reaches the caller as the largest unsigned value.
  world.weaponFirePlayer = [](const WeaponFire* fire) { return static_cast<unsigned>(fire->m_playerIndex); };
  // The pointer leads into the fire type's own string, so it holds only while that type lives and
  // is not loaded again.
  world.weaponFireDeathEffect = [](const WeaponFire* fire) { return fire->getFireStatic()->getDeathType().c_str(); };
  world.createWeaponFireStatic = &WeaponFireStatic::Create;
}
