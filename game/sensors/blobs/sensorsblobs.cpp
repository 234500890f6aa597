/*
 * Clusters nearby space objects into spheres for the sensors view and draws them. AddObjects turns
 * each object into a blob, merges the blobs in order of distance from the origin and keeps those
 * in the frustum; sort then orders them by distance to the camera. renderPrepare must follow once
 * per build: it picks templates, measures screen targets and starts battle pings, and both draw
 * passes and addMetaSelTargs read what it left in the blobs. Templates, sweep clock and battle
 * radius are statics shared between arrays.
 */
#include "game/sensors/blobs/sensorsblobs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "core/debug.h"
#include "game/commands/attackcommand.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/player.h"
#include "game/sensors/overlay/atisobs.h"
#include "game/sensors/overlay/tacticaloverlay.h"
#include "game/sensors/pings/pings.h"
#include "game/sensors/selector.h"
#include "game/sensors/seltarg.h"
#include "game/squadrons/squadron.h"
#include "game/ships/resource.h"
#include "game/ships/ship.h"
#include "game/view/camera.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/visibility.h"
#include "game/world/universe.h"
#include "lua/luaconfig.h"

namespace {

constexpr const char* kBlobFile = "data:UI\\SensorsManager\\Blobs.lua";

// A function-local static is built on first use, so the holder exists whatever order other
// translation units initialise in. Blobs keep raw pointers into the table it owns, and these go
// stale once a start-up or shutdown replaces it.
std::unique_ptr<SensorsBlobTemplates>& templates() {
  static std::unique_ptr<SensorsBlobTemplates> s_templates;
  return s_templates;
}

FixedSizeObjAllocator<SensorsBlob, 1000>& allocator() {
  static FixedSizeObjAllocator<SensorsBlob, 1000> s_allocator;
  return s_allocator;
}

// The sweep clock of the battle pings survives rebuilds.
float s_sweepClock = 0.0f;

float distanceOf(const vector3& a, const vector3& b) {
  const vector3 d = a - b;
  return std::sqrt(dot(d, d));
}

vector4 blend(const vector4& a, const vector4& b, float t) { return a + (b - a) * t; }

// Whether the battle ping template was found at start-up (it is looked up again at each use,
// so a ping manager made anew never leaves a stale template).
bool s_battlePingFound = false;

// The radius of a ship in a battle's sub-blobs: the battle template's padding while it fights.
float s_battleRadius = 0.0f;
// RadiusFunction is a plain function pointer without context, so the padding arrives through
// s_battleRadius, which has to be set before AddObjects is called with this function. Idle ships
// and objects that are no ships give 0, and AddObjects makes no blob for them.
float battleRadius(Sob* sob) {
  const Ship* ship = sob->getShipPtr();
  if (ship == nullptr) return 0.0f;
  return ship->isAttacking() || ship->isBeingAttacked() ? s_battleRadius : 0.0f;
}

// Null for a ship without a squadron, and also when the lookup gives null, since dynamic_cast
// passes a null through.
AttackCommand* attackOf(const Ship& ship) {
  Squadron* squadron = ship.getSquadron();
  return squadron != nullptr ? dynamic_cast<AttackCommand*>(squadron->tryToGetCommand(COMMAND_Attack)) : nullptr;
}

bool anyShared(const Selection& objects, const Selection* other) {
  if (other == nullptr) return false;
  for (uint32_t i = 0; i < objects.size(); ++i)
    if (other->contains(objects[i])) return true;
  return false;
}

// One nonzero channel among the eight is enough: a far alpha of 0.5 with all else at zero still
// counts as an equator. With all at zero render collects no circle for the blob.
bool hasEquator(const ATITemplateBlob& t) {
  const vector4& a = t.colourEquatorNear;
  const vector4& b = t.colourEquatorFar;
  return a.x != 0.0f || a.y != 0.0f || a.z != 0.0f || a.w != 0.0f || b.x != 0.0f || b.y != 0.0f || b.z != 0.0f ||
         b.w != 0.0f;
}

}  // namespace

