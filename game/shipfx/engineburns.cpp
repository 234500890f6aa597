/*
 * Draws the glow at ships' engines: sparks that run along paths fixed to a model joint, and a
 * flickering flare. Reading a model's chunk adds one EngineBurnInfo per burn, and the script
 * function setEngineBurn then fills in sparks and flare values for the burns already there, so the
 * chunks must be read first. When drawing, control goes from drawAllEngineBurns, which sets the
 * render state, through drawShipEngineBurns, which places each burn in the world, to drawBurn. The
 * infos belong to the ship type and not to the ship, so ships of one type share their sparks'
 * positions.
 */
#include "game/shipfx/engineburns.h"

#include <algorithm>
#include <cmath>

#include "core/debug.h"
#include "core/iff.h"
#include "game/defs/sctobjectload.h"
#include "game/players/player.h"
#include "game/players/teamcolour.h"
#include "game/players/teamcolourregistry.h"
#include "game/shipfx/enginetrails.h"
#include "game/view/camera.h"
#include "game/world/interpolator.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobstatic.h"
#include "lua.h"
#include "lua/sct.h"
#include "lua/sctclass.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "model/hierarchy/hierarchystatic.h"
#include "render/hyperspace.h"
#include "render/rndtable.h"
#include "render/texregistry.h"
#include "render/texture.h"

namespace {

// The definition-script tag the burns' Lua tag is kept under (shared with the trails).
constexpr int32_t kBurnScriptTag = 20;
// Below this thrust nothing is drawn; both the ship and the single burn are tested against it.
constexpr float kLeastThrust = 0.001f;
const char* const kSparkTexture = "data:effect/trails/sparktexMono.tga";
const char* const kFlareTexture = "data:effect/trails/flare.tga";

// The four corners of a quad of half side h at p, with their texture coordinates.
void Quad(FatVertex* v, const vector3& p, float h, const vector4& colour) {
  // The corners go round the square in order, as a quad list needs. With h = 2 at (10, 5) they are
  // (12, 7), (12, 3), (8, 3) and (8, 7). They share one z, so the quad faces the viewer only if p
  // is already in eye space.
  const float corners[4][2] = {{h, h}, {h, -h}, {-h, -h}, {-h, h}};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    FatVertex& x = v[i];
    x = FatVertex{};
    x.position[0] = p.x + corners[i][0];
    x.position[1] = p.y + corners[i][1];
    x.position[2] = p.z;
    x.position[3] = 1.0f;
    x.colour[0] = colour.x, x.colour[1] = colour.y, x.colour[2] = colour.z, x.colour[3] = colour.w;
    x.uv[0][0] = uv[i][0];
    x.uv[0][1] = uv[i][1];
  }
}

// The 1 in the fourth component lets the matrix's translation act on the point.
vector3 EyePoint(const matrix4& MV, const vector3& p) {
  const vector4 e = vector4(p.x, p.y, p.z, 1.0f) * MV;
  return vector3(e.x, e.y, e.z);
}

}  // namespace

// ---- paths and sparks -------------------------------------------------------------------------

void EngineBurnPath::getPosition(float t, vector3& out) const {
  // No point: nothing to answer; one point: the burn sits at it (no segment to divide by).
  if (count == 0 || points == nullptr) return;
  // The single-point case has to be caught before the division by count - 1 below.
  if (t <= 0.0f || count == 1) {
    out = points[0];
    return;
  }
  if (t >= 1.0f) {
    out = points[count - 1];
    return;
  }
  // The parameter is spread evenly over the segments, whatever their lengths. With 5 points d is
  // 0.25; t = 0.6 gives e = 2, start = 0.5 and f = 0.4, so the result lies 40% of the way from
  // points[2] to points[3].
  const float d = 1.0f / static_cast<float>(count - 1);
  const uint32_t e = static_cast<uint32_t>(t / d);
  // Rounding in t / d could yield the last point's index, which has no successor to blend with;
  // out then keeps its former value.
  if (e >= count - 1) return;
  const float start = static_cast<float>(e) * d;
  const float f = (t - start) / (static_cast<float>(e + 1) * d - start);
  out = points[e] + (points[e + 1] - points[e]) * f;
}

void EngineBurnInfo::animate(float dt) {
  for (EngineBurnSpark& spark : sparks) {
    spark.t += spark.speed * dt;
    // Taking off the whole part keeps the phase after a long frame: 2.7 becomes 0.7 instead of
    // starting again at 0.
    if (spark.t > 1.0f) spark.t -= std::floor(spark.t);
    // A spark whose path index fits no path keeps its position.
    if (spark.path >= 0 && static_cast<size_t>(spark.path) < paths.size())
      paths[static_cast<size_t>(spark.path)]->getPosition(spark.t, spark.position);
  }
}

