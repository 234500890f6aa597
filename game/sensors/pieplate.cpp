/*
 * Runs the movement disc: it turns the mouse into a destination on the horizontal plane through
 * the selection's centre, plus a height, and draws the disc, the destination marker, the distance
 * and the feet of squadrons off the plane. In a frame, update sets the origin, calculateMoveTo
 * derives the plane point and the destination from it, and draw animates and renders. draw also
 * picks the foot under the plane point, which tryToSnapToSquadFoot can then take as the
 * destination. The state is kept in Pieplate::Data, while questions to the world go through
 * s_services or, where an entry is null, the game functions below.
 */
#include "game/sensors/pieplate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "base/cmdline.h"
#include "app/task.h"
#include "core/debug.h"
#include "core/localizer.h"
#include "game/players/player.h"
#include "game/sensors/alphablend.h"
#include "game/sensors/selpredicates.h"
#include "game/squadrons/squadron.h"
#include "game/view/camera.h"
#include "game/world/itweak.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/sob/visibility.h"
#include "game/world/universe.h"
#include "lua/luaconfig.h"
#include "model/text/fontsystem.h"
#include "platform/platinterface.h"
#include "render/fatvertex.h"
#include "render/rndtable.h"
#include "ui/render/soundview.h"

namespace {

constexpr const char* kPiePlateTuningFile = "data:UI\\PiePlate.lua";
constexpr const char* kHighlightSound = "data:sound/sfx/ui/game_space/UIE_MoveDiscHiLite";
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
// The mouse ray reaches this many maximum movement distances.
constexpr float kRayLengthFactor = 8.0f;
// Radians per degree (the box angle is kept in degrees).
constexpr float kRadiansPerDegree = std::numbers::pi_v<float> / 180.0f;

// ---- the world's answers ---------------------------------------------------------------------

float gameCursorDeltaY() {
  InputInterface* input = InputInterface::i();
  if (input == nullptr) return 0.0f;
  float dx = 0.0f, dy = 0.0f;
  input->getCursorDelta(dx, dy);
  return dy;
}

// The clip works on a copy, so the point asked about stays as it is and just the call's answer is
// used. Without a universe no point counts as outside.
bool gameOutsideWorld(const vector3& point) {
  if (universe == nullptr) return false;
  vector3 clipped = point;
  return universe->clipToWorldBoundsInner(clipped);
}

float gameRallyPointMinDistance() {
  ITweak* tweak = ITweak::i();
  return tweak != nullptr ? tweak->parade.rallyPointMinDistance : 0.0f;
}

// Every squadron of the world whose lead ship the local player sees in full and that is drawn
// whole gets a foot at its bounds.
void gameCollectFeet(Pieplate& disc, const Camera& camera) {
  const Player* local = selLocalPlayer();
  if (universe == nullptr || local == nullptr) return;
  const unsigned player = static_cast<unsigned>(local->getPlayerIndex());
  for (const auto& [id, squadron] : universe->getSquadronsById()) {
    const Selection& ships = squadron->getShips();
    if (ships.empty()) continue;
    Sob* first = ships[0];
    const Visibility* visibility = first->getVisibility();
    if (visibility == nullptr || visibility->getLevel(player) != 2) continue;
    SobWithMesh* mesh = first->getSobMeshPtr();
    if (mesh == nullptr || mesh->checkMeshInView(nullptr) != SobWithMesh::DrawMesh) continue;
    // The bounds must be computed before the centre and radius are read on the next line.
    squadron->computeBounds();
    disc.singleFootCompute(camera, squadron->getBoundsCentre(), squadron->getBoundingRadius());
  }
}

// Kept at file scope because gamePlayHighlight is a plain function without a disc to ask. The
// constructor that reads the tuning file sets it.
UISoundView::PatchID s_highlightPatch = UISoundView::kInvalidPatch;

void gamePlayHighlight() {
  UISoundView* sound = UISoundView::instance();
  if (sound != nullptr && s_highlightPatch != UISoundView::kInvalidPatch) sound->PlayPatch(s_highlightPatch);
}

float gameTextHeight() {
  FontSystem* fonts = FontSystem::instance();
  if (fonts == nullptr) return 0.0f;
  fonts->setFont(pieTwkMoveDistanceFont);
  return fonts->getFontHeight();
}

// Centred on x.
void gamePrint(float x, float y, const char* text) {
  FontSystem* fonts = FontSystem::instance();
  if (fonts == nullptr) return;
  fonts->stateSaver(true);
  fonts->setFont(pieTwkMoveDistanceFont);
  fonts->setColour(pieTwkMovementDistanceReadout);
  float width = 0.0f, height = 0.0f;
  // Measured after the font is set, since the width depends on it. A text 0.1 wide centred on x =
  // 0.5 starts at 0.45.
  fonts->getPrintSize(text, &width, &height);
  fonts->setAll(true);
  fonts->print(x - width * 0.5f, y, text);
  fonts->setAll(false);
  fonts->stateSaver(false);
}

// Shared by every disc. A null entry means that the game's own function answers.
Pieplate::Services s_services;

float gameFrameTime() { return taskDeltaTimeElapsed(); }

// The choice is made at each use, so services set after a disc was built still take effect.
template <class F>
F pick(F filled, F fallback) {
  return filled != nullptr ? filled : fallback;
}

// The array starts as the present colour, so components that the read does not fill keep their
// values, and a missing or empty array changes nothing.
void readColour(LuaConfig& config, const char* name, vector4& colour) {
  float values[4] = {colour.x, colour.y, colour.z, colour.w};
  const int n = config.GetFloatArray(name, values, 4);
  if (n <= 0) return;
  colour = vector4(values[0], values[1], values[2], values[3]);
}

void readColours(LuaConfig& config, const char* table, PieplateColours& colours) {
  if (config.GetType(table) != LuaConfig::LT_TABLE) return;
  config.PushTable(table);
  readColour(config, "innerPieColour", colours.inner);
  readColour(config, "rangePieColour", colours.range);
  readColour(config, "outerPieColour", colours.outer);
  config.PopTable();
}

// An unfocused disc is drawn at half its opacity: alpha 0.8 becomes 0.4.
vector4 halfAlpha(vector4 colour, bool focused) {
  if (!focused) colour.w *= 0.5f;
  return colour;
}

// The horizontal unit direction from a towards b, (0, 0, 1) when they lie on one vertical.
vector3 horizontalTowards(const vector3& from, const vector3& to) {
  vector3 d{to.x - from.x, 0.0f, to.z - from.z};
  // A zero vector has no direction to normalise; draw meets this case when the destination lies
  // straight above, below or on the origin.
  if (d.x == 0.0f && d.z == 0.0f) return {0.0f, 0.0f, 1.0f};
  d.Normalize();
  return d;
}

}  // namespace