const ATIVisFlag sbVisibilityFlags[] = {
    {"BVF_ResourceTO", BVF_ResourceTO}, {"BVF_FriendlyTO", BVF_FriendlyTO},   {"BVF_EnemyTO", BVF_EnemyTO},
    {"BVF_BlobName", BVF_BlobName},     {"BVF_MouseOver", BVF_MouseOver},     {"BVF_MouseOverFoot", BVF_MouseOverFoot},
    {"BVF_MovementMode", BVF_MovementMode}, {"BVF_Foreground", BVF_Foreground}, {"BVF_Inside", BVF_Inside},
    {"BVF_RUCount", BVF_RUCount},       {"", 0}};

float sbNearestBlob = 2.0f;
float sbFarthestBlob = 0.1f;
float sbBattlePingSweepTime = 2.0f;

// ---- templates ------------------------------------------------------------------------------------

ATITemplateBlob::ATITemplateBlob(LuaConfig& config, const char* name) : ATITemplate(config, name) {
  // A name that is no table leaves the members at their header defaults. The return has to come
  // before PushTable, which the PopTable at the end balances.
  if (config.GetType(name) != LuaConfig::LT_TABLE) return;
  config.PushTable(name);
  config.GetFloat("protrude", protrude);
  config.GetFloat("borderPadding", borderPadding);
  config.GetBool("clickable", clickable);
  config.GetBool("bandboxable", bandboxable);
  config.GetFloat("metaSelPriority", metaSelPriority);
  atiReadColour(config, "colourNear", colourNear);
  atiReadColour(config, "colourFar", colourFar);
  atiReadColour(config, "colourMouseOverNear", colourMouseOverNear);
  atiReadColour(config, "colourMouseOverFar", colourMouseOverFar);
  atiReadColour(config, "colourFootNear", colourFootNear);
  atiReadColour(config, "colourFootFar", colourFootFar);
  atiReadColour(config, "colourMouseOverFootNear", colourMouseOverFootNear);
  atiReadColour(config, "colourMouseOverFootFar", colourMouseOverFootFar);
  atiReadColour(config, "colourEquatorNear", colourEquatorNear);
  atiReadColour(config, "colourEquatorFar", colourEquatorFar);
  config.GetFloat("equatorScale", equatorScale);
  config.GetFloat("blobColourCurve", blobColourCurve);
  config.GetFloat("blobInsideRadius", blobInsideRadius);
  config.GetString("RUFormatString", ruFormatString);
  config.PopTable();
}

const SensorsBlobTemplates* sbTemplates() { return templates().get(); }

bool sensorsBlobsStartup(const char* file) {
  // Dropping the old state first lets a second start-up replace the first without registering the
  // flag names twice. If the load then fails, the table stays null, so renderPrepare gives the
  // blobs no template and they are not drawn.
  sensorsBlobsShutdown();
  // Resetting these keeps values from an earlier file from carrying over, also when this file does
  // not load.
  sbNearestBlob = 2.0f, sbFarthestBlob = 0.1f, sbBattlePingSweepTime = 2.0f;
  LuaConfig config("Blobs");
  if (!config.LoadFile(file)) {
    dbTracef("%s did not load; the sensors view has no blobs", file);
    return false;
  }
  ATIPossibleVisFlagsAdd(sbVisibilityFlags);
  config.GetFloat("sbNearestBlob", sbNearestBlob);
  config.GetFloat("sbFarthestBlob", sbFarthestBlob);
  config.GetFloat("sbBattlePingSweepTime", sbBattlePingSweepTime);
  auto made = std::make_unique<SensorsBlobTemplates>();
  made->friendlies = ATITemplateBlob(config, "friendlies");
  made->allies = ATITemplateBlob(config, "allies");
  made->enemies = ATITemplateBlob(config, "enemies");
  made->resources = ATITemplateBlob(config, "resources");
  made->objective = ATITemplateBlob(config, "objective");
  made->unknownEnemy = ATITemplateBlob(config, "unknownEnemy");
  made->battle = ATITemplateBlob(config, "battle");
  // sbTemplates sees the new table only from here on, when all its templates have been filled.
  templates() = std::move(made);
  PingManager* pings = PingManager::Instance();
  // This flag is set nowhere else, so the ping manager must already hold its battle template when
  // start-up runs. Otherwise battles get no pings until the next start-up, though their sub-blobs
  // and status events still appear.
  s_battlePingFound = pings != nullptr && pings->findTemplate("battle") != nullptr;
  return true;
}

