// The drawing of engine trails: once per frame, the trails of the visible ships and missiles
// and the fading orphans as additive camera-facing ribbons coloured by the team's trail colour
// texture, or as a thin line when tiny on screen; then the glows and burns.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "game/players/player.h"
#include "game/players/teamcolour.h"
#include "game/players/teamcolourregistry.h"
#include "game/shipfx/enginetrails.h"
#include "game/shipfx/teamcolours.h"
#include "game/view/camera.h"
#include "game/view/viewer.h"
#include "game/world/interpolator.h"
#include "game/world/itweak.h"
#include "game/world/sob/selection.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "render/rndtable.h"
#include "render/texregistry.h"
#include "render/texture.h"

namespace {

// Used twice: ownerTiny compares the spread of the nozzles with it to merge their trails, and
// EngineTrail::render compares one trail's width with it to choose line or ribbon.
constexpr float kTinyScreen = 3.0f / 1024.0f;

// Null until engineTrailSetExtraDraw is called; the frame then ends after the trails.
EngineTrailExtraDraw s_extraDraw = nullptr;

// The trail colour texture of a team-colour handle; null without a renderer or registry.
Texture* TrailColourTexture(uint32_t handle) {
  TeamColourRegistry* colours = TeamColourRegistry::Instance();
  return colours != nullptr ? teamTrailColourTexture(colours->GetTeamColour(handle)) : nullptr;
}

// Binds the handle's trail colour texture on unit 0 unless it is the one bound last.
void BindTrailColour(uint32_t handle, const Texture*& last) {
  Texture* texture = TrailColourTexture(handle);
  // A missing texture leaves both the binding and last as they were. Callers start last at null,
  // so the first texture found is bound whatever unit 0 held before.
  if (texture == nullptr || texture == last) return;
  texture->bind(0);
  last = texture;
}

// Scales J about the owner's origin, turns it by the rows of the orientation and adds the
// position. With scale 2, no rotation and the owner at (100, 0, 0), J = (0, 0, −5) lands at (100,
// 0, −10). The transform's own scaleOffset is not used, so callers pass the full factor.
vector3 ApplyTransform(const EngineTrailTransform& t, const vector3& J, float scale) {
  const vector3 j = J * scale;
  const matrix3& M = t.orientation;
  return t.position + j.x * M.GetRow(0) + j.y * M.GetRow(1) + j.z * M.GetRow(2);
}

bool OwnerSkipped(const Sob* sob) {
  const SobWithMesh* mesh = const_cast<Sob*>(sob)->getSobMeshPtr();
  if (mesh == nullptr) return true;
  return sob->isLocalFlagSet(Sob::LocalHidden) || (sob->getDeterministicFlags() & Sob::FlagNewborn) != 0 ||
         (sob->getSobType() == SobType::Ship && mesh->isLatched());
}

float Clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }

}  // namespace

void engineTrailSetExtraDraw(EngineTrailExtraDraw draw) { s_extraDraw = draw; }

// Frame ages, texture scroll and orphan fades all read this clock, so they stay in step between
// simulation updates.
float engineTrailRenderNow() { return Interpolator::m_oldTime + Interpolator::m_renderTime; }

const ITweak::EngineTrailInfo& engineTrailTuning() {
  if (const ITweak* tweak = ITweak::i()) return tweak->engineTrail;
  // Built once, on the first call made without a tweak object. The FLT_MAX distances mean that the
  // total fade never begins.
  static const ITweak::EngineTrailInfo s_defaults = [] {
    ITweak::EngineTrailInfo info{};
    info.nearFadeDistance = 750.0f;
    info.farFadeDistance = 2250.0f;
    info.farFadeValue = 0.3f;
    info.totalFadeStartDistance = FLT_MAX;
    info.totalFadeEndDistance = FLT_MAX;
    info.orphanFadeTime = 1.0f;
    info.burnSaturationLimit = 1.0f;
    return info;
  }();
  return s_defaults;
}

// ---- the frame's drawing ----------------------------------------------------------------------

