/*
 * Builds and draws the stars of one group in one of two ways. Point stars are turned by build into
 * diamonds facing the origin, which createDisplayList may then move into a display list, and
 * drawPointStars replays whichever of the two exists. Textured stars skip both steps and are
 * expanded into quads from the view's axes at each draw. The display settings are shared by all
 * lists and are baked into the vertices, so they must be set before build.
 */
#include "game/view/background/starlist.h"

#include <cmath>

#include "game/view/drawstate.h"
#include "model/mesh/shaderbinding.h"
#include "model/mesh/vertexarray.h"
#include "render/rndtable.h"
#include "render/stateblock.h"
#include "render/texregistry.h"
#include "render/texture.h"

float StarList::s_nearDistance = 1.0f;
float StarList::s_nearWidth = 1.0f;

namespace {

constexpr const char* kPointTexture = "Data:Background/Stars/point.tga";

struct VertexArrayRelease {
  void operator()(VertexArray* array) const { array->release(); }
};

// A zero vector has no direction, so the fallback is returned as it is and must already have unit
// length.
vector3 normalisedOr(const vector3& v, const vector3& fallback) {
  const float length = v.length();
  return length > 0.0f ? v * (1.0f / length) : fallback;
}

Texture* findTexture(const char* name) {
  TextureRegistry* registry = TextureRegistry::instance();
  return registry != nullptr && name != nullptr ? registry->find(name, true, true, false, "def") : nullptr;
}

}  // namespace

// The quad is scratch space for textured stars: the constructor fills in its corners' texture
// coordinates and white colour, and each draw rewrites just the positions and the alpha.
struct StarList::Data {
  std::unique_ptr<VertexArray, VertexArrayRelease> vertices;
  std::unique_ptr<CompoundStateBlockInstance> block;
  FatVertex quad[4];
};

void BoundingSphere::reset() {
  present = false;
  count = 0;
  centre = vector3(0.0f, 0.0f, 0.0f);
  radiusSquared = 0.0f;
  radius = 0.0f;
}

// With points at x = 0, 4 and 8, the second gives centre 2 and radius 2; the third lies 6 from
// that centre, so the radius becomes (6 + 2) / 2 = 4 and the centre moves by 2 to 4. The result
// depends on the order of the points and need not be the smallest sphere.
void BoundingSphere::BuildAdd(const vector3& point) {
  ++count;
  if (count == 1) {
    centre = point;
    radius = radiusSquared = 0.0f;
    return;
  }
  const vector3 offset = point - centre;
  const float distanceSquared = offset.lengthSquared();
  if (distanceSquared <= radiusSquared) return;
  const float e = std::sqrt(distanceSquared);
  const float grown = (e + radius) * 0.5f;
  const vector3 towards = e > 0.0f ? offset * (1.0f / e) : vector3(0.0f, 0.0f, 1.0f);
  // The far side of the old sphere stays on the new one, so every earlier point stays inside.
  centre = centre + towards * (grown - radius);
  radius = grown;
  radiusSquared = radius * radius;
}

StarList::StarList(StarType type) : m_type(type), m_data(std::make_unique<Data>()) {
  if (CompoundStateBlock* block = findShaderBlock("starfield"))
    m_data->block = std::make_unique<CompoundStateBlockInstance>(block);
  if (type == Point) m_texture = findTexture(kPointTexture);
  static const float kUV[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    m_data->quad[i].uv[0][0] = kUV[i][0];
    m_data->quad[i].uv[0][1] = kUV[i][1];
    for (float& c : m_data->quad[i].colour) c = 1.0f;
  }
  m_sphere.reset();
}

StarList::~StarList() {
  if (m_texture != nullptr) m_texture->release();
  // The list can be deleted only through the core's table, so nothing is attempted once that table
  // is gone.
  if (m_displayList != 0 && Core::getTable() != nullptr) Core::getTable()->delLists(m_displayList, 1);
}

