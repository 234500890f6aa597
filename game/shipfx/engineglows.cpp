/*
 * Loads glow meshes from GLOW forms, takes their settings from Lua and draws them for the owners
 * in view. Loading files each mesh under its level of detail in the model's engine-trail data,
 * where setEngineGlow stores the settings too. Each frame drawEngineGlows sets up the additive
 * cube-map state once, filters the list and passes the remaining owners to doDrawEngineGlows,
 * which finds the joints. For each glow engineGlowLook works out the transform, colour and blur
 * without touching the renderer, and drawGlow then issues the calls. Nothing is drawn until
 * startup has made the cube map, and the glows run off the manager's one clock.
 */
#include "game/shipfx/engineglows.h"

#include <cmath>

#include "core/debug.h"
#include "core/iff.h"
#include "game/defs/sctobjectload.h"
#include "game/shipfx/enginetrails.h"
#include "game/ships/ship.h"
#include "game/view/camera.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/visibility.h"
#include "lua.h"
#include "lua/luavector.h"
#include "lua/sct.h"
#include "lua/sctclass.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "model/hierarchy/hierarchystatic.h"
#include "model/mesh/basicmesh.h"
#include "render/hyperspace.h"
#include "render/rndtable.h"
#include "render/texregistry.h"
#include "render/texture.h"

namespace {

constexpr uint32_t kINFO = IFFId("INFO");
constexpr uint32_t kBMSH = IFFId("BMSH");
// An owner whose thrust is below this gets no glows at all.
constexpr float kGlowLeastThrust = 0.005f;
// From this thrust up the glow flickers; below it the look keeps its flicker of 1.
constexpr float kFlickerThrust = 0.8f;

const char* const kCubeFaces[6] = {
    "data:/Effect/Trails/engineglow_cube1.tga", "data:/Effect/Trails/engineglow_cube2.tga",
    "data:/Effect/Trails/engineglow_cube3.tga", "data:/Effect/Trails/engineglow_cube4.tga",
    "data:/Effect/Trails/engineglow_cube5.tga", "data:/Effect/Trails/engineglow_cube6.tga",
};

// A GLOW form being read: the binding and why its mesh was refused.
struct GlowReading {
  // Borrowed: handle_EngineGlow_Chunk owns the binding and keeps it alive while the handlers run.
  EngineGlowBinding* binding;
  // Still empty if no BMSH chunk came at all, which the trace then reports as "none given".
  std::string meshError;
  bool infoCut = false;
};

}  // namespace

// The binding holds one reference on its mesh. Copying is deleted, so that reference is given back
// once.
EngineGlowBinding::~EngineGlowBinding() {
  if (mesh != nullptr) mesh->release();
}

// ---- the look of one glow ---------------------------------------------------------------------

