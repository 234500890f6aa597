/*
 * Builds drawable interface items from Lua tables and draws the level of detail that suits a
 * caller's value. A constructor first reads its levels through parseLODs, which loads each
 * resource and keeps the list sorted by threshold, and goes on to colour and flags only if that
 * worked. The makers then turn a failed object into null. On each draw chooseLOD moves the
 * remembered level, and the 2-D classes queue quads, text, lines or triangles into one shared
 * channel, while the 3-D mesh draws directly and puts the render state back. Each subclass's
 * destructor gives up the textures or meshes its levels hold.
 */
#include "game/view/uigraphic/uigraphic.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/tkstring.h"
#include "core/debug.h"
#include "game/view/gamerender.h"
#include "lua/luaconfig.h"
#include "model/mesh/simplemesh.h"
#include "model/text/debugrender.h"
#include "model/text/draw.h"
#include "model/text/fontsystem.h"
#include "render/rgltypes.h"
#include "render/rndtable.h"
#include "render/texture.h"
#include "render/textureproxy.h"

std::string UIGraphic::s_DebugRenderFrame;

namespace {

// The longest level name plus its terminator; longer names are refused rather than cut.
constexpr std::size_t kNameCapacity = 1024;

bool isNothing(const std::string& name) { return lstrcmpi(name.c_str(), "nothing") == 0; }

std::string dataPath(const std::string& name) {
  // The 8 spare bytes cover the prefix: the longest accepted name has 1023 characters, and with
  // "data:" and the terminator that makes 1029 of 1032 bytes.
  char path[kNameCapacity + 8];
  std::snprintf(path, sizeof path, "data:%s", name.c_str());
  return path;
}

// Reads `colour`: up to 4 numbers set the components in order, more are ignored. True when given.
bool readColour(LuaConfig& config, vector4& colour) {
  if (config.GetType("colour") != LuaConfig::LT_TABLE) return false;
  float values[4];
  const int n = config.GetFloatArray("colour", values, 4);
  float* components[4] = {&colour.x, &colour.y, &colour.z, &colour.w};
  // Components past the last number keep what the caller had put there: {1, 0.5} read over white
  // gives (1, 0.5, 1, 1).
  for (int i = 0; i < n; ++i) *components[i] = values[i];
  return n > 0;
}

// The fourth component counts too, so (0, 0, 0, 1) is a colour while four zeros are not.
bool anyComponent(const vector4& colour) {
  return colour.x != 0.0f || colour.y != 0.0f || colour.z != 0.0f || colour.w != 0.0f;
}

// Loads `texture` into every level's mesh (levels without one are skipped); whether it is given.
bool loadMeshTexture(LuaConfig& config, std::vector<UIGraphic::LOD>& levels) {
  std::string texture;
  if (config.GetType("texture") != LuaConfig::LT_STRING || !config.GetString("texture", texture)) return false;
  for (UIGraphic::LOD& level : levels)
    if (level.mesh != nullptr) level.mesh->loadTexture(texture.c_str());
  return true;
}

// Constructors cannot return null, so a maker builds the graphic and passes it through here.
// Deleting a failed one runs its subclass destructor, which also frees the levels loaded before
// the failure.
template <class Graphic>
Graphic* checked(Graphic* graphic) {
  if (!graphic->failed()) return graphic;
  // The message lives inside the graphic, so it has to be traced before the delete.
  dbTracef("%s", graphic->failure().c_str());
  delete graphic;
  return nullptr;
}

}  // namespace

// ---- levels ---------------------------------------------------------------------------------

UIGraphic::~UIGraphic() = default;

void UIGraphic::setDebugRenderFrame(const char* channel) { s_DebugRenderFrame = channel != nullptr ? channel : ""; }

// Keeps the first message only, so the reported reason is the one that stopped the reading.
void UIGraphic::fail(std::string message) {
  if (m_failure.empty()) m_failure = std::move(message);
}

// Sorting after every insertion keeps the list ascending at all times, as chooseLOD requires. The
// sort is stable, so levels with equal thresholds stay in the order of the description. LOD copies
// share their raw pointers; the copy in m_LODs is the one the destructors release.
void UIGraphic::addLOD(const LOD& level) {
  m_LODs.push_back(level);
  std::stable_sort(m_LODs.begin(), m_LODs.end(), LODGreater);
}

