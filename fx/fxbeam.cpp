/*
 * Animates a beam from curves over its life and turns it into a camera-facing triangle strip or a
 * line strip. The type fills its members with defaults and registers properties over them, and
 * each object samples those curves in Update and hands itself to the type's renderer in Display.
 * The renderer must see RenderBegin first, since the ribbon's facing and the choice of line both
 * need the camera position taken there. Display then builds the vertices at once, and RenderEnd
 * only draws and empties the queue. Inner vertices come from recursive halving, while the two ends
 * are written by Renderer::Display itself.
 */
#include "fx/fxbeam.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fx/fxgl.h"
#include "fx/fxmath.h"
#include "fx/fxrandom.h"
#include "render/fatvertex.h"
#include "render/rndtable.h"
#include "render/texregistry.h"
#include "render/textureproxy.h"

namespace FXBeam {

namespace {

constexpr unsigned kComponents = vcPosition3 | vcColour | vcUV0;
// Renderer::Display clamps to this, so a ribbon takes at most 2 * 10 + 2 = 22 vertices, within the
// 32 that Parms holds. Raise it only together with kMaxVertices.
constexpr int kMaxSegments = 10;

// The names and texts of the properties, in registration order.
constexpr const char* DURATION = "Duration";
constexpr const char* LOOP = "Loop";
constexpr const char* BLEND = "Blending";
constexpr const char* BLEND_TEXT = "0: None, 1: Alpha, 2: Additive, 3: Multiply, 4: AdditiveAlpha";
constexpr const char* TEXTURE = "Texture";
constexpr const char* ILLUMINATED = "SelfIlluminated";
constexpr const char* OFFSET = "Offset";
constexpr const char* LENGTH = "Length";
constexpr const char* LENGTH_TEXT = "Scaled length of beam (0.0-1.0)";
constexpr const char* NOISE = "Noise";
constexpr const char* SEGMENTS = "Segments";
constexpr const char* SEGMENTS_TEXT = "Number of segments in beam (to be used with noise)";
constexpr const char* TEXTURE_U_OFFSET = "Texture_U_Offset";
constexpr const char* TEXTURE_U_REPEAT = "Texture_U_Repeat";
constexpr const char* WIDTH = "Width";
constexpr const char* COLOUR = "Colour";
constexpr const char* ARC = "Arc";
constexpr const char* LENGTHEPSILON = "LengthEpsilon";
constexpr const char* LENGTHEPSILON_TEXT = "Length random modifier (0.0-1.0)";
constexpr const char* WIDTHEPSILON = "WidthEpsilon";
constexpr const char* WIDTHEPSILON_TEXT = "Width random modifier (0.0-1.0)";
constexpr const char* LINEDISTANCE = "LineDistance";
constexpr const char* LINEDISTANCE_TEXT =
    "The distance from the camera at which the beam renders as a line (set to -1 for no lines)";

using FloatLimit = FXPropPredLimit<float>;
using IntLimit = FXPropPredLimit<int32_t>;
using FloatValue = FXPropLimit<float, FloatLimit>;
using FloatCurve = FXPropLimitTimeArray<float, FloatLimit>;

// A curve with one key at the start and one at the end of the beam's life; Update reads it at age
// / duration.
std::vector<FXTimeFloat> Keys(float first, float last) { return {{0.0f, first}, {1.0f, last}}; }

// A signed spread in [−ε, ε].
float SignedSpread(float epsilon) { return epsilon - 2.0f * epsilon * FXRandUnit(); }

// The alpha factor at fraction f of a beam opaque up to fadeT.
float FadeFactor(float f, float fadeT) { return f > fadeT ? 1.0f - (f - fadeT) / (1.0f - fadeT) : 1.0f; }

// The jittered middle of the chord from a to b.
vector3 Midpoint(const vector3& a, const vector3& b, float amplitude) {
  // Jitter is added to the chord's middle, and the caller passes the jittered point on as an end
  // of both halves, so smaller kinks ride on larger ones.
  vector3 m = (a + b) * 0.5f;
  // Zero amplitude draws no random numbers, so a beam without noise leaves the shared generator's
  // sequence untouched. The three draws are separate statements, which fixes their order as x, y,
  // z.
  if (amplitude != 0.0f) {
    m.x += amplitude * 2.0f * (FXRandUnit() - 0.5f);
    m.y += amplitude * 2.0f * (FXRandUnit() - 0.5f);
    m.z += amplitude * 2.0f * (FXRandUnit() - 0.5f);
  }
  return m;
}

// Takes the colour by value, so the span's colour stays at full alpha for the other vertices.
vector4 WithAlpha(vector4 colour, float factor) {
  colour.w *= factor;
  return colour;
}

}  // namespace

// ---- the geometry ----------------------------------------------------------------------------

void BeamCoords(FatVertex* vertices, int first, int last, const vector3& a, const vector3& b, const BeamSpan& span,
                float amplitude, float f, float g) {
  // One step or less has no pair strictly inside, which ends the recursion. A beam of one segment
  // returns here at once, so neither noise nor arc alters it.
  if (last - first <= 1) return;
  // With four steps the first call writes pair 2 at f = 0.5, the left half writes pair 1 at 0.25
  // and the right half pair 3 at 0.75. With three steps the halves are uneven: pair 1 lies at 0.5
  // and pair 2 at 0.75.
  const int middle = first + (last - first) / 2;
  const vector3 m = Midpoint(a, b, amplitude);
  const float alpha = FadeFactor(f, span.fadeT);
  // The left half is walked before the right, after this level's jitter is drawn; changing the
  // order would hand the random numbers to different vertices.
  BeamCoords(vertices, first, middle, a, m, span, amplitude * 0.5f, f - g * 0.5f, g * 0.5f);
  // The bow is a parabola, 0 at both ends and 1 in the middle; at f = 0.25 it is 1 - 0.25 = 0.75.
  const float bow = 1.0f - (2.0f * f - 1.0f) * (2.0f * f - 1.0f);
  // The arc goes into the written vertex only. The recursion gets the unbowed m, since an arc
  // carried in the chord would be added again at each deeper level.
  const vector3 q = m + span.arc * bow;
  const float u = span.u0 - span.uOffset + span.uSpan * f * span.uRepeat;
  const vector4 colour = WithAlpha(span.colour, alpha);
  vertices[2 * middle] = fatVertex(q + span.side, colour, u, span.vPlus);
  vertices[2 * middle + 1] = fatVertex(q - span.side, colour, u, span.vMinus);
  BeamCoords(vertices, middle, last, m, b, span, amplitude * 0.5f, f + g * 0.5f, g * 0.5f);
}

// Draws random numbers in the same order as BeamCoords, but writes one vertex per step at index
// middle, not a pair at 2 * middle.
void BeamCoordsLine(FatVertex* vertices, int first, int last, const vector3& a, const vector3& b, const BeamSpan& span,
                    float amplitude, float f, float g) {
  if (last - first <= 1) return;
  const int middle = first + (last - first) / 2;
  const vector3 m = Midpoint(a, b, amplitude);
  const float alpha = FadeFactor(f, span.fadeT);
  BeamCoordsLine(vertices, first, middle, a, m, span, amplitude * 0.5f, f - g * 0.5f, g * 0.5f);
  const float bow = 1.0f - (2.0f * f - 1.0f) * (2.0f * f - 1.0f);
  const float u = span.u0 - span.uOffset + span.uSpan * f * span.uRepeat;
  vertices[middle] = fatVertex(m + span.arc * bow, WithAlpha(span.colour, alpha), u, span.vPlus);
  BeamCoordsLine(vertices, middle, last, m, b, span, amplitude * 0.5f, f + g * 0.5f, g * 0.5f);
}

// ---- the type --------------------------------------------------------------------------------

Type::Type(const char* name) : FXRenderedType(name) {
  SetDefaults();
  SetProperties();
}

Type::~Type() = default;

// Runs before SetProperties in the constructor, so the members hold their defaults when the
// properties are made over them.
void Type::SetDefaults() {
  m_duration = 5.0f;
  m_loop = false;
  m_blending = BLEND_ALPHA;
  m_texture = "Data:art/fx/point.tga";
  m_selfIlluminated = false;
  m_offset = {{0.0f, vector3::zero}, {1.0f, vector3::zero}};
  m_length = Keys(0.0f, 1.0f);
  m_noise = Keys(0.0f, 0.5f);
  m_segments = Keys(1.0f, 1.0f);
  m_uOffset = Keys(0.0f, 5.0f);
  m_uRepeat = Keys(1.0f, 5.0f);
  m_width = Keys(1.0f, 1.0f);
  m_colour = {{0.0f, vector4(1.0f, 0.0f, 0.0f, 1.0f)}, {1.0f, vector4(0.0f, 1.0f, 0.0f, 1.0f)}};
  m_arc = {{0.0f, vector3::zero}, {1.0f, vector3::zero}};
  m_lengthEpsilon = 0.0f;
  m_widthEpsilon = 0.0f;
  m_lineDistance = -1.0f;
}

// Each property is given the address of a member, so the type must stay where it was built for as
// long as m_props is in use.
void Type::SetProperties() {
  auto& p = m_props;
  const FloatLimit epsilon{0.0f, 1.0f};
  // The lower limit is above zero because Update divides by the duration and, for a loop,
  // subtracts it until the age falls below it.
  p.push_back(std::make_unique<FloatValue>(DURATION, "", &m_duration, FloatLimit{0.001f, 30.0f}));
  p.push_back(std::make_unique<FXPropLimit<bool>>(LOOP, "", &m_loop));
  // The range matches the five values in BLEND_TEXT; the renderer casts this integer straight to
  // BlendType.
  p.push_back(std::make_unique<FXPropLimit<int32_t, IntLimit>>(BLEND, BLEND_TEXT, &m_blending, IntLimit{0, 4}));
  p.push_back(std::make_unique<FXPropLimit<std::string>>(TEXTURE, "", &m_texture));
  p.push_back(std::make_unique<FXPropLimit<bool>>(ILLUMINATED, "", &m_selfIlluminated));
  p.push_back(std::make_unique<FXPropLimitTimeArray<vector3>>(OFFSET, "", &m_offset));
  p.push_back(std::make_unique<FloatCurve>(LENGTH, LENGTH_TEXT, &m_length, FloatLimit{0.0f, 10000.0f}));
  p.push_back(std::make_unique<FloatCurve>(NOISE, "", &m_noise, FloatLimit{0.0f, 1.0f}));
  p.push_back(std::make_unique<FloatCurve>(SEGMENTS, SEGMENTS_TEXT, &m_segments, FloatLimit{1.0f, 10.0f}));
  p.push_back(std::make_unique<FloatCurve>(TEXTURE_U_OFFSET, "", &m_uOffset, FloatLimit{-10.0f, 10.0f}));
  p.push_back(std::make_unique<FloatCurve>(TEXTURE_U_REPEAT, "", &m_uRepeat, FloatLimit{0.0f, 100.0f}));
  p.push_back(std::make_unique<FloatCurve>(WIDTH, "", &m_width, FloatLimit{0.0f, 10000.0f}));
  p.push_back(std::make_unique<FXPropLimitTimeArray<vector4>>(COLOUR, "", &m_colour));
  p.push_back(std::make_unique<FXPropLimitTimeArray<vector3>>(ARC, "", &m_arc));
  p.push_back(std::make_unique<FloatValue>(LENGTHEPSILON, LENGTHEPSILON_TEXT, &m_lengthEpsilon, epsilon));
  p.push_back(std::make_unique<FloatValue>(WIDTHEPSILON, WIDTHEPSILON_TEXT, &m_widthEpsilon, epsilon));
  p.push_back(std::make_unique<FloatValue>(LINEDISTANCE, LINEDISTANCE_TEXT, &m_lineDistance,
                                           FloatLimit{-1.0f, std::numeric_limits<float>::max()}));
}

void Type::CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const {
  Build<Obj>(place, this, own, parent, argument);
}

// ---- the object ------------------------------------------------------------------------------

Obj::Obj(const Type* type, FXManager::Handle own, FXManager::Handle parent, int argument)
    : FXManager::Object(type, own, parent, argument) {
  m_age = 0.0f;
  // Each spread is drawn once and kept for the beam's life. With an epsilon of 0.2, a draw of 0.25
  // gives 0.2 - 0.4 * 0.25 = 0.1, so the length is multiplied by 1.1. A number is drawn even when
  // epsilon is zero.
  m_lengthRandom = SignedSpread(type->m_lengthEpsilon);
  m_widthRandom = SignedSpread(type->m_widthEpsilon);
  m_offset = vector3::zero;
  m_fadeT = 1.0f;
  // Balanced by ObjectRemoved in the destructor; the count of living beams depends on this
  // pairing.
  type->ObjectAdded();
  type->Prepare();
}

Obj::~Obj() { BeamType().ObjectRemoved(); }

bool Obj::Update(float dt) {
  const Type& type = BeamType();
  // A stopped loop ends at its next update, whereas a stopped beam that does not loop plays on to
  // the end of its duration.
  if (m_stopped && type.m_loop) return true;
  m_age += dt;
  if (type.m_loop && m_age >= type.m_duration) {
    if (m_stopped) return true;
    while (m_age >= type.m_duration) m_age -= type.m_duration;
  }
  // Only a beam that does not loop gets here with its duration used up, as a loop's age has just
  // been wrapped below it.
  if (m_age >= type.m_duration) return true;
  const float u = std::min(m_age / type.m_duration, 1.0f);
  m_beamLength = FXCurveValue(type.m_length, u, 0.0f);
  m_noise = FXCurveValue(type.m_noise, u, 0.0f);
  m_segments = FXCurveValue(type.m_segments, u, 1.0f);
  m_uOffset = FXCurveValue(type.m_uOffset, u, 0.0f);
  m_uRepeat = FXCurveValue(type.m_uRepeat, u, 1.0f);
  m_width = FXCurveValue(type.m_width, u, 1.0f);
  m_colour = FXCurveValue(type.m_colour, u, vector4());
  m_arc = FXCurveValue(type.m_arc, u, vector3::zero);
  m_offset = FXCurveValue(type.m_offset, u, vector3::zero);
  // The spreads scale the freshly sampled values, so they do not build up from one update to the
  // next.
  m_beamLength *= 1.0f + m_lengthRandom;
  m_width *= 1.0f + m_widthRandom;
  // The radius covers the object's full length and half width, and the curves can only enlarge it.
  // Length 4 with a curve value of 0.5 keeps a = 4; scale 2 with width 3 gives b = 3; the radius
  // is then 5.
  float a = m_length;
  if (m_beamLength > 1.0f) a *= m_beamLength;
  float b = 0.5f * m_scale;
  if (m_width > 1.0f) b *= m_width;
  const float r = std::sqrt(a * a + b * b);
  SetCullingRadius(r);
  SetCollisionRadius(r);
  return false;
}

void Obj::Display(float) {
  // Until the first update with time in it, the age is zero and there is nothing sampled to draw.
  if (!m_visible || m_age == 0.0f) return;
  if (Renderer* renderer = BeamType().GetRenderer()) renderer->Display(*this);
}

bool Obj::SetFadeT(float fade) {
  m_fadeT = fade;
  return true;
}

// ---- the renderer ----------------------------------------------------------------------------

Renderer::Renderer(const Type& type) : m_type(type) {
  FXLoadShader(type.m_texture, static_cast<FXManager::Type::BlendType>(type.m_blending), true, m_texture, m_textureAnim,
               m_shader);
}

Renderer::~Renderer() {
  // The pointer is null when there is no texture to give back to the registry.
  if (m_texture != nullptr) TextureRegistry::instance()->releaseTexture(m_texture);
}

// The camera's view must be the current matrix here, because the position found is used for each
// beam until the next RenderBegin.
void Renderer::RenderBegin() {
  matrix4 view;
  FXGL::m_gl->getMatrix(view);
  m_cameraPosition = fxmath::CameraPosition(view);
  m_parms.clear();
}

// Vertices are built now rather than in RenderEnd, so the queue holds no reference to the beam,
// which may change or go afterwards.
void Renderer::Display(const Obj& beam) {
  const FXManager::Object& object = beam;
  const float scale = object.GetScale();
  const float objectLength = object.GetLength();
  if (scale == 0.0f || objectLength == 0.0f) return;
  // Ten segments at most, whatever a curve read between keys gives.
  const int n = std::clamp(static_cast<int>(std::floor(beam.GetSegments())), 1, kMaxSegments);
  const matrix4& m = object.GetTransform();
  const vector3 offset = beam.GetBeamOffset();
  const vector3 z = fxmath::GetZAxis(m);
  const vector3 p0 =
      fxmath::GetXAxis(m) * offset.x + fxmath::GetYAxis(m) * offset.y + z * offset.z + fxmath::GetTranslation(m);
  // With the camera exactly on the start point there is no direction to normalise, so a fixed one
  // avoids dividing by zero.
  vector3 view = p0 - m_cameraPosition;
  view = view.length() > 0.0f ? view * (1.0f / view.length()) : vector3(0.0f, 0.0f, 1.0f);
  // Perpendicular to both the beam and the line of sight, which turns the ribbon's flat side to
  // the camera.
  vector3 side = cross(z, view);
  // Looking along the beam: a stable side rather than none.
  side = side.length() > 0.0f ? side * (1.0f / side.length()) : vector3(0.0f, 0.0f, 1.0f);
  // Half the width goes to each side of the axis: width 2 at scale 3 puts the edges 3 units either
  // way.
  side *= beam.GetWidth() * scale * 0.5f;

  m_parms.emplace_back();
  // The reference stays good because nothing more is added to the queue before this method
  // returns.
  Parms& parms = m_parms.back();
  // A curve value of 0.5 on an object of length 10 draws 5 units. Noise 0.1 then gives an
  // amplitude of 0.5, so the first midpoint moves by up to 0.5 per axis and the next level by up
  // to 0.25.
  const float drawn = beam.GetBeamLength() * objectLength;
  const vector3 p1 = p0 + z * drawn;
  const float amplitude = beam.GetNoise() * drawn;
  const float limit = m_type.m_lineDistance;
  // The sign is tested first because squaring -1 would turn beams into lines from one unit away. A
  // limit of 0 makes the beam a line at any distance.
  parms.asLine = limit >= 0.0f && fxmath::DistanceToLineSegmentSqr(m_cameraPosition, p0, p1) >= limit * limit;
  parms.time = beam.GetAge();

  vector2 corners[4] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
  if (m_shader != nullptr) m_shader->getUV(beam.GetAge(), corners);
  BeamSpan span;
  span.side = side;
  span.colour = beam.GetBeamColour();
  span.uOffset = beam.GetUOffset();
  span.uRepeat = beam.GetURepeat();
  span.arc = beam.GetArc();
  span.u0 = corners[0].x;
  span.uSpan = corners[1].x - corners[0].x;
  span.fadeT = beam.GetFadeT();
  // The ends follow the same formula as the inner vertices at f = 0 and f = 1, so the texture runs
  // on without a seam. For the whole texture, offset 0.25 and repeat 2 give u from -0.25 to 1.75.
  const float uStart = corners[0].x - span.uOffset;
  const float uEnd = uStart + span.uRepeat * span.uSpan;
  // Agrees with FadeFactor at f = 1: fully faded for a fadeT below 1, opaque otherwise.
  const float endAlpha = span.fadeT < 1.0f ? 0.0f : 1.0f;
  const vector4 endColour = WithAlpha(span.colour, endAlpha);
  FatVertex* v = parms.vertices;
  if (!parms.asLine) {
    span.vPlus = corners[0].y;
    span.vMinus = corners[2].y;
    v[0] = fatVertex(p0 + side, span.colour, uStart, span.vPlus);
    v[1] = fatVertex(p0 - side, span.colour, uStart, span.vMinus);
    v[2 * n] = fatVertex(p1 + side, endColour, uEnd, span.vPlus);
    v[2 * n + 1] = fatVertex(p1 - side, endColour, uEnd, span.vMinus);
    BeamCoords(v, 0, n, p0, p1, span, amplitude, 0.5f, 0.5f);
    parms.vertexCount = static_cast<uint16_t>(2 * n + 2);
  } else {
    // A line has no width to spread v over, so it samples halfway between the ribbon's two edges,
    // 0.5 for the whole texture.
    span.vPlus = corners[2].y + (corners[0].y - corners[2].y) * 0.5f;
    v[0] = fatVertex(p0, span.colour, uStart, span.vPlus);
    v[n] = fatVertex(p1, endColour, uEnd, span.vPlus);
    BeamCoordsLine(v, 0, n, p0, p1, span, amplitude, 0.5f, 0.5f);
    parms.vertexCount = static_cast<uint16_t>(n + 1);
  }
}

void Renderer::RenderEnd() {
  // An empty queue leaves the render state untouched.
  if (m_parms.empty()) return;
  rndTable* gl = FXGL::m_gl;
  const bool depthWrite = gl->getDepthWrite();
  const bool smooth = gl->getCap(gouraudCap);
  const bool lineSmooth = gl->getCap(linesmoothCap);
  const float lineWidth = gl->getLineWidth();
  // Blended beams must not write depth, or they would hide what is drawn behind them later.
  gl->setDepthWrite(false);
  // Smooth shading is what carries the fade between vertices of different alpha.
  gl->setCap(gouraudCap, true);
  gl->setCap(linesmoothCap, true);
  gl->setLineWidth(1.0f);
  for (const Parms& parms : m_parms) {
    // Applied for each beam, since beams of one type differ in age and so in their time in the
    // texture's animation.
    if (m_shader != nullptr) m_shader->apply(parms.time);
    gl->renderPrimitive(parms.asLine ? lineStrip : triangleStrip, parms.vertexCount, parms.vertices, kComponents);
  }
  // The values read above are put back, so whatever draws next finds the state it left.
  gl->setDepthWrite(depthWrite);
  gl->setCap(gouraudCap, smooth);
  gl->setCap(linesmoothCap, lineSmooth);
  gl->setLineWidth(lineWidth);
  m_parms.clear();
}

std::unique_ptr<FXManager::Type> Make(const char* name) { return std::make_unique<Type>(name); }

}  // namespace FXBeam