void drawAllEngineTrails(const Camera* camera, float f) {
  if (g_pViewer == nullptr) return;
  Selection& ships = g_pViewer->getRenderListType(SobType::Ship);
  Selection& missiles = g_pViewer->getRenderListType(SobType::Missile);
  // With neither a ship nor a missile in view the whole pass is left out, orphans and extra draw
  // included.
  if (ships.size() == 0 && missiles.size() == 0) return;
  const vector4 colour = gl.getVertexColour();
  static const BooleanCap kCaps[] = {depthbufferCap, cullCap, blendCap, texture0Cap, texture1Cap, allCaps};
  {
    CapChanges caps[kMaxCapChanges];
    caps[0] = CapChanges{allCaps, false};
    gl.ensureCaps(kCaps, caps);
    const unsigned int source = gl.getSrcBlend(), destination = gl.getDestBlend();
    gl.setSrcBlend(srcalphaBlend);
    gl.setDestBlend(oneBlend);
    gl.setDepthWrite(false);
    // Unit 1 carries the trail's own texture and unit 0 the team colour ramp. Only unit 1 has its
    // mode changed, so only that mode is saved.
    gl.setTextureUnit(1);
    const TextureMode mode = gl.getTextureUnitMode();
    gl.setTextureUnitMode(modulateMode);

    drawEngineTrails(camera, ships);
    drawEngineTrails(camera, missiles);
    if (EngineTrailManager* manager = EngineTrailManager::i()) {
      // One time value serves both calls, so orphans are updated and faded for the same instant.
      const float now = engineTrailRenderNow();
      manager->updateAllOrphans(now);
      manager->renderAllOrphans(camera, now);
    }

    gl.setTextureUnit(1);
    gl.setTextureUnitMode(mode);
    gl.setTextureUnit(0);
    gl.setSrcBlend(source);
    gl.setDestBlend(destination);
    gl.setDepthWrite(true);
    // The caps go back before the extra draw, which therefore starts from the caller's caps and
    // not from the trails'.
    gl.restoreCaps(caps);
  }
  if (s_extraDraw != nullptr) {
    // Without a local player the index is −1, which drawEngineGlows takes as "no visibility test".
    const Player* local = g_pViewer->getPlayer();
    s_extraDraw(camera, f, ships, g_pViewer->getRenderList(), local != nullptr ? local->getPlayerIndex() : -1);
  }
  gl.setVertexColour(colour);
}

void drawEngineTrails(const Camera* camera, const Selection& list) {
  const Texture* last = nullptr;
  for (Sob* sob : list) {
    if (OwnerSkipped(sob)) continue;
    SobWithMesh* mesh = sob->getSobMeshPtr();
    auto* system = dynamic_cast<EngineTrailSystem*>(mesh->getEngineTrails());
    if (system == nullptr) continue;
    vector3 min, max;
    // An owner whose system has no trail yields no box and so is not culled here.
    if (system->getBoundingAABB(min, max) && camera->getFrustum().AABBIntersection(min, max) == 0) continue;
    if (mesh->getPlayerOwner() != nullptr) BindTrailColour(mesh->getTeamColourHandle(), last);
    system->draw(camera, 0.0f);
  }
}

// The box is that of the first trail present, widened by its nozzle; the others do not add to it.
// Without a trail the answer is false and min and max are left untouched.
bool EngineTrailSystem::getBoundingAABB(vector3& min, vector3& max) const {
  for (size_t j = 0; j < m_trails.size(); ++j) {
    const EngineTrail* trail = m_trails[j];
    if (trail == nullptr) continue;
    min = trail->m_boundsMin;
    max = trail->m_boundsMax;
    // The ribbon runs on from the newest frame to where the nozzle is now. Without that point in
    // the box, a trail could be culled while its near end is in view.
    if (m_owner != nullptr && trail->getHead() != nullptr) {
      EngineTrailTransform t;
      t.position = m_owner->getInterpolData().getInterpolPosition();
      t.orientation = m_owner->getInterpolData().getInterpolCoordSys();
      const vector3 nozzle = ApplyTransform(t, jointPosition(j < m_nozzleStacks.size() ? m_nozzleStacks[j] : nullptr), 1.0f);
      min.minimum(nozzle);
      max.maximum(nozzle);
    }
    return true;
  }
  return false;
}