// ---- tuning ---------------------------------------------------------------------------------------

void PieplateTuning::read(LuaConfig& config) {
  config.GetInt("pieTwkPiePieces", piePieces);
  config.GetInt("pieTwkHorizonPieces", horizonPieces);
  // A circle needs three points; the vertex arrays are sized from these.
  piePieces = std::clamp(piePieces, 3, 4096);
  horizonPieces = std::clamp(horizonPieces, 3, 4096);
  config.GetFloat("pieTwkPieClosestDistance", closestDistance);
  config.GetFloat("pieTwkMaxMovementDist", maxMovementDist);
  config.GetFloat("pieTwkHorizontalHashMarkLength", horizontalHashMarkLength);
  config.GetFloat("pieTwkVerticalHashMarkLength", verticalHashMarkLength);
  config.GetFloat("pieTwkHeightSnap", heightSnap);
  config.GetFloat("pieTwkShipCloseToPlaneDistance", shipCloseToPlaneDistance);
  config.GetFloat("pieTwkPieCircleSizeMax", circleSizeMax);
  config.GetFloat("pieTwkPieCircleSizeMin", circleSizeMin);
  config.GetFloat("pieTwkHeightFactor", heightFactor);
  config.GetFloat("pieTwkBoxAngleFactor", boxAngleFactor);
  config.GetFloat("pieTwkScaleUpTime", scaleUpTime);
  config.GetFloat("pieTwkScaleDownTime", scaleDownTime);
  readColour(config, "pieTwkInvalidDestinationColour", invalidDestinationColour);
  readColour(config, "pieTwkMoveToDiscColour", moveToDiscColour);
  readColour(config, "pieTwkMoveToPlanarDiscColour", moveToPlanarDiscColour);
  readColour(config, "pieTwkShipOnPlaneColour", shipOnPlaneColour);
  readColour(config, "pieTwkClosestShipOnPlaneColour", closestShipOnPlaneColour);
  config.GetBool("pieTwkSeperateDiscs", seperateDiscs);
  config.GetFloat("pieTwkBlobThreshold", blobThreshold);
  config.GetString("pieLocaleID", localeID);
  // "Default" is read first and copied to every order, so an order's own table need name just what
  // differs: one with innerPieColour alone keeps the default range and outer colours.
  PieplateColours defaults{};
  readColours(config, "Default", defaults);
  colours.fill(defaults);
  for (int32_t order = 0; order < kOrders; ++order) {
    const char* name = orderNameGet(static_cast<OrderType>(order));
    if (name != nullptr && name[0] != '\0') readColours(config, name, colours[static_cast<std::size_t>(order)]);
  }
}

// Everything is put back to the built-in defaults first, so a file that fails to load, or leaves
// out a key, does not keep values from an earlier load.
bool PieplateTuning::load(const char* path) {
  *this = PieplateTuning{};
  LuaConfig config("PiePlate");
  if (!config.LoadFile(path)) {
    dbWarningf(0, "%s did not load; the movement disc keeps its defaults", path);
    return false;
  }
  read(config);
  return true;
}

// ---- shared drawing --------------------------------------------------------------------------------

void pieCalcCirclePointsInXZ(const vector3& centre, float radius, vector3* vertices, int32_t count, float turns) {
  for (int32_t k = 0; k < count; ++k) {
    // The last point stops one step short of the full angle, so a loop closes without a doubled
    // point: count 4 and turns 1 give 0, 90, 180 and 270 degrees. A smaller turns value spreads
    // the points over that part of the circle.
    const float a = static_cast<float>(k) * kTwoPi * turns / static_cast<float>(count);
    vertices[k] = centre + vector3{std::cos(a), 0.0f, std::sin(a)} * radius;
  }
}

namespace {
// A line loop of count points on the circle spanned by the axes u and v.
void drawCircleIn(const vector3& centre, float radius, int32_t count, const vector3& u, const vector3& v,
                  const vector4& colour) {
  if (count < 3) return;
  // The buffer is reused by every circle to save allocations, so this function must stay on one
  // thread. For a true circle u and v have to be perpendicular unit vectors.
  static std::vector<FatVertex> s_loop;
  s_loop.resize(static_cast<std::size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    const float a = static_cast<float>(k) * kTwoPi / static_cast<float>(count);
    s_loop[static_cast<std::size_t>(k)] = fatVertex(centre + (u * std::cos(a) + v * std::sin(a)) * radius, colour);
  }
  gl.renderPrimitive(lineLoop, count, s_loop.data(), vcPosition3 | vcColour);
}

// The rows are the axes because points multiply matrices from the left, as in pieProject.
vector3 row(const matrix4& m, int r) { return {m(r, 0), m(r, 1), m(r, 2)}; }
}  // namespace

