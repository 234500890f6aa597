#pragma once
// The stars of a level's backdrop: one StarList per star group of the background file. Point
// lists (many small stars sized in pixels of a 1024-pixel-wide view) build their geometry once,
// in background space, into a vertex array that a display list then holds, and draw in one
// call per pass of the "starfield" state block. Textured lists (few larger stars) draw one
// camera-facing quad per star with their own texture, additively.
//
// The background sizes point stars through SetDisplaySettings (its field of view and near
// distance) before it loads them. Main thread only; nothing here fails: a missing texture
// leaves the list without one.

#include <memory>
#include <vector>

#include "core/math/vector.h"
#include "render/rgltypes.h"

class Texture;
class VertexArray;

/// A sphere grown point by point to hold every point added.
struct BoundingSphere {
  bool present = false;
  int count = 0;
  vector3 centre;
  float radiusSquared = 0.0f;
  float radius = 0.0f;

  /// No points, radius 0, not present.
  void reset();
  /// The first point becomes the centre; a later point outside moves the centre towards it
  /// and sets the radius to (distance + old radius) / 2.
  void BuildAdd(const vector3& point);
};

class StarList {
 public:
  enum StarType { Point = 0, Textured = 1 };

  struct Star {
    vector3 position;
    vector4 colour;
    float size = 0.0f;  ///< point: pixels of a 1024-pixel-wide view; textured: the quad's edge
  };

  /// A point list looks up "Data:Background/Stars/point.tga"; both make their "starfield"
  /// state block instance (none without the block).
  explicit StarList(StarType type);
  /// Releases the texture, the vertex array, the display list and the state block instance.
  ~StarList();
  StarList(const StarList&) = delete;
  StarList& operator=(const StarList&) = delete;

  /// Looks the texture up in the registry; false (texture unchanged) when it cannot be found.
  bool setTexture(const char* name);
  void addStars(const std::vector<Star>& stars);
  /// Point lists: the diamonds of every star and the bounding sphere; textured: nothing.
  void build();
  /// Point lists: records the built geometry into a display list and frees the vertex array.
  void createDisplayList();
  /// Draws every star (the visible flag is not tested); point lists answer 1, textured lists
  /// the number of stars.
  int draw(const vector3& up, const vector3& right, const vector3& normal, float multiplier);

  bool isVisible() const { return m_visible; }
  void setVisible(bool visible) { m_visible = visible; }
  bool hasBoundingSphere() const { return m_sphere.present; }
  void getBoundingSphere(vector3& centre, float& radius) const {
    centre = m_sphere.centre;
    radius = m_sphere.radius;
  }
  StarType getType() const { return m_type; }
  const std::vector<Star>& getStars() const { return m_stars; }
  Texture* getTexture() const { return m_texture; }
  int getDisplayList() const { return m_displayList; }
  /// The built geometry of a point list (four vertices per star); null before build and
  /// once a display list holds it.
  const VertexArray* getVertexArray() const;

  /// Near distance = near; near width = 2 × near × tan(fov / 2) (degrees).
  static void SetDisplaySettings(float fovDegrees, float nearDistance);
  static float nearDistance() { return s_nearDistance; }
  static float nearWidth() { return s_nearWidth; }
  /// The half-diagonal of a point star's diamond: its size in pixels at its distance.
  static float pointHalfSize(const vector3& position, float size);
  /// The four vertices of a point star's diamond facing the origin, as build makes them.
  static void addStarVertices(const Star& star, FatVertex (&out)[4]);

 private:
  struct Data;
  int drawPointStars(float multiplier);
  int drawTexturedStars(const vector3& up, const vector3& right, float multiplier);
  void drawQuads(const vector3& up, const vector3& right, float multiplier);

  StarType m_type;
  Texture* m_texture = nullptr;
  std::vector<Star> m_stars;
  int m_displayList = 0;
  BoundingSphere m_sphere;
  bool m_visible = true;
  std::unique_ptr<Data> m_data;

  static float s_nearDistance;
  static float s_nearWidth;
  static constexpr float kViewWidth = 1024.0f;
};
