/*
 * Collects shapes and texts in named channels and turns them into draw calls on the render table.
 * A static call goes to the registered back end, which finds or makes the channel and appends the
 * element to a list there; outlines, cubes and cylinders are broken into lines at that moment.
 * Display then walks the channels, drawing the 3-D shapes, the 3-D texts and the 2-D elements of
 * each in turn, and empties those set to clear themselves. Most shapes pass through one static
 * scratch array, so a batch has to be drawn before another one starts filling.
 */
#include "model/text/debugrender.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <numbers>

#include "core/debug.h"
#include "core/math/matrix.h"
#include "render/rndtable.h"
#include "render/texture.h"

namespace {

// The mask names the vertex parts a draw call uses. Colour-only batches never write uv, so the
// scratch array may still hold coordinates from an earlier textured batch; this mask leaves them
// out.
constexpr unsigned int kMaskColour = vcPosition3 | vcColour;
constexpr unsigned int kMaskTextured = vcPosition3 | vcColour | vcUV0;
// Dupe-vertex records go straight to the table, which draws nothing of a call with 2048
// vertices or more: whole lines and triangles below that.
constexpr int kPieceVertices = 2046;

// Gives the map lookups a real string in every case, since neither a std::string nor a comparison
// with one can take a null pointer.
const char* nameOf(const char* channel) { return channel != nullptr ? channel : ""; }

template <class Char>
void copyText(Char (&dst)[DebugRender::kTextSize], const Char* src) {
  // n stops at 127 at the latest, so the fill below writes at least one zero. A source of 200
  // characters keeps its first 127, and a null source gives an empty text.
  int n = 0;
  if (src != nullptr)
    while (n < DebugRender::kTextSize - 1 && src[n] != Char(0)) {
      dst[n] = src[n];
      ++n;
    }
  std::fill(dst + n, dst + DebugRender::kTextSize, Char(0));
}

// A text ends within its buffer whatever the caller left in it.
template <class Text>
void queueText(std::vector<Text>& list, const Text& element) {
  Text& copy = list.emplace_back(element);
  // The text arrays are public and can be filled without setText, so the terminator is forced
  // here, in the queued copy, and the caller's record stays as it was.
  copy.text[DebugRender::kTextSize - 1] = 0;
}

void setVertex(FatVertex& v, float x, float y, float z, const vector4& colour) {
  v.position[0] = x;
  v.position[1] = y;
  v.position[2] = z;
  v.position[3] = 1.0f;
  v.colour[0] = colour.x;
  v.colour[1] = colour.y;
  v.colour[2] = colour.z;
  v.colour[3] = colour.w;
}

void setVertex(FatVertex& v, const vector3& p, const vector4& colour) { setVertex(v, p.x, p.y, p.z, colour); }

// Vertices gathered in the scratch array and drawn as one call when the next element would
// not fit, and at the end.
class Batch {
 public:
  Batch(rndTable& gl, PrimitiveType type, unsigned int mask) : m_gl(gl), m_type(type), m_mask(mask) {}
  // Draws what is left when the batch goes out of scope. Where render state is restored in that
  // same scope, flush has to be called by hand first, or the last vertices would be drawn with the
  // restored state.
  ~Batch() { flush(); }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  /// Room for count vertices, the batch drawn first when they would not fit.
  FatVertex* reserve(int count) {
    // Count must not exceed kBatchVertices, as the flush only makes room for one full array. With
    // 1279 vertices, 426 triangles fill 1278 and the next one draws them first, so no element is
    // split between two calls.
    if (m_count + count > DebugRenderProxyImp::kBatchVertices) flush();
    // The pointer leads into the shared scratch array and is good only until the next reserve or
    // flush. The caller has to fill all count vertices, because they are already counted as part
    // of the batch.
    FatVertex* v = DebugRenderProxyImp::s_vertex + m_count;
    m_count += count;
    return v;
  }
  void flush() {
    if (m_count > 0) m_gl.renderPrimitive(m_type, m_count, DebugRenderProxyImp::s_vertex, m_mask);
    // The zero count makes a second flush, such as the one in the destructor, draw nothing.
    m_count = 0;
  }