bool UIGraphic::parseLODTextures(LuaConfig& config) {
  return parseLODs(config, Resource::texture, "UIGraphic::parseLODTextures");
}
bool UIGraphic::parseLODFonts(LuaConfig& config) { return parseLODs(config, Resource::font, "UIGraphic::parseLODFonts"); }
bool UIGraphic::parseLODSimpleMeshes(LuaConfig& config) {
  return parseLODs(config, Resource::mesh, "UIGraphic::parseLODSimpleMeshes");
}

// Takes two entries per pass, a threshold and then its name: {0, "a", 500, "b"} gives levels at 0
// and 500. An entry that is no number where a threshold is expected ends the list without failing
// it. After a failure the levels already added stay in m_LODs, for the subclass destructor to
// release.
bool UIGraphic::parseLODs(LuaConfig& config, Resource kind, const char* reader) {
  if (config.GetType("LODs") != LuaConfig::LT_TABLE) {
    fail(std::string(reader) + ": table contains no LODs");
    return false;
  }
  // From here on errors leave the loop with break instead of returning, so that the PopTable below
  // is always reached and the Lua stack stays balanced.
  config.PushTable("LODs");
  LuaConfig::Iterator entry;
  bool ok = true;
  while (ok && config.NextEntry(entry) && entry.type == LuaConfig::LT_NUMBER) {
    LOD level;
    config.GetFloat(entry.key.c_str(), level.threshold);
    // The next NextEntry call overwrites entry, and the error message needs the threshold's own
    // key.
    const std::string thresholdKey = entry.key;
    std::string name;
    if (!config.NextEntry(entry) || entry.type != LuaConfig::LT_STRING ||
        !config.GetString(entry.key.c_str(), name)) {
      fail(std::string(reader) + ": LODs entry " + thresholdKey + " has no name after its threshold");
      ok = false;
      break;
    }
    // Checked before dataPath runs, since its fixed buffer would cut a longer name.
    if (name.size() >= kNameCapacity) {
      fail(std::string(reader) + ": LODs entry " + entry.key + " is a name of 1024 characters or more");
      ok = false;
      break;
    }
    // A "nothing" level is still added, without a resource, so it takes up its range of values
    // like any other level.
    const bool nothing = isNothing(name);
    switch (kind) {
      case Resource::texture:
        if (!nothing) {
          const std::string path = dataPath(name);
          level.texture = new TextureProxy();
          if (!level.texture->Load(path.c_str(), "def")) {
            // With ok false the level is not added below, so the deleted pointer goes no further
            // than this local.
            delete level.texture;
            fail("Unable to load texture (" + path + ")");
            ok = false;
          }
        }
        break;
      case Resource::font:
        if (!nothing) {
          level.font = name;
          // Without a font system the name is still stored, and the level is added in either case.
          if (FontSystem* fonts = FontSystem::instance()) fonts->loadBitmapFont(name.c_str());
        }
        break;
      case Resource::mesh:
        if (!nothing) {
          const std::string path = dataPath(name);
          level.mesh = loadSimpleMesh(path.c_str());
          if (level.mesh == nullptr) {
            fail(path);
            ok = false;
          }
        }
        break;
    }
    if (ok) addLOD(level);
  }
  config.PopTable();
  // The level choice needs one level.
  if (ok && m_LODs.empty()) {
    fail(std::string(reader) + ": table contains no LODs");
    ok = false;
  }
  return ok;
}

// Walks down while the current threshold lies above v, then up while v is above the next one. With
// thresholds 0, 100 and 500, a v of 600 leads to level 2 and a following 300 back to level 1. Both
// tests are strict, so at exactly 100 level 0 and level 1 each stay where they are. A v below the
// first threshold gives level 0.
UIGraphic::LOD* UIGraphic::chooseLOD(float v) {
  if (m_LODs.empty()) return nullptr;
  // The remembered index stays in range because levels are added but never removed.
  int i = m_currentLOD;
  while (i > 0 && m_LODs[std::size_t(i)].threshold > v) --i;
  while (i + 1 < int(m_LODs.size()) && v > m_LODs[std::size_t(i) + 1].threshold) ++i;
  m_currentLOD = i;
  return &m_LODs[std::size_t(i)];
}

