#pragma once
// The effects' trail (STYLE_TRAIL): a ribbon behind a moving effect object. The object records
// where it has been, a live head plus one frozen sample every tenth of a second, and draws the
// last "Length" seconds of that path as a textured strip coloured from "ColourHead" at the
// newest end to "ColourTail" at the oldest; far from the camera it draws as a line. Whoever
// owns the object moves it (its creator's transform or a dynamics).
//
// Each type owns one Renderer, made on its first precache and dropped by a flush with no trail
// alive; it gathers the trails of one display and draws each as one strip.
//
// Random numbers come from the effects' own generator, drawn at creation in this order: the
// length, width and duration spreads.
//
// Main thread only. A texture that does not load leaves the strip untextured.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "fx/fxmanager.h"
#include "fx/fxprop.h"
#include "fx/fxrenderedtype.h"
#include "render/rgltypes.h"

class FXShader;
class Texture;

namespace FXTrail {

class Renderer;

class Type final : public FXRenderedType<Type, Renderer> {
 public:
  /// Every property at its default, no renderer.
  explicit Type(const char* name);
  ~Type() override;

  FXManager::Style GetStyle() const override { return FXManager::STYLE_TRAIL; }
  /// Half a second, whatever the properties say: a trail ends by its own duration.
  float GetMaximumDuration() const override { return 0.5f; }
  void CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const override;
  /// Zeroes the frame's counts of m_stat.
  void RenderStat() override;
  void LinkedFx(std::vector<std::string>& names) const override { names.clear(); }

  float m_length = 1.0f;
  float m_width = 1.0f;
  int32_t m_blending = BLEND_ALPHA;
  std::string m_texture;
  vector4 m_colourHead;
  vector4 m_colourTail;
  bool m_billboard = true;
  float m_deathRate = 1.0f;
  float m_fadeOutTime = 1.0f;
  float m_duration = 100.0f;
  float m_lengthEpsilon = 0.0f;
  float m_durationEpsilon = 0.0f;
  float m_widthEpsilon = 0.0f;
  float m_lineDistance = -1.0f;

 private:
  void SetDefaults();
  void SetProperties();
};

class Object final : public FXManager::Object {
 public:
  /// One sample of the path.
  struct Segment {
    float time = 0.0f;  ///< the trail's age when sampled
    vector3 position;
    vector3 side;       ///< the object's x axis
    vector3 direction;  ///< the reverse of the direction of motion
    float halfWidth = 0.0f;
    float fade = 0.0f;  ///< 0 opaque, 1 gone
  };

  Object(const Type* type, FXManager::Handle own, FXManager::Handle parent, int argument);
  ~Object() override;

  bool Update(float dt) override;
  void Display(float fade) override;
  /// The culling radius: the width or the farthest sample's largest coordinate difference.
  void UpdateRadius();

  float GetAge() const { return m_age; }
  float GetLength() const { return m_lengthSeconds; }
  float GetWidth() const { return m_width; }
  float GetDuration() const { return m_duration; }
  const vector3& GetDirection() const { return m_direction; }
  const std::vector<Segment>& GetSegments() const { return m_segments; }

 private:
  const Type& TrailType() const { return *static_cast<const Type*>(m_type); }

  float m_age = 0.0f;
  float m_lengthSeconds = 1.0f;
  float m_width = 1.0f;
  float m_duration = 1.0f;
  vector3 m_lastPosition;
  vector3 m_direction{0.0f, 1.0f, 0.0f};
  std::vector<Segment> m_segments;  // oldest first
};

/// A type's drawing resources and the trails of the display under way.
class Renderer {
 public:
  /// One trail queued for drawing.
  struct Parms {
    const std::vector<Object::Segment>* segments = nullptr;
    float length = 0.0f;
  };
  /// Renderers made, and the trails and triangles drawn since the last RenderStat.
  struct Stat {
    int renderers = 0;
    int trails = 0;
    int triangles = 0;
  };
  static Stat m_stat;

  explicit Renderer(const Type& type);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Takes the camera from the current model-view matrix and empties the list.
  void RenderBegin();
  void Queue(const std::vector<Object::Segment>& segments, float length) { m_list.push_back({&segments, length}); }
  /// Draws the list, each trail as a strip or, beyond "LineDistance", a line; empties it.
  void RenderEnd();

  void RenderTrail(const std::vector<Object::Segment>& segments, float length);
  void RenderTrailLine(const std::vector<Object::Segment>& segments, float length);

  FXShader* GetShader() const { return m_shader.get(); }
  const vector3& GetViewDirection() const { return m_viewDirection; }
  const vector3& GetCameraPosition() const { return m_cameraPosition; }
  const std::vector<Parms>& GetList() const { return m_list; }

 private:
  // The strip's u at a sample and the vertex colour there, with fade.
  vector4 ColourAt(float u, float fade, bool whiteFade) const;

  const Type& m_type;
  Texture* m_texture = nullptr;
  std::unique_ptr<FXShader> m_shader;
  vector3 m_viewDirection{0.0f, 0.0f, 1.0f};
  vector3 m_cameraPosition;
  std::vector<Parms> m_list;
  // Scratch of each frame, kept for the next: it grows to the longest trail seen.
  std::vector<FatVertex> m_vertices;
};

/// The style's maker.
std::unique_ptr<FXManager::Type> Make(const char* name);

}  // namespace FXTrail
