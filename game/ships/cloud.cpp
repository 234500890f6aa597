/*
 * Places and draws the level's clouds and pebbles and can lay the pebbles out on a fixed grid of
 * points. The spawn functions check that the type loads, set position and bounds, and only then
 * hand the object to the world, if there is one. Drawing enters through RenderEnvironmentObject,
 * which picks the class by type tag; each class then decides from its camera distance and the
 * sensors view what to draw. The layout needs its switch turned on before DistributePebbles has
 * any effect.
 */
#include "game/ships/cloud.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "game/ships/dustcloud.h"
#include "game/ships/environment.h"
#include "game/ships/upcalls.h"
#include "game/world/itweak.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"
#include "model/hierarchy/hierarchystatic.h"

using namespace environment;

namespace {

// Takes a pointer to member so that one helper serves both wobble settings; the fallback applies
// while no ITweak instance exists.
float Wobble(float ITweak::DustCloudInfo::*value, float fallback) {
  return ITweak::i() != nullptr ? ITweak::i()->dustCloud.*value : fallback;
}

// The layout's block letters, one row of the grid per line ('#' a point), z growing downwards.
constexpr std::string_view kLayoutRows[] = {
    "#.#..###..###..##...##...###...#....##..#.#..###",
    "#.#..#.#...#...#.#..#.#..#....#.#..#....#.#....#",
    "#.#..#.#...#...#.#..##...##...###..#....###...#.",
    "#.#..#.#...#...#.#..#.#..#....#.#..#....#.#..#..",
    ".#...###..###..##...#.#..###..#.#...##..#.#..###",
};

// Scans the rows top to bottom and left to right, turning each '#' into a point 10 units per
// column and row: column 2 of row 0 becomes (20, 0, 0). The number of '#' must stay equal to
// kPebbleLayoutPoints, since extra ones are dropped and missing ones would leave the end of the
// array unfilled.
struct Layout {
  vector3 points[kPebbleLayoutPoints];
  Layout() {
    int n = 0;
    for (size_t row = 0; row < std::size(kLayoutRows); ++row)
      for (size_t column = 0; column < kLayoutRows[row].size(); ++column)
        if (kLayoutRows[row][column] == '#' && n < kPebbleLayoutPoints)
          points[n++] = vector3(10.0f * static_cast<float>(column), 0.0f, 10.0f * static_cast<float>(row));
  }
};

// Filled during static initialisation; it reads only constexpr data, so it does not depend on the
// order in which other globals are built.
const Layout s_layout;
bool s_layoutEnabled = false;

}  // namespace

// ---- clouds -------------------------------------------------------------------------------------

Cloud::Cloud(const char* type)
    : Sob(SobType::Cloud, type, false),
      m_billboardRender(Wobble(&ITweak::DustCloudInfo::wobbleFrequency, 3.0f),
                        Wobble(&ITweak::DustCloudInfo::wobbleAmplitude, 20.0f)) {
  // Matches the default m_radius of 1000; Spawn replaces both with the radius it is given.
  Collision::Sphere sphere = GetBoundingSphere();
  sphere.radius = 1000.0f;
  SetBoundingSphere(sphere);
  UpdateCollisionProxies();
  m_bAlwaysInRenderList = true;
}

Cloud* Cloud::Spawn(const char* type, const vector3& position, const vector4& colour, float rotation, float radius) {
  if (Sob::staticFor(SobType::Cloud, type) == nullptr) return nullptr;
  auto* cloud = new Cloud(type);
  cloud->setPosition(position);
  cloud->m_radius = radius;
  // The sphere is copied and written back so that only its radius changes. The proxies are
  // refreshed afterwards because they depend on the bounds.
  Collision::Sphere sphere = cloud->GetBoundingSphere();
  sphere.radius = radius;
  cloud->SetBoundingSphere(sphere);
  cloud->UpdateCollisionProxies();
  cloud->m_colour = colour;
  StartBillboard(cloud->m_billboardRender, rotation);
  if (universe != nullptr) universe->addAwakeSob(cloud);
  return cloud;
}

void Cloud::setPosition(const vector3& position) {
  m_position = position;
  changedPosition();
}

void Cloud::render(const Camera* camera, MeshRenderProxy& proxy) {
  if (isLocalFlagSet(LocalOutsideView)) return;
  // The distance limit is waived in the sensors view, so far clouds stay visible there.
  if (!SensorsViewOn() && m_distanceToCamera > getStatic()->m_meshRenderLimit) return;
  m_billboardRender.Render(camera, proxy, m_colour, vector4(0.0f, 0.0f, 0.0f, 0.0f), ModelHierarchy(*this), m_position,
                           m_radius, m_currentNlips, getMeshInstance());
}