bool sensorsBlobsStartup() { return sensorsBlobsStartup(kBlobFile); }

bool sensorsBlobsShutdown() {
  // Start-up registers the flag names only on the path that also makes the table, so a non-null
  // table tells that there is something to remove. A repeated shutdown or one after a failed load
  // skips it.
  if (templates() != nullptr) ATIPossibleVisFlagsRemove(sbVisibilityFlags);
  templates().reset();
  s_battlePingFound = false;
  return true;
}

// ---- one blob ---------------------------------------------------------------------------------------

void* SensorsBlob::operator new(std::size_t) {
  // The size argument is ignored because the slots are made for SensorsBlob itself; a larger
  // derived type must not be allocated through here.
  void* slot = allocator().Allocate();
  if (slot == nullptr) dbFatalf("The sensors blobs' allocator has no memory");
  return slot;
}

void SensorsBlob::operator delete(void* slot) { allocator().Deallocate(slot); }

// Counters, best visibility and the named ship start afresh, but this method only adds flags, so
// it relies on a new blob whose flags are still 0. With a null player each ship counts as an enemy
// and the visibility stays 0.
void SensorsBlob::itemize(const Player* player) {
  shipCount = RUs = resourceCount = friendlyCount = alliedCount = enemyCount = 0;
  bestVisibility = 0;
  namedShip = nullptr;
  float namePriority = 0.0f;
  const int32_t index = player != nullptr ? player->getPlayerIndex() : -1;
  for (uint32_t i = 0; i < objects.size(); ++i) {
    Sob* sob = objects[i];
    if (index >= 0 && sob->getVisibility() != nullptr)
      bestVisibility = std::max(bestVisibility, sob->getVisibility()->getLevel(static_cast<unsigned>(index)));
    const SobType type = sob->getSobType();
    if (type == SobType::Ship) {
      auto* ship = static_cast<Ship*>(sob);
      ++shipCount;
      if (ship->isAttacking()) flags |= Attacking;
      if (ship->isBeingAttacked()) flags |= BeingAttacked;
      const SobStatic* s = sob->getStatic();
      // Strictly greater, from a start of 0: ships with priority 0 or less never name the blob,
      // and on a tie the earlier one stays. Priorities 0, 3, 3 pick the second ship.
      if (s != nullptr && s->m_blobNamePriority > namePriority) {
        namePriority = s->m_blobNamePriority;
        namedShip = ship;
      }
      // The ally mask holds one bit per player index, so an owner with index 2 is tested against
      // 4; the check for a negative index keeps the shift defined. Ships without an owner end up
      // among the enemies.
      const Player* owner = ship->getPlayerOwner();
      if (owner != nullptr && owner == player) {
        ++friendlyCount;
      } else if (owner != nullptr && player != nullptr && owner->getPlayerIndex() >= 0 &&
                 (player->getAllies() & (1u << owner->getPlayerIndex())) != 0) {
        ++alliedCount;
        flags |= SharedVision;
      } else {
        ++enemyCount;
      }
    } else if (type == SobType::Asteroid || type == SobType::Salvage) {
      const auto* resource = static_cast<const Resource*>(sob);
      // The raw value is divided by 1024 for each object before adding, which drops each fraction
      // separately: two resources of raw 1536 add 1 each and total 2, not 3.
      RUs += resource->getResourceValue().raw >> 10;
      ++resourceCount;
      // One resource at level 2 or more is enough to let render print the blob's whole RU total.
      if (index >= 0 && sob->getVisibility() != nullptr && sob->getVisibility()->getLevel(static_cast<unsigned>(index)) >= 2)
        flags |= ResourceSeen;
    }
  }
}

// ---- building ---------------------------------------------------------------------------------------