// ---- 2-D ------------------------------------------------------------------------------------

UIGraphic2D::~UIGraphic2D() = default;
UIGraphic3D::~UIGraphic3D() = default;

// Zero stands for no natural size; the text and the flat mesh keep this answer.
void UIGraphic2D::getScale(vector2& scale) const { scale = vector2(0.0f, 0.0f); }

// Flags are or-ed into the existing ones, so a second call adds and never clears, and names not in
// the table are ignored. Without a renderFlags table the method returns before the colour test at
// its end, leaving m_useColour as it was.
void UIGraphic2D::parseRenderFlags(LuaConfig& config) {
  if (config.GetType("renderFlags") != LuaConfig::LT_TABLE) return;
  static constexpr struct {
    const char* name;
    RenderFlag flag;
  } kFlags[] = {{"scaleX", scaleX},
                {"scaleY", scaleY},
                {"stretchX", stretchX},
                {"stretchY", stretchY},
                {"fromLeft", fromLeft},
                {"fromRight", fromRight},
                {"fromTop", fromTop},
                {"fromBottom", fromBottom},
                {"justifyLeft", justifyLeft},
                {"justifyRight", justifyRight},
                {"justifyBottom", justifyBottom},
                {"justifyTop", justifyTop},
                {"justifyHorizCentre", justifyHorizCentre},
                {"justifyVertCentre", justifyVertCentre},
                {"clipTop", clipTop},
                {"clipBottom", clipBottom},
                {"clipLeft", clipLeft},
                {"clipRight", clipRight}};
  config.PushTable("renderFlags");
  LuaConfig::Iterator entry;
  std::string name;
  while (config.NextEntry(entry) && entry.type == LuaConfig::LT_STRING) {
    if (!config.GetString(entry.key.c_str(), name)) break;
    for (const auto& f : kFlags)
      if (lstrcmpi(name.c_str(), f.name) == 0) m_renderFlags |= f.flag;
  }
  config.PopTable();
  if (anyComponent(m_colour)) m_useColour = true;
}

// ---- texture --------------------------------------------------------------------------------

UIGraphicTexture2D::UIGraphicTexture2D(LuaConfig& config) {
  // White goes in before the colour is read, so a short list stays opaque: {1, 0, 0} becomes (1,
  // 0, 0, 1).
  m_colour = vector4(1.0f, 1.0f, 1.0f, 1.0f);
  if (!parseLODTextures(config)) return;
  if (readColour(config, m_colour)) m_useColour = true;
  parseRenderFlags(config);
}

UIGraphicTexture2D::~UIGraphicTexture2D() {
  // Levels without a texture hold null, which delete accepts. Graphics cannot be copied, so no
  // second object deletes the same proxies.
  for (LOD& level : m_LODs) delete level.texture;
}

void UIGraphicTexture2D::getScale(vector2& scale) const {
  // Measures the level with the lowest threshold, not the current one, so the size does not depend
  // on which level was last drawn.
  const Texture* texture = !m_LODs.empty() && m_LODs[0].texture != nullptr ? m_LODs[0].texture->GetTexture() : nullptr;
  if (texture == nullptr) {
    scale = vector2(0.0f, 0.0f);
    return;
  }
  scale = vector2(float(texture->getWidth()), float(texture->getHeight()));
}

void UIGraphicTexture2D::render(const PrimRectangle* rectangle, float v, float time) {
  LOD* level = chooseLOD(v);
  if (level == nullptr || level->texture == nullptr) return;
  level->texture->SetTime(time);
  Texture* texture = level->texture->GetTexture();
  if (texture == nullptr) return;
  DebugRender::Texture2D quad;
  quad.x0 = rectangle->x;
  quad.y0 = rectangle->y;
  quad.x1 = rectangle->x + rectangle->width;
  quad.y1 = rectangle->y + rectangle->height;
  // Justification swaps corners and does not move the quad: with x 10 and width 100, x0 and x1
  // become 110 and 10, and the area covered is the same.
  if (hasFlag(justifyRight)) std::swap(quad.x0, quad.x1);
  if (hasFlag(justifyTop)) std::swap(quad.y0, quad.y1);
  quad.texture = texture;
  quad.colour = m_useColour ? m_colour : vector4(1.0f, 1.0f, 1.0f, 1.0f);
  DebugRender::Draw(quad, s_DebugRenderFrame.c_str());
}