bool EngineTrailSystem::ownerTiny(const Camera* camera, float extent) const {
  if (m_owner == nullptr) return false;
  // extent is the longest side of the box around the nozzles. It is doubled and grown with the
  // owner's scale: 10 at an nlips of 0.5 gives 30.
  const float length = 2.0f * extent * (1.0f + m_owner->getCurrentNlips());
  return cameraScreenSpaceSizeFromWorldSpace(camera, m_owner->getInterpolData().getInterpolPosition(), length) <
         kTinyScreen;
}

bool EngineTrailSystem::draw(const Camera* camera, float f) {
  (void)f;
  if (!m_trailsActive || m_static == nullptr) return true;
  const float speed = m_velocity.length();
  const uint32_t n = m_static->getNumNozzles();
  // The box starts inside out, so the first nozzle sets both corners. If no nozzle has a joint,
  // min stays above max and the size test below is skipped.
  vector3 boxMin(FLT_MAX, FLT_MAX, FLT_MAX), boxMax(-FLT_MAX, -FLT_MAX, -FLT_MAX);
  for (uint32_t j = 0; j < n && j < m_nozzleStacks.size(); ++j) {
    if (m_nozzleStacks[j] == nullptr) continue;
    const vector3 J = jointPosition(m_nozzleStacks[j]);
    boxMin.minimum(J);
    boxMax.maximum(J);
  }
  uint32_t count = n;
  const bool outside = m_owner != nullptr && m_owner->isLocalFlagSet(Sob::LocalOutsideView);
  if (count > 1 && !outside && boxMin.x <= boxMax.x) {
    const vector3 side = boxMax - boxMin;
    const float extent = std::max(side.x, std::max(side.y, side.z));
    if (ownerTiny(camera, extent)) count = 1;
  }
  // When tiny, one trail stands for all and is drawn n times, so that additive blending makes up
  // the light of the others. Four nozzles give count 1 and 4 passes when tiny, otherwise count 4
  // and 1 pass each.
  const uint32_t passes = count == 1 ? n : 1;
  for (uint32_t k = 0; k < n && k < count && k < m_nozzleStacks.size(); ++k) {
    if (m_nozzleStacks[k] == nullptr || m_trails[k] == nullptr) continue;
    m_trails[k]->render(camera, m_owner, jointPosition(m_nozzleStacks[k]), k, speed, 1.0f, passes);
  }
  return true;
}

// ---- one trail --------------------------------------------------------------------------------

float CalculateFadeAt(float d, float nearDistance, float farDistance, float farValue, float totalStart, float totalEnd) {
  // Two ramps: from 1 down to farValue between the near and far distances, then from farValue to 0
  // over the total-fade span. With 750, 2250 and 0.3, a distance of 1500 gives 1 − 0.7 × 0.5 =
  // 0.65. The ramps join without a jump as long as totalStart is not below farDistance.
  if (d > totalStart) {
    const float span = totalEnd - totalStart;
    // Equal distances: the fade takes the nearer value rather than dividing by zero.
    const float x = span > 0.0f ? Clamp01((d - totalStart) / span) : 0.0f;
    return (1.0f - x) * farValue;
  }
  const float span = farDistance - nearDistance;
  const float x = span > 0.0f ? Clamp01((d - nearDistance) / span) : 0.0f;
  return 1.0f - (1.0f - farValue) * x;
}

float CalculateFade(const Camera* camera, const vector3& min, const vector3& max) {
  // The fade goes by the middle of the box, while the size test in EngineTrail::render goes by its
  // nearest point.
  const vector3 c = (min + max) * 0.5f;
  const ITweak::EngineTrailInfo& t = engineTrailTuning();
  return CalculateFadeAt((c - camera->getPosition()).length(), t.nearFadeDistance, t.farFadeDistance, t.farFadeValue,
                         t.totalFadeStartDistance, t.totalFadeEndDistance);
}

float EngineTrailUtil::SimpleScreenSpaceSize(float dist, float size, float, float, float, const matrix4& P) {
  // A camera inside the trail's box has distance 0; the huge size keeps such a trail a ribbon.
  if (dist <= 0.0f) return FLT_MAX;
  // Row vectors times the projection: A = (size, 0, -dist, 1), B = (0, 0, -dist, 1).
  const float xA = size * P(0, 0) - dist * P(2, 0) + P(3, 0);
  const float xB = -dist * P(2, 0) + P(3, 0);
  const float wB = -dist * P(2, 3) + P(3, 3);
  if (wB == 0.0f) return FLT_MAX;
  // The shared terms cancel, leaving half of size × P(0, 0) / w; the half turns clip space's −1..1
  // into a share of the screen. With P(0, 0) = 1, size 10 and w = 1000 this is 0.005, above the
  // tiny limit.
  return 0.5f * (xA - xB) / wB;
}

