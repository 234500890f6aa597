/*
 * Turns an age into a framed window in space. Type holds the curves and their editable properties,
 * and the objects built from it sample those curves once per update into plain members. Display
 * only applies the fade and queues a snapshot with the type's shared Renderer; nothing reaches the
 * screen until RenderEnd draws the whole queue, surfaces first and outlines after, and empties it.
 * An object must therefore be updated before its display for the curves to show, and its display
 * must fall between the renderer's RenderBegin and RenderEnd.
 */
#include "fx/fxhyperspace.h"

#include <algorithm>
#include <cmath>

#include "fx/fxgl.h"
#include "fx/fxmath.h"
#include "render/fatvertex.h"
#include "render/rndtable.h"
#include "render/texregistry.h"
#include "render/textureproxy.h"

namespace FXHyperspace {

namespace {

// The vertex parts sent for surfaces and for textured outlines; an untextured outline leaves out
// vcUV0.
constexpr unsigned kSurfaceComponents = vcPosition3 | vcColour | vcUV0;
// Used both as the slope factor and as the constant units. In OpenGL's convention a negative
// offset brings filled polygons nearer to the viewer, so the surface wins over geometry lying in
// the same plane.
constexpr float kPolygonOffset = -2.0f;

// The names and texts of the properties, in registration order.
constexpr const char* WIDTH = "Width";
constexpr const char* HEIGHT = "Height";
constexpr const char* OFFSET = "Offset";
constexpr const char* LINEWIDTH = "LineWidth";
constexpr const char* LINEWIDTH_TEXT = "The width of the vector lines";
constexpr const char* EDGETEXTURE_U_OFFSET = "EdgeTexture_U_Offset";
constexpr const char* EDGETEXTURE_U_REPEAT = "EdgeTexture_U_Repeat";
constexpr const char* EDGE2TEXTURE_U_OFFSET = "EdgeTexture2_U_Offset";
constexpr const char* EDGE2TEXTURE_U_REPEAT = "EdgeTexture2_U_Repeat";
constexpr const char* COLOUR = "Colour";
constexpr const char* EDGECOLOUR = "EdgeColour";
constexpr const char* EDGECOLOUR_TEXT = "The colour of the vector edge";
constexpr const char* DURATION = "Duration";
constexpr const char* BLEND = "Blending";
constexpr const char* BLEND_TEXT = "0: None, 1: Alpha, 2: Additive, 3: Multiply, 4: AdditiveAlpha";
constexpr const char* TEXTURE = "Texture";
constexpr const char* TEXTURE_TEXT = "Name of texture";
constexpr const char* EDGETEXTURE = "EdgeTexture";
constexpr const char* EDGE2TEXTURE = "EdgeTexture2";
constexpr const char* EDGETEXTURE_TEXT = "Name of edge texture";

using FloatLimit = FXPropPredLimit<float>;
using IntLimit = FXPropPredLimit<int32_t>;
using FloatCurve = FXPropLimitTimeArray<float, FloatLimit>;

// Keys sit at normalised ages, 0 for birth and 1 for the end of the duration, so a curve keeps its
// shape when the duration changes.
std::vector<FXTimeFloat> Keys(float first, float last) { return {{0.0f, first}, {1.0f, last}}; }

// The outline's corners from the middle of the +Y edge round the perimeter, with their share of
// it: half an edge for each eighth, a whole edge for each quarter.
struct OutlinePoint {
  float x, y, u;
};
// The first and last points share a place but not a u: the closing segment of the line loop has no
// length, and u climbs to 1 without running back to 0 along a visible edge.
constexpr OutlinePoint kOutline[6] = {{0, 1, 0.0f},     {1, 1, 0.125f},  {1, -1, 0.375f},
                                      {-1, -1, 0.625f}, {-1, 1, 0.875f}, {0, 1, 1.0f}};

}  // namespace

// ---- the type --------------------------------------------------------------------------------

Type::Type(const char* name) : FXRenderedType(name) {
  // The members get their values before their addresses are handed to the properties.
  SetDefaults();
  SetProperties();
}

Type::~Type() = default;

void Type::SetDefaults() {
  m_width = Keys(1.0f, 1.0f);
  m_height = Keys(1.0f, 1.0f);
  m_offset = {{0.0f, vector3::zero}, {1.0f, vector3::zero}};
  m_lineWidth = Keys(1.0f, 1.0f);
  m_edgeUOffset = Keys(0.0f, 0.0f);
  m_edgeURepeat = Keys(1.0f, 1.0f);
  m_edge2UOffset = Keys(0.0f, 0.0f);
  m_edge2URepeat = Keys(1.0f, 1.0f);
  m_colour = {{0.0f, vector4(1.0f, 0.0f, 0.0f, 1.0f)}, {1.0f, vector4(0.0f, 1.0f, 0.0f, 1.0f)}};
  m_edgeColour = {{0.0f, vector4(1.0f, 1.0f, 1.0f, 1.0f)}, {1.0f, vector4(1.0f, 1.0f, 1.0f, 1.0f)}};
  m_duration = 5.0f;
  m_blending = BLEND_ALPHA;
  m_texture = "Data:art/fx/point.tga";
  m_edgeTexture = "Data:art/fx/point.tga";
  m_edgeTexture2 = "Data:art/fx/point.tga";
}

// Each property is tied to a member by address, so the member and not the property is what Update
// and the Renderer read. The order of the calls is the registration order.
void Type::SetProperties() {
  auto& p = m_props;
  const FloatLimit size{0.0f, 10000.0f};
  const FloatLimit uOffset{-10.0f, 10.0f};
  const FloatLimit uRepeat{0.0f, 100.0f};
  p.push_back(std::make_unique<FloatCurve>(WIDTH, "", &m_width, size));
  p.push_back(std::make_unique<FloatCurve>(HEIGHT, "", &m_height, size));
  p.push_back(std::make_unique<FXPropLimitTimeArray<vector3>>(OFFSET, "", &m_offset));
  p.push_back(std::make_unique<FloatCurve>(LINEWIDTH, LINEWIDTH_TEXT, &m_lineWidth, FloatLimit{0.0f, 10.0f}));
  p.push_back(std::make_unique<FloatCurve>(EDGETEXTURE_U_OFFSET, "", &m_edgeUOffset, uOffset));
  p.push_back(std::make_unique<FloatCurve>(EDGETEXTURE_U_REPEAT, "", &m_edgeURepeat, uRepeat));
  p.push_back(std::make_unique<FloatCurve>(EDGE2TEXTURE_U_OFFSET, "", &m_edge2UOffset, uOffset));
  p.push_back(std::make_unique<FloatCurve>(EDGE2TEXTURE_U_REPEAT, "", &m_edge2URepeat, uRepeat));
  p.push_back(std::make_unique<FXPropLimitTimeArray<vector4>>(COLOUR, "", &m_colour));
  p.push_back(std::make_unique<FXPropLimitTimeArray<vector4>>(EDGECOLOUR, EDGECOLOUR_TEXT, &m_edgeColour));
  p.push_back(std::make_unique<FXPropLimit<float, FloatLimit>>(DURATION, "", &m_duration, FloatLimit{0.1f, 30.0f}));
  // The range covers the five blends named in the text. The Renderer casts the number straight to
  // a BlendType, so a new blend needs the limit, the text and the enum changed together.
  p.push_back(std::make_unique<FXPropLimit<int32_t, IntLimit>>(BLEND, BLEND_TEXT, &m_blending, IntLimit{0, 4}));
  p.push_back(std::make_unique<FXPropLimit<std::string>>(TEXTURE, TEXTURE_TEXT, &m_texture));
  p.push_back(std::make_unique<FXPropLimit<std::string>>(EDGETEXTURE, EDGETEXTURE_TEXT, &m_edgeTexture));
  p.push_back(std::make_unique<FXPropLimit<std::string>>(EDGE2TEXTURE, EDGETEXTURE_TEXT, &m_edgeTexture2));
}

void Type::CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const {
  Build<Obj>(place, this, own, parent, argument);
}

// ---- the object ------------------------------------------------------------------------------

Obj::Obj(const Type* type, FXManager::Handle own, FXManager::Handle parent, int argument)
    : FXManager::Object(type, own, parent, argument) {
  // Counts this window among the type's live ones; the destructor takes it off again. The two must
  // stay paired, because the type's renderer may be dropped only when no window is alive.
  type->ObjectAdded();
  type->Prepare();
}

// Reaches the type through m_type, so the type has to outlive its objects.
Obj::~Obj() { WindowType().ObjectRemoved(); }

// Answers true when the window is over. The members then keep the values of the last update, since
// the curves are not sampled again.
bool Obj::Update(float dt) {
  if (m_stopped) return true;
  const Type& type = WindowType();
  m_age += dt;
  if (m_age >= type.m_duration) return true;
  // With a duration of 5, an age of 2.5 samples every curve at 0.5. The test above has already
  // ended any age at or past the duration.
  const float u = std::min(m_age / type.m_duration, 1.0f);
  m_colour = FXCurveValue(type.m_colour, u, vector4());
  m_edgeColour = FXCurveValue(type.m_edgeColour, u, vector4());
  m_offset = FXCurveValue(type.m_offset, u, vector3::zero);
  m_width = FXCurveValue(type.m_width, u, 1.0f);
  m_height = FXCurveValue(type.m_height, u, 1.0f);
  m_lineWidth = FXCurveValue(type.m_lineWidth, u, 1.0f);
  m_edgeUOffset[0] = FXCurveValue(type.m_edgeUOffset, u, 0.0f);
  m_edgeURepeat[0] = FXCurveValue(type.m_edgeURepeat, u, 1.0f);
  m_edgeUOffset[1] = FXCurveValue(type.m_edge2UOffset, u, 0.0f);
  m_edgeURepeat[1] = FXCurveValue(type.m_edge2URepeat, u, 1.0f);
  // Width follows the object's scale while height follows its own factor from SetHeight, the same
  // products DisplayHyperspace uses for the half sizes.
  const float w = m_width * m_scale;
  const float h = m_height * GetHeight();
  const float d = m_offset.z * m_length;
  // The distance from the object's origin to a corner of a window that has moved along z: half
  // sizes 3 and 4 with a travel of 12 give sqrt(9 + 16 + 144) = 13.
  const float r = std::sqrt(w * w + h * h + d * d);
  SetCollisionRadius(r);
  SetCullingRadius(r);
  return false;
}

// Works on copies of the two colours, so the fade of one display never builds up in the next.
void Obj::Display(float fade) {
  if (!m_visible) return;
  Renderer* renderer = WindowType().GetRenderer();
  if (renderer == nullptr) return;
  vector4 c = m_colour;
  vector4 e = m_edgeColour;
  const int32_t blending = WindowType().m_blending;
  // Where the fade goes depends on the blend: alpha blending weighs the surface by w, while
  // additive blending adds the colour itself, so there x, y and z are scaled. The outlines are
  // drawn with source alpha times colour, so either way dims them by the same factor.
  if (blending == Type::BLEND_ALPHA) {
    c.w *= fade;
    e.w *= fade;
  } else if (blending == Type::BLEND_ADDITIVE) {
    for (vector4* v : {&c, &e}) {
      v->x *= fade;
      v->y *= fade;
      v->z *= fade;
    }
  }
  renderer->DisplayHyperspace(*this, c, e);
}

// Hands out the offset before it is multiplied by the object's length; a caller wanting the
// distance travelled has to apply the length as DisplayHyperspace does.
bool Obj::GetOffset(vector3& offset) const {
  offset = m_offset;
  return true;
}

bool Obj::SetOffset(const vector3& offset) {
  m_offset = offset;
  return true;
}

// A factor on the "Height" curve, not a replacement for it: a curve value of 2 with a height of 3
// gives a half height of 6.
bool Obj::SetHeight(float height) {
  m_objectHeight = height;
  return true;
}

// ---- the renderer ----------------------------------------------------------------------------

Renderer::Renderer(const Type& type) : m_type(type), m_batch(std::make_unique<FatVertex[]>(kBatchVertices)) {
  // The surface takes the type's blend, and its shader can pick a texture by age, which
  // RenderHyperspaceWindow relies on.
  FXLoadShader(type.m_texture, static_cast<FXManager::Type::BlendType>(type.m_blending), false, m_texture,
               m_textureAnim, m_shader);
  // An empty outline name still gets its shader: the pass then draws untextured with the
  // outline's blend rather than whatever the drawing before it left.
  const auto blend = static_cast<FXManager::Type::BlendType>(type.m_blending);
  FXLoadTexture(type.m_edgeTexture.c_str(), blend, true, m_edgeTexture, m_edgeShader);
  FXLoadTexture(type.m_edgeTexture2.c_str(), blend, true, m_edgeTexture2, m_edgeShader2);
  // Has to follow the loads, which create the shaders and give them the type's blend. Source alpha
  // over one makes both outlines add light whatever blend the surface uses. The shaders must exist
  // from here on, as the outline pass uses them without a null test.
  m_edgeShader->setBlend(srcalphaBlend, oneBlend);
  m_edgeShader2->setBlend(srcalphaBlend, oneBlend);
}

// Gives back the textures taken in the constructor. The shaders are members and are destroyed
// after this body has run.
Renderer::~Renderer() {
  for (Texture* texture : {m_texture, m_edgeTexture, m_edgeTexture2}) {
    if (texture != nullptr) TextureRegistry::instance()->releaseTexture(texture);
  }
}

// Copies all that the drawing needs into the queue, so the object may change or go before
// RenderEnd.
void Renderer::DisplayHyperspace(const Obj& object, const vector4& colour, const vector4& edgeColour) {
  const float w = object.m_width * object.GetScale();
  const float h = object.m_height * object.m_objectHeight;
  // Written as a negated comparison because every comparison with a NaN is false: w < 0 would let
  // one through. A size of zero is still queued.
  if (!(w >= 0.0f) || !(h >= 0.0f)) return;
  Parms parms;
  const matrix4& m = object.GetTransform();
  const vector3 local = object.m_offset * object.GetLength();
  parms.frame = m;
  // Moves the centre along the object's own axes. With a length of 10, an offset of (0, 0, 0.5)
  // puts the window 5 along the object's z axis, and the axes themselves stay as they were.
  fxmath::SetTranslation(parms.frame, fxmath::GetXAxis(m) * local.x + fxmath::GetYAxis(m) * local.y +
                                          fxmath::GetZAxis(m) * local.z + fxmath::GetTranslation(m));
  parms.colour = colour;
  parms.edgeColour = edgeColour;
  parms.time = object.m_age;
  parms.width = w;
  parms.height = h;
  for (int i = 0; i < 2; ++i) {
    parms.edgeUOffset[i] = object.m_edgeUOffset[i];
    parms.edgeURepeat[i] = object.m_edgeURepeat[i];
  }
  parms.lineWidth = object.m_lineWidth;
  m_parms.push_back(parms);
}

// Corners are the centre plus or minus the half extents. The two triangles share the diagonal from
// +x -y to -x +y and wind the same way. The texture lies a quarter turn round: u grows with y, and
// v falls as x grows.
void Renderer::SetupQuad(const Parms& window, FatVertex* v) {
  const vector3 c = fxmath::GetTranslation(window.frame);
  const vector3 x = fxmath::GetXAxis(window.frame) * window.width;
  const vector3 y = fxmath::GetYAxis(window.frame) * window.height;
  const vector4& colour = window.colour;
  v[0] = fatVertex(c - x - y, colour, 0.0f, 1.0f);
  v[1] = fatVertex(c - x + y, colour, 1.0f, 1.0f);
  v[2] = fatVertex(c + x - y, colour, 0.0f, 0.0f);
  v[3] = fatVertex(c + x - y, colour, 0.0f, 0.0f);
  v[4] = fatVertex(c - x + y, colour, 1.0f, 1.0f);
  v[5] = fatVertex(c + x + y, colour, 1.0f, 0.0f);
}

// Saves the render state it touches, draws, and puts it back. An empty queue returns before any
// state is read or changed.
void Renderer::RenderEnd() {
  if (m_parms.empty()) return;
  rndTable* gl = FXGL::m_gl;
  const bool depthWrite = gl->getDepthWrite();
  const bool culling = gl->getCap(cullCap);
  const bool offsetFill = gl->getCap(offsetFillCap);
  float factor = 0.0f;
  float units = 0.0f;
  gl->getPolygonOffset(&factor, &units);
  gl->setDepthWrite(true);
  // A window can be looked at from either side, so neither face may be culled.
  gl->setCap(cullCap, false);
  gl->setCap(offsetFillCap, true);
  gl->setPolygonOffset(kPolygonOffset, kPolygonOffset);
  RenderHyperspaceWindow();
  RenderHyperspaceOutline();
  gl->setCap(offsetFillCap, offsetFill);
  // What draws next keeps its own offset.
  gl->setPolygonOffset(factor, units);
  gl->setDepthWrite(depthWrite);
  gl->setCap(cullCap, culling);
  m_parms.clear();
}

// Draws the first quads of m_batch, six vertices each. Zero quads draw nothing, which lets the
// window pass end with a flush without testing for an empty batch.
void Renderer::FlushBatch(Texture* texture, int quads) {
  if (quads == 0) return;
  if (m_shader != nullptr) m_shader->apply(texture);
  FXGL::m_gl->renderPrimitive(triangleList, quads * 6, m_batch.get(), kSurfaceComponents);
}

// Keeps the queue's order and merges only neighbours with the same texture: textures A, A, B, A
// make three draws.
void Renderer::RenderHyperspaceWindow() {
  rndTable* gl = FXGL::m_gl;
  const bool depthWrite = gl->getDepthWrite();
  gl->setDepthWrite(false);
  int quads = 0;
  Texture* previous = nullptr;
  for (const Parms& window : m_parms) {
    // Chosen by the window's age, so windows of one type may need different textures at the same
    // moment.
    Texture* texture = m_shader != nullptr ? m_shader->getTexture(window.time) : nullptr;
    // Must come before the next quad is written: with 64 quads waiting, the next would start at
    // vertex 384, just past the end of m_batch. So 70 windows with one texture are drawn as 64 and
    // then 6.
    if (quads > 0 && (quads == kBatchQuads || texture != previous)) {
      FlushBatch(previous, quads);
      quads = 0;
    }
    previous = texture;
    SetupQuad(window, &m_batch[static_cast<std::size_t>(quads) * 6]);
    ++quads;
  }
  // Draws what the loop left waiting, with the texture of the last window.
  FlushBatch(previous, quads);
  gl->setDepthWrite(depthWrite);
}

// Walks the points of kOutline, scaled by the half sizes. The share of the perimeter is that of a
// square, so each side gets a quarter of the repeats even in a long, narrow window.
void Renderer::RenderOutline(const Parms& window, const vector4& colour, float uStart, float uRepeat, bool textured) {
  const vector3 c = fxmath::GetTranslation(window.frame);
  const vector3 x = fxmath::GetXAxis(window.frame) * window.width;
  const vector3 y = fxmath::GetYAxis(window.frame) * window.height;
  FatVertex v[6];
  for (int i = 0; i < 6; ++i) {
    const OutlinePoint& p = kOutline[i];
    // With a start of 0.5 and a repeat of 4, the first corner, at 0.125 of the way round, gets u =
    // 0.5 + 0.125 * 4 = 1. The constant v of 0.5 runs along the middle of the texture.
    v[i] = fatVertex(c + x * p.x + y * p.y, colour, uStart + p.u * uRepeat, 0.5f);
  }
  FXGL::m_gl->renderPrimitive(lineLoop, 6, v, textured ? kSurfaceComponents : vcPosition3 | vcColour);
}

// The passes form the outer loop, so each shader is applied once for the whole queue. Each outline
// is a draw of its own, because line width is render state and not part of a vertex.
void Renderer::RenderHyperspaceOutline() {
  rndTable* gl = FXGL::m_gl;
  const bool depthWrite = gl->getDepthWrite();
  const bool smooth = gl->getCap(linesmoothCap);
  const float lineWidth = gl->getLineWidth();
  gl->setDepthWrite(false);
  gl->setCap(linesmoothCap, true);
  for (int pass = 0; pass < 2; ++pass) {
    const FXShader* shader = GetEdgeShader(pass);
    // Outline textures are read at time 0 whatever the window's age; the movement along the edge
    // comes from the u offset and repeat curves.
    const bool textured = shader->getTexture(0.0f) != nullptr;
    shader->apply(0.0f);
    for (const Parms& window : m_parms) {
      gl->setLineWidth(window.lineWidth);
      RenderOutline(window, window.edgeColour, window.edgeUOffset[pass], window.edgeURepeat[pass], textured);
    }
  }
  gl->setCap(linesmoothCap, smooth);
  gl->setLineWidth(lineWidth);
  gl->setDepthWrite(depthWrite);
}

std::unique_ptr<FXManager::Type> Make(const char* name) { return std::make_unique<Type>(name); }

}  // namespace FXHyperspace