namespace {
// Merges d into j when it lies within j by the rules of the scans (keep = 1 - protrude).
void mergeInto(SensorsBlob* j, SensorsBlob* d, bool forward, float keep) {
  // Radius 0 marks a blob already merged into another. It stays in the vector, so the scans must
  // step over it, until AddObjects deletes it.
  if (d->radius == 0.0f) return;
  // A larger blob further on is not swallowed by a smaller one; it gets its own turn later, and
  // its backward scan may then take this one instead.
  if (forward && d->radius > j->radius) return;
  // With radii 100 and 40 and protrude 0.25, keep is 0.75 and f is 70: a centre 69 away merges,
  // and the small sphere sticks out by 9, less than a quarter of its radius. With protrude 1 the
  // centre only has to lie inside j.
  const float f = j->radius - d->radius * keep;
  if (!(f > 0.0f) || !(distanceOf(j->position, d->position) < f)) return;
  // Only the objects move over. The position and radius of j stay as they were, so a merge never
  // widens its reach and the bound in sbMergeBlobsByKey holds for the whole scan.
  d->radius = 0.0f;
  for (uint32_t k = 0; k < d->objects.size(); ++k) j->objects.push_back(d->objects[k]);
}
}  // namespace

void sbMergeBlobs(std::vector<SensorsBlob*>& blobs, float protrude) {
  const float keep = 1.0f - protrude;
  const std::size_t n = blobs.size();
  for (std::size_t j = 0; j < n; ++j) {
    SensorsBlob* blob = blobs[j];
    if (blob->radius == 0.0f) continue;
    // The index is unsigned, so the test comes before the decrement takes effect in the body: i
    // runs from j - 1 down to 0, and for j = 0 the body does not run.
    for (std::size_t i = j; i-- > 0;) mergeInto(blob, blobs[i], false, keep);
    for (std::size_t k = j + 1; k < n; ++k) mergeInto(blob, blobs[k], true, keep);
  }
}

// The blobs must be sorted by ascending key, and the key must still be the distance from the
// origin. AddObjects later overwrites it with a camera distance, after which this merge no longer
// applies.
void sbMergeBlobsByKey(std::vector<SensorsBlob*>& blobs, float protrude) {
  const float keep = 1.0f - protrude;
  // Two blobs are never farther apart than their keys (distances from the origin) differ, and
  // a merge needs them nearer than f = radius(j) - radius(d) x keep, which is at most
  // radius(j) + reach. So each scan stops at the first blob whose key differs by more than that
  // bound (widened a little for rounding): every blob beyond it differs by more still.
  float largest = 0.0f;
  for (const SensorsBlob* blob : blobs) largest = std::max(largest, blob->radius);
  // Only a protrude above 1 makes keep negative and lets blobs merge beyond j's own radius. With
  // protrude 1.5 and a largest radius of 200, reach is 100.
  const float reach = keep < 0.0f ? -keep * largest : 0.0f;
  const std::size_t n = blobs.size();
  for (std::size_t j = 0; j < n; ++j) {
    SensorsBlob* blob = blobs[j];
    if (blob->radius == 0.0f) continue;
    // Continuing that case, a blob of radius 50 gets the bound 150 x 1.001 + 1 = 151.15.
    const float bound = (blob->radius + reach) * 1.001f + 1.0f;
    for (std::size_t i = j; i-- > 0;) {
      if (blob->key - blobs[i]->key > bound) break;
      mergeInto(blob, blobs[i], false, keep);
    }
    for (std::size_t k = j + 1; k < n; ++k) {
      if (blobs[k]->key - blob->key > bound) break;
      mergeInto(blob, blobs[k], true, keep);
    }
  }
}

bool sbSweepPasses(float extent, float previous, float clock, float sweepTime, float originDistance) {
  // Written as a negated comparison so that zero, negative and NaN sweep times all stop before the
  // division.
  if (!(sweepTime > 0.0f)) return false;
  // The lower end is included and the upper is not, so consecutive frames meet without a gap or a
  // double hit. With extent 1000, sweep time 2 and a clock going from 0.5 to 0.6, distances from
  // 250 up to but not including 300 pass.
  return extent * previous / sweepTime <= originDistance && originDistance < extent * clock / sweepTime;
}