void pieDrawLine(const vector3& a, const vector4& ca, const vector3& b, const vector4& cb) {
  const FatVertex line[2] = {fatVertex(a, ca), fatVertex(b, cb)};
  gl.renderPrimitive(lineList, 2, line, vcPosition3 | vcColour);
}

void pieDrawCircleInXZ(const vector3& centre, float radius, int32_t count, const vector4& colour) {
  drawCircleIn(centre, radius, count, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, colour);
}

// Rows 0 and 2 of the orientation span the circle's plane, so an identity matrix gives the same
// circle as pieDrawCircleInXZ.
void pieDrawCircle(const vector3& centre, float radius, int32_t count, const matrix4& orientation,
                   const vector4& colour) {
  drawCircleIn(centre, radius, count, row(orientation, 0), row(orientation, 2), colour);
}

// Finds the point on the rim of the disc at b that faces a, by dropping a - b into the disc's
// plane and stepping radius along it. With an identity orientation, b at the origin, a = (3, 10,
// 4) and radius 10, the in-plane part (3, 0, 4) leads to (6, 0, 8). When a lies on the disc's axis
// there is no such direction, and row 2 is used.
vector3 pieDetermineDiscConnection(const vector3& a, const vector3& b, float radius, const matrix4& orientation) {
  const vector3 u = row(orientation, 0), w = row(orientation, 2);
  const vector3 d = a - b;
  const float du = d.x * u.x + d.y * u.y + d.z * u.z;
  const float dw = d.x * w.x + d.y * w.y + d.z * w.z;
  vector3 dir = u * du + w * dw;
  if (dir.lengthSquared() == 0.0f) dir = w;
  dir.Normalize();
  return b + dir * radius;
}

// The search starts from the tuned minimum, so an empty selection or one of tiny ships still gives
// a usable marker.
float pieFindMaxSobRadius(const Selection& selection) {
  float radius = pieTwkMinimumMoveToDiscSize;
  for (Sob* sob : selection) radius = std::max(radius, sob->GetBoundingSphere().radius);
  return radius;
}

// Rescales a world radius so that its size on screen stays between the limits. With a maximum of
// 0.1, a radius of 100 that measures 0.2 becomes 50. The test for a usable size is written negated
// so that NaN also returns the radius unchanged.
float pieScreenSizeOfCircleComputeMinMax(const Camera& camera, const vector3& position, float radius, float minSize,
                                         float maxSize) {
  float size = cameraScreenSpaceSizeFromWorldSpace(&camera, position, radius);
  // Behind the camera or degenerate: the world radius as it is.
  if (!(size > 0.0f) || !std::isfinite(size)) return radius;
  // The screen size grows with the radius in proportion.
  if (size > maxSize) {
    radius *= maxSize / size;
    size = maxSize;
  }
  // size was updated above, so this test sees the reduced circle; should the minimum exceed the
  // maximum, the minimum wins.
  if (size < minSize) radius *= minSize / size;
  return radius;
}

// Gives x and y from -1 to 1 across the screen and answers whether the point is in view. Dividing
// by the absolute w keeps a point behind the camera on its own side: clip.x = 1 with w = -2 gives
// 0.5, not the mirrored -0.5. Both values are set even when the answer is false, and
// calculateMousePos uses them as a direction.
bool pieProject(const vector3& point, const matrix4& view, const matrix4& projection, float& x, float& y) {
  const vector4 clip = vector4{point.x, point.y, point.z, 1.0f} * view * projection;
  if (clip.w == 0.0f) {
    x = y = 0.0f;
    return false;
  }
  const float w = std::fabs(clip.w);
  x = clip.x / w;
  y = clip.y / w;
  const float z = clip.z / w;
  return x >= -1.0f && x <= 1.0f && y >= -1.0f && y <= 1.0f && z >= 0.0f;
}

// Longer distances are cut down to coarser steps, not rounded: 80 gives "80m", 1234 gives "1200m",
// 9999 gives "9900m" and 12900 gives "12km". With absolute set, 1234 stays "1234m".
std::string pieDistanceText(float distance, bool absolute) {
  const int n = static_cast<int>(std::lround(distance));
  char text[32];
  if (absolute || n < 100)
    std::snprintf(text, sizeof text, "%dm", n);
  else if (n / 100 < 100)
    std::snprintf(text, sizeof text, "%d00m", n / 100);
  else
    std::snprintf(text, sizeof text, "%dkm", n / 1000);
  return text;
}

// ---- the disc ----------------------------------------------------------------------------------

struct Pieplate::Data {
  PieplateTuning tuning;
  Selection selection;
  Mode mode = Hidden;
  bool heightMode = false;
  bool depthMode = false;
  bool spare = false;
  bool offsetFromOriginMode = false;
  vector3 origin;
  // The destination without its height, on the horizontal plane through origin.
  vector3 planePoint;
  vector3 secondPoint;
  vector3 moveTo;
  // planePoint less origin; in the offset mode it is the fixed input from which planePoint is
  // rebuilt.
  vector3 offset;
  // How far moveTo lies above planePoint; negative below it.
  float height = 0.0f;
  float maxMovementDistance = 40000.0f;
  int32_t one = 1;
  float lastMouseX = 0.5f;
  float lastMouseY = 0.5f;
  Effect effect = Steady;
  float effectTime = 0.0f;
  float effectScale = 1.0f;
  float innerRadius = 0.0f;
  float snappedDistance = 0.0f;
  bool enabled = true;
  bool absCoord = false;
  Selection secondSelection;
  OrderType command = OT_NoOrder;
  // Fixed point with ten fractional bits.
  int32_t hyperspaceCost = 0;
  std::wstring label;
  bool allowMouseOver = false;
  bool focused = true;
  bool invalid = false;
  Shape shape = Disc;
  // In degrees, held between -90 and 0 by calculateMoveTo.
  float boxAngle = 0.0f;
  UISoundView::PatchID highlight = UISoundView::kInvalidPatch;
  bool lock = false;
  float lockX = 0.0f;
  float lockZ = 0.0f;
  // Filled through singleFootCompute and emptied by renderFootList, which leaves a copy in
  // lastFeet.
  std::vector<FootInfo> feet;
  std::vector<FootInfo> lastFeet;
  // A copy of the foot under the plane point; radius 0 means there is none.
  FootInfo snapped;
  bool wasSnapped = false;
};