// ---- sprites ------------------------------------------------------------------------------------

SpriteBatch::SpriteBatch(uint32_t capacity) : vertices(new FatVertex[4 * capacity]), capacity(capacity) {}

// Expects p in eye space and size as the full side length, which is halved for Quad. Sprites that
// no longer fit are dropped without notice.
void SpriteBatch::batchSprite(const vector3& p, const vector4& colour, float size) {
  if (count + 1 >= capacity) return;
  Quad(&vertices[4 * count], p, size * 0.5f, colour);
  ++count;
}

// Sends the whole batch in one call, with a colour in each vertex because every spark fades
// differently. The count is left as it is, so the next user must clear the batch first.
void SpriteBatch::draw() const {
  if (count == 0) return;
  gl.renderPrimitive(quadList, static_cast<int>(4 * count), vertices.get(), vcPosition3 | vcColour | vcUV0);
}

// Draws one sprite at an eye-space point; the camera is not used. The single colour is set as
// render state, so the vertex format leaves out the colours that Quad wrote.
void renderSprite(const Camera*, const vector3& p, const vector4& colour, float size) {
  FatVertex v[4];
  Quad(v, p, size * 0.5f, colour);
  gl.setVertexColour(colour);
  gl.renderPrimitive(quadList, 4, v, vcPosition3 | vcUV0);
}

void EngineBurn::renderSparks(const Camera* camera, const EngineBurnInfo& info, SpriteBatch& batch, const matrix4& T,
                              float scale, float thrust, const vector4& colour) {
  const matrix4 MV = camera->getViewMatrix() * T;
  batch.clear();
  for (const EngineBurnSpark& spark : info.sparks) {
    // The side computed below has a fixed part of 2, so without this test a spark of size 0 would
    // still show.
    if (spark.size == 0.0f) continue;
    // Sparks shrink and fade towards the end of their path. With size 6, t = 0.25 and scale 1.5
    // the side is 1.5 * (2 + 4.5) = 9.75 and the alpha is 0.75 of colour.w times thrust; at t = 1
    // the alpha reaches 0.
    const float fade = 1.0f - spark.t;
    const vector4 c(colour.x, colour.y, colour.z, colour.w * fade * thrust);
    batch.batchSprite(EyePoint(MV, spark.position), c, scale * (2.0f + spark.size * fade));
  }
  batch.draw();
}

// Blends between the base alpha at facing 1 and full alpha at facing -1, then scales by thrust.
// With a base of 0.2 and thrust 1, facing 1 gives 0.2, facing 0 gives 0.6 and facing -1 gives 1.
float engineBurnFlareAlpha(float flareBaseAlpha, float facing, float thrust) {
  return (flareBaseAlpha + (1.0f - flareBaseAlpha) * 0.5f * (1.0f - facing)) * thrust;
}

vector4 engineBurnColour(const vector4& burnColour, float limit) {
  float h = 0.0f, l = 0.0f, s = 0.0f;
  HLSConversion::RGBToHLS(burnColour.x, burnColour.y, burnColour.z, h, l, s);
  // Only the saturation is limited; hue and lightness stay. The inner max keeps the upper bound
  // from falling below the lower one, for which std::clamp is undefined, so a negative limit acts
  // like 0 and gives grey. The input's alpha is ignored and the result's is 1.
  s = std::clamp(s, 0.0f, std::max(limit, 0.0f));
  vector4 out(1.0f, 1.0f, 1.0f, 1.0f);
  HLSConversion::HLSToRGB(h, l, s, out.x, out.y, out.z);
  return out;
}

// ---- the manager ------------------------------------------------------------------------------

EngineBurnManager* EngineBurnManager::s_instance = nullptr;

bool EngineBurnManager::startup() {
  if (s_instance != nullptr) return false;
  s_instance = new EngineBurnManager();
  // The textures are looked up only here, so the registry has to exist by now. Otherwise the
  // pointers stay unset and drawing skips the binds.
  if (TextureRegistry* registry = TextureRegistry::existing()) {
    s_instance->sparkTexture = registry->find(kSparkTexture, true, true, false, "def");
    s_instance->flareTexture = registry->find(kFlareTexture, true, true, false, "def");
  }
  return true;
}