bool StarList::setTexture(const char* name) {
  // The new texture is found before the old one is released, so a failed lookup leaves the list
  // drawable as before.
  Texture* texture = findTexture(name);
  if (texture == nullptr) return false;
  if (m_texture != nullptr) m_texture->release();
  m_texture = texture;
  return true;
}

void StarList::addStars(const std::vector<Star>& stars) { m_stars.insert(m_stars.end(), stars.begin(), stars.end()); }

void StarList::SetDisplaySettings(float fovDegrees, float nearDistance) {
  s_nearDistance = nearDistance;
  // The width of the near plane for that angle: 90 degrees at near distance 1 gives 2 × 1 × tan
  // 45° = 2.
  s_nearWidth = 2.0f * nearDistance * std::tan(fovDegrees * 0.5f * 3.14159265358979f / 180.0f);
}

// The size grows in proportion to the distance, which cancels the perspective. With near width 2
// and near distance 1, a star of size 4 at distance 1000 gets 2 × 4 / 1024 × 1000 = 7.8125 units.
float StarList::pointHalfSize(const vector3& position, float size) {
  return s_nearWidth * (size / kViewWidth) * position.length() / s_nearDistance;
}

const VertexArray* StarList::getVertexArray() const { return m_data->vertices.get(); }

void StarList::addStarVertices(const Star& star, FatVertex (&out)[4]) {
  const vector3& p = star.position;
  const vector3 d = normalisedOr(p, vector3(0.0f, 0.0f, 1.0f));
  // The upward axis is world y with its part along d removed. A star straight above or below the
  // origin leaves nothing, and z then serves because it is perpendicular to d.
  const vector3 u = normalisedOr(vector3(0.0f, 1.0f, 0.0f) - d * d.y, vector3(0.0f, 0.0f, 1.0f));
  const vector3 s = cross(u, d);
  const float h = pointHalfSize(p, star.size);
  const vector3 corners[4] = {p + s * h, p - u * h, p - s * h, p + u * h};
  static const float kUV[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    FatVertex& v = out[i];
    v = FatVertex();
    v.position[0] = corners[i].x, v.position[1] = corners[i].y, v.position[2] = corners[i].z, v.position[3] = 1.0f;
    v.colour[0] = star.colour.x, v.colour[1] = star.colour.y, v.colour[2] = star.colour.z, v.colour[3] = star.colour.w;
    v.uv[0][0] = kUV[i][0], v.uv[0][1] = kUV[i][1];
  }
}

void StarList::build() {
  if (m_type != Point) return;
  m_sphere.reset();
  std::vector<FatVertex> vertices;
  vertices.reserve(m_stars.size() * 4);
  for (const Star& star : m_stars) {
    FatVertex diamond[4];
    addStarVertices(star, diamond);
    vertices.insert(vertices.end(), diamond, diamond + 4);
    m_sphere.BuildAdd(star.position);
  }
  // Set even for a list without stars, whose sphere is then the origin with radius 0.
  m_sphere.present = true;
  m_data->vertices.reset(VertexArray::create());
  if (!m_data->vertices) return;
  m_data->vertices->set(static_cast<int>(vertices.size()), vertices.data(), vcPosition3 | vcColour | vcUV0);
  m_data->vertices->optimize(true);
}

void StarList::createDisplayList() {
  // The geometry goes through the render core's table, as its vertex array does.
  rndTable* table = Core::getTable();
  // The list is recorded once: a second call, or a call before build, changes nothing.
  if (m_type != Point || m_displayList != 0 || !m_data->vertices || table == nullptr) return;
  const int list = table->genLists(1);
  if (list == 0) return;
  VertexArray& array = *m_data->vertices;
  array.apply(0);
  table->beginList(list, compileList);
  table->renderVertexArray(quadList, array.getCount());
  table->endList();
  array.unapply();
  // The display list now holds the geometry, and drawPointStars prefers it over the array.
  m_data->vertices.reset();
  m_displayList = list;
}

int StarList::draw(const vector3& up, const vector3& right, const vector3&, float multiplier) {
  return m_type == Textured ? drawTexturedStars(up, right, multiplier) : drawPointStars(multiplier);
}