 private:
  rndTable& m_gl;
  PrimitiveType m_type;
  unsigned int m_mask;
  int m_count = 0;
};

// Texts without a font first, then by font name, descending.
struct CompareFont {
  template <class T>
  bool operator()(const T& a, const T& b) const {
    // Without this test the descending order would put empty names last. Fonts "a", "" and "b"
    // come out as "", "b", "a".
    if (a.font.empty() != b.font.empty()) return a.font.empty();
    return a.font > b.font;
  }
};
struct CompareLine {
  bool operator()(const DebugRender::Line2D& a, const DebugRender::Line2D& b) const { return a.width < b.width; }
};

// A channel that keeps its elements is drawn from lists already in order: sorting them again
// would only cost.
template <class List, class Compare>
void sortStable(List& list, Compare compare) {
  // The stable sort keeps elements with equal keys in the order they were queued, so their overlap
  // on the screen does not change from one display to the next.
  if (!std::is_sorted(list.begin(), list.end(), compare)) std::stable_sort(list.begin(), list.end(), compare);
}

// Selects each text's font only when it differs from the previous text's.
class FontSelector {
 public:
  explicit FontSelector(FontSystem& fonts) : m_fonts(fonts) {}
  /// True when the font changed.
  bool select(const std::string& font) {
    // An empty name is compared as "default", so a text without a font and one naming "default"
    // count as the same font when they follow each other.
    const std::string& name = font.empty() ? s_default : font;
    if (m_current != nullptr && *m_current == name) return false;
    // Only the address is kept, so the texts whose fonts are selected must stay in place while the
    // selector lives. The default name is static for the same reason.
    m_current = &name;
    m_fonts.setFont(name.c_str());
    return true;
  }

 private:
  static const std::string s_default;
  FontSystem& m_fonts;
  const std::string* m_current = nullptr;
};
const std::string FontSelector::s_default = "default";

// Screen texts grouped by font, each selecting its font only on a change (justification 0
// then), its colour and justification, and what its kind sets besides (before).
template <class Text, class Before>
void print2DTexts(FontSystem& fonts, std::vector<Text>& texts, Before before) {
  if (texts.empty()) return;
  // Sorts the channel's own list, so a channel that keeps its elements is found in order at the
  // next display. Texts in different fonts are therefore drawn by font and not in queue order.
  sortStable(texts, CompareFont{});
  fonts.setAll(true);
  FontSelector selector(fonts);
  for (const Text& text : texts) {
    if (selector.select(text.font)) fonts.setJustification(0);
    fonts.setColour(text.colour);
    fonts.setJustification(text.justification);
    // Runs after the font, colour and justification are set and just before printing, so that a
    // kind of text can add settings of its own.
    before(fonts, text);
    fonts.print(text.x, text.y, text.text);
  }
  fonts.setAll(false);
}

}  // namespace

// ---- records -------------------------------------------------------------------------------

void DebugRender::Text2D::setText(const char* s) { copyText(text, s); }
void DebugRender::WText2D::setText(const wchar_t* s) { copyText(text, s); }
void DebugRender::Text3D::setText(const char* s) { copyText(text, s); }
void DebugRender::WText3D::setText(const wchar_t* s) { copyText(text, s); }

// ---- front end -----------------------------------------------------------------------------

DebugRenderProxy* DebugRender::s_pProxy = nullptr;

// A later registration replaces the earlier one; the pointer is kept without taking ownership.
void DebugRender::Register(DebugRenderProxy* proxy) { s_pProxy = proxy; }

void DebugRender::Unregister(DebugRenderProxy*) { s_pProxy = nullptr; }

void DebugRender::Display() {
  if (s_pProxy != nullptr) s_pProxy->Display();
}

void DebugRender::Clear(const char* channel) {
  // The empty name clears every channel, as the game's start asks.
  if (s_pProxy != nullptr) s_pProxy->Clear(channel != nullptr && channel[0] != '\0' ? channel : nullptr);
}

void DebugRender::SetAutoClear(const char* channel, bool on) {
  if (s_pProxy != nullptr) s_pProxy->SetAutoClear(channel, on);
}

void DebugRender::SetDisplay(const char* channel, bool on) {
  if (s_pProxy != nullptr) s_pProxy->SetDisplay(channel, on);
}

// Each use defines one Draw overload that passes the element on unchanged, or drops it when no
// back end is registered. A new record type needs a line here besides its declarations and the
// back end's own Draw.
#define VR2_DEBUG_RENDER_FORWARD(Record)                                    \
  void DebugRender::Draw(const Record& element, const char* channel) {     \
    if (s_pProxy != nullptr) s_pProxy->Draw(element, channel);             \
  }