// ---- text -----------------------------------------------------------------------------------

UIGraphicText2D::UIGraphicText2D(LuaConfig& config) {
  m_colour = vector4(1.0f, 1.0f, 1.0f, 1.0f);
  if (!parseLODFonts(config)) return;
  // The result can be ignored because render uses m_colour in every case, white if none was given.
  readColour(config, m_colour);
  if (config.GetType("dropshadow") != LuaConfig::LT_NIL) config.GetBool("dropshadow", m_dropShadow);
  parseRenderFlags(config);
}

UIGraphicText2D::~UIGraphicText2D() = default;

void UIGraphicText2D::render(const PrimRectangle* rectangle, float v, float /*time*/) {
  // Leaves before chooseLOD, so a draw without text does not move the current level.
  if (text == nullptr || text[0] == L'\0') return;
  const LOD* level = chooseLOD(v);
  if (level == nullptr) return;
  DebugRender::WText2D element;
  element.x = rectangle->x;
  element.y = rectangle->y;
  element.setText(text);
  element.colour = m_colour;
  // The right flag wins over the centre flag, and with neither the code is 0. The position stays
  // the rectangle's left x in all three cases.
  element.justification = hasFlag(justifyRight) ? 1 : hasFlag(justifyHorizCentre) ? 2 : 0;
  element.font = level->font;
  element.dropShadow = m_dropShadow;
  if (m_dropShadow) {
    // The shadow is one pixel away on each axis, and the pixel size is asked for at every draw so
    // that the offset follows a change of it.
    element.shadowDx = gameRendererGetPixelWidth();
    element.shadowDy = -gameRendererGetPixelHeight();
  }
  DebugRender::Draw(element, s_DebugRenderFrame.c_str());
}

// ---- 2-D mesh -------------------------------------------------------------------------------

UIGraphicMesh2D::UIGraphicMesh2D(LuaConfig& config) {
  if (!parseLODSimpleMeshes(config)) return;
  readColour(config, m_colour);
  if (config.GetType("lineWeight") != LuaConfig::LT_NIL) config.GetFloat("lineWeight", m_lineWeight);
  parseRenderFlags(config);
  // render reads extent and anchor only under these four flags, so other meshes skip the
  // measuring. A new use of either in render must be added to this test.
  if (hasFlag(stretchX) || hasFlag(stretchY) || hasFlag(justifyRight) || hasFlag(justifyTop)) {
    for (LOD& level : m_LODs) {
      // An empty mesh has no first vertex to start the minimum and maximum from.
      if (level.mesh == nullptr || level.mesh->getNumFatVertices() == 0) continue;
      const FatVertex* vertices = level.mesh->getFatVertices();
      float minX = vertices[0].position[0], maxX = minX, minZ = vertices[0].position[2], maxZ = minZ;
      for (int i = 1; i < level.mesh->getNumFatVertices(); ++i) {
        minX = std::min(minX, vertices[i].position[0]);
        maxX = std::max(maxX, vertices[i].position[0]);
        minZ = std::min(minZ, vertices[i].position[2]);
        maxZ = std::max(maxZ, vertices[i].position[2]);
      }
      // The mesh lies flat: its x becomes the screen x and its z the screen y, while the middle
      // coordinate is ignored.
      level.extent = vector3(maxX - minX, 0.0f, maxZ - minZ);
      // When stretching, vertices beyond the anchor move and the others stay. For a mesh from 0 to
      // 200 the anchor is 2 with fromLeft, 198 with fromRight and 100 with neither. The one per
      // cent margin puts the vertices of the named edge on their own side of the anchor.
      level.anchor.x = hasFlag(fromLeft)    ? minX + 0.01f * level.extent.x
                       : hasFlag(fromRight) ? maxX - 0.01f * level.extent.x
                                            : (minX + maxX) * 0.5f;
      level.anchor.z = hasFlag(fromTop)      ? minZ + 0.01f * level.extent.z
                       : hasFlag(fromBottom) ? maxZ - 0.01f * level.extent.z
                                             : (minZ + maxZ) * 0.5f;
    }
  }
  m_hasTexture = loadMeshTexture(config, m_LODs);
}