// Gives the textures back before the manager that holds their pointers is deleted. Calling it when
// nothing is up counts as success.
bool EngineBurnManager::shutdown() {
  if (s_instance == nullptr) return true;
  if (TextureRegistry* registry = TextureRegistry::existing()) {
    if (s_instance->sparkTexture != nullptr) registry->releaseTexture(s_instance->sparkTexture);
    if (s_instance->flareTexture != nullptr) registry->releaseTexture(s_instance->flareTexture);
  }
  delete s_instance;
  s_instance = nullptr;
  return true;
}

// Returns the former setting so that a caller can restore it; false also comes back when there is
// no manager.
bool engineBurnDrawToggle(bool on) {
  EngineBurnManager* manager = EngineBurnManager::i();
  if (manager == nullptr) return false;
  const bool previous = manager->drawEnabled;
  manager->drawEnabled = on;
  return previous;
}

// Reads the burn's name, its joint's name, the number of points per path, the number of paths,
// then the points path by path. The info joins burns only after the last point was read, so a
// failure leaves burns unchanged and frees what was built.
bool EngineBurnManager::handle_EngineBurn_Chunk(IFFChunk* chunk, EngineBurnStatic& burns, std::string* error) {
  auto fail = [&](const char* why) {
    if (error != nullptr) *error = why;
    return false;
  };
  auto info = std::make_unique<EngineBurnInfo>();
  std::string burnName;
  uint32_t points = 0, paths = 0;
  if (!chunk->read(burnName) || !chunk->read(info->jointName) || !chunk->read(&points, 1, 4) ||
      !chunk->read(&paths, 1, 4))
    return fail("the burn's names or counts are cut short");
  // Both counts come from the file and are limited before they size an allocation. The check after
  // this one works in 64 bits so that the product cannot wrap: 3 paths of 10 points need 360
  // bytes.
  if (points > kMaxBurnPathPoints || paths > kMaxBurnPaths) return fail("the burn has too many paths or points");
  // Each point is three floats: counts beyond the chunk are refused before anything is made.
  if (chunk->size != IFF_OPEN_SIZE && static_cast<uint64_t>(points) * paths * 12u > chunk->size) return fail("the burn's points are cut short");
  for (uint32_t k = 0; k < paths; ++k) {
    auto path = std::make_unique<EngineBurnPath>();
    path->count = points;
    path->points.reset(new vector3[points]);
    for (uint32_t j = 0; j < points; ++j) {
      float v[3];
      // A chunk of open size has no length to compare beforehand, so missing points show up only
      // here.
      if (!chunk->read(v, 3, 4)) return fail("the burn's points are cut short");
      path->points[j] = vector3(v[0], v[1], v[2]);
    }
    info->paths.push_back(std::move(path));
  }
  burns.infos.push_back(std::move(info));
  return true;
}

void EngineBurnManager::drawAllEngineBurns(const Camera* camera, float dt, const Selection& visibleObjects) {
  // Leaves before any render state is touched, so nothing needs restoring.
  if (!drawEnabled || visibleObjects.size() == 0) return;
  static const BooleanCap kCaps[] = {gouraudCap, depthbufferCap, texture0Cap, blendCap, allCaps};
  CapChanges caps[kMaxCapChanges];
  caps[0] = CapChanges{allCaps, false};
  gl.ensureCaps(kCaps, caps);
  gl.setMatrixMode(modelviewMatrix);
  // The sprites' corners are computed in eye space on the processor, so the modelview matrix must
  // not transform them again.
  gl.setMatrix(matrix4::ident);
  const unsigned int source = gl.getSrcBlend(), destination = gl.getDestBlend();
  // Each sprite adds its colour weighted by alpha, which makes the result independent of drawing
  // order, so no sorting is needed. Depth writing is off so that sprites do not cut into one
  // another, while the depth test still hides them behind ships.
  gl.setSrcBlend(srcalphaBlend);
  gl.setDestBlend(oneBlend);
  gl.setDepthWrite(false);
  if (sparkTexture != nullptr) sparkTexture->bind(0);
  for (Sob* sob : visibleObjects) {
    SobWithMesh* owner = sob->getSobMeshPtr();
    if (owner == nullptr || sob->isLocalFlagSet(Sob::LocalHidden)) continue;
    drawShipEngineBurns(camera, dt, owner);
  }
  // Blend factors and caps return to their former values, but the matrix is set to the camera's
  // view and depth writing is switched on whatever they were before. Code that draws afterwards
  // gets that state.
  gl.setMatrix(camera->getViewMatrix());
  gl.setSrcBlend(source);
  gl.setDestBlend(destination);
  gl.setDepthWrite(true);
  gl.restoreCaps(caps);
}