float EngineTrailUtil::SqrDistance(const vector3& p, const vector3& min, const vector3& max, vector3* closest) {
  // Clamping each axis gives the box's nearest point; a point inside gives itself and distance 0.
  const vector3 q(std::clamp(p.x, min.x, max.x), std::clamp(p.y, min.y, max.y), std::clamp(p.z, min.z, max.z));
  if (closest != nullptr) *closest = q;
  return (p - q).lengthSquared();
}

// Chooses between ribbon and line. Without a live owner, as for orphans, there is no nozzle to
// start from: the trail begins at its newest frame, J is not used, and size keeps its 1, so it is
// drawn as a ribbon.
void EngineTrail::render(const Camera* camera, SobWithMesh* owner, const vector3& J, uint32_t k, float speed,
                         float alphaScale, uint32_t passes) {
  (void)k;
  const EngineTrailStatic::Shape* shape = m_static != nullptr ? m_static->getShape(m_index) : nullptr;
  if (shape == nullptr || shape->numPoints == 0) return;
  const float fade = CalculateFade(camera, m_boundsMin, m_boundsMax);
  if (fade <= 0.0f) return;
  // The returns above come before this change, so they have no cull mode to put back.
  const unsigned int cull = gl.getCullMode();
  gl.setCullMode(frontCull);
  EngineTrailTransform transform;
  const bool hasTransform = owner != nullptr && !owner->isZombie();
  if (hasTransform) {
    transform.position = owner->getInterpolData().getInterpolPosition();
    transform.orientation = owner->getInterpolData().getInterpolCoordSys();
    transform.scaleOffset = owner->getCurrentNlips();
  }
  float size = 1.0f;
  if (hasTransform) {
    const EngineTrailStatic::Tweaks* tweaks = m_static->getTweaks(m_index);
    const float length = shape->diameter * (tweaks != nullptr ? tweaks->diameterFactor : 1.0f);
    const float dist = std::sqrt(EngineTrailUtil::SqrDistance(camera->getPosition(), m_boundsMin, m_boundsMax));
    const float a = EngineTrailUtil::SimpleScreenSpaceSize(dist, length, 0.0f, 0.0f, 0.0f, camera->getProjectionMatrix());
    const float b = cameraScreenSpaceSizeFromWorldSpace(camera, transform.position, length);
    // The larger size wins: one is taken at the nearest point of the trail's box, the other at the
    // owner. A trail passing close to the camera stays a ribbon even if its ship is far off.
    size = std::max(a, b);
  }
  const float alpha = alphaScale * fade;
  const float scale = 1.0f + transform.scaleOffset;
  const EngineTrailTransform* t = hasTransform ? &transform : nullptr;
  if (size >= kTinyScreen) drawRibbon(camera, scale, speed, alpha, t, J, passes);
  else drawSimpleLine(scale, t, J, alpha, passes);
  gl.setCullMode(cull);
}