UIGraphicMesh2D::~UIGraphicMesh2D() {
  for (LOD& level : m_LODs)
    if (level.mesh != nullptr) level.mesh->release();
}

// Places every vertex in the rectangle first, then queues the result as lines or triangles,
// depending on whether the mesh has indices. The mesh itself is not changed, so its own
// coordinates serve again on the next draw.
void UIGraphicMesh2D::render(const PrimRectangle* rectangle, float v, float time) {
  const LOD* chosen = chooseLOD(v);
  if (chosen == nullptr || chosen->mesh == nullptr) return;
  const LOD& level = *chosen;
  SimpleMesh* mesh = level.mesh;
  const float x = rectangle->x, y = rectangle->y, w = rectangle->width, h = rectangle->height;
  // With the scale flag a mesh running from 0 to 1 fills the rectangle; without it mesh units are
  // taken as screen units.
  const float sx = hasFlag(scaleX) ? w : 1.0f;
  const float sz = hasFlag(scaleY) ? h : 1.0f;
  // The spare width is what stretching has to bridge: 100 for a mesh 200 wide in a rectangle of
  // 300. It never falls below 0, so a mesh wider than the rectangle keeps its size.
  const float spareW = hasFlag(stretchX) ? std::max(0.0f, w - level.extent.x) : 0.0f;
  const float spareH = hasFlag(stretchY) ? std::max(0.0f, h - level.extent.z) : 0.0f;
  // Moves the mesh to the right edge: x 10, width 300 and extent 200 start it at 110. Under
  // stretchX the spare width already carries its far side there, so the shift is left out.
  const float ox = hasFlag(justifyRight) && !hasFlag(stretchX) ? x + w - level.extent.x : x;
  const float oz = hasFlag(justifyTop) ? y + h - level.extent.z : y;
  // Each axis has its own clip line, compared with its own coordinate.
  const float f = fillFraction;
  // Left wins over right and top over bottom, which leaves at most one clip line per axis.
  const bool clipL = hasFlag(clipLeft), clipR = !clipL && hasFlag(clipRight);
  const bool clipT = hasFlag(clipTop), clipB = !clipT && hasFlag(clipBottom);
  // The line is measured from the side that stays. With x 0, width 200 and a fraction of 0.25,
  // clipLeft puts it at 150 and keeps 150 to 200, while clipRight puts it at 50 and keeps 0 to 50.
  const float lineX = clipL ? x + w - w * f : x + w * f;
  const float lineZ = clipT ? y + h * f : y + h - h * f;

  const int count = mesh->getNumFatVertices();
  const FatVertex* vertices = mesh->getFatVertices();
  m_placed.resize(std::size_t(count));
  const bool stretchesX = hasFlag(stretchX), stretchesZ = hasFlag(stretchY);
  const float anchorX = level.anchor.x, anchorZ = level.anchor.z;
  vector2* placed = m_placed.data();
  for (int i = 0; i < count; ++i) {
    const float vx = vertices[i].position[0], vz = vertices[i].position[2];
    // Stretching takes precedence over scaling, and a vertex exactly on the anchor stays put.
    float px = stretchesX ? ox + vx + (vx > anchorX ? spareW : 0.0f) : ox + vx * sx;
    // Clipping pushes vertices onto the line and does not cut primitives, so a triangle wholly
    // beyond it collapses to no area and the vertex count is unchanged.
    if (clipL) px = std::max(px, lineX);
    else if (clipR) px = std::min(px, lineX);
    float pz = stretchesZ ? oz + vz + (vz > anchorZ ? spareH : 0.0f) : oz + vz * sz;
    if (clipT) pz = std::min(pz, lineZ);
    else if (clipB) pz = std::max(pz, lineZ);
    placed[i] = vector2(px, pz);
  }

  const char* channel = s_DebugRenderFrame.c_str();
  const int indexCount = mesh->getNumIndices();
  if (indexCount == 0) {
    // Vertex pairs; an odd last vertex has no partner and is left out.
    DebugRender::Line2D line;
    line.colour = m_colour;
    line.width = m_lineWeight;
    for (int i = 0; i + 1 < count; i += 2) {
      line.x0 = m_placed[std::size_t(i)].x;
      line.y0 = m_placed[std::size_t(i)].y;
      line.x1 = m_placed[std::size_t(i) + 1].x;
      line.y1 = m_placed[std::size_t(i) + 1].y;
      DebugRender::Draw(line, channel);
    }
    return;
  }
  if (m_hasTexture) {
    // The 2-D triangle carries no texture: a textured mesh adds nothing.
    mesh->getTexture(time);
    return;
  }
  const uint32_t* indices = mesh->getIndices();
  DebugRender::Tri2D tri;
  tri.colour = m_colour;
  // An incomplete last group is dropped: 8 indices give 2 triangles. m_placed runs parallel to the
  // mesh's vertices, so the indices apply to it as they are.
  for (int i = 0; i + 2 < indexCount; i += 3) {
    const vector2& a = m_placed[indices[i]];
    const vector2& b = m_placed[indices[i + 1]];
    const vector2& c = m_placed[indices[i + 2]];
    tri.x0 = a.x;
    tri.y0 = a.y;
    tri.x1 = b.x;
    tri.y1 = b.y;
    tri.x2 = c.x;
    tri.y2 = c.y;
    DebugRender::Draw(tri, channel);
  }
}

