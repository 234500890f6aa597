#include "game/sensors/blobs/sensorsblobs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "core/debug.h"
#include "game/players/player.h"
#include "game/sensors/seltarg.h"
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
  sensorsBlobsShutdown();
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
  templates() = std::move(made);
  return true;
}

bool sensorsBlobsStartup() { return sensorsBlobsStartup(kBlobFile); }

bool sensorsBlobsShutdown() {
  if (templates() != nullptr) ATIPossibleVisFlagsRemove(sbVisibilityFlags);
  templates().reset();
  return true;
}

// ---- one blob ---------------------------------------------------------------------------------------

void* SensorsBlob::operator new(std::size_t) {
  void* slot = allocator().Allocate();
  if (slot == nullptr) dbFatalf("The sensors blobs' allocator has no memory");
  return slot;
}

void SensorsBlob::operator delete(void* slot) { allocator().Deallocate(slot); }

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
      const SobStatic* s = sob->getStatic();
      if (s != nullptr && s->m_blobNamePriority > namePriority) {
        namePriority = s->m_blobNamePriority;
        namedShip = ship;
      }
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
      RUs += resource->getResourceValue().raw >> 10;
      ++resourceCount;
      if (index >= 0 && sob->getVisibility() != nullptr && sob->getVisibility()->getLevel(static_cast<unsigned>(index)) >= 2)
        flags |= ResourceSeen;
    }
  }
}

// ---- building ---------------------------------------------------------------------------------------

void sbMergeBlobs(std::vector<SensorsBlob*>& blobs, float protrude) {
  const float keep = 1.0f - protrude;
  auto merge = [&](SensorsBlob* j, SensorsBlob* d, bool forward) {
    if (d->radius == 0.0f) return;
    if (forward && d->radius > j->radius) return;
    const float f = j->radius - d->radius * keep;
    if (!(f > 0.0f) || !(distanceOf(j->position, d->position) < f)) return;
    d->radius = 0.0f;
    for (uint32_t k = 0; k < d->objects.size(); ++k) j->objects.push_back(d->objects[k]);
  };
  const std::size_t n = blobs.size();
  for (std::size_t j = 0; j < n; ++j) {
    SensorsBlob* blob = blobs[j];
    if (blob->radius == 0.0f) continue;
    for (std::size_t i = j; i-- > 0;) merge(blob, blobs[i], false);
    for (std::size_t k = j + 1; k < n; ++k) merge(blob, blobs[k], true);
  }
}

bool sbSweepPasses(float extent, float previous, float clock, float sweepTime, float originDistance) {
  if (!(sweepTime > 0.0f)) return false;
  return extent * previous / sweepTime <= originDistance && originDistance < extent * clock / sweepTime;
}

void SensorsBlobArray::AddObjects(const Camera* camera, const Player* player, RadiusFunction radius, int count,
                                  const Selection* const* selections, const SensorsBlobCreationParams& params) {
  static std::vector<SensorsBlob*> s_building;
  s_building.clear();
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
  std::stable_sort(s_building.begin(), s_building.end(), &SensorsBlob::sortCB);
  sbMergeBlobs(s_building, params.protrude);
  Frustum frustum;
  if (camera != nullptr) camera->createFrustum(frustum);
  for (SensorsBlob* blob : s_building) {
    if (blob->radius == 0.0f) {
      delete blob;
      continue;
    }
    blob->originDistance = blob->key;
    m_extent = std::max(m_extent, blob->originDistance + blob->radius);
    if (camera != nullptr && !frustum.isSphereInside(blob->position, blob->radius)) {
      delete blob;
      continue;
    }
    if (camera != nullptr) {
      const vector3 d = blob->position - camera->getPosition();
      blob->key = dot(d, d);
    }
    blob->itemize(player);
    blob->flags &= ~static_cast<uint32_t>(SensorsBlob::Selected);
    m_blobs.push_back(blob);
  }
  s_building.clear();
}

void SensorsBlobArray::sort() { std::stable_sort(m_blobs.begin(), m_blobs.end(), &SensorsBlob::sortCB); }

void SensorsBlobArray::Clear() {
  for (SensorsBlob* blob : m_blobs) delete blob;
  m_blobs.clear();
  m_mouseOver = nullptr;
  m_extent = 0.0f;
}

// ---- drawing ----------------------------------------------------------------------------------------