EngineGlowLook engineGlowLook(const EngineGlowStatic& s, const vector3& P, const matrix3& R, float t, float thrust,
                              float scaleOffset, const vector3& cameraPosition) {
  EngineGlowLook look;
  const vector3 z = R.GetRow(2);
  // At full thrust the glow sits at P. With maxTranslation 5 and thrust 0.4 it is drawn 5 × 0.6 =
  // 3 units back along the joint's z axis.
  look.transform = matrix4(R, P - z * (s.maxTranslation * (1.0f - thrust)));
  look.transform.Scale(1.0f + scaleOffset);
  if (thrust >= kFlickerThrust) {
    // The two sines together stay between −2 and 2, so the blend factor runs from −0.5 to 1.5. A
    // range of 1.0 to 1.01 thus gives a flicker between about 0.995 and 1.015.
    const float w = t * s.flickerFrequency;
    look.flicker =
        s.flickerMin + (s.flickerMax - s.flickerMin) * (0.5f + 0.5f * (std::sin(1.6742f * w) + std::sin(w)));
  }
  // Squared distances are enough to choose the band; the root is taken only inside the partial
  // band.
  const float q = (P - cameraPosition).lengthSquared();
  // Colour and alpha are both halved for the four blurred copies. Additive blending multiplies
  // them, so each copy adds a quarter and the four together match one plain pass: 0.8 × 0.4 = 0.32
  // against 4 × 0.4 × 0.2 = 0.32.
  float divisor = 2.0f;
  look.passes = 2;
  if (q < s.blurFullOnDistance * s.blurFullOnDistance) {
    look.blur = s.maxBlur;
  } else if (q < s.blurStartDistance * s.blurStartDistance) {
    // With the distances 200 and 300 and maxBlur 3, a glow 250 away gets 3 × (1 − 50 / 100) = 1.5.
    const float span = s.blurStartDistance - s.blurFullOnDistance;
    // Equal distances leave no partial band: the glow is blurred fully inside them.
    look.blur = span > 0.0f ? s.maxBlur * (1.0f - (std::sqrt(q) - s.blurFullOnDistance) / span) : s.maxBlur;
  } else {
    look.passes = 1;
    divisor = 1.0f;
  }
  look.colour = vector4(s.glowColour.x / divisor, s.glowColour.y / divisor, s.glowColour.z / divisor,
                        s.glowColour.w / divisor * thrust);
  if (look.passes == 1) {
    look.transform(2, 2) *= thrust;
  } else {
    // The glow's own z axis, applied before the transform: flicker × thrust.
    const float zs = look.flicker * thrust;
    for (int c = 0; c < 3; ++c) look.transform(2, c) *= zs;
  }
  return look;
}

// Relies on the blending and cube map that drawEngineGlows has set. The vertex colour is left
// changed; the caller puts it back after its loop.
void EngineGlowManager::drawGlow(BasicMesh* mesh, const EngineGlowLook& look, const vector3& up, const vector3& right) {
  gl.setVertexColour(look.colour);
  if (look.passes == 1) {
    gl.pushMatrix();
    gl.multMatrix(look.transform);
    mesh->renderSimple();
    gl.popMatrix();
    return;
  }
  // i and j pick the corners of a square centred on the glow: a blur of 3 shifts the copies by
  // ±1.5 along up and right. As these are the camera's axes, the smear lies flat to the view at
  // any ship attitude.
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      // Each copy starts from the look's own transform, so the shifts do not add up.
      matrix4 m = look.transform;
      const vector3 d = up * ((static_cast<float>(i) - 0.5f) * look.blur) +
                        right * ((static_cast<float>(j) - 0.5f) * look.blur);
      m.PutVector3InRow(3, m.GetRow(3) + d);
      gl.pushMatrix();
      gl.multMatrix(m);
      mesh->renderSimple();
      gl.popMatrix();
    }
  }
}

// ---- the manager ------------------------------------------------------------------------------

EngineGlowManager* EngineGlowManager::s_instance = nullptr;

// Still true when the cube map fails: the manager then exists and keeps its clock, but
// drawEngineGlows returns before drawing. With no texture registry the map is not even tried and
// nothing is traced.
bool EngineGlowManager::startup() {
  if (s_instance != nullptr) return false;
  s_instance = new EngineGlowManager();
  if (TextureRegistry::existing() != nullptr) {
    s_instance->cubeMap = Cubemap::createTexture(&gl, kCubeFaces);
    if (s_instance->cubeMap == nullptr) dbTracef("Engine glows: the cube map cannot be made; glows are not drawn");
  }
  return true;
}

bool EngineGlowManager::shutdown() {
  if (s_instance == nullptr) return true;
  if (s_instance->cubeMap != nullptr) {
    // The registry may already be gone at this point; the pointer is then just dropped with the
    // manager.
    if (TextureRegistry* registry = TextureRegistry::existing()) registry->releaseTexture(s_instance->cubeMap);
  }
  delete s_instance;
  s_instance = nullptr;
  return true;
}

