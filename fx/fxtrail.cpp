/*
 * Draws a fading ribbon behind a moving effect. Each Object records timed samples of its own
 * position, drops those older than its length and, when displayed, queues its sample list with the
 * renderer of its type. The renderer gathers the queue between RenderBegin and RenderEnd, then
 * draws each trail from newest to oldest as a triangle strip, or as a plain line when it is far
 * away. Age drives the look: a sample's time gives its place between head and tail colour, and the
 * object's age gives the final fade. The sample lists must stay alive and unchanged until
 * RenderEnd has drawn them.
 */
#include "fx/fxtrail.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fx/fxgl.h"
#include "fx/fxmath.h"
#include "fx/fxrandom.h"
#include "render/fatvertex.h"
#include "render/rndtable.h"
#include "render/texregistry.h"

namespace FXTrail {

namespace {

// A frozen sample is kept every this many seconds.
constexpr float kSampleInterval = 0.1f;
// The vertex parts handed to the draw calls; they match what both drawing methods fill in, namely
// position, colour and one texture coordinate pair.
constexpr unsigned kComponents = vcPosition3 | vcColour | vcUV0;

using FloatLimit = FXPropPredLimit<float>;
using IntLimit = FXPropPredLimit<int32_t>;
using FloatValue = FXPropLimit<float, FloatLimit>;

// value spread uniformly by ε about itself: value × (1 − ε + 2ε·r).
float Spread(float value, float epsilon) { return value * (1.0f - epsilon + 2.0f * epsilon * FXRandUnit()); }

}  // namespace

// One set of counters shared by the renderers of all trail types.
Renderer::Stat Renderer::m_stat;

// ---- the type --------------------------------------------------------------------------------

Type::Type(const char* name) : FXRenderedType(name) {
  SetDefaults();
  SetProperties();
}

Type::~Type() = default;

void Type::SetDefaults() {
  m_length = 1.0f;
  m_width = 1.0f;
  m_blending = BLEND_ALPHA;
  m_texture = "Data:art/fx/point.tga";
  m_colourHead = vector4(0.0f, 0.0f, 1.0f, 1.0f);
  m_colourTail = vector4(1.0f, 0.0f, 0.0f, 1.0f);
  m_billboard = true;
  m_deathRate = 1.0f;
  m_fadeOutTime = 1.0f;
  m_duration = 100.0f;
  m_lengthEpsilon = 0.0f;
  m_durationEpsilon = 0.0f;
  m_widthEpsilon = 0.0f;
  // A negative distance switches the line form off, as RenderEnd tests for a limit of at least 0.
  m_lineDistance = -1.0f;
}

void Type::SetProperties() {
  auto& p = m_props;
  const FloatLimit epsilon{0.0f, 1.0f};
  p.push_back(std::make_unique<FloatValue>("Length", "Length, in seconds", &m_length, FloatLimit{0.1f, 5.0f}));
  p.push_back(std::make_unique<FloatValue>("Width", "", &m_width, FloatLimit{0.01f, 1000.0f}));
  p.push_back(std::make_unique<FXPropLimit<int32_t, IntLimit>>(
      "Blending", "0: None, 1: Alpha, 2: Additive, 3: Multiply, 4: AdditiveAlpha", &m_blending, IntLimit{0, 4}));
  p.push_back(std::make_unique<FXPropLimit<std::string>>("Texture", "", &m_texture));
  p.push_back(std::make_unique<FXPropLimit<vector4>>("ColourHead", "", &m_colourHead));
  p.push_back(std::make_unique<FXPropLimit<vector4>>("ColourTail", "", &m_colourTail));
  p.push_back(std::make_unique<FXPropLimit<bool>>("Billboard", "", &m_billboard));
  p.push_back(std::make_unique<FloatValue>("DeathRate", "", &m_deathRate, FloatLimit{1.0f, 15.0f}));
  // Update multiplies this value by the duration, so it acts as a share of the trail's life from 0
  // to 1.
  p.push_back(std::make_unique<FloatValue>("FadeOutTime", "Time, in seconds", &m_fadeOutTime, epsilon));
  p.push_back(std::make_unique<FloatValue>("Duration", "Duration, in seconds", &m_duration, FloatLimit{0.1f, 100.0f}));
  p.push_back(std::make_unique<FloatValue>("LengthEpsilon", "Length random modifier (0.0-1.0)", &m_lengthEpsilon, epsilon));
  p.push_back(
      std::make_unique<FloatValue>("DurationEpsilon", "Duration random modifier (0.0-1.0)", &m_durationEpsilon, epsilon));
  p.push_back(std::make_unique<FloatValue>("WidthEpsilon", "Width random modifier (0.0-1.0)", &m_widthEpsilon, epsilon));
  p.push_back(std::make_unique<FloatValue>(
      "LineDistance", "The distance from the camera at which the beam renders as a line (set to -1 for no lines)",
      &m_lineDistance, FloatLimit{-1.0f, std::numeric_limits<float>::max()}));
}

void Type::CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const {
  Build<Object>(place, this, own, parent, argument);
}

void Type::RenderStat() {
  if (GetRenderer() == nullptr) return;
  Renderer::m_stat.trails = 0;
  Renderer::m_stat.triangles = 0;
}

// ---- the object ------------------------------------------------------------------------------

Object::Object(const Type* type, FXManager::Handle own, FXManager::Handle parent, int argument)
    : FXManager::Object(type, own, parent, argument) {
  // Each trail draws its own values once, at birth: a duration of 10 with an epsilon of 0.2 falls
  // between 8 and 12. The three draws happen even when an epsilon is 0, so each trail takes the
  // same count of random numbers.
  m_lengthSeconds = Spread(type->m_length, type->m_lengthEpsilon);
  m_width = Spread(type->m_width, type->m_widthEpsilon);
  m_duration = Spread(type->m_duration, type->m_durationEpsilon);
  // Paired with ObjectRemoved in the destructor; the two calls must stay balanced.
  type->ObjectAdded();
  type->Prepare();
}

Object::~Object() { TrailType().ObjectRemoved(); }

bool Object::Update(float dt) {
  const Type& type = TrailType();
  const vector3 position = fxmath::GetTranslation(m_transform);
  const vector3 moved = position - m_lastPosition;
  const float travelled = moved.lengthSquared();
  // A trail at rest keeps its last heading, and the reciprocal root is not taken of zero.
  if (travelled != 0.0f) {
    m_direction = moved * fxmath::ApproxRsqrt(travelled);
    m_lastPosition = position;
  }
  m_age += dt;

  Segment head;
  head.time = m_age;
  head.position = position;
  head.side = fxmath::GetXAxis(m_transform);
  // Points back along the path, from the head towards the older samples.
  head.direction = -m_direction;
  head.halfWidth = m_width * m_scale * 0.5f;
  head.fade = 0.0f;
  // The first sample is stored twice: the front copy stays fixed as the start of the trail, while
  // the back one is the live head that each later update overwrites.
  if (m_segments.empty()) {
    m_segments.assign(2, head);
  } else {
    m_segments.back() = head;
    // Once the head is more than the interval newer than the sample before it, a copy is pushed;
    // the old head is thereby frozen and the copy becomes the live one. With a dt of 0.04 and a
    // first sample at 0.04, the next is frozen at 0.16, the first time the gap passes 0.1. The
    // size test keeps the index from wrapping below zero.
    if (m_segments.size() > 1 && m_segments.back().time - m_segments[m_segments.size() - 2].time > kSampleInterval)
      m_segments.push_back(head);
  }

  if (m_age > m_duration) return true;

  // Keep one sample beyond the length: the drawing clips the strip inside it.
  std::size_t first = 0;
  while (first < m_segments.size() && !(m_age - m_segments[first].time < m_lengthSeconds)) ++first;
  // first is the oldest sample still younger than the length, and the one before it is kept. At
  // age 2 with a length of 1, samples at 0.7, 0.8, 0.95 and 1.1 give first = 3, so 0.7 and 0.8 go.
  // Without 0.95 the tail would jump forward at each removal instead of sliding.
  if (first > 1) m_segments.erase(m_segments.begin(), m_segments.begin() + static_cast<std::ptrdiff_t>(first - 1));

  if (m_stopped && m_segments.size() <= 1) return true;

  // With a duration of 4 and a share of 0.25 the fade takes the last second: at age 3.25, v is
  // 0.75 and the fade 0.25. A share of 1 fades the trail from birth on.
  const float fadeTime = type.m_fadeOutTime * m_duration;
  if (fadeTime > 0.0f) {
    const float v = std::min(1.0f, 1.0f - (m_age - (m_duration - fadeTime)) / fadeTime);
    if (v < 1.0f) {
      // All samples get the same fade, so the whole trail dims at once rather than from the tail.
      for (Segment& segment : m_segments) segment.fade = 1.0f - v;
    }
  }
  UpdateRadius();
  return false;
}

// Measures from the present position to the stored samples, since the ribbon lies behind the
// object. Update calls it after trimming, so dropped samples no longer widen the radius.
void Object::UpdateRadius() {
  const vector3 at = fxmath::GetTranslation(m_transform);
  float radius = m_width;
  for (const Segment& segment : m_segments) {
    const vector3 d = segment.position - at;
    radius = std::max({radius, std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
  }
  SetCullingRadius(radius);
}

// Only queues the trail; the drawing waits for RenderEnd. A type without a renderer shows nothing.
void Object::Display(float) {
  if (!m_visible || m_segments.size() <= 1) return;
  if (Renderer* renderer = TrailType().GetRenderer()) renderer->Queue(m_segments, m_lengthSeconds);
}

// ---- the renderer ----------------------------------------------------------------------------

Renderer::Renderer(const Type& type) : m_type(type) {
  // An empty texture name loads nothing; the draw methods and the destructor test their pointers
  // for that case.
  if (!type.m_texture.empty())
    FXLoadTexture(type.m_texture.c_str(), static_cast<FXManager::Type::BlendType>(type.m_blending), true, m_texture,
                  m_shader);
  ++m_stat.renderers;
}

Renderer::~Renderer() {
  if (m_texture != nullptr) TextureRegistry::instance()->releaseTexture(m_texture);
}

void Renderer::RenderBegin() {
  matrix4 view;
  FXGL::m_gl->getMatrix(view);
  // These three elements form the view's depth axis in world space. It is normalised below because
  // RenderTrail crosses it with the path to find the ribbon's sideways direction.
  const vector3 forward(view.m[2], view.m[6], view.m[10]);
  const float lengthSquared = forward.lengthSquared();
  m_viewDirection = lengthSquared > 0.0f ? forward * (1.0f / std::sqrt(lengthSquared)) : vector3(0.0f, 0.0f, 1.0f);
  m_cameraPosition = fxmath::CameraPosition(view);
  // Must run before the trails queue themselves, or entries of this pass would be lost.
  m_list.clear();
}

void Renderer::RenderEnd() {
  if (m_list.empty()) return;
  rndTable* gl = FXGL::m_gl;
  // The state changed below is read first and put back after the loop, so later drawing is
  // unaffected. The early return above changes nothing and so needs no restoring.
  const bool depthWrite = gl->getDepthWrite();
  const bool culling = gl->getCap(cullCap);
  const bool smooth = gl->getCap(linesmoothCap);
  const float lineWidth = gl->getLineWidth();
  // Without depth writes overlapping trails do not cut holes in one another, and without culling a
  // ribbon shows from both sides.
  gl->setDepthWrite(false);
  gl->setCap(cullCap, false);
  gl->setCap(linesmoothCap, true);
  gl->setLineWidth(1.0f);
  const float limit = m_type.m_lineDistance;
  for (const Parms& entry : m_list) {
    const std::vector<Object::Segment>& segments = *entry.segments;
    if (segments.size() <= 1) continue;
    // The distance is taken to the straight line between the oldest and newest sample, not to the
    // curve. Comparing squares saves a root, and the test for limit >= 0 is needed because
    // squaring would turn -1 into 1. A limit of 0 draws every trail as a line.
    if (limit >= 0.0f && fxmath::DistanceToLineSegmentSqr(m_cameraPosition, segments.front().position,
                                                           segments.back().position) >= limit * limit) {
      RenderTrailLine(segments, entry.length);
    } else {
      RenderTrail(segments, entry.length);
    }
  }
  gl->setDepthWrite(depthWrite);
  gl->setCap(cullCap, culling);
  gl->setCap(linesmoothCap, smooth);
  gl->setLineWidth(lineWidth);
  m_list.clear();
}

// u runs from 0 at the head to 1 at the tail. A white fade ignores both colours and puts the fade
// into all four channels: 0.25 gives 0.75 throughout. Otherwise the colours blend by u and alpha
// comes from the fade alone.
vector4 Renderer::ColourAt(float u, float fade, bool whiteFade) const {
  if (whiteFade) return vector4(1.0f - fade, 1.0f - fade, 1.0f - fade, 1.0f - fade);
  vector4 colour = m_type.m_colourHead + (m_type.m_colourTail - m_type.m_colourHead) * u;
  colour.w = 1.0f - fade;
  return colour;
}

void Renderer::RenderTrail(const std::vector<Object::Segment>& segments, float length) {
  if (segments.size() <= 1) return;
  const float newest = segments.back().time;
  // A young trail has less history than its length, so the full gradient is spread over what there
  // is: with 0.4 seconds recorded and a length of 1, u reaches 1 at 0.4 seconds back.
  const float span = std::min(newest - segments.front().time, length);
  // Samples of one instant (a trail's first update) make no strip.
  if (!(span > 0.0f)) return;
  const bool whiteFade = m_type.m_blending == FXManager::Type::BLEND_ADDITIVE;
  m_vertices.clear();
  vector3 previousSide;
  float sign = 1.0f;
  float previousU = 0.0f;
  // Runs from the newest sample to the oldest, so u grows from 0 and the loop can stop at the
  // first sample past the tail.
  for (std::size_t i = segments.size(); i-- > 0;) {
    const Object::Segment& segment = segments[i];
    float u = (newest - segment.time) / span;
    vector3 side;
    if (!m_type.m_billboard) {
      // A ribbon that does not face the camera keeps the X axis the object had when the sample was
      // taken, so it twists with the object's turning.
      side = segment.side * segment.halfWidth;
    } else {
      const vector3 across = cross(m_viewDirection, segment.direction);
      const float lengthSquared = across.lengthSquared();
      if (lengthSquared > 0.0f) {
        const vector3 unit = across * fxmath::ApproxRsqrt(lengthSquared);
        // Where the path turns back the raw side flips over: keep the strip from twisting.
        if (previousSide.lengthSquared() > 0.0f && dot(previousSide, unit) < 0.0f) sign = -sign;
        // The raw side is stored, without the sign, so each test compares two raw sides and the
        // sign holds until the next flip. If the raw side goes from (1, 0, 0) to (-1, 0, 0), the
        // sign becomes -1 and the drawn side stays (1, 0, 0).
        previousSide = unit;
        side = unit * (segment.halfWidth * sign);
      } else if (previousSide.lengthSquared() > 0.0f) {
        // Moving straight at the camera: the last good side holds.
        side = previousSide * (segment.halfWidth * sign);
      }
    }
    FatVertex plus = fatVertex(segment.position + side, vector4(), 0.0f, 0.0f);
    FatVertex minus = fatVertex(segment.position - side, vector4(), 0.0f, 1.0f);
    // The kept sample beyond the length gives u above 1. The first pair has u = 0, so a clipped
    // pair has one before it to interpolate from.
    const bool clipped = u > 1.0f && !m_vertices.empty();
    if (clipped) {
      // The share of the way from the last pair to this one at which u is exactly 1: from 0.9 to
      // 1.15 it is 0.1 / 0.25 = 0.4. The divisor is positive, as u is above 1 and previousU is
      // not.
      const float w = (1.0f - previousU) / (u - previousU);
      const FatVertex& p0 = m_vertices[m_vertices.size() - 2];
      const FatVertex& p1 = m_vertices[m_vertices.size() - 1];
      for (int c = 0; c < 3; ++c) {
        plus.position[c] = p0.position[c] + (plus.position[c] - p0.position[c]) * w;
        minus.position[c] = p1.position[c] + (minus.position[c] - p1.position[c]) * w;
      }
      u = 1.0f;
    }
    // Taken after clipping, so that the shortened end gets the exact tail colour.
    const vector4 colour = ColourAt(u, segment.fade, whiteFade);
    for (FatVertex* v : {&plus, &minus}) {
      v->colour[0] = colour.x;
      v->colour[1] = colour.y;
      v->colour[2] = colour.z;
      v->colour[3] = colour.w;
      v->uv[0][0] = u;
    }
    m_vertices.push_back(plus);
    m_vertices.push_back(minus);
    previousU = u;
    if (clipped) break;
  }
  if (m_shader != nullptr) m_shader->apply(0.0f);
  const int count = static_cast<int>(m_vertices.size());
  FXGL::m_gl->renderPrimitive(triangleStrip, count, m_vertices.data(), kComponents);
  ++m_stat.trails;
  m_stat.triangles += (count - 1) * 2;
}

// The cheap form for distant trails: one vertex per sample, without width or side, textured along
// the middle at 0.5. Span, gradient and clipping follow RenderTrail, so a trail keeps its length
// when it changes form.
void Renderer::RenderTrailLine(const std::vector<Object::Segment>& segments, float length) {
  if (segments.size() <= 1) return;
  const float newest = segments.back().time;
  const float span = std::min(newest - segments.front().time, length);
  if (!(span > 0.0f)) return;
  const bool whiteFade =
      m_type.m_blending == FXManager::Type::BLEND_ADDITIVE || m_type.m_blending == FXManager::Type::BLEND_ADDITIVE_ALPHA;
  m_vertices.clear();
  float previousU = 0.0f;
  for (std::size_t i = segments.size(); i-- > 0;) {
    const Object::Segment& segment = segments[i];
    float u = (newest - segment.time) / span;
    vector3 position = segment.position;
    const bool clipped = u > 1.0f && !m_vertices.empty();
    if (clipped) {
      const FatVertex& p = m_vertices.back();
      const vector3 before(p.position[0], p.position[1], p.position[2]);
      // Moves the last point back along its piece to where u is 1, as RenderTrail does for its
      // pair of vertices.
      position = before + (position - before) * ((1.0f - previousU) / (u - previousU));
      u = 1.0f;
    }
    m_vertices.push_back(fatVertex(position, ColourAt(u, segment.fade, whiteFade), u, 0.5f));
    previousU = u;
    if (clipped) break;
  }
  if (m_shader != nullptr) m_shader->apply(0.0f);
  FXGL::m_gl->renderPrimitive(lineStrip, static_cast<int>(m_vertices.size()), m_vertices.data(), kComponents);
  ++m_stat.trails;
}

std::unique_ptr<FXManager::Type> Make(const char* name) { return std::make_unique<Type>(name); }

}  // namespace FXTrail