// Merging happens within one call only: blobs left by an earlier call keep apart from the new
// ones, while m_extent goes on growing until Clear. The working list is a shared static, so a
// radius function must not start another build.
void SensorsBlobArray::AddObjects(const Camera* camera, const Player* player, RadiusFunction radius, int count,
                                  const Selection* const* selections, const SensorsBlobCreationParams& params) {
  static std::vector<SensorsBlob*> s_building;
  s_building.clear();
  m_player = player;
  for (int s = 0; s < count; ++s) {
    const Selection& selection = *selections[s];
    for (uint32_t i = 0; i < selection.size(); ++i) {
      Sob* sob = selection[i];
      const float r = radius(sob);
      if (!(r > 0.0f)) continue;
      auto* blob = new SensorsBlob;
      blob->position = sob->getInterpolatedGeometricCenter();
      blob->radius = r;
      blob->key = std::sqrt(dot(blob->position, blob->position));
      blob->objects.push_back(sob);
      s_building.push_back(blob);
    }
  }
  // The merge result depends on the order, so the stable sort lets objects at equal distances keep
  // their selection order and gives the same blobs for the same input.
  std::stable_sort(s_building.begin(), s_building.end(), &SensorsBlob::sortCB);
  sbMergeBlobsByKey(s_building, params.protrude);
  Frustum frustum;
  if (camera != nullptr) camera->createFrustum(frustum);
  for (SensorsBlob* blob : s_building) {
    if (blob->radius == 0.0f) {
      delete blob;
      continue;
    }
    blob->originDistance = blob->key;
    // Taken before the frustum test, so the sweep and the colour range do not change with where
    // the camera looks. A blob at distance 900 with radius 100 raises the extent to 1000.
    m_extent = std::max(m_extent, blob->originDistance + blob->radius);
    if (camera != nullptr && !frustum.isSphereInside(blob->position, blob->radius)) {
      delete blob;
      continue;
    }
    if (camera != nullptr) {
      const vector3 d = blob->position - camera->getPosition();
      // From here the key is the squared distance to the camera, which is why the draw passes take
      // its root. The origin distance was saved above for the battle sweep.
      blob->key = dot(d, d);
    }
    blob->itemize(player);
    blob->flags &= ~static_cast<uint32_t>(SensorsBlob::Selected);
    m_blobs.push_back(blob);
  }
  s_building.clear();
}

// Needed after AddObjects, whose blobs are still in order of origin distance although their keys
// now measure from the camera. renderBackground relies on this order to draw far blobs first.
void SensorsBlobArray::sort() { std::stable_sort(m_blobs.begin(), m_blobs.end(), &SensorsBlob::sortCB); }

// The two mouse pointers refer to blobs deleted here and so must go with them. The extent returns
// to 0 because AddObjects only ever raises it.
void SensorsBlobArray::Clear() {
  for (SensorsBlob* blob : m_blobs) delete blob;
  m_blobs.clear();
  m_mouseOver = m_mouseOverFoot = nullptr;
  m_extent = 0.0f;
}

// ---- drawing ----------------------------------------------------------------------------------------

bool SensorsBlobArray::prepare(SensorsBlob& blob, const Camera* camera, const SensorsInterfaceState& ui) {
  if (camera != nullptr) {
    SelTarg target;
    target.compute(blob.position, blob.radius, matrix3(), 1.0f, camera);
    blob.screenX = target.x, blob.screenY = target.y, blob.screenRadius = target.radius, blob.screenDepth = target.depth;
    blob.onScreen = target.isOnScreen();
    // An off-screen blob leaves with centre and drawnRadius not updated; addMetaSelTargs and the
    // draw passes test onScreen before using it.
    if (!blob.onScreen) return false;
  } else {
    blob.onScreen = true;
  }
  // When several blobs share objects with the mouse selection, the last one prepared wins, so a
  // battle sub-blob can take the highlight from the blob it came from.
  if (anyShared(blob.objects, ui.mouseOver)) m_mouseOver = &blob;
  vector3 centre;
  const float extent = blob.objects.getInterpolatedExtents(nullptr, nullptr, &centre);
  blob.centre = centre;
  blob.drawnRadius = extent + (blob.blobTemplate != nullptr ? blob.blobTemplate->borderPadding : 0.0f);
  return true;
}