// The disc's vertices: the centre, the unit circle and its first point again, for the fan of the
// range disc; and the horizon ring, built but not drawn.
class Pieplate::Renderer {
 public:
  // Array sizes are fixed here from the tuning, so the piece counts must be final, and at least 3,
  // before a renderer is made. It keeps a reference to data, which has to outlive it.
  explicit Renderer(Data& data) : m_data(data) {
    const int32_t pieces = data.tuning.piePieces;
    m_disc.resize(static_cast<std::size_t>(pieces) + 2);
    std::vector<vector3> ring(static_cast<std::size_t>(pieces));
    pieCalcCirclePointsInXZ(vector3{}, 1.0f, ring.data(), pieces, 1.0f);
    m_disc[0] = fatVertex(vector3{}, vector4{});
    for (int32_t k = 0; k < pieces; ++k) m_disc[static_cast<std::size_t>(k) + 1] = fatVertex(ring[static_cast<std::size_t>(k)], vector4{});
    m_disc.back() = m_disc[1];
    m_horizon.resize(static_cast<std::size_t>(data.tuning.horizonPieces));
    pieCalcCirclePointsInXZ(vector3{}, 1.0f, m_horizon.data(), data.tuning.horizonPieces, 1.0f);
  }

  /// Segments of every circle.
  int32_t pieces() const { return m_data.tuning.piePieces; }

  // A fan of the unit disc scaled by radius about centre in the plane of u and v, with a
  // transparent centre.
  void fan(const vector3& centre, float radius, const vector3& u, const vector3& v, const vector4& colour) {
    // The scratch array has the size of the unit disc on every call, so it allocates the first
    // time and is then reused.
    m_scratch.resize(m_disc.size());
    vector4 clear = colour;
    clear.w = 0.0f;
    m_scratch[0] = fatVertex(centre, clear);
    for (std::size_t k = 1; k < m_disc.size(); ++k) {
      const float* p = m_disc[k].position;
      m_scratch[k] = fatVertex(centre + (u * p[0] + v * p[2]) * radius, colour);
    }
    gl.renderPrimitive(triangleFan, static_cast<int>(m_scratch.size()), m_scratch.data(), vcPosition3 | vcColour);
  }

 private:
  Data& m_data;
  std::vector<FatVertex> m_disc;
  std::vector<vector3> m_horizon;
  std::vector<FatVertex> m_scratch;
};

// Replaces the services of every disc, since they are held once for the program.
void Pieplate::setServicesForTests(const Services& services) { s_services = services; }
const Pieplate::Services& Pieplate::services() { return s_services; }

namespace {
// The hyperspace line's label: "pieLocaleID" through the localised texts, 32 characters at most.
std::wstring localisedLabel(const std::string& id) {
  if (id.empty()) return {};
  // Zeroed, so the label is an empty string if the conversion writes nothing.
  wchar_t label[32] = {};
  Localizer::ConvertLocIDToLocalized(id.c_str(), label, 32);
  return label;
}
}  // namespace

// The tuning comes first because the label, the movement limit and the renderer's array sizes are
// taken from it. The result of load can be ignored: a failure leaves the defaults in place.
Pieplate::Pieplate() : m_data(std::make_unique<Data>()) {
  m_data->tuning.load(kPiePlateTuningFile);
  m_data->label = localisedLabel(m_data->tuning.localeID);
  m_data->maxMovementDistance = m_data->tuning.maxMovementDist;
  CmdLine::Get("absCoord", m_data->absCoord);
  if (UISoundView* sound = UISoundView::instance()) m_data->highlight = sound->LoadPatch(kHighlightSound);
  s_highlightPatch = m_data->highlight;
  m_renderer = std::make_unique<Renderer>(*m_data);
}

// Takes ready values, without the tuning file or the highlight sound. The piece counts are clamped
// again because these values have not passed through PieplateTuning::read.
Pieplate::Pieplate(const PieplateTuning& tuning) : m_data(std::make_unique<Data>()) {
  m_data->tuning = tuning;
  m_data->tuning.piePieces = std::clamp(m_data->tuning.piePieces, 3, 4096);
  m_data->tuning.horizonPieces = std::clamp(m_data->tuning.horizonPieces, 3, 4096);
  m_data->maxMovementDistance = tuning.maxMovementDist;
  m_data->label = localisedLabel(tuning.localeID);
  CmdLine::Get("absCoord", m_data->absCoord);
  m_renderer = std::make_unique<Renderer>(*m_data);
}

Pieplate::~Pieplate() = default;

void Pieplate::setMode(Mode mode) { m_data->mode = mode; }
Pieplate::Mode Pieplate::getMode() const { return m_data->mode; }