int StarList::drawPointStars(float multiplier) {
  rndTable* table = Core::getTable();
  if (table == nullptr) return 1;
  auto geometry = [&] {
    if (m_displayList != 0) {
      table->callList(m_displayList);
    } else if (m_data->vertices) {
      m_data->vertices->apply(0);
      table->renderVertexArray(quadList, m_data->vertices->getCount());
      m_data->vertices->unapply();
    }
  };
  CompoundStateBlockInstance* instance = m_data->block.get();
  StateVariableInstance* vars = instance != nullptr ? instance->getVariables() : nullptr;
  // Without the state block the stars are still drawn, once, in whatever render state is current.
  if (vars == nullptr) {
    geometry();
    return 1;
  }
  const Texture* texture = m_texture;
  const vector4 scale(multiplier, multiplier, multiplier, 1.0f);
  // Slot 0 receives the texture and slot 1 the brightness, whose fourth component stays 1. Both
  // are passed by address, so the two locals have to outlive the passes below.
  vars->setVariableData(0, &texture);
  vars->setVariableData(1, &scale);
  CompoundStateBlock* block = instance->getBlock();
  block->executeVariables(*vars);
  for (uint32_t pass = 0; pass < block->getNumBlocks(); ++pass) {
    if (auto state = block->getBlock(pass)) state->execute();
    geometry();
    // The pass's inverse block runs after its geometry and before the next pass sets its own
    // state.
    if (auto inverse = block->getInvBlock(pass)) inverse->execute();
  }
  return 1;
}

int StarList::drawTexturedStars(const vector3& up, const vector3& right, float multiplier) {
  // Unit axes are needed for the quad's edge to equal the star's size.
  const vector3 U = normalisedOr(up, vector3(0.0f, 0.0f, 1.0f));
  const vector3 R = normalisedOr(right, vector3(0.0f, 0.0f, 1.0f));
  const ComparisonFunc depthFunc = gl.getDepthFunc();
  // The stars pass the depth test everywhere and write no depth, so whatever is drawn later is not
  // hidden by them.
  gl.setDepthFunc(alwaysFunc);
  gl.setDepthWrite(false);
  gl.setCullMode(backCull);
  static const BooleanCap kCaps[] = {blendCap, gouraudCap, cullCap, texture0Cap, allCaps};
  CapRecord caps;
  caps.ensure(kCaps);
  {
    // Additive: the stars light the sky behind them.
    const BlendFactors blend(srcalphaBlend, oneBlend);
    drawQuads(U, R, multiplier);
  }
  gl.setDepthWrite(true);
  gl.setDepthFunc(depthFunc);
  caps.restore();
  return static_cast<int>(m_stars.size());
}

void StarList::drawQuads(const vector3& U, const vector3& R, float multiplier) {

  FatVertex* quad = m_data->quad;
  // The multiplier acts through alpha, the source factor of the blend; the stars' own colours are
  // not read here.
  for (int i = 0; i < 4; ++i) quad[i].colour[3] = multiplier;
  gl.setTextureUnit(0);
  if (m_texture != nullptr) {
    m_texture->bind(0);
    m_texture->setUnitMode(modulateMode);
  }
  gl.setCap(texture0Cap, true);
  for (const Star& star : m_stars) {
    const float q = star.size * 0.5f;
    const vector3& p = star.position;
    // The corners run top left, bottom left, bottom right, top right, matching the texture
    // coordinates set in the constructor.
    const vector3 corners[4] = {p - R * q + U * q, p - R * q - U * q, p + R * q - U * q, p + R * q + U * q};
    for (int i = 0; i < 4; ++i) {
      quad[i].position[0] = corners[i].x, quad[i].position[1] = corners[i].y;
      quad[i].position[2] = corners[i].z, quad[i].position[3] = 1.0f;
    }
    gl.renderPrimitive(quadList, 4, quad, vcPosition3 | vcColour | vcUV0);
  }
}