void SensorsBlobArray::renderPrepare(float dt, const Camera* camera) {
  m_mouseOver = nullptr;
  if (m_blobs.empty()) return;
  float previous = s_sweepClock;
  s_sweepClock = previous + dt;
  // The clock wraps only in the frame after it passed the sweep time, so the front reaches the rim
  // first. With sweep time 2, a clock at 2.05 and dt 0.1, the next window runs from 0 to 0.15.
  if (previous > sbBattlePingSweepTime) {
    s_sweepClock -= sbBattlePingSweepTime;
    previous = 0.0f;
  }
  // The true extent is kept aside for the sweep test, as m_extent is overwritten just below with
  // the far end of the colour range. A second call without a rebuild would start from that scaled
  // value.
  const float reach = m_extent;
  m_near = reach * sbNearestBlob;
  m_extent = reach * sbFarthestBlob;
  // The range is negative with the default factors: for reach 1000 the ends are 2000 and 100, the
  // range is -1900, and a distance of 1050 gives (1050 - 2000) / -1900 = 0.5. A zero range becomes
  // 1 to keep the division defined.
  m_range = m_extent - m_near != 0.0f ? m_extent - m_near : 1.0f;
  SensorsInterfaceState ui;
  sensorsUpCalls().interfaceState(&ui);
  const SensorsBlobTemplates* t = sbTemplates();
  // The battle sub-blobs join the array after the blobs they came from, keeping their template.
  const std::size_t built = m_blobs.size();
  // addBattlePings appends to m_blobs during this loop, hence the fixed count and the index. The
  // reference to the blob survives a reallocation because the vector holds pointers.
  for (std::size_t i = 0; i < built; ++i) {
    SensorsBlob& blob = *m_blobs[i];
    // The first match wins: one asteroid among ten friendly ships gives the resources look. A blob
    // that matches nothing gets null and is neither drawn nor offered as a target. The choice must
    // precede prepare, which adds the template's padding.
    blob.blobTemplate = t == nullptr                ? nullptr
                        : blob.resourceCount > 0   ? &t->resources
                        : blob.friendlyCount > 0   ? &t->friendlies
                        : (blob.flags & SensorsBlob::SharedVision) != 0 ? &t->allies
                                                                        : nullptr;
    if (!prepare(blob, camera, ui)) continue;
    if ((blob.flags & (SensorsBlob::BeingAttacked | SensorsBlob::Attacking)) != 0 &&
        sbSweepPasses(reach, previous, s_sweepClock, sbBattlePingSweepTime, blob.originDistance))
      addBattlePings(blob, camera);
  }
  for (std::size_t i = built; i < m_blobs.size(); ++i) prepare(*m_blobs[i], camera, ui);
}

void SensorsBlobArray::addBattlePings(const SensorsBlob& blob, const Camera* camera) {
  const SensorsBlobTemplates* t = sbTemplates();
  if (t == nullptr) return;
  // Attackers and targets may lie outside the blob's own objects, so they are gathered too before
  // the group is split again into battles.
  Selection fighting;
  fighting.append(blob.objects);
  for (uint32_t i = 0; i < blob.objects.size(); ++i) {
    Ship* ship = blob.objects[i]->getShipPtr();
    if (ship == nullptr) continue;
    fighting.append(ship->m_shipsAttacking);
    if (!ship->isAttacking()) continue;
    if (const AttackCommand* attack = attackOf(*ship)) {
      const Selection& targets = attack->getTargetList();
      for (uint32_t k = 0; k < targets.size(); ++k)
        if (targets[k]->getSobType() == SobType::Ship) fighting.push_back(targets[k]);
    }
  }
  SensorsBlobArray battles;
  s_battleRadius = t->battle.borderPadding;
  const Selection* lists[] = {&fighting};
  battles.AddObjects(camera, m_player, &battleRadius, 1, lists, t->battle.params());
  PingManager* pings = PingManager::Instance();
  const ATITemplatePing* pingTemplate = s_battlePingFound && pings != nullptr ? pings->findTemplate("battle") : nullptr;
  for (SensorsBlob* sub : battles.m_blobs) {
    // Both balances are summed from m_player's side: allied ships subtract their m_damageDone and
    // add their m_recentHealthChanges, the others do the reverse.
    float damageBalance = 0.0f, healthBalance = 0.0f;
    int32_t newlyReported = 0, alreadyReported = 0;
    Selection enemies;
    for (uint32_t i = 0; i < sub->objects.size(); ++i) {
      Ship* ship = sub->objects[i]->getShipPtr();
      if (ship == nullptr) continue;
      if (!Ship::playersAllied(ship->getPlayerOwner(), m_player)) {
        enemies.push_back(ship);
        damageBalance += ship->m_damageDone;
        healthBalance -= ship->m_recentHealthChanges;
        continue;
      }
      damageBalance -= ship->m_damageDone;
      healthBalance += ship->m_recentHealthChanges;
      if (AttackCommand* attack = attackOf(*ship)) {
        if (attack->isBattleReported()) {
          ++alreadyReported;
        } else {
          ++newlyReported;
          attack->setBattleReported();
        }
      }
    }
    float value;
    // Both must be nonzero, which also guards the division. A health balance of -50 and a damage
    // balance of 100 give 0.5 x (-50 - 100) = -75. Otherwise no event goes out and the ping gets
    // the nonzero balance, or 1 if both are zero.
    if (damageBalance != 0.0f && healthBalance != 0.0f) {
      value = std::fabs(healthBalance / damageBalance) * (healthBalance - damageBalance);
      if (GameEventSys* events = GameEventSys::Instance())
        events->PublishEvent(NDGameEvent_BattleStatus(m_player, value, static_cast<int32_t>(sub->objects.size()),
                                                      newlyReported > alreadyReported));
    } else {
      value = healthBalance != 0.0f ? healthBalance : damageBalance != 0.0f ? damageBalance : 1.0f;
    }
    // Without an enemy the sub-blob keeps its null template, which the loop at the end takes as
    // the sign to delete it.
    if (enemies.empty()) continue;
    sub->blobTemplate = &t->battle;
    if (pingTemplate != nullptr) {
      const uint32_t id = pings->addSelectionPing(L"battle", pingTemplate, enemies);
      pings->setPingParameter(id, 0, value);
    }
  }
  // The sub-blobs are drawn with the others until the next build.
  for (SensorsBlob* sub : battles.m_blobs) {
    if (sub->blobTemplate != nullptr)
      m_blobs.push_back(sub);
    else
      delete sub;
  }
  // The surviving sub-blobs now belong to m_blobs. Emptying the list keeps the destructor of
  // battles from deleting them as well.
  battles.m_blobs.clear();
}