VR2_DEBUG_RENDER_FORWARD(Point2D)
VR2_DEBUG_RENDER_FORWARD(Line2D)
VR2_DEBUG_RENDER_FORWARD(Lines2DDupeVerts)
VR2_DEBUG_RENDER_FORWARD(Tri2D)
VR2_DEBUG_RENDER_FORWARD(Tris2DDupeVerts)
VR2_DEBUG_RENDER_FORWARD(RectOutline)
VR2_DEBUG_RENDER_FORWARD(OvalOutline)
VR2_DEBUG_RENDER_FORWARD(Point)
VR2_DEBUG_RENDER_FORWARD(Line)
VR2_DEBUG_RENDER_FORWARD(Tri)
VR2_DEBUG_RENDER_FORWARD(Cube)
VR2_DEBUG_RENDER_FORWARD(Sphere)
VR2_DEBUG_RENDER_FORWARD(Text2D)
VR2_DEBUG_RENDER_FORWARD(WText2D)
VR2_DEBUG_RENDER_FORWARD(Texture2D)
VR2_DEBUG_RENDER_FORWARD(Text3D)
VR2_DEBUG_RENDER_FORWARD(WText3D)
VR2_DEBUG_RENDER_FORWARD(Cylinder)
#undef VR2_DEBUG_RENDER_FORWARD

// ---- texture references --------------------------------------------------------------------

DebugRenderProxyImp::TextureHold::TextureHold(Texture* texture) : m_texture(texture) {
  // A texture outside a registry is stored as null, so the destructor and the move assignment
  // release only what was referenced here.
  if (m_texture != nullptr && m_texture->getTextureRegistry() != nullptr)
    m_texture->reference();
  else
    m_texture = nullptr;
}

DebugRenderProxyImp::TextureHold::~TextureHold() {
  if (m_texture != nullptr) m_texture->release();
}

DebugRenderProxyImp::TextureHold::TextureHold(TextureHold&& other) noexcept : m_texture(other.m_texture) {
  // The source gives up its pointer, so one reference is released exactly once. This matters
  // whenever the list of quads grows and moves its elements.
  other.m_texture = nullptr;
}

DebugRenderProxyImp::TextureHold& DebugRenderProxyImp::TextureHold::operator=(TextureHold&& other) noexcept {
  // Moving onto itself would otherwise release the reference and then go on holding the texture.
  if (this != &other) {
    if (m_texture != nullptr) m_texture->release();
    m_texture = other.m_texture;
    other.m_texture = nullptr;
  }
  return *this;
}

// ---- back end: channels --------------------------------------------------------------------

FatVertex DebugRenderProxyImp::s_vertex[DebugRenderProxyImp::kBatchVertices + 1];

// Leaves the display and autoClear flags alone. Emptying texture2D destroys its holds, which
// releases the texture references.
void DebugRenderProxyImp::Frame::clear() {
  point2D.clear();
  line2D.clear();
  lines2DDupeVerts.clear();
  tri2D.clear();
  tris2DDupeVerts.clear();
  point.clear();
  line.clear();
  tri.clear();
  sphere.clear();
  text2D.clear();
  wtext2D.clear();
  texture2D.clear();
  text3D.clear();
  wtext3D.clear();
  cylinder.clear();
}

DebugRenderProxyImp::DebugRenderProxyImp() { m_channels.try_emplace(""); }

DebugRenderProxyImp::Frame& DebugRenderProxyImp::channel(const char* name) {
  name = nameOf(name);
  // The search works on the C string itself; a std::string key is made only for a channel that is
  // new. A map does not move its entries, so the returned reference outlives later insertions.
  auto it = m_channels.find(name);
  if (it == m_channels.end()) it = m_channels.try_emplace(name).first;
  return it->second;
}

// Unlike channel(), this never adds an entry, so asking for the flags of an unknown channel does
// not bring it into being.
const DebugRenderProxyImp::Frame* DebugRenderProxyImp::find(const char* channel) const {
  auto it = m_channels.find(nameOf(channel));
  return it != m_channels.end() ? &it->second : nullptr;
}

void DebugRenderProxyImp::List(std::vector<std::string>& names) {
  names.clear();
  for (const auto& [name, frame] : m_channels)
    if (!name.empty()) names.push_back(name);
}

void DebugRenderProxyImp::SetDisplay(const char* name, bool on) { channel(name).display = on; }

bool DebugRenderProxyImp::GetDisplay(const char* name) {
  const Frame* frame = find(name);
  return frame != nullptr && frame->display;
}

void DebugRenderProxyImp::SetAutoClear(const char* name, bool on) { channel(name).autoClear = on; }

bool DebugRenderProxyImp::GetAutoClear(const char* name) {
  const Frame* frame = find(name);
  return frame != nullptr && frame->autoClear;
}

void DebugRenderProxyImp::Clear(const char* name) {
  // Only null means every channel at this level; an empty name clears just the channel "". The
  // static front end turns an empty name into null before it calls here.
  if (name == nullptr) {
    for (auto& [key, frame] : m_channels) frame.clear();
    return;
  }
  auto it = m_channels.find(name);
  if (it != m_channels.end()) it->second.clear();
}

