#pragma once
// The movement disc: the in-world tool with which the player points a move destination in three
// dimensions. It lies on the horizontal plane through the centre of the ships being moved; the
// mouse ray picks a point on that plane and, while the height key is held, the vertical mouse
// motion raises or lowers the destination. Each drawn frame it shows the disc, the destination
// with its height line and a distance readout, and a foot under every visible squadron that lies
// off the plane; a destination inside a foot snaps to that foot's height.
//
// The command interface owns one disc, switches it on and off, feeds it the mouse and reads the
// destination when it gives the order. Its tuning is data ("data:UI\PiePlate.lua"): a missing or
// broken file keeps the compiled defaults with one warning. Main thread, render clock; nothing of
// the disc is part of the simulation or saved, and nothing here is fatal.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/session/order.h"
#include "game/world/sob/selection.h"

class Camera;
class LuaConfig;

/// The three colours of one order's disc.
struct PieplateColours {
  vector4 inner;
  vector4 range;
  vector4 outer;
};

/// The disc's tuning: every key of the tuning file with its compiled default.
struct PieplateTuning {
  static constexpr int kOrders = 52;

  int32_t piePieces = 32;
  int32_t horizonPieces = 24;
  float closestDistance = 200.0f;
  float maxMovementDist = 40000.0f;
  float horizontalHashMarkLength = 5000.0f;
  float verticalHashMarkLength = 2000.0f;
  float heightSnap = 2.0f;
  float shipCloseToPlaneDistance = 100.0f;
  float circleSizeMax = 0.33f;
  float circleSizeMin = 0.01f;
  float heightFactor = 1.5f;
  float boxAngleFactor = 90.0f;
  float scaleUpTime = 0.2f;
  float scaleDownTime = 0.2f;
  vector4 invalidDestinationColour{1.0f, 0.0f, 0.0f, 1.0f};
  vector4 moveToDiscColour{1.0f, 1.0f, 0.0f, 1.0f};
  vector4 moveToPlanarDiscColour{0.5f, 0.5f, 0.0f, 1.0f};
  vector4 shipOnPlaneColour{0.7f, 0.5f, 0.0f, 1.0f};
  vector4 closestShipOnPlaneColour{1.0f, 1.0f, 0.0f, 1.0f};
  bool seperateDiscs = false;
  float blobThreshold = 1000.0f;
  std::string localeID;
  /// Indexed by OrderType; "Default" fills them all, a table named after an order overrides it.
  std::array<PieplateColours, kOrders> colours{};

  /// Reads the keys of the current table of config; a missing key keeps its value.
  void read(LuaConfig& config);
  /// Reads path into a fresh tuning; a file that does not load keeps the defaults and warns
  /// once, naming the file. False then.
  bool load(const char* path);
};

/// The smallest destination radius, in world units.
inline constexpr float pieTwkMinimumMoveToDiscSize = 5.0f;
/// The readout's font.
inline constexpr const char* pieTwkMoveDistanceFont = "default";
/// The readout's colour.
inline constexpr vector4 pieTwkMovementDistanceReadout{1.0f, 0.0f, 0.0f, 1.0f};

// ---- drawing helpers shared with the order feedback --------------------------------------------
/// count points of a circle of radius about centre in the horizontal plane, over turns turns.
void pieCalcCirclePointsInXZ(const vector3& centre, float radius, vector3* vertices, int32_t count, float turns);
/// One line from a (colour ca) to b (colour cb).
void pieDrawLine(const vector3& a, const vector4& ca, const vector3& b, const vector4& cb);
/// A line loop of count points in one colour, in the horizontal plane.
void pieDrawCircleInXZ(const vector3& centre, float radius, int32_t count, const vector4& colour);
/// The same in the plane of orientation's first and third rows.
void pieDrawCircle(const vector3& centre, float radius, int32_t count, const matrix4& orientation,
                   const vector4& colour);
/// The point of the circle of radius about b (in orientation's plane; the horizontal plane for
/// the identity) nearest to a; towards (0, 0, 1) when a projects onto b.
vector3 pieDetermineDiscConnection(const vector3& a, const vector3& b, float radius, const matrix4& orientation);
/// The largest bounding radius of the selection's members, at least pieTwkMinimumMoveToDiscSize.
float pieFindMaxSobRadius(const Selection& selection);
/// Clamps a world radius at position so that its circle covers between minSize and maxSize of
/// the screen (scaled down to the maximum first, then up to the minimum).
float pieScreenSizeOfCircleComputeMinMax(const Camera& camera, const vector3& position, float radius, float minSize,
                                         float maxSize);
/// Projects point by view and projection (divided by |w|); false when it lies off screen or
/// behind (a w of 0 counts as behind). x and y are the projected -1..1 values either way.
bool pieProject(const vector3& point, const matrix4& view, const matrix4& projection, float& x, float& y);
/// The readout of a distance: whole metres ("%dm") below 100 or when absolute, truncated
/// hundreds ("%d00m") below 10,000, else truncated kilometres ("%dkm").
std::string pieDistanceText(float distance, bool absolute);