// ---- 3-D mesh -------------------------------------------------------------------------------

UIGraphicMesh::UIGraphicMesh(LuaConfig& config, bool optimize) {
  if (!parseLODSimpleMeshes(config)) return;
  for (LOD& level : m_LODs) {
    // Thresholds are squared, so render must be given a squared value: 100 in the description is
    // compared as 10000. The levels are already sorted and are not sorted again; squaring keeps
    // that order for thresholds of 0 or more.
    level.threshold *= level.threshold;
    if (optimize && level.mesh != nullptr) level.mesh->optimize();
  }
  // A colour of four zeros counts as none here. {0, 0, 0} is still black, because the fourth
  // component keeps its initial 1.
  if (readColour(config, m_colour) && anyComponent(m_colour)) m_useColour = true;
  if (config.GetType("lineWeight") != LuaConfig::LT_NIL) config.GetFloat("lineWeight", m_lineWeight);
  m_hasTexture = loadMeshTexture(config, m_LODs);
}

UIGraphicMesh::~UIGraphicMesh() {
  for (LOD& level : m_LODs)
    if (level.mesh != nullptr) level.mesh->release();
}

// Changes shared render state around the draw and restores it at the end, so an early return must
// not be added between the two.
void UIGraphicMesh::render(float v, float time) {
  vector4 savedColour;
  if (m_useColour) {
    savedColour = gl.getVertexColour();
    gl.setVertexColour(m_colour);
  }
  const LOD* level = chooseLOD(v);
  SimpleMesh* mesh = level != nullptr ? level->mesh : nullptr;
  if (mesh != nullptr) {
    bool wasTextured = false;
    if (m_hasTexture) {
      // setCap hands back the previous setting, which is restored after the draw under the same
      // m_hasTexture condition.
      wasTextured = gl.setCap(texture0Cap, true);
      if (Texture* texture = mesh->getTexture(time)) texture->bind();
    }
    mesh->render(1.0f);
    if (m_hasTexture) gl.setCap(texture0Cap, wasTextured);
  }
  // Restored even when the level had no mesh, since the colour was set before the level was
  // chosen.
  if (m_useColour) gl.setVertexColour(savedColour);
}

// ---- makers ---------------------------------------------------------------------------------

UIGraphicTexture2D* makeUIGraphicTexture2D(LuaConfig& config) { return checked(new UIGraphicTexture2D(config)); }
// As with the other makers, the caller owns the result; null leaves nothing to free, because
// checked has already deleted the failed graphic.
UIGraphicText2D* makeUIGraphicText2D(LuaConfig& config) { return checked(new UIGraphicText2D(config)); }
UIGraphicMesh2D* makeUIGraphicMesh2D(LuaConfig& config) { return checked(new UIGraphicMesh2D(config)); }
UIGraphicMesh* makeUIGraphicMesh(LuaConfig& config, bool optimize) {
  return checked(new UIGraphicMesh(config, optimize));
}