// Has to run after renderPrepare, which sets onScreen, centre and drawnRadius. The target is
// measured anew because the click area follows the padded extents of the objects, not the merge
// radius.
void SensorsBlobArray::addMetaSelTargs(const Camera* camera, Selector& selector) {
  if (camera == nullptr) return;
  for (const SensorsBlob* blob : m_blobs) {
    if (!blob->onScreen || blob->blobTemplate == nullptr || !(blob->blobTemplate->metaSelPriority > 0.0f)) continue;
    SelTarg target;
    target.compute(blob->centre, blob->drawnRadius, matrix3(), 1.0f, camera);
    const SensorsBlobCreationParams params = blob->blobTemplate->params();
    selector.addMetaSelTarg(blob->objects, target.x, target.y, target.radius, target.depth, params.flags,
                            static_cast<uint32_t>(params.priority));
  }
}

void SensorsBlobArray::renderBackground(float alpha, const Camera* camera) {
  for (auto it = m_blobs.rbegin(); it != m_blobs.rend(); ++it) {
    const SensorsBlob& blob = **it;
    if (blob.blobTemplate == nullptr || !blob.onScreen || camera == nullptr) continue;
    const ATITemplateBlob& t = *blob.blobTemplate;
    const float fraction = std::clamp((std::sqrt(blob.key) - m_near) / m_range, 0.0f, 1.0f);
    // The exponent bends the blend: fraction 0.5 with a curve of 2 gives 0.25, three quarters of
    // the near colour.
    const float curve = std::pow(fraction, t.blobColourCurve);
    const bool over = &blob == m_mouseOver;
    vector4 colour = blend(over ? t.colourMouseOverNear : t.colourNear, over ? t.colourMouseOverFar : t.colourFar, curve);
    colour.w *= alpha;
    uint32_t flags = 0;
    // Both sides are squared, so blobInsideRadius scales the squared radius: with 4 and a radius
    // of 100 the flag is set when the camera is nearer than 200.
    if (blob.key < t.blobInsideRadius * blob.radius * blob.radius) flags |= BVF_Inside;
    ATIParameter parameters[10];
    parameters[0].setColour(&colour);
    const float side = 2.0f * blob.screenRadius;
    t.display3D(camera, blob.position, vector3(blob.radius, blob.radius, blob.radius), side * side, parameters, 10,
                flags, 0.0f);
  }
}