// Leaves the selection, origin, command, movement limit, offset mode and running effect alone. A
// closing animation therefore still plays after a reset, because draw goes on for a hidden disc
// while it closes.
void Pieplate::reset() {
  Data& d = *m_data;
  d.mode = Hidden;
  d.heightMode = d.depthMode = false;
  d.allowMouseOver = false;
  d.focused = true;
  d.shape = Disc;
  d.height = 0.0f;
  d.boxAngle = 0.0f;
  d.lock = false;
  d.snapped = FootInfo{};
  d.feet.clear();
}

void Pieplate::resetHeight() { m_data->height = 0.0f; }
void Pieplate::incHeight(float dh) { m_data->height += dh; }
float Pieplate::getHeight() const { return m_data->height; }
void Pieplate::setHeightMode(bool on) { m_data->heightMode = on; }
bool Pieplate::isHeightMode() const { return m_data->heightMode; }
void Pieplate::setDepthMode(bool on) { m_data->depthMode = on; }
bool Pieplate::isDepthMode() const { return m_data->depthMode; }

// The offset is captured when the mode goes from off to on; repeating the call with true does not
// move it. From then on the destination travels with the ships: an origin that moves 100 along x
// takes the plane point with it.
void Pieplate::setOffsetFromOriginMode(bool on) {
  if (on && !m_data->offsetFromOriginMode) m_data->offset = m_data->planePoint - m_data->origin;
  m_data->offsetFromOriginMode = on;
}

bool Pieplate::isOffsetFromOriginMode() const { return m_data->offsetFromOriginMode; }
void Pieplate::setShape(Shape shape) { m_data->shape = shape; }
Pieplate::Shape Pieplate::getShape() const { return m_data->shape; }
float Pieplate::getBoxAngle() const { return m_data->boxAngle; }
void Pieplate::setFocused(bool focused) { m_data->focused = focused; }
void Pieplate::setAllowMouseOver(bool allow) { m_data->allowMouseOver = allow; }
bool Pieplate::getAllowMouseOver() const { return m_data->allowMouseOver; }
void Pieplate::setCommand(OrderType command) { m_data->command = command; }
OrderType Pieplate::getCommand() const { return m_data->command; }
void Pieplate::setHyperspaceCost(int32_t fixed10) { m_data->hyperspaceCost = fixed10; }
void Pieplate::setMaxMovementDistance(float distance) { m_data->maxMovementDistance = distance; }
float Pieplate::getMaxMovementDistance() const { return m_data->maxMovementDistance; }
void Pieplate::setSelection(const Selection& selection) { m_data->selection = selection; }
const Selection& Pieplate::getSelection() const { return m_data->selection; }

// Both animations count from zero, so the clock restarts with either one.
void Pieplate::enableEffect(bool on) {
  m_data->effect = on ? Opening : Closing;
  m_data->effectTime = 0.0f;
}

Pieplate::Effect Pieplate::getEffect() const { return m_data->effect; }
float Pieplate::getEffectScale() const { return m_data->effectScale; }

// x and z are world coordinates and are ignored when the lock is released. The lock holds the
// plane point, while the height can still change.
void Pieplate::enableLock(bool on, float x, float z) {
  if (on) {
    m_data->lockX = x;
    m_data->lockZ = z;
  }
  m_data->lock = on;
}

bool Pieplate::isLocked() const { return m_data->lock; }
const PieplateTuning& Pieplate::tuning() const { return m_data->tuning; }
const vector3& Pieplate::getOrigin() const { return m_data->origin; }
const vector3& Pieplate::getPlanePoint() const { return m_data->planePoint; }
const vector3& Pieplate::getMoveTo() const { return m_data->moveTo; }
bool Pieplate::invalidDestination() const { return m_data->invalid; }
const std::vector<Pieplate::FootInfo>& Pieplate::lastFeet() const { return m_data->lastFeet; }
float Pieplate::snappedFootRadius() const { return m_data->snapped.radius; }

// Turns the destination about the vertical through the origin by the box angle, keeping its
// height. With the origin at zero and the destination at (10, 5, 0), an angle of 0 gives the
// destination itself and -90 gives (0, 5, 10).
vector3 Pieplate::getBoxCorner() const {
  const Data& d = *m_data;
  const vector3 r = d.moveTo - d.origin;
  const float a = d.boxAngle * kRadiansPerDegree;
  const float c = std::cos(a), s = std::sin(a);
  return d.origin + vector3{r.x * c + r.z * s, r.y, -r.x * s + r.z * c};
}

// Must run before calculateMoveTo in a frame, which takes the height of the movement plane and its
// distances from this point.
void Pieplate::update() {
  vector3 centre;
  m_data->selection.getInterpolatedExtents(nullptr, nullptr, &centre);
  m_data->origin = centre;
}