// The leading name is read only to get past it. A short chunk sets a flag instead of failing the
// parse, and the form's reader decides what to do with the glow.
int EngineGlowManager::handle_GLOW_INFO_Chunk(IFF*, IFFChunk* chunk, void* context, void*) {
  auto* reading = static_cast<GlowReading*>(context);
  std::string name;
  uint32_t lod = 0;
  if (!chunk->read(name) || !chunk->read(reading->binding->jointName) || !chunk->read(&lod, 1, 4)) {
    reading->infoCut = true;
    return 0;
  }
  // A value above the int32 range would turn negative in the cast. It is held at the largest
  // int32, which the level-of-detail check then refuses.
  reading->binding->lod = lod > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(lod);
  return 0;
}

int EngineGlowManager::handle_GLOW_BMSH_Chunk(IFF* iff, IFFChunk* chunk, void* context, void*) {
  auto* reading = static_cast<GlowReading*>(context);
  // These four bytes are consumed only to reach the mesh data behind them.
  uint32_t unused = 0;
  if (!chunk->read(&unused, 1, 4)) {
    reading->meshError = "the mesh is cut short";
    return 0;
  }
  BasicMesh* mesh = BasicMesh::create();
  if (mesh == nullptr) {
    reading->meshError = "no mesh can be made";
    return 0;
  }
  // On failure the new mesh is released here, since no binding holds it yet. The loader's own
  // reason is kept if it gave one.
  if (!mesh->load(iff, chunk, reading->meshError)) {
    mesh->release();
    if (reading->meshError.empty()) reading->meshError = "the mesh cannot be read";
    return 0;
  }
  mesh->optimize();
  // A second BMSH in the same form replaces the first, whose reference must be given back before
  // the pointer is overwritten.
  if (reading->binding->mesh != nullptr) reading->binding->mesh->release();
  reading->binding->mesh = mesh;
  return 0;
}

int EngineGlowManager::handle_EngineGlow_Chunk(IFF* iff, IFFChunk*, EngineGlowStatic& s, const std::string& model) {
  auto binding = std::make_unique<EngineGlowBinding>();
  GlowReading reading{binding.get(), {}};
  iff->addHandler(kINFO, handle_GLOW_INFO_Chunk, &reading, nullptr, 0);
  iff->addHandler(kBMSH, IFF_NRML, handle_GLOW_BMSH_Chunk, &reading, nullptr, 0);
  // Both handlers have run by the time this returns, so the checks below see the whole form.
  const int result = iff->parse();
  // The handlers point at this form's reading: they go with it.
  iff->addHandler(kINFO, nullptr, nullptr, nullptr, 0);
  iff->addHandler(kBMSH, IFF_NRML, nullptr, nullptr, nullptr, 0);
  // A refused glow is destroyed with the local unique_ptr, which also releases its mesh. It does
  // not change the result, so one bad glow does not stop the model from loading.
  if (reading.infoCut) {
    dbTracef("Model '%s': GLOW: the glow's joint or level of detail is cut short; the glow is dropped", model.c_str());
  } else if (binding->mesh == nullptr) {
    dbTracef("Model '%s': GLOW: the glow at '%s' has no mesh (%s); the glow is dropped", model.c_str(),
             binding->jointName.c_str(), reading.meshError.empty() ? "none given" : reading.meshError.c_str());
  } else if (binding->lod < 0 || binding->lod >= kEngineGlowLods) {
    dbTracef("Model '%s': GLOW: the glow at '%s' has level of detail %d (0 to 3); the glow is dropped", model.c_str(),
             binding->jointName.c_str(), static_cast<int>(binding->lod));
  } else {
    // The index is read before the binding moves: std::move is only a cast, and ownership passes
    // inside push_back.
    s.bindings[binding->lod].push_back(std::move(binding));
  }
  return result;
}