void EngineBurnManager::drawShipEngineBurns(const Camera* camera, float dt, SobWithMesh* owner) {
  auto* system = dynamic_cast<EngineTrailSystem*>(owner->getEngineTrails());
  EngineTrailStatic* s = engineTrailStaticOf(owner->Sob::getStatic());
  // A ship needs a trail system, trail data for its type, active trails and enough thrust;
  // otherwise it has no burns this frame.
  if (system == nullptr || s == nullptr || !system->trailsActive() || system->getThrust() < kLeastThrust) return;
  EngineBurnStatic& burns = s->burns();
  if (burns.infos.empty()) return;

  // Ships without an owning player, or drawn while there is no team colour registry, burn white.
  vector4 colour(1.0f, 1.0f, 1.0f, 1.0f);
  if (owner->getPlayerOwner() != nullptr) {
    if (TeamColourRegistry* colours = TeamColourRegistry::Instance())
      colour = engineBurnColour(colours->GetTeamColour(owner->getTeamColourHandle()).getBurnColour(),
                                engineTrailTuning().burnSaturationLimit);
  }
  const SobStatic* type = owner->Sob::getStatic();
  const HierarchyStatic* hierarchy = type->m_model ? type->m_model->hierarchy.get() : nullptr;
  const HierarchyDynamic* dynamic = owner->getHierarchy();
  const float scaleOffset = owner->getCurrentNlips();
  const vector3 X = owner->getInterpolData().getInterpolPosition();
  const matrix3 M = owner->getInterpolData().getInterpolCoordSys();
  const float now = engineTrailRenderNow();
  for (const std::unique_ptr<EngineBurnInfo>& info : burns.infos) {
    // A burn is tied to its joint by name. If the model lacks the joint, or the ship has no
    // animated state for it, this burn alone is skipped.
    const HierarchyJoint* joint = hierarchy != nullptr ? hierarchy->getJoint(info->jointName.c_str()) : nullptr;
    const JointAnimStack* stack = joint != nullptr && dynamic != nullptr ? dynamic->findStackByStatic(joint) : nullptr;
    if (stack == nullptr) continue;
    // The joint's offset grows with the ship's current enlargement: an offset of (0, 0, -100) with
    // scaleOffset 0.5 becomes (0, 0, -150). For an unrotated ship at (1000, 0, 0) the burn then
    // sits at (1000, 0, -150). The rotation R stays unscaled, so path points keep their spacing,
    // and drawBurn enlarges only the sprites.
    const vector3 J = stack->transform.GetRow(3) * (1.0f + scaleOffset);
    const matrix3 R = M * static_cast<matrix3>(stack->transform);
    const vector3 P = X + J.x * M.GetRow(0) + J.y * M.GetRow(1) + J.z * M.GetRow(2);
    drawBurn(camera, dt, now, *info, matrix4(R, P), R, scaleOffset, owner->getDistanceToCamera(), system->getThrust(),
             colour);
  }
}

void EngineBurnManager::drawBurn(const Camera* camera, float dt, float now, EngineBurnInfo& info, const matrix4& T,
                                 const matrix3& R, float scaleOffset, float distance, float thrust,
                                 const vector4& colour) {
  if (thrust < kLeastThrust) return;
  // The two distances are independent, so a far ship may show just one of the parts. The flare
  // also needs a path, because its position is read from the first one.
  const bool sparksOn = distance <= info.sparkDistance;
  const bool flareOn = !info.paths.empty() && distance <= info.flareDistance;
  if (!sparksOn && !flareOn) return;
  // The info is shared by ships of the type, so only the first one drawn at a given render time
  // advances the sparks; without this test they would run faster the more such ships are in view.
  // They also stand still while the render time does.
  if (info.lastSparkUpdate < now) {
    info.animate(dt);
    info.lastSparkUpdate = now;
  }
  const float scale = 1.0f + scaleOffset;
  if (sparksOn) {
    // The flare of a burn drawn earlier may have left its own texture bound, so the spark texture
    // is bound again.
    if (sparkTexture != nullptr) sparkTexture->bind(0);
    EngineBurn burn;
    for (size_t k = 0; k < info.paths.size(); ++k) burn.renderSparks(camera, info, batch, T, scale, thrust, colour);
  }
  if (flareOn) {
    vector3 normal;
    camera->getNormalVector(normal);
    // Compares the burn's third axis with the camera's normal; engineBurnFlareAlpha turns the
    // result into brightness.
    const float facing = dot(R.GetRow(2), normal);
    vector3 p;
    info.paths[0]->getPosition(info.flarePathPosition, p);
    const vector3 eye = EyePoint(camera->getViewMatrix() * T, p);
    const vector4 c(colour.x, colour.y, colour.z, engineBurnFlareAlpha(info.flareBaseAlpha, facing, thrust));
    // Drawn anew for every flare, so ships of one type flicker independently although they share
    // the range. With a range of 0.8 to 1.2 a random value of 0.25 gives a factor of 0.9.
    const float flicker = info.flareFlickerMin + (info.flareFlickerMax - info.flareFlickerMin) * engineTrailRandom();
    if (flareTexture != nullptr) flareTexture->bind(0);
    renderSprite(camera, eye, c, info.flareSize * flicker * scale);
  }
}