void SensorsBlobArray::render(float alpha, const Camera* camera) {
  m_equators.clear();
  SensorsInterfaceState ui;
  sensorsUpCalls().interfaceState(&ui);
  const uint32_t overlay = TacticalOverlay::exists() ? TacticalOverlay::i()->m_settings : 0u;
  uint32_t common = BVF_Foreground;
  if ((overlay & TO_Resources) != 0) common |= BVF_ResourceTO;
  if ((overlay & TO_Friendly) != 0) common |= BVF_FriendlyTO;
  if ((overlay & TO_Enemy) != 0) common |= BVF_EnemyTO;
  if (ui.moveMode) common |= BVF_MovementMode;
  for (const SensorsBlob* b : m_blobs) {
    const SensorsBlob& blob = *b;
    if (blob.blobTemplate == nullptr || !blob.onScreen || camera == nullptr) continue;
    const ATITemplateBlob& t = *blob.blobTemplate;
    uint32_t flags = common;
    if (blob.bestVisibility > 0) flags |= AVF_Visible;
    if (&blob == m_mouseOver) flags |= BVF_MouseOver;
    ATIParameter parameters[10];
    wchar_t ruText[32] = {};
    if (blob.RUs > 0 && (blob.flags & SensorsBlob::ResourceSeen) != 0) {
      // The longest 32-bit number with its sign and the suffix takes 15 characters, well within
      // the buffer.
      std::swprintf(ruText, 32, L"%d RUs", blob.RUs);
      parameters[7].setText(ruText);
      flags |= BVF_RUCount;
    }
    vector4 nameColour;
    if (blob.namedShip != nullptr && blob.namedShip->getStatic() != nullptr) {
      flags |= BVF_BlobName;
      parameters[8].setText(blob.namedShip->getStatic()->m_displayedName.c_str());
      const Player* owner = blob.namedShip->getPlayerOwner();
      // Only names of ships that are not the player's own, or have no owner, get a colour here;
      // for own ships parameter 9 is left as constructed.
      if (owner != m_player || owner == nullptr) {
        const bool allied = Ship::playersAllied(owner, m_player);
        nameColour = (allied ? ATIAllied : ATIEnemy).healthColourOK;
        parameters[9].setColour(&nameColour);
      }
    }
    const float fraction = std::clamp((std::sqrt(blob.key) - m_near) / m_range, 0.0f, 1.0f);
    const float curve = std::pow(fraction, t.blobColourCurve);
    const bool marked = &blob == m_mouseOverFoot;
    vector4 foot = blend(marked ? t.colourMouseOverFootNear : t.colourFootNear,
                         marked ? t.colourMouseOverFootFar : t.colourFootFar, curve);
    foot.w *= alpha;
    parameters[1].setColour(&foot);
    // The foot's height is measured from the plane y = 0, or from moveOriginY in move mode: a blob
    // at y = 300 with an origin of 100 gives 200.
    const vector3 height(1.0f, blob.position.y - (ui.moveMode ? ui.moveOriginY : 0.0f), 1.0f);
    parameters[2].setVector(&height);
    // Pythagoras gives the circle where the sphere cuts the plane y = 0: radius 500 at height 300
    // leaves 250000 - 90000 = 160000, a circle of radius 400 before equatorScale. At 0 or below
    // the sphere does not cross the plane.
    const float cut = blob.radius * blob.radius - blob.position.y * blob.position.y;
    if (cut > 0.0f && hasEquator(t)) {
      m_equators.push_back({vector3(blob.position.x, 0.0f, blob.position.z), std::sqrt(cut) * t.equatorScale,
                            blend(t.colourEquatorNear, t.colourEquatorFar, curve)});
    }
    const PrimRectangle rect{blob.screenX - blob.screenRadius, blob.screenY - blob.screenRadius, 2.0f * blob.screenRadius,
                             2.0f * blob.screenRadius};
    t.display2D(rect, parameters, 10, flags, 0.0f);
    t.display3D(camera, blob.position, vector3(blob.radius, blob.radius, blob.radius), rect.width * rect.height,
                parameters, 10, flags, 0.0f);
  }
  if (!m_equators.empty()) sensorsUpCalls().drawEquators(m_equators);
}