// Builds one strip from the nozzle, or the newest frame, back to the oldest. Each step emits the
// pair for the point before it, because the width direction needs the segment leading on from that
// point.
void EngineTrail::drawRibbon(const Camera* camera, float scale, float speed, float alpha,
                             const EngineTrailTransform* transform, const vector3& J, uint32_t passes) {
  const uint32_t frames = m_frames.getCount();
  // A single frame makes a segment only together with the nozzle.
  if (frames == 0 || (frames == 1 && transform == nullptr)) return;
  EngineTrailStatic::Tweaks* tweaks = m_static != nullptr ? m_static->getTweaks(m_index) : nullptr;
  if (tweaks == nullptr || tweaks->texture == nullptr) return;
  tweaks->texture->bind(1);
  const vector4 colour = gl.getVertexColour();
  gl.setVertexColour(vector4(1.0f, 1.0f, 1.0f, alpha));

  const float linger = tweaks->lingerTime;
  std::vector<FatVertex> own;
  FatVertex* v = nullptr;
  if (EngineTrailManager* manager = EngineTrailManager::i()) {
    // At most one pair per frame plus one for the nozzle: 5 frames need 12 vertices.
    v = manager->getFats((frames + 1) * 2);
  } else {
    own.resize((frames + 1) * 2);
    v = own.data();
  }
  const float w0 = tweaks->shape.minRadius * tweaks->diameterFactor;

  vector3 S;
  // The position of the walk is kept in m_frames itself, and the loop below carries on from here.
  // Another walk over the same frames in between would upset it.
  EngineTrailFrame* first = m_frames.iteratorBegin();
  if (transform != nullptr) {
    S = ApplyTransform(*transform, J, scale);
  } else {
    S = first->position;
    first = m_frames.iteratorNext();
  }
  if (first == nullptr) {
    gl.setVertexColour(colour);
    return;
  }
  vector3 prev = S;
  vector3 d = first->position - S;
  float len = d.length();
  if (len > 0.0f) d = d * (1.0f / len);
  const float now = engineTrailRenderNow();
  const float scrollRaw = -tweaks->uscrollFactor * speed * now;
  // Only the fraction is kept, so the coordinate stays small as the clock grows: −12.5 becomes
  // −0.5.
  const float scroll = scrollRaw - std::trunc(scrollRaw);
  float age = 1.0f;
  float along = 0.0f;
  vector3 side;
  int count = 0;
  // Uses side and age as they stand at the call, so it must run before the loop moves them on to
  // the next point.
  auto pair = [&](const vector3& at, float u1, float v1a, float v1b) {
    FatVertex& a = v[count++];
    FatVertex& b = v[count++];
    a = FatVertex{};
    b = FatVertex{};
    const vector3 pa = at + side, pb = at - side;
    a.position[0] = pa.x, a.position[1] = pa.y, a.position[2] = pa.z, a.position[3] = 1.0f;
    b.position[0] = pb.x, b.position[1] = pb.y, b.position[2] = pb.z, b.position[3] = 1.0f;
    a.uv[0][0] = age, a.uv[0][1] = 0.0f;
    b.uv[0][0] = age, b.uv[0][1] = 1.0f;
    a.uv[1][0] = u1, a.uv[1][1] = v1a;
    b.uv[1][0] = u1, b.uv[1][1] = v1b;
  };
  for (EngineTrailFrame* F = first; F != nullptr; F = m_frames.iteratorNext()) {
    // Coincident points have no direction to build a width from, so their pair is left out and the
    // walk just moves on.
    if (len > 0.0f) {
      vector3 e = F->position - camera->getPosition();
      e.Normalize();
      side = cross(e, d);
      side.Normalize();
      // The ribbon spreads as it fades: at alpha 0.5 each side gains 1 unit, so a half width of 3
      // becomes 4.
      side = side * (w0 + (1.0f - alpha) * 2.0f);
      // The geometry stays the same; a wide frame maps only the middle 70% of the texture across
      // it, which makes the streak look thicker.
      const bool bulge = F->widthFactor > 1.0f;
      pair(prev, scroll + along * tweaks->ufactor, bulge ? 0.15f : 0.0f, bulge ? 0.85f : 1.0f);
      along += len;
    }
    prev = F->position;
    d = F->toOlder;
    len = F->distToOlder;
    // Runs from 1 for a new frame to 0 at the linger time: with a linger of 4, a frame 1 second
    // old gets 0.75. It looks up the team colour ramp on unit 0.
    age = linger > 0.0f ? (linger - (now - F->time)) / linger : 0.0f;
  }
  // The oldest point has no segment after it, so it closes the strip with the side of the last
  // one.
  pair(prev, scroll + along * tweaks->ufactor, 0.0f, 1.0f);

  static const BooleanCap kCaps[] = {depthbufferCap, cullCap, blendCap, texture0Cap, texture1Cap, allCaps};
  CapChanges caps[kMaxCapChanges];
  caps[0] = CapChanges{allCaps, false};
  // Needed for each ribbon, because drawSimpleLine switches unit 1's texturing off and a ribbon
  // may follow a line.
  gl.ensureCaps(kCaps, caps);
  // Fewer than four vertices, as when all the points coincide, make no quad.
  if (count >= 4) {
    for (uint32_t p = 0; p < passes; ++p) gl.renderPrimitive(triangleStrip, count, v, vcPosition3 | vcUV0 | vcUV1);
  }
  gl.restoreCaps(caps);
  gl.setVertexColour(colour);
}