void SensorsBlobArray::renderPrepare(float dt, const Camera* camera) {
  if (m_blobs.empty()) return;
  float previous = s_sweepClock;
  s_sweepClock = previous + dt;
  if (previous > sbBattlePingSweepTime) {
    s_sweepClock -= sbBattlePingSweepTime;
    previous = 0.0f;
  }
  const float reach = m_extent;
  m_near = reach * sbNearestBlob;
  m_extent = reach * sbFarthestBlob;
  m_range = m_extent - m_near != 0.0f ? m_extent - m_near : 1.0f;
  const SensorsBlobTemplates* t = sbTemplates();
  for (SensorsBlob* blob : m_blobs) {
    if (camera != nullptr) {
      SelTarg target;
      target.compute(blob->position, blob->radius, matrix3(), 1.0f, camera);
      blob->screenX = target.x, blob->screenY = target.y, blob->screenRadius = target.radius;
      if (!target.isOnScreen()) continue;
    }
    blob->blobTemplate = t == nullptr                ? nullptr
                         : blob->resourceCount > 0   ? &t->resources
                         : blob->friendlyCount > 0   ? &t->friendlies
                         : (blob->flags & SensorsBlob::SharedVision) != 0 ? &t->allies
                                                                          : nullptr;
    vector3 centre;
    const float extent = blob->objects.getInterpolatedExtents(nullptr, nullptr, &centre);
    blob->centre = centre;
    blob->drawnRadius = extent + (blob->blobTemplate != nullptr ? blob->blobTemplate->borderPadding : 0.0f);
    // Battles are announced as the sweep's front passes: the attack records they need are not
    // kept yet, so no blob is marked as fighting.
  }
}

void SensorsBlobArray::renderBackground(float alpha, const Camera* camera) {
  for (auto it = m_blobs.rbegin(); it != m_blobs.rend(); ++it) {
    const SensorsBlob& blob = **it;
    if (blob.blobTemplate == nullptr || camera == nullptr) continue;
    const ATITemplateBlob& t = *blob.blobTemplate;
    const float fraction = std::clamp((std::sqrt(blob.key) - m_near) / m_range, 0.0f, 1.0f);
    const float curve = std::pow(fraction, t.blobColourCurve);
    const bool over = &blob == m_mouseOver;
    vector4 colour = blend(over ? t.colourMouseOverNear : t.colourNear, over ? t.colourMouseOverFar : t.colourFar, curve);
    colour.w *= alpha;
    uint32_t flags = 0;
    if (blob.key < t.blobInsideRadius * blob.radius * blob.radius) flags |= BVF_Inside;
    ATIParameter parameters[10];
    parameters[0].setColour(&colour);
    const float side = 2.0f * blob.screenRadius;
    t.display3D(camera, blob.position, vector3(blob.radius, blob.radius, blob.radius), side * side, parameters, 10,
                flags, 0.0f);
  }
}

void SensorsBlobArray::render(float alpha, const Camera* camera) {
  for (const SensorsBlob* b : m_blobs) {
    const SensorsBlob& blob = *b;
    if (blob.blobTemplate == nullptr || camera == nullptr) continue;
    const ATITemplateBlob& t = *blob.blobTemplate;
    uint32_t flags = BVF_Foreground;
    if (blob.bestVisibility > 0) flags |= AVF_Visible;
    if (&blob == m_mouseOver) flags |= BVF_MouseOver;
    ATIParameter parameters[10];
    wchar_t ruText[32] = {};
    if (blob.RUs > 0 && (blob.flags & SensorsBlob::ResourceSeen) != 0) {
      std::swprintf(ruText, 32, L"%d RUs", blob.RUs);
      parameters[7].setText(ruText);
      flags |= BVF_RUCount;
    }
    const float fraction = std::clamp((std::sqrt(blob.key) - m_near) / m_range, 0.0f, 1.0f);
    const float curve = std::pow(fraction, t.blobColourCurve);
    vector4 foot = blend(t.colourFootNear, t.colourFootFar, curve);
    foot.w *= alpha;
    parameters[1].setColour(&foot);
    const vector3 height(1.0f, blob.position.y, 1.0f);
    parameters[2].setVector(&height);
    const PrimRectangle rect{blob.screenX - blob.screenRadius, blob.screenY - blob.screenRadius, 2.0f * blob.screenRadius,
                             2.0f * blob.screenRadius};
    t.display2D(rect, parameters, 10, flags, 0.0f);
    t.display3D(camera, blob.position, vector3(blob.radius, blob.radius, blob.radius), rect.width * rect.height,
                parameters, 10, flags, 0.0f);
  }
}