// ---- back end: queuing ---------------------------------------------------------------------

void DebugRenderProxyImp::Draw(const DebugRender::Point2D& e, const char* name) { channel(name).point2D.push_back(e); }
void DebugRenderProxyImp::Draw(const DebugRender::Line2D& e, const char* name) { channel(name).line2D.push_back(e); }
void DebugRenderProxyImp::Draw(const DebugRender::Tri2D& e, const char* name) { channel(name).tri2D.push_back(e); }
void DebugRenderProxyImp::Draw(const DebugRender::Point& e, const char* name) { channel(name).point.push_back(e); }
void DebugRenderProxyImp::Draw(const DebugRender::Line& e, const char* name) { channel(name).line.push_back(e); }
void DebugRenderProxyImp::Draw(const DebugRender::Tri& e, const char* name) { channel(name).tri.push_back(e); }
void DebugRenderProxyImp::Draw(const DebugRender::Sphere& e, const char* name) { channel(name).sphere.push_back(e); }

void DebugRenderProxyImp::Draw(const DebugRender::Lines2DDupeVerts& e, const char* name) {
  // The check comes before channel() is called, so a refused record neither creates a channel nor
  // leaves a half-filled element behind.
  if (e.count < 0 || static_cast<std::size_t>(e.count) > e.vertices.size()) {
    dbTracef("DebugRender: dropped lines of %d vertices with %zu given", e.count, e.vertices.size());
    return;
  }
  DebugRender::Lines2DDupeVerts& copy = channel(name).lines2DDupeVerts.emplace_back();
  copy.count = e.count;
  // Copies only the vertices that count covers, so spare ones at the end of the caller's array are
  // not kept.
  copy.vertices.assign(e.vertices.begin(), e.vertices.begin() + e.count);
}

void DebugRenderProxyImp::Draw(const DebugRender::Tris2DDupeVerts& e, const char* name) {
  // Both counts are checked before the loop below, which reads indexCount entries and relies on
  // that many being there.
  const bool counts = e.vertexCount >= 0 && static_cast<std::size_t>(e.vertexCount) <= e.vertices.size() &&
                      e.indexCount >= 0 && static_cast<std::size_t>(e.indexCount) <= e.indices.size();
  if (!counts) {
    dbTracef("DebugRender: dropped triangles of %d vertices and %d indices with %zu and %zu given", e.vertexCount,
             e.indexCount, e.vertices.size(), e.indices.size());
    return;
  }
  // Every index is checked once, when the record is queued, so that Display can hand the arrays to
  // the table without looking at them again. One bad index refuses the whole record.
  for (int32_t i = 0; i < e.indexCount; ++i)
    if (e.indices[i] < 0 || e.indices[i] >= e.vertexCount) {
      dbTracef("DebugRender: dropped triangles whose index %d is outside their %d vertices", e.indices[i],
               e.vertexCount);
      return;
    }
  DebugRender::Tris2DDupeVerts& copy = channel(name).tris2DDupeVerts.emplace_back();
  copy.vertexCount = e.vertexCount;
  copy.vertices.assign(e.vertices.begin(), e.vertices.begin() + e.vertexCount);
  copy.indexCount = e.indexCount;
  copy.indices.assign(e.indices.begin(), e.indices.begin() + e.indexCount);
}

void DebugRenderProxyImp::Draw(const DebugRender::RectOutline& e, const char* name) {
  // The record has no width; its lines take 1.
  std::vector<DebugRender::Line2D>& lines = channel(name).line2D;
  // The four edges are independent lines: the side at y0, the side at x0, the side at x1 and the
  // side at y1. They join the other 2-D lines of the channel and are sorted by width with them.
  lines.push_back({e.x0, e.y0, e.x1, e.y0, e.colour, 1.0f});
  lines.push_back({e.x0, e.y0, e.x0, e.y1, e.colour, 1.0f});
  lines.push_back({e.x1, e.y0, e.x1, e.y1, e.colour, 1.0f});
  lines.push_back({e.x0, e.y1, e.x1, e.y1, e.colour, 1.0f});
}

void DebugRenderProxyImp::Draw(const DebugRender::OvalOutline& e, const char* name) {
  std::vector<DebugRender::Line2D>& lines = channel(name).line2D;
  constexpr float kStep = std::numbers::pi_v<float> / 8.0f;
  // The outline starts at angle 0, the point radiusY above the centre, and takes 16 steps of pi/8.
  // At k = 4 the angle is pi/2 and the point lies radiusX to the right of the centre; k = 16 comes
  // back to the start, apart from rounding.
  float px = e.centreX, py = e.centreY + e.radiusY;
  for (int k = 1; k <= 16; ++k) {
    const float a = kStep * static_cast<float>(k);
    const float nx = e.centreX + e.radiusX * std::sin(a), ny = e.centreY + e.radiusY * std::cos(a);
    lines.push_back({px, py, nx, ny, e.colour, e.width});
    px = nx;
    py = ny;
  }
}