class Pieplate {
 public:
  enum Mode : int32_t { Shown = 0, Hidden = 2 };
  enum Shape : int32_t { Disc = 0, SphereSilhouette = 1, Box = 2 };
  enum Effect : int32_t { Opening = 0, Closing = 1, Steady = 2 };

  /// What the disc asks of the world around it; tests put fakes in (null members: answers that
  /// nothing is there).
  struct Services {
    /// The vertical cursor motion since the previous poll (normalised units).
    float (*cursorDeltaY)() = nullptr;
    /// True when the point lies outside the world.
    bool (*outsideWorld)(const vector3& point) = nullptr;
    /// The closest a rally point may be to the ships.
    float (*rallyPointMinDistance)() = nullptr;
    /// The feet to consider: calls out(position, radius) for each visible object group off the
    /// plane (the squadrons of the world by default).
    void (*collectFeet)(Pieplate& disc, const Camera& camera) = nullptr;
    /// Plays the highlight sound.
    void (*playHighlight)() = nullptr;
    /// The seconds of the drawn frame.
    float (*frameTime)() = nullptr;
    /// Prints text at (x, y) in the readout font and colour; the text's height.
    float (*textHeight)() = nullptr;
    void (*print)(float x, float y, const char* text) = nullptr;
  };
  static void setServicesForTests(const Services& services);
  static const Services& services();

  struct Data;
  struct FootInfo {
    vector3 position;
    float radius = 0.0f;
  };

  /// Reads "data:UI\PiePlate.lua" (defaults when it does not load) and builds the vertices.
  Pieplate();
  /// As above with a given tuning (no file read).
  explicit Pieplate(const PieplateTuning& tuning);
  ~Pieplate();
  Pieplate(const Pieplate&) = delete;
  Pieplate& operator=(const Pieplate&) = delete;

  // ---- state ----
  void setMode(Mode mode);
  Mode getMode() const;
  bool isMode(Mode mode) const { return getMode() == mode; }
  bool isOn() const { return getMode() != Hidden; }
  /// Hidden, every mode off, shape disc, height and box angle 0, no lock, no snapped foot.
  void reset();
  void resetHeight();
  void incHeight(float dh);
  float getHeight() const;
  void setHeightMode(bool on);
  bool isHeightMode() const;
  void setDepthMode(bool on);
  bool isDepthMode() const;
  /// Turning it on while off first keeps the plane point's offset from the origin.
  void setOffsetFromOriginMode(bool on);
  bool isOffsetFromOriginMode() const;
  void setShape(Shape shape);
  Shape getShape() const;
  float getBoxAngle() const;
  void setFocused(bool focused);
  void setAllowMouseOver(bool allow);
  bool getAllowMouseOver() const;
  void setCommand(OrderType command);
  OrderType getCommand() const;
  void setHyperspaceCost(int32_t fixed10);
  void setMaxMovementDistance(float distance);
  float getMaxMovementDistance() const;
  void setSelection(const Selection& selection);
  const Selection& getSelection() const;
  /// On: the opening animation; off: the closing one.
  void enableEffect(bool on);
  Effect getEffect() const;
  float getEffectScale() const;
  /// x and z are stored only when turning the lock on.
  void enableLock(bool on, float x, float z);
  bool isLocked() const;
  const PieplateTuning& tuning() const;

  // ---- queries ----
  const vector3& getOrigin() const;
  const vector3& getPlanePoint() const;
  const vector3& getMoveTo() const;
  bool invalidDestination() const;
  /// origin + (destination - origin) turned about the vertical by the box angle.
  vector3 getBoxCorner() const;
  /// The feet of the last drawn frame, before they were emptied (for tests and the feedback).
  const std::vector<FootInfo>& lastFeet() const;
  /// The snapped foot's radius (0: none).
  float snappedFootRadius() const;

  // ---- per frame ----
  /// The origin from the selection's interpolated centre.
  void update();
  /// x, y: the mouse in normalised screen units.
  void calculateMoveTo(float x, float y, const Camera& camera);
  /// Where the cursor belongs when a mode starts or ends (normalised).
  void calculateMousePos(float& x, float& y, const matrix4& view, const matrix4& projection, float panHorizontalZone,
                         float panVerticalZone) const;
  void tryToSnapToSquadFoot();
  /// Collects the feet of this frame (the services' collectFeet), then draws them.
  void allSquadsFeetCompute(const Camera& camera);
  /// One foot request: merged into an overlapping foot, or a new one; nothing near the plane.
  void singleFootCompute(const Camera& camera, const vector3& position, float radius);
  /// Draws the feet, finds the snapped one and empties the list.
  void renderFootList();
  void draw(const Camera& camera, const matrix4& view, const matrix4& projection, const Selection& selection,
            bool unused);

 private:
  class Renderer;
  std::unique_ptr<Data> m_data;
  std::unique_ptr<Renderer> m_renderer;
};