void Pieplate::calculateMoveTo(float x, float y, const Camera& camera) {
  Data& d = *m_data;
  const PieplateTuning& t = d.tuning;
  const float dy = pick(s_services.cursorDeltaY, gameCursorDeltaY)();
  // The plane point is rebuilt from the current origin, as the mouse does not place it in this
  // mode.
  if (d.offsetFromOriginMode) d.planePoint = d.origin + d.offset;
  if (d.depthMode && d.shape == Box) {
    d.boxAngle = std::clamp(d.boxAngle + t.boxAngleFactor * dy, -90.0f, 0.0f);
  } else if (d.heightMode) {
    // Scaled by the camera's distance so that a mouse movement shifts the marker by a similar
    // amount on screen near or far: with a factor of 1, a delta of 0.01 at distance 5000 raises it
    // by 50.
    d.height += dy * t.heightFactor * (camera.getPosition() - d.planePoint).length();
    if (d.shape == Box && d.height < 0.0f) d.height = 0.0f;
  } else if (!d.offsetFromOriginMode) {
    // Remembered for calculateMousePos, which falls back on them when neither the plane point nor
    // the origin is in view.
    d.lastMouseX = x;
    d.lastMouseY = y;
    vector3 ray;
    camera.getMouseRay(x, y, ray);
    const vector3& eye = camera.getPosition();
    const vector3 far = eye + ray * (kRayLengthFactor * d.maxMovementDistance);
    const float plane = d.origin.y;
    // A ray that never meets the plane (parallel, or pointing away) takes its far end dropped
    // onto the plane; the camera on the plane with a level ray counts as above it, so the
    // intersection below never divides by a ray without vertical component.
    const bool bothAbove = eye.y >= plane && far.y >= plane;
    const bool bothBelow = eye.y < plane && far.y < plane;
    if (bothAbove || bothBelow) {
      d.planePoint = vector3{far.x, plane, far.z};
    } else {
      // Steps along the ray until it meets the plane: from height 100 over a plane at 0 with ray.y
      // = -0.5 that is 200 times the ray. The next line removes the rounding error left in y.
      d.planePoint = eye + ray * ((plane - eye.y) / ray.y);
      d.planePoint.y = plane;
    }
  }
  // Applied after the modes above, so a lock overrides whatever x and z they chose.
  if (d.lock) {
    d.planePoint.x = d.lockX;
    d.planePoint.z = d.lockZ;
  }
  d.moveTo = d.planePoint;
  d.moveTo.y += d.height;
  // Tested on the destination with its height, so a point inside the world on the plane can become
  // invalid when raised. An invalid destination is still kept; the flag is for the caller and for
  // the marker's colour.
  d.invalid = pick(s_services.outsideWorld, gameOutsideWorld)(d.moveTo);
  if (d.command == OT_SetRallyPoint &&
      (d.moveTo - d.origin).length() < pick(s_services.rallyPointMinDistance, gameRallyPointMinDistance)())
    d.invalid = true;
  // Brings the plane point back to the origin's present height. The height and box angle modes do
  // not recompute it, so the origin may have risen or sunk since it was set.
  d.planePoint = vector3{d.moveTo.x, d.origin.y, d.moveTo.z};
  if (!d.offsetFromOriginMode) d.offset = d.planePoint - d.origin;
}

// The way back from the plane point to a mouse position, with pieProject's range of -1 to 1 mapped
// to 0 to 1. A point out of view is pulled towards the middle of the screen until it clears the
// edge-pan zones.
void Pieplate::calculateMousePos(float& x, float& y, const matrix4& view, const matrix4& projection,
                                 float panHorizontalZone, float panVerticalZone) const {
  const Data& d = *m_data;
  float px = 0.0f, py = 0.0f;
  if (pieProject(d.planePoint, view, projection, px, py)) {
    x = 0.5f + 0.5f * px;
    y = 0.5f + 0.5f * py;
    return;
  }
  float ox = 0.0f, oy = 0.0f;
  if (!pieProject(d.origin, view, projection, ox, oy)) {
    x = d.lastMouseX;
    y = d.lastMouseY;
    return;
  }
  // Keep the direction of the projection, inside the screen less its edge-pan zones; an axis
  // the projection does not move along sets no limit.
  const float zx = 4.0f * panHorizontalZone, zy = 4.0f * panVerticalZone;
  // m is the largest scale that keeps both axes inside. With zones of 0.01 the limit is 1 - 0.04 =
  // 0.96; for px = 2 and py = 0.5 the axes allow 0.48 and 1.92, so 0.48 is taken and the result is
  // (0.98, 0.62).
  float m = std::numeric_limits<float>::infinity();
  if (px != 0.0f) m = std::min(m, (px < 0.0f ? zx - 1.0f : 1.0f - zx) / px);
  if (py != 0.0f) m = std::min(m, (py < 0.0f ? zy - 1.0f : 1.0f - zy) / py);
  // Still infinite when the projection is exactly the middle of the screen, which then is the
  // answer.
  if (!std::isfinite(m)) m = 0.0f;
  x = 0.5f + 0.5f * m * px;
  y = 0.5f + 0.5f * m * py;
}

// Uses the foot chosen by the latest renderFootList. Call it after calculateMoveTo, which would
// otherwise overwrite moveTo. The plane point stays where it is and just the height is matched to
// the foot, so moveTo need not lie straight above it.
void Pieplate::tryToSnapToSquadFoot() {
  Data& d = *m_data;
  if (d.shape != Disc || d.snapped.radius <= 0.0f) return;
  d.moveTo = d.snapped.position;
  d.height = d.moveTo.y - d.planePoint.y;
}

void Pieplate::allSquadsFeetCompute(const Camera& camera) {
  Data& d = *m_data;
  // Noted before renderFootList clears the snapped foot, so that the highlight sound can tell a
  // new snap from a lasting one.
  d.wasSnapped = d.snapped.radius > 0.0f;
  d.feet.clear();
  pick(s_services.collectFeet, gameCollectFeet)(*this, camera);
}

// Adds one squadron to the feet, or merges it with feet it overlaps. Squadrons close to the plane
// get none, as their line down to it would be too short to tell anything.
void Pieplate::singleFootCompute(const Camera& camera, const vector3& p, float radius) {
  Data& d = *m_data;
  const PieplateTuning& t = d.tuning;
  if (std::fabs(p.y - d.origin.y) < t.shipCloseToPlaneDistance) return;
  // The radius is sized at the point on the plane, where the foot's circle is drawn, not at the
  // squadron itself.
  const float r = pieScreenSizeOfCircleComputeMinMax(camera, vector3{p.x, d.origin.y, p.z}, radius, t.circleSizeMin,
                                                     t.circleSizeMax);
  bool absorbed = false;
  for (FootInfo& foot : d.feet) {
    const float reach = r + foot.radius;
    const float dx = p.x - foot.position.x, dz = p.z - foot.position.z;
    // Feet merge when their circles overlap seen from above and their heights differ by less than
    // twice the summed radii.
    if (std::sqrt(dx * dx + dz * dz) >= reach || std::fabs(p.y - foot.position.y) >= 2.0f * reach) continue;
    // The merged foot sits midway between the two and covers at least half their distance: centres
    // 10 apart with radii of 8 give half = 5 and a radius of 8. The loop goes on, so one squadron
    // can shift several feet, and the result depends on the order in which squadrons arrive.
    const float half = (p - foot.position).length() * 0.5f;
    foot.position = foot.position + (p - foot.position) * 0.5f;
    foot.radius = std::max({foot.radius, half, r});
    absorbed = true;
  }
  if (!absorbed) d.feet.push_back(FootInfo{p, r});
}

