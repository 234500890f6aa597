#pragma once
// The effects' beam (STYLE_BEAM): a textured ribbon, or a line far from the camera, from a start
// point along its object's z axis for a fraction of the object's length. It may bow along an
// "Arc", jitter like lightning ("Noise" over "Segments"), scroll its texture along its length
// and fade towards its far end (ObjectSetFadeT). Weapons hold beams on their muzzles this way,
// and the effect creation draws lightning between two points with them.
//
// Each type owns one Renderer, made on its first precache and dropped by a flush with no beam
// alive; it builds the vertices of each beam of a display as it is queued and draws each as one
// strip.
//
// Random numbers come from the effects' own generator: at creation the length spread, then the
// width spread; at every display the jitter of each inner vertex, x, y, z in that order, level
// by level as BeamCoords walks them (so a noisy beam flickers).
//
// Main thread only. A texture that does not load, and an empty "Texture", draw untextured with
// the type's blend.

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
class TextureAnim;

namespace FXBeam {

class Renderer;

class Type final : public FXRenderedType<Type, Renderer> {
 public:
  /// Every property at its default, no renderer.
  explicit Type(const char* name);
  ~Type() override;

  FXManager::Style GetStyle() const override { return FXManager::STYLE_BEAM; }
  /// "Duration", also when the beam loops.
  float GetMaximumDuration() const override { return m_duration; }
  void CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const override;
  void LinkedFx(std::vector<std::string>& names) const override { names.clear(); }

  float m_duration = 5.0f;
  bool m_loop = false;
  int32_t m_blending = BLEND_ALPHA;
  std::string m_texture;
  bool m_selfIlluminated = false;
  std::vector<FXTimeVector3> m_offset;
  std::vector<FXTimeFloat> m_length;
  std::vector<FXTimeFloat> m_noise;
  std::vector<FXTimeFloat> m_segments;
  std::vector<FXTimeFloat> m_uOffset;
  std::vector<FXTimeFloat> m_uRepeat;
  std::vector<FXTimeFloat> m_width;
  std::vector<FXTimeColour> m_colour;
  std::vector<FXTimeVector3> m_arc;
  float m_lengthEpsilon = 0.0f;
  float m_widthEpsilon = 0.0f;
  float m_lineDistance = -1.0f;

 private:
  void SetDefaults();
  void SetProperties();
};

class Obj final : public FXManager::Object {
 public:
  Obj(const Type* type, FXManager::Handle own, FXManager::Handle parent, int argument);
  ~Obj() override;

  bool Update(float dt) override;
  /// Queues the beam once it has been updated.
  void Display(float fade) override;
  /// The fraction of the beam, from its start, drawn at full alpha; true.
  bool SetFadeT(float fade) override;

  float GetAge() const { return m_age; }
  float GetLengthRandom() const { return m_lengthRandom; }
  float GetWidthRandom() const { return m_widthRandom; }
  float GetBeamLength() const { return m_beamLength; }
  float GetNoise() const { return m_noise; }
  float GetSegments() const { return m_segments; }
  float GetUOffset() const { return m_uOffset; }
  float GetURepeat() const { return m_uRepeat; }
  float GetWidth() const { return m_width; }
  float GetFadeT() const { return m_fadeT; }
  const vector4& GetBeamColour() const { return m_colour; }
  const vector3& GetArc() const { return m_arc; }
  const vector3& GetBeamOffset() const { return m_offset; }

 private:
  const Type& BeamType() const { return *static_cast<const Type*>(m_type); }

  float m_age = 0.0f;
  float m_lengthRandom = 0.0f;
  float m_widthRandom = 0.0f;
  float m_beamLength = 0.0f;
  float m_noise = 0.0f;
  float m_segments = 1.0f;
  float m_uOffset = 0.0f;
  float m_uRepeat = 1.0f;
  float m_width = 1.0f;
  float m_fadeT = 1.0f;
  vector4 m_colour;
  vector3 m_arc;
  vector3 m_offset;
};

/// What BeamCoords and BeamCoordsLine need besides the interval they fill.
struct BeamSpan {
  vector3 side;       ///< half the ribbon's width across it (unused for lines)
  vector4 colour;
  float uOffset = 0.0f;
  float uRepeat = 1.0f;
  vector3 arc;        ///< the middle's world displacement
  float u0 = 0.0f;    ///< the frame's first u
  float uSpan = 1.0f; ///< the frame's width in u
  float vPlus = 0.0f; ///< v of the +side vertex, or of every line vertex
  float vMinus = 1.0f;
  float fadeT = 1.0f;
};

/// Fills the vertex pairs strictly between pair first and pair last (pair k at vertices 2k and
/// 2k + 1) by midpoint subdivision of the chord from a to b: the middle pair is first + ⌊k/2⌋
/// of the k steps, jittered by amplitude × 2 × (r − 0.5) per axis (halved at each level), bowed
/// by arc × (1 − (2f − 1)²) and faded beyond fadeT; f is the middle's fraction of the beam and
/// g half the interval's.
void BeamCoords(FatVertex* vertices, int first, int last, const vector3& a, const vector3& b, const BeamSpan& span,
                float amplitude, float f, float g);
/// The same with one vertex per position and no side offset.
void BeamCoordsLine(FatVertex* vertices, int first, int last, const vector3& a, const vector3& b, const BeamSpan& span,
                    float amplitude, float f, float g);

/// A type's drawing resources and the beams of the display under way.
class Renderer {
 public:
  /// The most vertices a beam takes: ten segments' pairs, with room to spare.
  static constexpr int kMaxVertices = 32;
  /// One queued beam, its vertices built.
  struct Parms {
    FatVertex vertices[kMaxVertices];
    uint16_t vertexCount = 0;
    float time = 0.0f;
    bool asLine = false;
  };

  explicit Renderer(const Type& type);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Takes the camera position from the current model-view matrix and empties the queue.
  void RenderBegin();
  /// Builds and queues one beam.
  void Display(const Obj& beam);
  /// Draws the queue, one call per beam, and empties it.
  void RenderEnd();

  FXShader* GetShader() const { return m_shader.get(); }
  const vector3& GetCameraPosition() const { return m_cameraPosition; }
  const std::vector<Parms>& GetQueue() const { return m_parms; }

 private:
  const Type& m_type;
  Texture* m_texture = nullptr;
  std::unique_ptr<TextureAnim> m_textureAnim;
  std::unique_ptr<FXShader> m_shader;
  vector3 m_cameraPosition;
  std::vector<Parms> m_parms;
};

/// The style's maker.
std::unique_ptr<FXManager::Type> Make(const char* name);

}  // namespace FXBeam