void EngineGlowManager::drawEngineGlows(const Camera* camera, float dt, const Selection& shipList,
                                        int32_t localPlayerIndex) {
  // The clock advances before the early return, so the flicker runs on through frames that draw
  // nothing.
  time += dt;
  if (shipList.size() == 0 || cubeMap == nullptr) return;
  static const BooleanCap kCaps[] = {gouraudCap, blendCap, rescaleNormalCap, depthbufferCap, texture0Cap, cullCap,
                                     allCaps};
  CapChanges caps[kMaxCapChanges];
  caps[0] = CapChanges{allCaps, false};
  gl.ensureCaps(kCaps, caps);
  const unsigned int source = gl.getSrcBlend(), destination = gl.getDestBlend();
  const bool depthWrite = gl.getDepthWrite();
  gl.setTextureUnit(0);
  const TextureMode mode = gl.getTextureUnitMode();
  const vector4 colour = gl.getVertexColour();
  gl.setTextureUnitMode(modulateMode);
  gl.setSrcBlend(srcalphaBlend);
  gl.setDestBlend(oneBlend);
  // Glows add light, so their order does not matter; writing depth would let one glow cut away
  // another behind it.
  gl.setDepthWrite(false);
  Cubemap::eyespaceRenderSetup(&gl, 0, cubeMap, true);

  vector3 up, right;
  camera->getUpVector(up);
  camera->getRightVector(right);
  const vector3 cameraPosition = camera->getPosition();
  for (Sob* sob : shipList) {
    SobWithMesh* owner = sob->getSobMeshPtr();
    if (owner == nullptr || sob->isLocalFlagSet(Sob::LocalHidden)) continue;
    const Visibility* visibility = sob->getVisibility();
    // The range test must come before getLevel. A negative index, meaning no local player, or one
    // beyond the count skips the visibility test and the glow is drawn.
    if (localPlayerIndex >= 0 && static_cast<unsigned>(localPlayerIndex) < visibility->getPlayerCount() &&
        visibility->getLevel(static_cast<unsigned>(localPlayerIndex)) < 2)
      continue;
    if (Ship* ship = sob->getShipPtr(); ship != nullptr && ship->isVisHyperspacing()) continue;
    auto* system = dynamic_cast<EngineTrailSystem*>(owner->getEngineTrails());
    if (system == nullptr || !system->trailsActive()) continue;
    doDrawEngineGlows(up, right, cameraPosition, dt, owner, sob->getCurrentLOD(), system->getThrust());
  }

  gl.setTextureUnit(0);
  gl.setTextureUnitMode(mode);
  gl.setSrcBlend(source);
  gl.setDestBlend(destination);
  gl.setDepthWrite(depthWrite);
  gl.setVertexColour(colour);
  gl.restoreCaps(caps);
  Cubemap::eyespaceRenderSetup(&gl, 0, cubeMap, false);
}

void EngineGlowManager::doDrawEngineGlows(const vector3& up, const vector3& right, const vector3& cameraPosition, float,
                                          SobWithMesh* owner, uint32_t lod, float thrust) {
  if (thrust < kGlowLeastThrust || lod >= static_cast<uint32_t>(kEngineGlowLods)) return;
  EngineTrailStatic* trails = engineTrailStaticOf(owner->Sob::getStatic());
  if (trails == nullptr) return;
  const EngineGlowStatic& s = trails->glows();
  const SobStatic* type = owner->Sob::getStatic();
  const HierarchyStatic* hierarchy = type->m_model ? type->m_model->hierarchy.get() : nullptr;
  const HierarchyDynamic* dynamic = owner->getHierarchy();
  const float scaleOffset = owner->getCurrentNlips();
  const vector3 X = owner->getInterpolData().getInterpolPosition();
  const matrix3 M = owner->getInterpolData().getInterpolCoordSys();
  // A local copy: each binding with a mesh adds 1 so that glows on one ship flicker out of phase,
  // while the shared clock stays as it is. The step comes before the joint lookup, so a missing
  // joint does not shift the glows after it.
  float t = time;
  for (const std::unique_ptr<EngineGlowBinding>& binding : s.bindings[lod]) {
    if (binding->mesh == nullptr) continue;
    t += 1.0f;
    const HierarchyJoint* joint = hierarchy != nullptr ? hierarchy->getJoint(binding->jointName.c_str()) : nullptr;
    // The name finds the joint in the type's hierarchy, and the joint finds this owner's animated
    // transform. A glow lacking either is skipped.
    const JointAnimStack* stack = joint != nullptr && dynamic != nullptr ? dynamic->findStackByStatic(joint) : nullptr;
    if (stack == nullptr) continue;
    const vector3 J = stack->transform.GetRow(3) * (1.0f + scaleOffset);
    const vector3 P = X + J.x * M.GetRow(0) + J.y * M.GetRow(1) + J.z * M.GetRow(2);
    const matrix3 R = M * static_cast<matrix3>(stack->transform);
    drawGlow(binding->mesh, engineGlowLook(s, P, R, t, thrust, scaleOffset, cameraPosition), up, right);
  }
}

