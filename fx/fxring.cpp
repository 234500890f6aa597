/*
 * Draws one textured square or one mesh per effect object, aged along the curves of its type.
 * Update advances a ring's age, reads the curves at age divided by duration, and returns true once
 * the ring has ended. Display only queues the ring in the renderer its type shares among its
 * rings; RenderBegin must come first, and RenderEnd draws the queue and empties it. Each ring
 * counts itself in its type, which keeps the renderer and the meshes it holds from being flushed
 * while a ring still uses them.
 */
#include "fx/fxring.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/debug.h"
#include "fx/fxgl.h"
#include "fx/fxmath.h"
#include "fx/fxrandom.h"
#include "model/mesh/mesh.h"
#include "model/mesh/parentmesh.h"
#include "render/fatvertex.h"
#include "render/rndtable.h"
#include "render/texregistry.h"
#include "render/texture.h"
#include "render/textureproxy.h"

namespace FXRing {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// Marks the first update as done once the birth effect has been started.
constexpr float kBirthNudge = 0.00001f;
// The most vertices one draw call takes.
constexpr int kMaxPrimitiveVertices = 2047;
constexpr unsigned kSquareComponents = vcPosition3 | vcColour | vcUV0;
constexpr unsigned kPointComponents = vcPosition3 | vcColour;

using FloatLimit = FXPropPredLimit<float>;
using IntLimit = FXPropPredLimit<int32_t>;
using FloatCurve = FXPropLimitTimeArray<float, FloatLimit>;
using FloatValue = FXPropLimit<float, FloatLimit>;

// Curve times are fractions of the duration: 0 is birth and 1 is the end, whatever the duration in
// force.
std::vector<FXTimeFloat> Keys(float first, float last) { return {{0.0f, first}, {1.0f, last}}; }

// An empty curve counts as 0, so the constructor treats that axis as not spinning.
float FirstKey(const std::vector<FXTimeFloat>& keys) { return keys.empty() ? 0.0f : keys.front().second; }

// Only the name's ASCII capitals are folded, so the extension must be passed in lower case:
// "BOX.AVOD" ends with ".avod".
bool EndsWith(const std::string& name, const char* extension) {
  const std::size_t length = std::char_traits<char>::length(extension);
  if (name.size() < length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = name[name.size() - length + i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    if (lower != extension[i]) return false;
  }
  return true;
}

void PutVertex(FatVertex& vertex, const vector3& position, const vector4& colour, const vector2& uv) {
  vertex = fatVertex(position, colour, uv.x, uv.y);
}

}  // namespace

// ---- the type --------------------------------------------------------------------------------

Type::Type(const char* name) : FXRenderedType(name) {
  SetDefaults();
  SetProperties();
}

Type::~Type() = default;

void Type::SetDefaults() {
  m_radius = Keys(0.0f, 5.0f);
  m_offset = {{0.0f, vector3::zero}, {1.0f, vector3::zero}};
  m_spinX = Keys(0.0f, 0.0f);
  m_spinY = Keys(0.0f, 0.0f);
  m_spinZ = Keys(0.0f, 0.0f);
  m_colour = {{0.0f, vector4(1.0f, 0.0f, 0.0f, 1.0f)}, {1.0f, vector4(0.0f, 1.0f, 0.0f, 1.0f)}};
  m_radiusEpsilon = 0.0f;
  m_rateEpsilon = 0.0f;
  m_spinEpsilonX = 0.0f;
  m_spinEpsilonY = 0.0f;
  m_spinEpsilonZ = 0.0f;
  m_spinRandom = false;
  m_duration = 5.0f;
  m_useMesh = false;
  m_useDepthTest = false;
  m_useDepthSort = false;
  m_loop = false;
  m_alternateFOV = false;
  m_billboard = false;
  m_selfIlluminated = false;
  m_blending = BLEND_ALPHA;
  m_texture = "Data:art/fx/point.tga";
  m_mesh = "Data:art/fx/box.vod";
  m_spawnFx.clear();
  m_birthSpawnFx.clear();
  m_randomBitmap = false;
  m_sortOrder = 0;
  m_depthOffset = 0.0f;
  m_pointDistance = -1.0f;
}

// Each property is handed the address of the field it stands for, so the fields must stay where
// they are for as long as the properties are used.
void Type::SetProperties() {
  auto& p = m_props;
  const FloatLimit epsilon{0.0f, 1.0f};
  const FloatLimit spin{-360.0f, 360.0f};
  p.push_back(std::make_unique<FloatCurve>("Radius", "", &m_radius, FloatLimit{0.0f, 10000.0f}));
  p.push_back(std::make_unique<FXPropLimitTimeArray<vector3>>("Offset", "", &m_offset));
  p.push_back(std::make_unique<FloatCurve>("SpinX", "Spin around X axis in Degrees", &m_spinX, spin));
  p.push_back(std::make_unique<FloatCurve>("SpinY", "Spin around Y axis in Degrees", &m_spinY, spin));
  p.push_back(std::make_unique<FloatCurve>("SpinZ", "Spin around Z axis in Degrees (used for billboards)", &m_spinZ, spin));
  p.push_back(std::make_unique<FXPropLimitTimeArray<vector4>>("Colour", "", &m_colour));
  p.push_back(std::make_unique<FloatValue>("RadiusEpsilon", "Radius random modifier (0.0-1.0)", &m_radiusEpsilon, epsilon));
  p.push_back(std::make_unique<FloatValue>("RateEpsilon", "Rate random modifier (0.0-1.0)", &m_rateEpsilon, epsilon));
  p.push_back(std::make_unique<FloatValue>("SpinEpsilonX", "Spin random modifier in X (0.0-1.0)", &m_spinEpsilonX, epsilon));
  p.push_back(std::make_unique<FloatValue>("SpinEpsilonY", "Spin random modifier in Y (0.0-1.0)", &m_spinEpsilonY, epsilon));
  p.push_back(std::make_unique<FloatValue>("SpinEpsilonZ", "Spin random modifier in Z (0.0-1.0)", &m_spinEpsilonZ, epsilon));
  p.push_back(std::make_unique<FXPropLimit<bool>>("SpinRandom", "Spin random direction", &m_spinRandom));
  p.push_back(std::make_unique<FloatValue>("Duration", "", &m_duration, FloatLimit{0.1f, 500.0f}));
  p.push_back(std::make_unique<FXPropLimit<bool>>("UseMesh", "Set to true to use a mesh instead of a texture", &m_useMesh));
  p.push_back(std::make_unique<FXPropLimit<bool>>("UseDepthTest", "Set to true to allow depth sorting of mesh",
                                                  &m_useDepthTest));
  p.push_back(std::make_unique<FXPropLimit<bool>>("UseDepthSort", "Depth Sort the particles of this type", &m_useDepthSort));
  p.push_back(std::make_unique<FXPropLimit<bool>>("Loop", "", &m_loop));
  p.push_back(std::make_unique<FXPropLimit<bool>>(
      "AlternateFOV", "Use the alternate FOV (for rendering FX on the background)", &m_alternateFOV));
  p.push_back(std::make_unique<FXPropLimit<bool>>("Billboard", "", &m_billboard));
  p.push_back(std::make_unique<FXPropLimit<bool>>("SelfIlluminated", "", &m_selfIlluminated));
  p.push_back(std::make_unique<FXPropLimit<int32_t, IntLimit>>(
      "Blending", "0: None, 1: Alpha, 2: Additive, 3: Multiply, 4: AdditiveAlpha", &m_blending, IntLimit{0, 4}));
  p.push_back(std::make_unique<FXPropLimit<std::string>>("Texture", "Name of texture", &m_texture));
  p.push_back(std::make_unique<FXPropLimit<std::string>>("Mesh", "Name of mesh", &m_mesh));
  p.push_back(std::make_unique<FXPropLimit<std::string>>("Spawn_Fx", "Name of fx that will be spawned when this one dies",
                                                         &m_spawnFx));
  p.push_back(std::make_unique<FXPropLimit<std::string>>(
      "BirthSpawn_Fx", "Name of fx that will be spawned when this one is created, attached to it", &m_birthSpawnFx));
  p.push_back(std::make_unique<FXPropLimit<bool>>("RandomBitmap", "Choose one frame from the animated texture to use",
                                                  &m_randomBitmap));
  p.push_back(std::make_unique<FXPropLimit<int32_t>>(
      "SortOrder", "If not zero this value will be used to determine rendering order", &m_sortOrder));
  p.push_back(std::make_unique<FXPropLimit<float>>(
      "DepthOffset", "For billboards this will adjust the depth of the ring, in the viewing direction", &m_depthOffset));
  p.push_back(std::make_unique<FloatValue>(
      "PointDistance", "The distance from the camera at which the ring renders as a point (set to -1 for no points)",
      &m_pointDistance, FloatLimit{-1.0f, std::numeric_limits<float>::max()}));
}

// The rate factor is 1 or more, so it only shortens a life and m_duration is the upper bound for
// the ring itself. The death effect starts when the ring ends, so its time is added; the birth
// effect runs alongside, so it is not. With a duration of 5, a death effect of 3 and a birth
// effect of 10, the answer is max(8, 10) = 10.
float Type::GetMaximumDuration() const {
  if (m_loop) return std::numeric_limits<float>::max();
  float longest = m_duration;
  FXManager* manager = FXManager::Instance();
  if (manager == nullptr) return longest;
  if (!m_spawnFx.empty()) {
    if (const FXManager::Type* spawn = manager->TypeGet(m_spawnFx.c_str()))
      longest = std::max(longest, m_duration + spawn->GetMaximumDuration());
  }
  if (!m_birthSpawnFx.empty()) {
    if (const FXManager::Type* birth = manager->TypeGet(m_birthSpawnFx.c_str()))
      longest = std::max(longest, birth->GetMaximumDuration());
  }
  return longest;
}

void Type::CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const {
  Build<Obj>(place, this, own, parent, argument);
}

// Prepare is not virtual: this one hides the base's, and Precache is overridden in the header so
// that it comes here. The base part makes a renderer only when there is none, so the call made by
// each new ring loads again only after a flush.
void Type::Prepare() const {
  FXRenderedType::Prepare();
  FXManager* manager = FXManager::Instance();
  if (manager == nullptr) return;
  if (!m_spawnFx.empty()) manager->TypePrecache(m_spawnFx.c_str());
  if (!m_birthSpawnFx.empty()) manager->TypePrecache(m_birthSpawnFx.c_str());
}

void Type::LinkedFx(std::vector<std::string>& names) const {
  names.clear();
  names.push_back(m_spawnFx);
  names.push_back(m_birthSpawnFx);
}

// ---- the object ------------------------------------------------------------------------------

Obj::Obj(const Type* type, FXManager::Handle own, FXManager::Handle parent, int argument)
    : FXManager::Object(type, own, parent, argument) {
  // Each factor lies between 1 and 1 + epsilon: an epsilon of 0.25 and a draw of 0.5 give 1.125.
  // The draw is made even when epsilon is 0, so these five always take five numbers from the
  // sequence.
  m_radiusFactor = type->m_radiusEpsilon * FXRandUnit() + 1.0f;
  m_rateFactor = type->m_rateEpsilon * FXRandUnit() + 1.0f;
  m_spinFactorX = type->m_spinEpsilonX * FXRandUnit() + 1.0f;
  m_spinFactorY = type->m_spinEpsilonY * FXRandUnit() + 1.0f;
  m_spinFactorZ = type->m_spinEpsilonZ * FXRandUnit() + 1.0f;
  // The signs take numbers only when SpinRandom is set, so switching it on shifts every later
  // draw.
  if (type->m_spinRandom) {
    if (FXRandUnit() > 0.5f) m_spinFactorX = -m_spinFactorX;
    if (FXRandUnit() > 0.5f) m_spinFactorY = -m_spinFactorY;
    if (FXRandUnit() > 0.5f) m_spinFactorZ = -m_spinFactorZ;
  }
  // Only the curve's first key is looked at. An axis whose spin starts at 0 begins at angle 0 and
  // takes no draw, even if later keys turn it.
  if (FirstKey(type->m_spinX) != 0.0f) m_angles.x = FXRandUnit() * 360.0f * kDegreesToRadians;
  if (FirstKey(type->m_spinY) != 0.0f) m_angles.y = FXRandUnit() * 360.0f * kDegreesToRadians;
  if (FirstKey(type->m_spinZ) != 0.0f) m_angles.z = FXRandUnit() * 360.0f * kDegreesToRadians;
  // Counted before the renderer is made, and matched by ObjectRemoved in the destructor; Flush
  // drops the renderer only at a count of 0.
  type->ObjectAdded();
  type->Prepare();

  const Renderer* renderer = type->GetRenderer();
  if (renderer == nullptr) return;
  if (type->m_randomBitmap && renderer->GetShader() != nullptr) {
    // A draw of the generator's maximum would name the frame one past the last; and 255 is
    // the mark of a frame that follows the age.
    const int count = renderer->GetShader()->getNumTextures();
    // With 4 frames a draw of 0.6 gives 2.4, so frame 2; a draw of 1 gives 4, which the clamp
    // brings down to 3.
    const int frame = static_cast<int>(FXRandUnit() * static_cast<float>(count));
    m_frame = static_cast<uint8_t>(std::clamp(frame, 0, std::min(count - 1, static_cast<int>(kFrameByAge) - 1)));
  }
  const Mesh* mesh = nullptr;
  if (const FXMeshList* list = renderer->GetMeshList(); list != nullptr && list->getNumMeshes() > 0) {
    // Scaling by the count less one keeps the index inside the list even for a draw of 1: with 5
    // meshes a draw of 0.6 gives 2.4, so mesh 2. The single mesh of the other branch takes no
    // draw.
    mesh = list->getMesh(static_cast<int>(static_cast<unsigned>(static_cast<float>(list->getNumMeshes() - 1) * FXRandUnit())));
  } else {
    mesh = renderer->GetMesh();
  }
  // The mesh belongs to the renderer, the instance to this ring. Without a mesh the instance stays
  // null, and RenderEnd draws no mesh for the ring.
  if (mesh != nullptr) {
    m_meshInstance = MeshInstance::create();
    if (m_meshInstance != nullptr) m_meshInstance->attachMesh(mesh);
  }
}

Obj::~Obj() {
  // The instance goes first, while this ring's count still holds the renderer that owns the mesh
  // it is attached to.
  delete m_meshInstance;
  RingType().ObjectRemoved();
}

void Obj::Spawn(const std::string& name, const FXManager::Dynamics* dynamics, float pendingTime) {
  FXManager* manager = FXManager::Instance();
  if (manager == nullptr) return;
  const FXManager::Handle spawned = manager->ObjectCreateLink(name.c_str(), dynamics, m_handle, pendingTime);
  if (spawned == FXManager::InvalidHandle) return;
  // The new object takes this ring's state as it is at this moment, so a birth effect gets the
  // values from before the first curve update.
  manager->ObjectSetTransform(spawned, m_transform);
  manager->ObjectSetLength(spawned, m_length);
  manager->ObjectSetScale(spawned, m_scale);
  manager->ObjectSetVisible(spawned, m_visible);
}

// Returns false while the ring lives and true once it has ended. The steps run in order: birth
// effect, ageing, wrapping of a looping ring, then either the curves or the death effect.
bool Obj::Update(float dt) {
  const Type& type = RingType();
  // A stopped looping ring ends here without its death effect; a stopped ring that does not loop
  // still plays to its end.
  if (m_stopped && type.m_loop) return true;
  if (m_age == 0.0f) {
    if (!type.m_birthSpawnFx.empty()) {
      FXManager* manager = FXManager::Instance();
      // The clone is changed instead of the manager's prototype, which other effects share. It is
      // freed at the end of this block, after Spawn has returned; without a prototype the effect
      // is created with null dynamics.
      const FXManager::Dynamics* prototype = manager != nullptr ? manager->DynamicsGet(6) : nullptr;
      // The birth effect rides on this ring, starting where it is and at rest.
      std::unique_ptr<FXManager::Dynamics> local = prototype != nullptr ? prototype->Clone() : nullptr;
      if (local != nullptr) {
        local->InitialVelocity(vector3::zero);
        local->InitialPosition(fxmath::GetTranslation(m_transform));
        local->InitialDrag(1.0f);
      }
      Spawn(type.m_birthSpawnFx, local.get(), 0.0f);
    }
    // Applied whether or not there is a birth effect. Without it, a first update with a dt of 0
    // would leave the age at 0 and start the effect again on the next one.
    m_age += kBirthNudge;
  }
  // The ring's own time, used for both age and spin: at a rate factor of 1.25 a duration of 5 is
  // over after 4.
  const float d = dt * m_rateFactor;
  m_age += d;
  // Whole durations are taken off in a loop because one long step can span several: an age of 12
  // with a duration of 5 goes to 7, then 2.
  if (type.m_loop && m_age >= type.m_duration) {
    if (m_stopped) return true;
    while (m_age >= type.m_duration) m_age -= type.m_duration;
  }
  if (m_age < type.m_duration) {
    const float t = std::min(m_age / type.m_duration, 1.0f);
    // Angles add up from update to update, so they run on smoothly when a loop wraps, while
    // colour, offset and radius are read afresh from t and jump back to their first keys. The
    // curve value counts ten degrees per unit of time: 36 at a factor of 1 is one full turn.
    m_angles.x += m_spinFactorX * FXCurveValue(type.m_spinX, t, 0.0f) * 10.0f * kDegreesToRadians * d;
    m_angles.y += m_spinFactorY * FXCurveValue(type.m_spinY, t, 0.0f) * 10.0f * kDegreesToRadians * d;
    m_angles.z += m_spinFactorZ * FXCurveValue(type.m_spinZ, t, 0.0f) * 10.0f * kDegreesToRadians * d;
    m_colour = FXCurveValue(type.m_colour, t, vector4());
    m_offset = FXCurveValue(type.m_offset, t, vector3::zero);
    m_radius = FXCurveValue(type.m_radius, t, 0.0f) * m_radiusFactor;
    // Must follow the curve reads, since it works from the new radius and offset.
    UpdateRadius();
    return false;
  }
  // Only a ring that does not loop gets here, as a looping one was wrapped below its duration. The
  // step that ended the ring is passed on as the pending time.
  if (!type.m_spawnFx.empty()) Spawn(type.m_spawnFx, nullptr, dt);
  return true;
}

// Takes the larger of the bare size and the size plus the offset's length; billboards count the
// size alone. With radius 5, scale 2, mesh radius 1 and a scaled offset of length 3, a ring gets
// 13 and a billboard 10. Squares use a mesh radius of 1.
void Obj::UpdateRadius() {
  const Type& type = RingType();
  const Renderer* renderer = type.GetRenderer();
  const float meshRadius = renderer != nullptr ? renderer->GetMeshRadius() : 1.0f;
  float r1 = m_radius * m_scale * meshRadius;
  float r2 = type.m_billboard ? 0.0f : r1 + (m_offset * m_length).length();
  if (type.m_pointDistance >= 0.0f) {
    const FXManager* manager = FXManager::Instance();
    // Depth is measured along the view direction, not as straight distance, just as
    // RenderBillboards does. From the maximum point distance on, a point's fade factor is 0, so
    // the ring is given no extent.
    const float depth = dot(fxmath::GetTranslation(m_transform) - FXGL::m_position, FXGL::m_forward);
    if (manager != nullptr && depth >= manager->GetMaxPointDistance()) r1 = r2 = 0.0f;
  }
  const float radius = std::max(r1, r2);
  SetCullingRadius(radius);
  SetCollisionRadius(radius);
}

void Obj::Display(float fade) {
  if (!m_visible) return;
  const Type& type = RingType();
  Renderer* renderer = type.GetRenderer();
  if (renderer == nullptr) return;
  vector4 colour = m_colour;
  // Additive blending adds the colour whatever its alpha, as the factors in RenderMeshesStatic
  // show, so the fade must scale the colour itself. None, multiply and additive alpha take the
  // colour unfaded.
  if (type.m_blending == Type::BLEND_ADDITIVE) {
    colour.x *= fade;
    colour.y *= fade;
    colour.z *= fade;
  } else if (type.m_blending == Type::BLEND_ALPHA) {
    colour.w *= fade;
  }
  renderer->DisplayRing(*this, m_age, colour, m_radius, m_angles, m_offset, m_frame, m_meshInstance);
}

// The offset is the curve's value in the ring's own axes, before the object's length scales it.
bool Obj::GetOffset(vector3& offset) const {
  offset = m_offset;
  return true;
}

// The colour is the curve's value without the display fade.
bool Obj::GetColour(vector4& colour) const {
  colour = m_colour;
  return true;
}

// ---- the renderer ----------------------------------------------------------------------------

Renderer::Renderer(const Type& type) : m_type(type), m_batch(std::make_unique<FatVertex[]>(kBatchVertices)) {
  const auto blend = static_cast<FXManager::Type::BlendType>(type.m_blending);
  bool loaded = true;
  const char* what = nullptr;
  if (!type.m_useMesh) {
    // A square ring always gets a shader, untextured when nothing loads.
    loaded = FXLoadShader(type.m_texture, blend, false, m_texture, m_textureAnim, m_shader);
    what = type.m_texture.c_str();
  } else if (!type.m_mesh.empty()) {
    // When UseMesh is set with an empty mesh name this branch is passed over: loaded stays true,
    // nothing is traced and the rings draw nothing.
    what = type.m_mesh.c_str();
    if (EndsWith(type.m_mesh, ".avod")) {
      // An empty list counts as a failed load. The largest radius in the list is kept, so the
      // culling radius allows for whichever mesh a ring picks.
      loaded = FXLoadGeometryList(type.m_mesh.c_str(), m_meshList) && m_meshList->getNumMeshes() > 0;
      if (m_meshList != nullptr) m_meshRadius = m_meshList->getMaxRadius();
    } else {
      loaded = FXLoadGeometry(type.m_mesh.c_str(), m_mesh);
      if (m_mesh != nullptr) m_mesh->getBoundingSphere(&m_meshRadius, nullptr);
    }
  }
  if (!loaded && !type.m_failureTraced) {
    type.m_failureTraced = true;
    dbTracef("FXRing: effect '%s' cannot load '%s'; it draws %s", type.GetName().c_str(), what,
             type.m_useMesh ? "nothing" : "untextured");
  }
}

// Only the two raw pointers are given back by hand; the unique_ptr members free themselves, which
// needs their full types to be known here.
Renderer::~Renderer() {
  if (m_texture != nullptr) TextureRegistry::instance()->releaseTexture(m_texture);
  if (m_mesh != nullptr) m_mesh->release();
}

// Reads the view rotation across (0, 4, 8 and so on), which gives its transpose and so, for a pure
// rotation, its inverse: a square set in this basis faces the camera however the view turns. The
// camera's view must therefore be in force at the call. The negated first axis mirrors the basis,
// which does no harm as squares are drawn without culling.
void Renderer::RenderBegin() {
  matrix4 view;
  FXGL::m_gl->getMatrix(view);
  const float* m = view.m;
  m_basis = matrix4(-m[0], -m[4], -m[8], 0.0f, m[1], m[5], m[9], 0.0f, m[2], m[6], m[10], 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  m_list.clear();
}

void Renderer::DisplayRing(const FXManager::Object& object, float age, const vector4& colour, float radius,
                           const vector3& angles, const vector3& offset, uint8_t frame,
                           const MeshInstance* meshInstance) {
  const float s = radius * object.GetScale();
  // Written as a negation so that NaN is turned away along with zero and negative sizes. The
  // default radius curve starts at 0, so a ring can be alive and still queue nothing.
  if (!(s > 0.0f)) return;
  Parms parms;
  matrix4& transform = parms.transform;
  if (s != 1.0f) {
    transform.m[0] = s;
    transform.m[5] = s;
    transform.m[10] = s;
  }
  const matrix4& own = object.GetTransform();
  if (!m_type.m_billboard) {
    transform = matrix4(static_cast<matrix3>(own)) * transform;
    if (angles.x != 0.0f) fxmath::Matrix4RotateX(transform, angles.x);
    if (angles.y != 0.0f) fxmath::Matrix4RotateY(transform, angles.y);
    if (angles.z != 0.0f) fxmath::Matrix4RotateZ(transform, angles.z);
  } else {
    // A billboard takes its axes from the camera instead of the object, and only the Z angle,
    // which turns it in the plane of the screen; the X and Y angles would tip it away from the
    // viewer.
    transform = m_basis * transform;
    if (angles.z != 0.0f) fxmath::Matrix4RotateZ(transform, angles.z);
  }
  // The offset follows the object's axes even for a billboard: an offset of (0, 0, 2) at length 3
  // moves the ring 6 along the object's Z axis.
  const vector3 local = offset * object.GetLength();
  vector3 position = fxmath::GetXAxis(own) * local.x + fxmath::GetYAxis(own) * local.y +
                     fxmath::GetZAxis(own) * local.z + fxmath::GetTranslation(own);
  // Moves the ring along the basis's third axis, the viewing direction, whether or not it is a
  // billboard.
  if (m_type.m_depthOffset != 0.0f) position += fxmath::GetZAxis(m_basis) * m_type.m_depthOffset;
  // Set last, so that neither the scale nor the rotations act on the position.
  fxmath::SetTranslation(transform, position);
  parms.colour = colour;
  parms.age = age;
  parms.frame = frame;
  // Only the pointer is queued, so the ring must live until RenderEnd has drawn the list.
  parms.meshInstance = meshInstance;
  m_list.push_back(parms);
}

void Renderer::RenderEnd() {
  if (m_list.empty()) return;
  rndTable* gl = FXGL::m_gl;
  const bool depthWrite = gl->getDepthWrite();
  // Holds for squares only: RenderMeshesStatic turns depth writing on for itself and then returns
  // to this setting.
  gl->setDepthWrite(m_type.m_useDepthTest);
  const bool squares = !m_type.m_useMesh;
  const bool culling = gl->getCap(cullCap);
  // Squares must show from both sides, as they can spin to face away and the billboard basis is
  // mirrored.
  if (squares) gl->setCap(cullCap, false);
  if (m_type.m_alternateFOV) {
    gl->setMatrixMode(projectionMatrix);
    gl->setMatrix(FXGL::m_alternateProjectionMatrix);
    gl->setMatrixMode(modelviewMatrix);
  }
  if (squares) {
    RenderBillboards();
  } else if (m_list.front().meshInstance != nullptr) {
    RenderMeshesStatic();
  }
  // The projection goes back to the effects' regular matrix, not to one read beforehand, and the
  // mode returns to model-view, which the drawing code relies on.
  if (m_type.m_alternateFOV) {
    gl->setMatrixMode(projectionMatrix);
    gl->setMatrix(FXGL::m_projectionMatrix);
    gl->setMatrixMode(modelviewMatrix);
  }
  gl->setDepthWrite(depthWrite);
  if (squares) gl->setCap(cullCap, culling);
  m_list.clear();
}

void Renderer::FlushBatch(Texture* texture, int squares) {
  // The last call in RenderBillboards is unconditional, so a batch with no squares has to be
  // accepted here.
  if (squares == 0) return;
  if (m_shader != nullptr) m_shader->apply(texture);
  FXGL::m_gl->renderPrimitive(triangleList, squares * 6, m_batch.get(), kSquareComponents);
}

// Walks the queue once: near rings go into the square batch, and rings at or past PointDistance
// are set aside as points, drawn after all the squares. Either PointDistance or UseDepthSort fills
// m_order with list indices and depths; without sorting, it keeps the order of the queue.
void Renderer::RenderBillboards() {
  const bool points = m_type.m_pointDistance >= 0.0f;
  const bool ordered = m_type.m_useDepthSort || points;
  m_order.clear();
  m_points.clear();
  if (ordered) {
    for (uint32_t i = 0; i < m_list.size(); ++i) {
      const float depth = dot(fxmath::GetTranslation(m_list[i].transform) - FXGL::m_position, FXGL::m_forward);
      m_order.emplace_back(i, depth);
    }
    if (m_type.m_useDepthSort) {
      // Farthest first; rings at the same depth keep their order.
      std::stable_sort(m_order.begin(), m_order.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    }
  }
  const FXManager* manager = FXManager::Instance();
  const float fadeDistance = manager != nullptr ? manager->GetFadePointDistance() : std::numeric_limits<float>::max();
  const float maxDistance = manager != nullptr ? manager->GetMaxPointDistance() : std::numeric_limits<float>::max();

  Texture* batchTexture = nullptr;
  int squares = 0;
  const std::size_t count = m_list.size();
  for (std::size_t n = 0; n < count; ++n) {
    const Parms& entry = ordered ? m_list[m_order[n].first] : m_list[n];
    const vector3 position = fxmath::GetTranslation(entry.transform);
    // Testing points first matters, because m_order is empty when neither points nor sorting is
    // on.
    if (points && m_order[n].second >= m_type.m_pointDistance) {
      const float depth = m_order[n].second;
      float g = 1.0f;
      if (depth > maxDistance) {
        g = 0.0f;
      } else if (depth > fadeDistance) {
        // Fades in a straight line between the two distances: with 100 and 200, a depth of 150
        // gives 0.5. When the two all but meet, the factor is 0, which avoids dividing by almost
        // nothing.
        g = maxDistance - fadeDistance < 0.0001f ? 0.0f : 1.0f - (depth - fadeDistance) / (maxDistance - fadeDistance);
      }
      vector4 colour = entry.colour;
      if (m_type.m_blending == Type::BLEND_ADDITIVE) {
        colour.x *= g;
        colour.y *= g;
        colour.z *= g;
      } else if (m_type.m_blending != Type::BLEND_NONE) {
        colour.w *= g;
      }
      m_points.push_back(fatVertex(position, colour));
      continue;
    }
    Texture* texture = nullptr;
    vector2 uv[4] = {};
    if (m_shader != nullptr) {
      // A ring with a fixed frame keeps its picture for life; the others look theirs up by age.
      // Without a shader the texture stays null and the coordinates 0.
      if (entry.frame == Obj::kFrameByAge) {
        texture = m_shader->getTexture(entry.age);
        m_shader->getUV(entry.age, uv);
      } else {
        texture = m_shader->getTexture(static_cast<int>(entry.frame));
        m_shader->getUV(static_cast<int>(entry.frame), uv);
      }
    }
    // A batch ends when it is full or the texture changes; the test for squares above 0 keeps the
    // first ring from counting as a change. Rings are not regrouped by texture, so a depth sort
    // holds across batches. With one texture, 150 rings go out as 64, 64 and, after the loop, 22.
    if (squares == kBatchSquares || (squares > 0 && texture != batchTexture)) {
      FlushBatch(batchTexture, squares);
      squares = 0;
    }
    batchTexture = texture;
    // The axes carry the ring's size as their length, so the square reaches one radius to each
    // side of its centre and is two wide.
    const vector3 x = fxmath::GetXAxis(entry.transform);
    const vector3 y = fxmath::GetYAxis(entry.transform);
    FatVertex* v = &m_batch[static_cast<std::size_t>(squares) * 6];
    // Two triangles share the edge between corners 1 and 3. The coordinates run around the square
    // as 0, 1, 2, 3, so the last two corners are taken as 3 and then 2.
    PutVertex(v[0], position - x - y, entry.colour, uv[0]);
    PutVertex(v[1], position - x + y, entry.colour, uv[1]);
    PutVertex(v[2], position + x - y, entry.colour, uv[3]);
    PutVertex(v[3], position + x - y, entry.colour, uv[3]);
    PutVertex(v[4], position - x + y, entry.colour, uv[1]);
    PutVertex(v[5], position + x + y, entry.colour, uv[2]);
    ++squares;
  }
  FlushBatch(batchTexture, squares);

  if (!m_points.empty()) {
    rndTable* gl = FXGL::m_gl;
    gl->setCap(texture0Cap, false);
    gl->setPointSize(2.0f);
    // Splits the points to stay within the limit of one call: 5000 go out as 2047, 2047 and 906.
    for (std::size_t first = 0; first < m_points.size(); first += kMaxPrimitiveVertices) {
      const int n = static_cast<int>(std::min<std::size_t>(kMaxPrimitiveVertices, m_points.size() - first));
      gl->renderPrimitive(pointList, n, m_points.data() + first, kPointComponents);
    }
    gl->setCap(texture0Cap, true);
    gl->setPointSize(1.0f);
  }
}

// Draws the queue in the order it was filled; neither UseDepthSort nor PointDistance is read here,
// and the depth test decides which mesh shows in front.
void Renderer::RenderMeshesStatic() {
  rndTable* gl = FXGL::m_gl;
  const bool depthTest = gl->getCap(depthbufferCap);
  const bool depthWrite = gl->getDepthWrite();
  const bool blend = gl->getCap(blendCap);
  const TextureMode unitMode = gl->getTextureUnitMode();
  const ComparisonFunc depthFunc = gl->getDepthFunc();
  gl->setDepthWrite(true);
  gl->setTextureUnitMode(modulateMode);
  gl->setDepthFunc(lessFunc);
  gl->setCap(blendCap, true);
  switch (m_type.m_blending) {
    case Type::BLEND_NONE: gl->setSrcBlend(oneBlend); gl->setDestBlend(zeroBlend); break;
    // For alpha, a source alpha of 0.25 mixes a quarter of the mesh with three quarters of what is
    // behind it. Multiply uses the colour behind as the source factor: 0.5 over 0.8 leaves 0.4.
    case Type::BLEND_ALPHA: gl->setSrcBlend(srcalphaBlend); gl->setDestBlend(invsrcalphaBlend); break;
    case Type::BLEND_ADDITIVE: gl->setSrcBlend(oneBlend); gl->setDestBlend(oneBlend); break;
    case Type::BLEND_MULTIPLY: gl->setSrcBlend(destcolourBlend); gl->setDestBlend(zeroBlend); break;
    default: break;  // additive alpha keeps the factors in force
  }
  for (const Parms& entry : m_list) {
    if (entry.meshInstance == nullptr) continue;
    // The loaders make every mesh a parent mesh, which draws sub-mesh by sub-mesh.
    auto* mesh = dynamic_cast<ParentMesh*>(const_cast<Mesh*>(entry.meshInstance->getMesh()));
    if (mesh == nullptr) continue;
    gl->setVertexColour(entry.colour);
    gl->setMaterialProperty(1, entry.colour);
    gl->setMaterialProperty(2, entry.colour);
    // The transform is multiplied onto the current view, so each ring needs its own push and pop;
    // otherwise the next ring would be placed relative to this one.
    gl->pushMatrix();
    gl->multMatrix(entry.transform);
    for (int i = 0; i < mesh->numSubMesh(); ++i) mesh->renderSubMesh(FXGL::m_view, entry.meshInstance, 0, 1.0f, entry.colour, i);
    gl->popMatrix();
  }
  gl->setCap(depthbufferCap, depthTest);
  // Returns to what RenderEnd had set, which in turn restores the value from before the effect.
  gl->setDepthWrite(depthWrite);
  gl->setCap(blendCap, blend);
  gl->setTextureUnitMode(unitMode);
  gl->setDepthFunc(depthFunc);
}

std::unique_ptr<FXManager::Type> Make(const char* name) { return std::make_unique<Type>(name); }

}  // namespace FXRing