// ---- the definition function ------------------------------------------------------------------

void engineBurnSetSparks(EngineBurnStatic& burns, uint32_t numSparks, float speedMin, float speedMax, float sparkSize,
                         float leadSizeFactor, float flareBaseAlpha, float flarePathPosition, float flareSize) {
  // Applies the same values to every burn the model has so far. The old sparks are cleared first,
  // so a second call replaces them instead of adding more.
  for (const std::unique_ptr<EngineBurnInfo>& info : burns.infos) {
    info->flareBaseAlpha = flareBaseAlpha;
    info->flarePathPosition = flarePathPosition;
    info->flareSize = flareSize;
    info->numSparks = numSparks;
    info->sparks.clear();
    for (size_t k = 0; k < info->paths.size(); ++k) {
      for (uint32_t l = 0; l < numSparks; ++l) {
        EngineBurnSpark spark;
        spark.path = static_cast<int32_t>(k);
        // Spaces the sparks evenly along the path: four of them start at 0, 0.25, 0.5 and 0.75.
        // With numSparks 0 the loop body does not run, so there is no division by zero.
        spark.t = static_cast<float>(l) / static_cast<float>(numSparks);
        // The first spark on each path leads: it gets a random speed within the range and its own
        // size factor. The others keep the speed a new EngineBurnSpark starts with.
        if (l == 0) {
          spark.speed = speedMin + (speedMax - speedMin) * engineTrailRandom();
          spark.size = sparkSize * leadSizeFactor;
        } else {
          spark.size = sparkSize;
        }
        info->sparks.push_back(spark);
      }
    }
  }
}

int setEngineBurn(lua_State* L) {
  if (!sctIsClass(1)) solFail("ebSetEngineBurn: Invalid type for first arguement");
  // A wrong later argument fails the script's load with its name rather than passing unseen.
  if (!lua_isnumber(L, 2) || lua_tonumber(L, 2) < 0 || lua_tonumber(L, 2) > kMaxBurnSparks)
    solFail("setEngineBurn: Invalid type for second arguement - numSparks (0 to %u)", kMaxBurnSparks);
  static const char* const kNames[] = {"speedMin",       "speedMax",          "sparkSize", "leadSizeFactor",
                                       "flareBaseAlpha", "flarePathPosition", "flareSize"};
  // The names follow the argument order, so argument 3 is kNames[0] and argument 9 is kNames[6].
  // The same order is used in the call to engineBurnSetSparks below; a new parameter has to be
  // added in all these places.
  for (int i = 3; i <= 9; ++i) {
    if (!lua_isnumber(L, i)) solFail("setEngineBurn: Invalid type for argument %d - %s", i, kNames[i - 3]);
  }
  SobStatic* type = solGetSobStatic(1, ST_SobStatic, "setEngineBurn");
  // Burns are kept with the model, so a type without one has nothing to set and the script goes
  // on.
  if (!type->m_model) return 0;
  auto number = [&](int i) { return static_cast<float>(lua_tonumber(L, i)); };
  // A fractional spark count is cut down, 4.7 to 4. The range check above keeps the conversion to
  // unsigned within bounds.
  engineBurnSetSparks(engineTrailStaticOf(*type->m_model).burns(), static_cast<uint32_t>(lua_tonumber(L, 2)),
                      number(3), number(4), number(5), number(6), number(7), number(8), number(9));
  return 0;
}

void EngineBurnManager::scriptingInit() {
  // Needs both the script state and the Lua state; if either is missing, setEngineBurn stays
  // unregistered. Each call writes a new tag over the one in the slot.
  if (gpSctState == nullptr || gpLuaState == nullptr) return;
  gpSctState->tags[kBurnScriptTag] = lua_newtag(gpLuaState);
  sctRegister("setEngineBurn", setEngineBurn);
}

// ---- model data -------------------------------------------------------------------------------

bool handle_EngineBurn_Chunk(IFFChunk* chunk, SobStatic::Model& model, std::string* error) {
  // Stores the burn in the model's trail data, the same place setEngineBurn reaches through the
  // type's model.
  return EngineBurnManager::handle_EngineBurn_Chunk(chunk, engineTrailStaticOf(model).burns(), error);
}