void EngineTrail::drawSimpleLine(float scale, const EngineTrailTransform* transform, const vector3& J, float alpha,
                                 uint32_t passes) {
  const uint32_t frames = m_frames.getCount();
  if (frames == 0 || (frames == 1 && transform == nullptr)) return;
  // Static to keep its storage between calls; the contents are rebuilt each time.
  static std::vector<FatVertex> s_line;
  const bool smooth = gl.getCap(linesmoothCap);
  const float width = gl.getLineWidth();
  const vector4 colour = gl.getVertexColour();
  if (!gl.isEmulated(linesmoothCap)) gl.setCap(linesmoothCap, true);
  gl.setLineWidth(1.0f);
  s_line.clear();
  s_line.reserve(frames + 1);
  float lineAlpha = 0.5f;
  // Instead of drawing the line again for each merged nozzle, one pass at twice the opacity stands
  // for them all.
  if (passes > 1) {
    lineAlpha = 1.0f;
    passes = 1;
  }
  lineAlpha *= alpha;
  const EngineTrailStatic::Tweaks* tweaks = m_static != nullptr ? m_static->getTweaks(m_index) : nullptr;
  const float linger = tweaks != nullptr ? tweaks->lingerTime : 0.0f;
  const float now = engineTrailRenderNow();
  // Walks from the oldest frame in steps of two, as a tiny line needs less detail. The nozzle goes
  // in last, which keeps the strip in order.
  for (EngineTrailFrame* F = m_frames.riteratorBegin(); F != nullptr; F = m_frames.riteratorNextStep(2)) {
    FatVertex vertex{};
    vertex.position[0] = F->position.x, vertex.position[1] = F->position.y, vertex.position[2] = F->position.z;
    vertex.position[3] = 1.0f;
    vertex.colour[0] = vertex.colour[1] = vertex.colour[2] = 1.0f;
    vertex.colour[3] = lineAlpha;
    vertex.uv[0][0] = linger > 0.0f ? (linger - (now - F->time)) / linger : 0.0f;
    s_line.push_back(vertex);
  }
  if (transform != nullptr) {
    const vector3 p = ApplyTransform(*transform, J, scale);
    FatVertex vertex{};
    vertex.position[0] = p.x, vertex.position[1] = p.y, vertex.position[2] = p.z, vertex.position[3] = 1.0f;
    vertex.colour[0] = vertex.colour[1] = vertex.colour[2] = 1.0f;
    vertex.colour[3] = lineAlpha;
    // The nozzle counts as age 0, the bright end of the same ramp that the frames use.
    vertex.uv[0][0] = 1.0f;
    s_line.push_back(vertex);
  }
  // These vertices carry no second texture coordinate, so unit 1 must not take part.
  gl.setCap(texture1Cap, false);
  for (uint32_t p = 0; p < passes; ++p)
    gl.renderPrimitive(lineStrip, static_cast<int>(s_line.size()), s_line.data(), vcPosition3 | vcColour | vcUV0);
  gl.setLineWidth(width);
  gl.setCap(linesmoothCap, smooth);
  gl.setVertexColour(colour);
}

void EngineTrailManager::renderAllOrphans(const Camera* camera, float now) {
  const Texture* last = nullptr;
  const float fadeTime = engineTrailTuning().orphanFadeTime;
  for (Orphan& orphan : m_orphans) {
    if (orphan.trail == nullptr) continue;
    // The handle is stored with the orphan, since no owner is left to ask.
    BindTrailColour(orphan.teamColour, last);
    // A fade time of 0 or below ends the orphan's light at once.
    const float t = fadeTime > 0.0f ? std::clamp(now - orphan.endTime, 0.0f, fadeTime) / fadeTime : 1.0f;
    // With a fade time of 1, a trail that ended 0.25 seconds ago is drawn at 0.75 of its light.
    orphan.trail->render(camera, nullptr, vector3(), 0, 0.0f, 1.0f - t, 1);
  }
}