// ---- pebbles ------------------------------------------------------------------------------------

Pebble::Pebble(const char* type) : Sob(SobType::Pebble, type, false) { m_bAlwaysInRenderList = true; }

// The position is held twice: the mesh is drawn with m_transform and the dots with m_position, so
// both must change together, before changedPosition runs.
void Pebble::setPosition(const vector3& position) {
  m_position = position;
  m_transform.PutVector3InRow(3, position);
  changedPosition();
}

void Pebble::render(const Camera* camera, MeshRenderProxy& proxy) {
  if (isLocalFlagSet(LocalOutsideView)) return;
  const PebbleStatic* s = getPebbleStatic();
  const float d = m_distanceToCamera;
  const vector4 rgb = s->m_pixelColour;
  if (SensorsViewOn()) {
    // With a fade distance of 1000 and a minimum of 0.2, a pebble at 500 gets alpha 0.5, while one
    // at 900 is raised from 0.1 to 0.2.
    const float alpha = std::max(1.0f - d / s->m_smFadeDistance, s->m_smFadeMinAlpha);
    shipsUpCalls().batchDot(m_position, vector4(rgb.x, rgb.y, rgb.z, alpha), s->m_smPixelSize);
    return;
  }
  if (d < s->m_meshRenderLimit) {
    // The fog colour goes both into the mesh instance's variable and into the render call below.
    vector4 fog(0.0f, 0.0f, 0.0f, 0.0f);
    computeFogColour(fog);
    SetInstanceVariable(getMeshInstance(), "$fogColour", fog);
    if (const HierarchyStatic* hierarchy = ModelHierarchy(*this))
      hierarchy->render(camera, m_transform, proxy, getMeshInstance(), 0, 1.0f, 1.0f, fog, 3);
    // Returns even when there is no hierarchy to draw, so a pebble within mesh range never falls
    // back to a dot.
    return;
  }
  // The fade is measured from the camera, not from the mesh limit: with limits of 2000 and 8000
  // the dot starts at alpha 0.75 and is down to 0.25 at 6000.
  if (d < s->m_dotRenderLimit) {
    const float alpha = std::max(1.0f - d / s->m_dotRenderLimit, 0.0f);
    shipsUpCalls().batchDot(m_position, vector4(rgb.x, rgb.y, rgb.z, alpha), s->m_pixelSize);
  }
}

Pebble* SpawnPebble(const char* type, const vector3& position) {
  if (Sob::staticFor(SobType::Pebble, type) == nullptr) return nullptr;
  auto* pebble = new Pebble(type);
  pebble->setPosition(position);
  if (universe != nullptr) universe->addAwakeSob(pebble);
  return pebble;
}

void EnablePebbleDistribution(int32_t guard) {
  if (guard == kPebbleLayoutGuard) s_layoutEnabled = true;
}

bool PebbleDistributionEnabled() { return s_layoutEnabled; }

const vector3* PebbleLayout() { return s_layout.points; }

void DistributePebbles() {
  if (!s_layoutEnabled || universe == nullptr) return;
  const Selection& pebbles = universe->getAwakeSobsOfType(SobType::Pebble);
  // Exactly as many pebbles as points is not enough; at least one more must be awake.
  if (pebbles.size() <= static_cast<uint32_t>(kPebbleLayoutPoints)) return;
  // The list changes nothing while its members move.
  const std::vector<Sob*> first(pebbles.begin(), pebbles.begin() + kPebbleLayoutPoints);
  for (int j = 0; j < kPebbleLayoutPoints; ++j) {
    const vector3& p = s_layout.points[j];
    first[j]->setPosition(vector3(p.x, p.y, -p.z));
  }
}

// The type tag alone justifies each downcast, so an object must report the SobType of its real
// class.
bool RenderEnvironmentObject(Sob* sob, const Camera* camera, MeshRenderProxy& proxy) {
  switch (sob->getSobType()) {
    case SobType::DustCloud: static_cast<DustCloud*>(sob)->render(camera, proxy); return true;
    case SobType::Cloud: static_cast<Cloud*>(sob)->render(camera, proxy); return true;
    case SobType::Pebble: static_cast<Pebble*>(sob)->render(camera, proxy); return true;
    default: return false;
  }
}

// ---- the statics --------------------------------------------------------------------------------

SobStatic* CloudStaticCreate(const std::string& name, SobStatic* existing) {
  return CreateStatic<CloudStatic>(name, existing, &solLoadCloud, "CLOUD ERROR: Could not load non deterministic cloud %s");
}

SobStatic* PebbleStaticCreate(const std::string& name, SobStatic* existing) {
  return CreateStatic<PebbleStatic>(name, existing, &solLoadPebble, "PEBBLE ERROR, could not load data for %s");
}