void Pieplate::renderFootList() {
  Data& d = *m_data;
  const PieplateTuning& t = d.tuning;
  d.snapped = FootInfo{};
  if (d.shape == Disc) {
    float best = std::numeric_limits<float>::infinity();
    for (const FootInfo& foot : d.feet) {
      // The distance is the sum of the x and z differences, not the straight line: 3 and 4 count
      // as 7, so a foot of radius 6 is not hit. Among the feet that are hit, the smallest sum
      // wins.
      const float distance = std::fabs(foot.position.x - d.planePoint.x) + std::fabs(foot.position.z - d.planePoint.z);
      if (foot.radius > distance && distance < best) {
        best = distance;
        d.snapped = foot;
      }
    }
    // best is still infinite when no foot was hit, so 0 is stored instead.
    d.snappedDistance = d.snapped.radius > 0.0f ? best : 0.0f;
  }
  for (const FootInfo& foot : d.feet) {
    const vector3 onPlane{foot.position.x, d.origin.y, foot.position.z};
    // snapped is a copy, so the foot is recognised by its position and radius.
    const bool snapped = d.snapped.radius > 0.0f && foot.position == d.snapped.position && foot.radius == d.snapped.radius;
    const vector4& planar = snapped ? t.moveToPlanarDiscColour : t.shipOnPlaneColour;
    const vector4& ship = snapped ? t.moveToDiscColour : t.shipOnPlaneColour;
    pieDrawCircleInXZ(onPlane, foot.radius, t.piePieces, planar);
    pieDrawLine(foot.position, ship, onPlane, planar);
  }
  // Sounds on the change from no foot to some foot; sliding straight from one foot to another
  // stays silent.
  if (d.snapped.radius > 0.0f && !d.wasSnapped) pick(s_services.playHighlight, gamePlayHighlight)();
  d.lastFeet = d.feet;
  d.feet.clear();
}