void DebugRenderProxyImp::Draw(const DebugRender::Cube& e, const char* name) {
  // The first four pairs go around corners 0 to 3, the next four around corners 4 to 7, and the
  // last four join each corner i to corner i + 4.
  static constexpr int kEdges[12][2] = {{0, 1}, {0, 3}, {2, 1}, {2, 3}, {4, 5}, {4, 7},
                                        {6, 5}, {6, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  std::vector<DebugRender::Line>& lines = channel(name).line;
  for (const auto& edge : kEdges) lines.push_back({e.corners[edge[0]], e.corners[edge[1]], e.colour});
}

void DebugRenderProxyImp::Draw(const DebugRender::Cylinder& e, const char* name) {
  std::vector<DebugRender::Line>& lines = channel(name).line;
  // No segments means nothing to draw, and the return keeps the step below from dividing by zero.
  if (e.segments == 0) return;
  const float step = 2.0f * std::numbers::pi_v<float> / static_cast<float>(e.segments);
  const vector3 lift(0.0f, e.height, 0.0f);
  // A point of the lower rim at angle a; e.y is the height of the base, and lift raises a point to
  // the upper rim.
  auto rim = [&](float a) { return vector3(e.x + e.radiusX * std::sin(a), e.y, e.z + e.radiusZ * std::cos(a)); };
  vector3 previous = rim(0.0f);
  for (uint32_t i = 1; i <= e.segments; ++i) {
    const vector3 next = rim(step * static_cast<float>(i));
    // Each segment adds three lines: the upright at its start, the lower rim and the upper rim.
    // The upright at its end belongs to the next segment, and the last segment ends where the
    // first began. Four segments give steps of pi/2 and 12 lines.
    lines.push_back({previous + lift, previous, e.colour});
    lines.push_back({previous, next, e.colour});
    lines.push_back({previous + lift, next + lift, e.colour});
    previous = next;
  }
}

void DebugRenderProxyImp::Draw(const DebugRender::Text2D& e, const char* name) { queueText(channel(name).text2D, e); }
void DebugRenderProxyImp::Draw(const DebugRender::WText2D& e, const char* name) { queueText(channel(name).wtext2D, e); }
void DebugRenderProxyImp::Draw(const DebugRender::Text3D& e, const char* name) { queueText(channel(name).text3D, e); }
void DebugRenderProxyImp::Draw(const DebugRender::WText3D& e, const char* name) { queueText(channel(name).wtext3D, e); }

void DebugRenderProxyImp::Draw(const DebugRender::Texture2D& e, const char* name) {
  // The hold is made along with the copy of the quad, so a registered texture stays referenced
  // until the element is cleared. For an unregistered one nothing is held, and its owner has to
  // keep it alive until then.
  channel(name).texture2D.push_back({e, TextureHold(e.texture)});
}

// ---- back end: display ---------------------------------------------------------------------

void DebugRenderProxyImp::Display() {
  rndTable* gl = Core::getTable();
  if (gl == nullptr) return;
  // The view's right and up directions in world space: the model-view's first two columns as
  // stored, the rows of the view rotation.
  matrix4 modelview;
  // The matrix is read through the current mode, so the mode is switched for the read and put back
  // at once.
  const MatrixMode mode = gl->setMatrixMode(modelviewMatrix);
  gl->getMatrix(modelview);
  gl->setMatrixMode(mode);
  const vector3 right(modelview.m[0], modelview.m[4], modelview.m[8]);
  const vector3 up(modelview.m[1], modelview.m[5], modelview.m[9]);

  // These states are noted before anything below changes them, and are put back after the last
  // channel is drawn.
  const bool lighting = gl->getCap(lightingCap);
  const bool culling = gl->getCap(cullCap);
  const bool smooth = gl->getCap(gouraudCap);
  gl->setCap(gouraudCap, false);
  const unsigned int src = gl->getSrcBlend(), dst = gl->getDestBlend();
  static constexpr BooleanCap kBlendOnly[] = {blendCap, allCaps};
  CapChanges changes[kMaxCapChanges];
  // Every entry starts as allCaps, the value that also ends kBlendOnly, so entries that ensureCaps
  // does not fill in are not left uninitialised for restoreCaps.
  std::fill(std::begin(changes), std::end(changes), CapChanges{allCaps, false});
  gl->ensureCaps(kBlendOnly, changes);
  gl->setSrcBlend(srcalphaBlend);
  gl->setDestBlend(invsrcalphaBlend);

  for (auto& [name, frame] : m_channels) {
    if (frame.display) {
      // The 2-D elements come last, so they lie over the 3-D ones of their own channel. A channel
      // later in name order draws its 3-D elements after them.
      draw3DElements(frame, right, up);
      draw3DTexts(frame);
      Display2DElements(frame);
    }
    // Stands outside the display test on purpose: a hidden channel that clears itself is emptied
    // too, and would otherwise grow with every frame.
    if (frame.autoClear) frame.clear();
  }

  gl->setSrcBlend(src);
  gl->setDestBlend(dst);
  gl->setCap(lightingCap, lighting);
  gl->setCap(cullCap, culling);
  gl->setCap(gouraudCap, smooth);
  gl->restoreCaps(changes);
}

void DebugRenderProxyImp::draw3DElements(const Frame& frame, const vector3& right, const vector3& up) {
  // Display has already returned if there is no table, so this and the other drawing methods use
  // the pointer without a test.
  rndTable& gl = *Core::getTable();
  if (!frame.point.empty()) {
    Batch batch(gl, pointList, kMaskColour);
    for (const DebugRender::Point& p : frame.point) setVertex(*batch.reserve(1), p.position, p.colour);
  }
  if (!frame.line.empty()) {
    Batch batch(gl, lineList, kMaskColour);
    for (const DebugRender::Line& l : frame.line) {
      FatVertex* v = batch.reserve(2);
      setVertex(v[0], l.p0, l.colour);
      setVertex(v[1], l.p1, l.colour);
    }
  }
  if (!frame.tri.empty()) {
    Batch batch(gl, triangleList, kMaskColour);
    for (const DebugRender::Tri& t : frame.tri) {
      FatVertex* v = batch.reserve(3);
      setVertex(v[0], t.p0, t.colour);
      setVertex(v[1], t.p1, t.colour);
      setVertex(v[2], t.p2, t.colour);
    }
  }
  if (!frame.sphere.empty()) {
    constexpr int kSides = 16;
    constexpr float kStep = std::numbers::pi_v<float> / 8.0f;
    Batch batch(gl, triangleList, kMaskColour);
    for (const DebugRender::Sphere& s : frame.sphere) {
      // A sphere is drawn as a flat disc of 16 triangles, 48 vertices reserved in one piece. A
      // batch holds 26 such discs, 1248 vertices; the 27th draws them first.
      FatVertex* v = batch.reserve(3 * kSides);
      // The rim is built from the view's up and right directions, so the disc faces the viewer
      // however the camera turns. It starts straight up, and at k = 4 the rim point is centre +
      // right * radius.
      vector3 previous = s.centre + up * s.radius;
      for (int k = 1; k <= kSides; ++k) {
        const float a = kStep * static_cast<float>(k);
        const vector3 next = s.centre + (up * std::cos(a) + right * std::sin(a)) * s.radius;
        setVertex(*v++, s.centre, s.colour);
        setVertex(*v++, previous, s.colour);
        setVertex(*v++, next, s.colour);
        previous = next;
      }
    }
  }
}

void DebugRenderProxyImp::draw3DTexts(const Frame& frame) {
  FontSystem* fonts = FontSystem::instance();
  if (fonts == nullptr || (frame.text3D.empty() && frame.wtext3D.empty())) return;
  rndTable& gl = *Core::getTable();
  matrix4 modelview, projection;
  const MatrixMode mode = gl.setMatrixMode(modelviewMatrix);
  gl.getMatrix(modelview);
  gl.setMatrixMode(projectionMatrix);
  gl.getMatrix(projection);
  gl.setMatrixMode(mode);
  // Combined once, since every text of the channel uses the same matrices.
  const matrix4 toClip = projection * modelview;

  const vector4 colour = gl.getVertexColour();
  gl.setVertexColour(vector4(0.0f, 0.0f, 0.0f, 1.0f));
  fonts->setAll(true);
  FontSelector selector(*fonts);
  // A point behind the viewer has no place on the screen.
  auto place = [&](const vector3& p, float offset, float& x, float& y) {
    const vector4 c = vector4(p.x, p.y, p.z, 1.0f) * toClip;
    // Written as a negated comparison so that a w that is not a number is refused as well as zero
    // and negative ones, all before the division.
    if (!(c.w > 0.0f)) return false;
    // Maps -1..1 after the division to the 0..1 of the screen. A y of 0.5 with an offset of 0.02
    // gives 0.02 + 0.25 + 0.5 = 0.77, so the offset is in screen units and does not shrink with
    // distance.
    x = c.x / c.w * 0.5f + 0.5f;
    y = offset + c.y / c.w * 0.5f + 0.5f;
    return true;
  };
  auto show = [&](const auto& text) {
    float x = 0.0f, y = 0.0f;
    if (!place(text.position, text.offset, x, y)) return;
    // These texts are not sorted, as the frame is const here; they print in queue order, and the
    // font is selected again at every change of name.
    selector.select(text.font);
    fonts->setColour(text.colour);
    fonts->setJustification(text.justification);
    fonts->print(x, y, text.text);
  };
  for (const DebugRender::Text3D& text : frame.text3D) show(text);
  for (const DebugRender::WText3D& text : frame.wtext3D) show(text);
  fonts->setAll(false);
  gl.setVertexColour(colour);
}

void DebugRenderProxyImp::Display2DElements(Frame& frame) {
  rndTable& gl = *Core::getTable();
  // Both matrices are pushed and replaced, so that positions from 0 to 1 cover the whole view. The
  // mode found here is put back after the two pops at the end.
  const MatrixMode mode = gl.setMatrixMode(projectionMatrix);
  gl.pushMatrix();
  gl.setIdentity();
  gl.multOrthographic2D(0.0f, 1.0f, 0.0f, 1.0f);
  gl.setMatrixMode(modelviewMatrix);
  gl.pushMatrix();
  gl.setIdentity();
  const ComparisonFunc depthFunc = gl.getDepthFunc();
  const bool depthWrite = gl.getDepthWrite();
  // Every 2-D element passes the depth test and leaves the depth values alone, so what is drawn
  // later covers what was drawn before.
  gl.setDepthFunc(alwaysFunc);
  gl.setDepthWrite(false);

  if (!frame.point2D.empty()) {
    Batch batch(gl, pointList, kMaskColour);
    for (const DebugRender::Point2D& p : frame.point2D) setVertex(*batch.reserve(1), p.x, p.y, 0.0f, p.colour);
  }

  if (!frame.line2D.empty()) {
    // Line width is a state of the table and not of a vertex, so lines of one width are brought
    // together. Widths 1, 2, 1 need two draw calls after sorting instead of three. This reordering
    // is why the frame is not const.
    sortStable(frame.line2D, CompareLine{});
    const float width = gl.getLineWidth();
    const bool smoothing = gl.setCap(linesmoothCap, true);
    Batch batch(gl, lineList, kMaskColour);
    float current = frame.line2D.front().width;
    gl.setLineWidth(current);
    for (const DebugRender::Line2D& l : frame.line2D) {
      if (l.width != current) {
        // The gathered lines still need the old width, so they are drawn before it changes.
        batch.flush();
        current = l.width;
        gl.setLineWidth(current);
      }
      FatVertex* v = batch.reserve(2);
      setVertex(v[0], l.x0, l.y0, 0.0f, l.colour);
      setVertex(v[1], l.x1, l.y1, 0.0f, l.colour);
    }
    // The destructor of batch would run only after the width and the smoothing below are restored,
    // so the last lines are drawn here.
    batch.flush();
    gl.setLineWidth(width);
    gl.setCap(linesmoothCap, smoothing);
  }

  // These vertices bypass the scratch array and are drawn from the record itself. 2046 is even, so
  // no line is cut: 5000 vertices go out as 2046, 2046 and 908.
  for (const DebugRender::Lines2DDupeVerts& lines : frame.lines2DDupeVerts)
    for (int first = 0; first < lines.count; first += kPieceVertices)
      gl.renderPrimitive(lineList, std::min(kPieceVertices, lines.count - first), lines.vertices.data() + first,
                         kMaskColour);

  if (!frame.tri2D.empty()) {
    Batch batch(gl, triangleList, kMaskColour);
    for (const DebugRender::Tri2D& t : frame.tri2D) {
      FatVertex* v = batch.reserve(3);
      setVertex(v[0], t.x0, t.y0, 0.0f, t.colour);
      setVertex(v[1], t.x1, t.y1, 0.0f, t.colour);
      setVertex(v[2], t.x2, t.y2, 0.0f, t.colour);
    }
  }

  // 2046 is also a multiple of 3, so no triangle is cut: 6000 indices go out as 2046, 2046 and
  // 1908. Each piece passes the vertex array from its start, because the indices count from there.
  for (const DebugRender::Tris2DDupeVerts& tris : frame.tris2DDupeVerts)
    for (int first = 0; first < tris.indexCount; first += kPieceVertices)
      gl.renderIndexedPrimitive(triangleList, std::min(kPieceVertices, tris.indexCount - first),
                                tris.vertices.data(), tris.indices.data() + first, kMaskColour);

  if (FontSystem* fonts = FontSystem::instance()) {
    print2DTexts(*fonts, frame.text2D, [](FontSystem&, const DebugRender::Text2D&) {});
    print2DTexts(*fonts, frame.wtext2D, [](FontSystem& f, const DebugRender::WText2D& text) {
      // Set for every wide text, off as well as on, so that a shadow does not carry over from the
      // text before.
      f.setDropShadow(text.dropShadow);
      if (text.dropShadow) {
        f.setShadowColour(0.0f, 0.0f, 0.0f, 1.0f);
        f.setDropShadowOffset(text.shadowDx, text.shadowDy);
      }
    });
  }

  if (!frame.texture2D.empty()) {
    const unsigned int unit = gl.getTextureUnit();
    gl.setTextureUnit(0);
    const bool texturing = gl.setCap(texture0Cap, true);
    const bool blending = gl.setCap(blendCap, true);
    const unsigned int src = gl.getSrcBlend(), dst = gl.getDestBlend();
    const TextureMode unitMode = gl.getTextureUnitMode();
    gl.setSrcBlend(srcalphaBlend);
    gl.setDestBlend(invsrcalphaBlend);
    // Grouped by texture in the order each first appears, so that a display repeats exactly.
    m_textureOrder.clear();
    m_quadOrder.clear();
    for (std::size_t i = 0; i < frame.texture2D.size(); ++i) {
      Texture* texture = frame.texture2D[i].quad.texture;
      auto at = std::find(m_textureOrder.begin(), m_textureOrder.end(), texture);
      if (at == m_textureOrder.end()) at = m_textureOrder.insert(at, texture);
      // Pairs the position of the texture in order of first use with the position of the quad.
      // Textures A, B, A give (0,0), (1,1), (0,2), which sort to (0,0), (0,2), (1,1): both quads
      // of A, then B. The quad's index makes each pair unique, so a plain sort keeps the queue
      // order within a texture.
      m_quadOrder.emplace_back(static_cast<int>(at - m_textureOrder.begin()), static_cast<int>(i));
    }
    std::sort(m_quadOrder.begin(), m_quadOrder.end());
    Batch batch(gl, triangleList, kMaskTextured);
    // No group has this number, so the first quad always starts a group and binds its texture.
    int group = -1;
    auto corner = [](FatVertex& v, float x, float y, float u, float t, const vector4& colour) {
      setVertex(v, x, y, 0.0f, colour);
      v.uv[0][0] = u;
      v.uv[0][1] = t;
    };
    for (const auto& [quadGroup, index] : m_quadOrder) {
      const DebugRender::Texture2D& q = frame.texture2D[static_cast<std::size_t>(index)].quad;
      if (quadGroup != group) {
        // The gathered quads belong to the previous texture and must be drawn before another is
        // bound.
        batch.flush();
        group = quadGroup;
        if (q.texture != nullptr) q.texture->bind(0);
        gl.setTextureUnitMode(modulateMode);
      }
      // Two triangles share the diagonal from (x0, y0) to (x1, y1). The texture's (0, 0) falls on
      // (x0, y0) and its (1, 1) on (x1, y1), so swapping two coordinates of a quad mirrors the
      // image.
      FatVertex* v = batch.reserve(6);
      corner(v[0], q.x0, q.y0, 0.0f, 0.0f, q.colour);
      corner(v[1], q.x1, q.y0, 1.0f, 0.0f, q.colour);
      corner(v[2], q.x1, q.y1, 1.0f, 1.0f, q.colour);
      corner(v[3], q.x1, q.y1, 1.0f, 1.0f, q.colour);
      corner(v[4], q.x0, q.y1, 0.0f, 1.0f, q.colour);
      corner(v[5], q.x0, q.y0, 0.0f, 0.0f, q.colour);
    }
    // Draws the last group while its texture state is still set; the destructor of batch would
    // come after the lines that restore it.
    batch.flush();
    gl.setTextureUnitMode(unitMode);
    gl.setSrcBlend(src);
    gl.setDestBlend(dst);
    gl.setCap(blendCap, blending);
    gl.setCap(texture0Cap, texturing);
    // The unit is switched back last, since the mode and the texturing above were changed while
    // unit 0 was selected.
    gl.setTextureUnit(unit);
  }

  gl.setDepthWrite(depthWrite);
  gl.setDepthFunc(depthFunc);
  // Each matrix is popped in the mode it was pushed in, which pairs with the two pushes at the top
  // of the method.
  gl.setMatrixMode(projectionMatrix);
  gl.popMatrix();
  gl.setMatrixMode(modelviewMatrix);
  gl.popMatrix();
  gl.setMatrixMode(mode);
}