// ---- the definition function ------------------------------------------------------------------

void engineGlowSet(EngineGlowStatic& s, float maxTranslation, float flickerMin, float flickerMax, float flickerFrequency,
                   float blurStartDistance, float blurFullOnDistance, float maxBlur, const vector4& glowColour) {
  s.maxTranslation = maxTranslation;
  s.flickerMin = std::min(flickerMin, flickerMax);
  s.flickerMax = std::max(flickerMin, flickerMax);
  s.flickerFrequency = flickerFrequency;
  // Keeping the start distance at or beyond the full-on distance stops the band's span in
  // engineGlowLook from going negative.
  s.blurStartDistance = std::max(blurStartDistance, blurFullOnDistance);
  s.blurFullOnDistance = std::min(blurStartDistance, blurFullOnDistance);
  s.maxBlur = maxBlur;
  s.glowColour = glowColour;
}

int setEngineGlow(lua_State* L) {
  if (!sctIsClass(1)) solFail("setEngineGlow: Invalid type for first arguement");
  static const char* const kMessages[] = {
      "setEngineGlow: Invalid type for second arguement - maxTranslation",
      "setEngineGlow: Invalid type for third arguement - flickerMin",
      "setEngineGlow: Invalid type for fourth arguement - flickerMax",
      "setEngineGlow: Invalid type for fourth arguement - flickerFrequency",
      "setEngineGlow: Invalid type for fifth arguement - blurStartDistance",
      "setEngineGlow: Invalid type for sixth arguement - blurFullOnDistance",
      "setEngineGlow: Invalid type for seventh arguement - maxBlur",
  };
  for (int i = 2; i <= 8; ++i) {
    if (!lua_isnumber(L, i)) solFail("%s", kMessages[i - 2]);
  }
  if (!sctIsColour(9)) solFail("setEngineGlow: Invalid type for eighth arguement - glowColour");
  SobStatic* type = solGetSobStatic(1, ST_SobStatic, "setEngineGlow");
  auto number = [&](int i) { return static_cast<float>(lua_tonumber(L, i)); };
  const vector4 colour = sctGetColour(9);
  // Without a model there is nowhere to keep the settings, so the call does nothing; its arguments
  // have been checked by then.
  if (!type->m_model) return 0;
  engineGlowSet(engineTrailStaticOf(*type->m_model).glows(), number(2), number(3), number(4), number(5), number(6),
                number(7), number(8), colour);
  return 0;
}

// ---- model data -------------------------------------------------------------------------------

int handle_EngineGlow_Chunk(IFF* iff, IFFChunk* chunk, SobStatic::Model& model, const std::string& path) {
  // Settings and meshes share one EngineGlowStatic but fill different members, so neither loading
  // step overwrites the other.
  return EngineGlowManager::handle_EngineGlow_Chunk(iff, chunk, engineTrailStaticOf(model).glows(), path);
}