void Pieplate::draw(const Camera& camera, const matrix4& view, const matrix4& projection, const Selection& selection,
                    bool) {
  Data& d = *m_data;
  const PieplateTuning& t = d.tuning;
  // A hidden disc is still drawn until its closing animation has ended.
  if (d.mode == Hidden && d.effect != Closing) return;

  static const BooleanCap kCaps[] = {gouraudCap, depthbufferCap, linesmoothCap, blendCap, allCaps};
  const AlphaBlendScope blending(kCaps);

  // The opening and closing animation.
  const float dt = pick(s_services.frameTime, gameFrameTime)();
  switch (d.effect) {
    case Opening:
      d.effectTime += dt;
      // The test for a time of zero or less also guards the division below. With a scale-up time
      // of 0.5, 0.2 seconds in gives a scale of 0.4.
      if (t.scaleUpTime <= 0.0f || d.effectTime >= t.scaleUpTime) {
        d.effect = Steady;
        d.effectScale = 1.0f;
      } else {
        d.effectScale = d.effectTime / t.scaleUpTime;
      }
      break;
    case Closing:
      d.effectTime += dt;
      if (t.scaleDownTime <= 0.0f || d.effectTime >= t.scaleDownTime) {
        // The disc has size 0 for this frame. If the mode is Hidden, the next draw returns at
        // once; otherwise the steady state brings back full size.
        d.effect = Steady;
        d.effectScale = 0.0f;
      } else {
        // Runs from 1 down to 0: with a scale-down time of 0.4, 0.1 seconds in gives 0.75.
        d.effectScale = std::fabs((d.effectTime - t.scaleDownTime) / t.scaleDownTime);
      }
      break;
    case Steady:
      d.effectScale = 1.0f;
      break;
  }

  // The inner disc.
  const float reach = t.seperateDiscs ? 0.75f * (camera.getPosition() - d.origin).length()
                                      : (d.planePoint - d.origin).length();
  // With separate discs the reach is three quarters of the camera's distance, which keeps the disc
  // about the same size on screen; otherwise its rim runs through the plane point.
  d.innerRadius = reach * d.effectScale;
  // A command beyond the table takes the last order's colours instead of reading past the array.
  const PieplateColours& colours = d.tuning.colours[std::min<std::size_t>(d.command, PieplateTuning::kOrders - 1)];
  const vector4 inner = halfAlpha(colours.inner, d.focused);
  pieDrawCircleInXZ(d.origin, d.innerRadius, m_renderer->pieces(), inner);
  if (d.shape != Box) {
    const float r = d.innerRadius;
    pieDrawLine(d.origin + vector3{-r, 0.0f, 0.0f}, inner, d.origin + vector3{r, 0.0f, 0.0f}, inner);
    pieDrawLine(d.origin + vector3{0.0f, 0.0f, -r}, inner, d.origin + vector3{0.0f, 0.0f, r}, inner);
  }

  if (d.mode == Shown) {
    // Collecting has to come before renderFootList, which picks the snapped foot from the list and
    // then empties it.
    allSquadsFeetCompute(camera);
    renderFootList();
    if (d.focused) {
      // The destination marker.
      const vector4& disc = d.invalid ? t.invalidDestinationColour : t.moveToDiscColour;
      const vector4& planar = d.invalid ? t.invalidDestinationColour : t.moveToPlanarDiscColour;
      // Sized for the largest ship of the selection passed to draw, within the tuned screen
      // limits.
      const float R = pieScreenSizeOfCircleComputeMinMax(camera, d.planePoint, pieFindMaxSobRadius(selection),
                                                         t.circleSizeMin, t.circleSizeMax);
      // A disc more than 1 above or below the plane gets two circles, one on the plane and one at
      // the destination, joined by lines into a triangle with the origin. Otherwise a single
      // circle and line are enough.
      const bool raised = std::fabs(d.height) > 1.0f && d.shape == Disc;
      pieDrawCircleInXZ(d.planePoint, R, t.piePieces, raised ? planar : disc);
      // The lines end on the rim that faces the origin instead of crossing the circle: for an
      // origin at zero, a plane point at (100, 0, 0) and R = 10, a is (90, 0, 0).
      const vector3 a = d.planePoint + horizontalTowards(d.planePoint, d.origin) * R;
      const vector3 b = d.moveTo + horizontalTowards(d.moveTo, d.origin) * R;
      if (raised) {
        pieDrawCircleInXZ(d.moveTo, R, t.piePieces, disc);
        pieDrawLine(d.origin, planar, a, planar);
        pieDrawLine(d.origin, disc, b, disc);
        pieDrawLine(a, planar, b, disc);
      } else {
        pieDrawLine(d.origin, disc, a, disc);
      }
      // The distance readout under the destination.
      float sx = 0.0f, sy = 0.0f;
      if (pieProject(d.moveTo, view, projection, sx, sy)) {
        const float h = pick(s_services.textHeight, gameTextHeight)();
        // h is added before the halving, so the text stands half a text height away from the
        // projected point; the hyperspace line follows a full height further on.
        const float x = 0.5f + 0.5f * sx, y = 0.5f + 0.5f * (sy + h);
        auto print = pick(s_services.print, gamePrint);
        print(x, y, pieDistanceText((d.moveTo - d.origin).length(), d.absCoord).c_str());
        if (d.command == OT_Hyperspace) {
          char line[160];
          // The shift drops the ten fractional bits: 2560 prints as 2.
          std::snprintf(line, sizeof line, "%d %ls", d.hyperspaceCost >> 10, d.label.c_str());
          print(x, y + h, line);
        }
      }
    }
    // The range disc.
    const vector4 range = halfAlpha(colours.range, d.focused);
    // The range disc is see-through, so it must not write depth, or it would hide things drawn
    // behind it later. The previous setting is put back at the end.
    const bool depthWrite = gl.getDepthWrite();
    gl.setDepthWrite(false);
    if (d.shape == Box) {
      const vector3 corner = getBoxCorner() - d.origin;
      // c2 is c1 turned by a quarter, which makes the base a square around the origin with the box
      // corner on one of its vertices: (10, 5) in x and z gives (10, 5), (-5, 10), (-10, -5) and
      // (5, -10).
      const vector3 c1{corner.x, 0.0f, corner.z}, c2{-corner.z, 0.0f, corner.x};
      // Centred on the origin: as far below it as the destination lies above.
      const vector3 half{0.0f, d.moveTo.y - d.origin.y, 0.0f};
      const vector3 base[4] = {d.origin + c1, d.origin + c2, d.origin - c1, d.origin - c2};
      // Each pass draws a bottom edge, a top edge and an upright, twelve lines in all. A
      // destination 50 above the origin makes a box 100 high.
      for (int k = 0; k < 4; ++k) {
        const vector3& p = base[k];
        const vector3& q = base[(k + 1) % 4];
        pieDrawLine(p - half, range, q - half, range);
        pieDrawLine(p + half, range, q + half, range);
        pieDrawLine(p - half, range, p + half, range);
      }
    } else if (d.shape == SphereSilhouette) {
      vector3 toEye = camera.getPosition() - d.origin;
      const float distance = toEye.length();
      const float r = d.innerRadius;
      // From inside the sphere there is no outline to see, and the square root below would get a
      // negative number.
      if (distance > r && r > 0.0f) {
        toEye.Normalize();
        // The outline is the circle where sight lines touch the sphere, a little nearer the eye
        // than its centre. For r = 3 and a distance of 5 it lies 9 / 5 = 1.8 from the origin with
        // a rim of 3 * sqrt(1 - 9 / 25) = 2.4.
        const vector3 centre = d.origin + toEye * (r * r / distance);
        const float rim = r * std::sqrt(1.0f - (r * r) / (distance * distance));
        // A helper that must not be parallel to the view direction, or the cross product would
        // vanish; a nearly vertical view therefore takes the x axis. The two cross products then
        // give axes square to the view, so the fan faces the eye.
        vector3 side = std::fabs(toEye.y) < 0.99f ? vector3{0.0f, 1.0f, 0.0f} : vector3{1.0f, 0.0f, 0.0f};
        vector3 u{side.y * toEye.z - side.z * toEye.y, side.z * toEye.x - side.x * toEye.z,
                  side.x * toEye.y - side.y * toEye.x};
        u.Normalize();
        const vector3 v{toEye.y * u.z - toEye.z * u.y, toEye.z * u.x - toEye.x * u.z, toEye.x * u.y - toEye.y * u.x};
        m_renderer->fan(centre, rim, u, v, range);
      }
    } else {
      m_renderer->fan(d.origin, d.innerRadius, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, range);
    }
    gl.setDepthWrite(depthWrite);
  }
}
